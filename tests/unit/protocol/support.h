// Shared pieces of the protocol tests: a test cipher (never the shipped
// settings), and the shared test support they use.
#pragma once

#include <string_view>

#include "protocol/SecureEncryptor.h"
#include "support/Command.h"
#include "support/Files.h"
#include "support/LogCapture.h"

namespace kalvora::protocol::test {

inline constexpr std::string_view kPassphrase = "TestPass1234+/AB";
inline constexpr std::string_view kIvBase64 = "AAECAwQFBgcICQoLDA0ODw==";
inline constexpr std::string_view kIvHex = "000102030405060708090a0b0c0d0e0f";

inline CipherIv TestIv() {
  CipherIv iv{};
  for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<std::uint8_t>(i);
  return iv;
}

inline SecureEncryptor TestCipher(bool cipherOn = true) {
  return SecureEncryptor(kPassphrase, TestIv(), [cipherOn] { return cipherOn; });
}

using kalvora::testing::LogCapture;
using kalvora::testing::RunCommand;
using kalvora::testing::SplitLines;
using kalvora::testing::TempFile;

}  // namespace kalvora::protocol::test
