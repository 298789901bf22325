// kalvora-tool crypto: the payload cipher and the envelope from the outside.
//
//   kalvora-tool crypto encrypt       text lines in, Base64 cipher text lines out
//   kalvora-tool crypto decrypt       cipher text lines in, plain text lines out
//   kalvora-tool crypto envelope-out [--plain]   a body per line in, its envelope out
//   kalvora-tool crypto envelope-in [--plain]    an envelope per line in, its body out
//
// The cipher uses the shared settings (the settings file and its environment
// overrides) unless --passphrase TEXT and/or --iv-base64 B64 replace them.
// Envelopes are enciphered unless --plain says the server speaks plain JSON.
//
// One line in, one line out, flushed at once, so a script or the devserver
// can keep the process as a child and wait for each reply. A line that
// cannot be handled gets {"error": "..."} and the loop goes on.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/Base64.h"
#include "protocol/Json.h"
#include "protocol/SecureEncryptor.h"
#include "protocol/SharedSettings.h"
#include "tool/commands.h"

namespace kalvora::tool {

namespace {

using protocol::Json;
using protocol::SecureEncryptor;

enum class Mode { Encrypt, Decrypt, EnvelopeOut, EnvelopeIn };

void Usage() {
  std::fprintf(stderr,
               "usage: kalvora-tool crypto encrypt|decrypt [--passphrase TEXT] [--iv-base64 B64]\n"
               "       kalvora-tool crypto envelope-out|envelope-in [--plain] [--passphrase TEXT]"
               " [--iv-base64 B64]\n"
               "Lines on stdin, one answer line each on stdout.\n");
}

std::string ErrorLine(std::string_view message) {
  Json error = Json::object();
  error["error"] = std::string(message);
  return protocol::DumpJson(error);
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string Answer(Mode mode, const SecureEncryptor& cipher, bool cipherOn, std::string_view line) {
  switch (mode) {
    case Mode::Encrypt: {
      std::string text = cipher.Encrypt(line);
      return text.empty() ? ErrorLine("enciphering failed") : text;
    }
    case Mode::Decrypt: {
      if (IsBlank(line)) return ErrorLine("empty cipher text");
      std::string error;
      const auto text = cipher.TryDecrypt(line, error);
      if (!text) return ErrorLine(error);
      // One line out per line in: a text that holds a line break cannot be
      // answered as plain text.
      if (text->find_first_of("\r\n") != std::string::npos) {
        return ErrorLine("the plain text holds a line break");
      }
      return *text;
    }
    case Mode::EnvelopeOut:
    case Mode::EnvelopeIn: {
      const auto json = protocol::ParseJson(line);
      if (!json) return ErrorLine("not a JSON text");
      if (!json->is_object()) return ErrorLine("a body is a JSON object");
      if (mode == Mode::EnvelopeOut) return protocol::DumpJson(cipher.EncryptSendJson(*json));
      std::string error;
      const auto body = cipher.OpenEnvelope(*json, cipherOn, error);
      return body ? protocol::DumpJson(*body) : ErrorLine(error);
    }
  }
  return ErrorLine("unknown mode");
}

std::optional<Mode> ParseMode(std::string_view name) {
  if (name == "encrypt") return Mode::Encrypt;
  if (name == "decrypt") return Mode::Decrypt;
  if (name == "envelope-out") return Mode::EnvelopeOut;
  if (name == "envelope-in") return Mode::EnvelopeIn;
  return std::nullopt;
}

}  // namespace

int RunCrypto(int argc, char** argv) {
  if (argc < 2) {
    Usage();
    return 2;
  }
  const std::string_view modeName = argv[1];
  if (modeName == "--help" || modeName == "-h") {
    Usage();
    return 0;
  }
  const auto mode = ParseMode(modeName);
  if (!mode) {
    std::fprintf(stderr, "kalvora-tool crypto: unknown mode '%s'\n", argv[1]);
    Usage();
    return 2;
  }

  bool plain = false;
  std::optional<std::string> passphrase;
  std::optional<std::string> ivText;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--plain") {
      plain = true;
    } else if ((arg == "--passphrase" || arg == "--iv-base64") && i + 1 < argc) {
      (arg == "--passphrase" ? passphrase : ivText) = argv[++i];
    } else {
      std::fprintf(stderr, "kalvora-tool crypto: unexpected argument '%s'\n", argv[i]);
      Usage();
      return 2;
    }
  }
  if (plain && (*mode == Mode::Encrypt || *mode == Mode::Decrypt)) {
    std::fprintf(stderr, "kalvora-tool crypto: --plain applies to the envelope modes only\n");
    return 2;
  }
  if (passphrase && passphrase->empty()) {
    std::fprintf(stderr, "kalvora-tool crypto: the passphrase is empty\n");
    return 2;
  }

  protocol::CipherIv iv{};
  if (ivText) {
    const auto bytes = protocol::Base64Decode(*ivText);
    if (!bytes || bytes->size() != iv.size()) {
      std::fprintf(stderr,
                   "kalvora-tool crypto: --iv-base64 must be the Base64 text of 16 bytes\n");
      return 2;
    }
    for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<std::uint8_t>((*bytes)[i]);
  }
  if (!passphrase || !ivText) {
    // Only what the command line leaves open comes from the settings.
    const protocol::SharedSettings* settings = protocol::CurrentSharedSettings();
    if (settings == nullptr) {
      std::fprintf(stderr,
                   "kalvora-tool crypto: the shared settings could not be read; give --passphrase "
                   "and --iv-base64\n");
      return 2;
    }
    if (!passphrase) passphrase = settings->secrets.CipherPassphrase;
    if (!ivText) iv = settings->secrets.CipherIV;
  }

  const bool cipherOn = !plain;
  const SecureEncryptor cipher(*passphrase, iv, [cipherOn] { return cipherOn; });

  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string answer = Answer(*mode, cipher, cipherOn, line);
    std::fwrite(answer.data(), 1, answer.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace kalvora::tool
