// Shared pieces of the protocol tests: a test cipher (never the shipped
// settings), a log recorder, temporary files and running a command.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/services/Log.h"
#include "protocol/SecureEncryptor.h"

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

// Collects log lines while alive, then gives standard error back.
class LogRecorder {
 public:
  LogRecorder() {
    platform::SetLogSink([this](std::string_view prefix, std::string_view text) {
      lines.push_back(std::string(prefix) + ": " + std::string(text));
    });
  }
  ~LogRecorder() { platform::SetLogSink(nullptr); }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  std::vector<std::string> lines;
};

// A file under the test temp folder, removed on destruction.
class TempFile {
 public:
  explicit TempFile(std::string_view content) {
    std::string pattern = ::testing::TempDir() + "kalvora-protocol-XXXXXX";
    const int fd = mkstemp(pattern.data());
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    path_ = pattern;
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Standard output of a shell command; `status` gets its exit status.
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run: " << command;
    return out;
  }
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  const int rc = pclose(pipe);
  if (status != nullptr) *status = rc;
  return out;
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline std::string TrimEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace kalvora::protocol::test
