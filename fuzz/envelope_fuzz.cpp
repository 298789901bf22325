// libFuzzer target: everything the servers send, through the envelope and
// every reading accessor. Built and run by scripts/fuzz, never by CI.
//
// The first byte picks what the rest is:
//   0  an incoming envelope's JSON text, opened with the cipher on and off
//   1  a body text that a server enciphered (so the parse of real deciphered
//      text is reached), and the same bytes as a cipher text of their own
//   2  a body text read directly
// Besides "no crash, no sanitizer report" it checks two invariants: Base64
// and the envelope give back what they were given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services/Log.h"
#include "protocol/Base64.h"
#include "protocol/Json.h"
#include "protocol/Response.h"
#include "protocol/SecureEncryptor.h"

namespace {

using namespace kalvora::protocol;

kalvora::protocol::CipherIv FuzzIv() {
  CipherIv iv{};
  for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<std::uint8_t>(i);
  return iv;
}

const SecureEncryptor& On() {
  static const SecureEncryptor cipher("FuzzPass1234+/AB", FuzzIv(), [] { return true; });
  return cipher;
}

const SecureEncryptor& Off() {
  static const SecureEncryptor cipher("FuzzPass1234+/AB", FuzzIv(), [] { return false; });
  return cipher;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

volatile std::size_t g_sink = 0;

void Use(const std::string& text) {
  g_sink = g_sink + text.size();
}

void Use(std::int64_t number) {
  g_sink = g_sink + static_cast<std::size_t>(number);
}

// Every accessor a handler may call, on this value and everything inside it.
void Exercise(const Json& value, int depth = 0) {
  Use(StatusCode(value));
  Use(Message(value));
  if (const Json* content = Content(value)) Use(static_cast<std::int64_t>(content->size()));
  Use(MyStr(value));
  if (auto card = ReadCard(value)) Use(card->Type + card->Value);
  Use(static_cast<std::int64_t>(ReadCards(value).size()));
  Use(ReadDateTime(value).time_since_epoch().count());
  if (value.is_object()) {
    for (const auto& [key, item] : value.items()) {
      Check(Field(value, key) != nullptr);
      Use(GetLong(value, key, -1));
      Use(GetInt(value, key, -1));
      Use(static_cast<std::int64_t>(GetNumber(value, key, 0) != 0));
      Use(GetBool(value, key) ? 1 : 0);
      Use(GetArray(value, key) != nullptr ? 1 : 0);
      Use(GetObject(value, key) != nullptr ? 1 : 0);
      Use(MyStr(value, key));
      Use(ReadDateTime(value, key).time_since_epoch().count());
      if (depth < 16) Exercise(item, depth + 1);
    }
  } else if (value.is_array() && depth < 16) {
    for (const Json& item : value) Exercise(item, depth + 1);
  }
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    // Every damaged cipher text is logged; the fuzzer makes millions.
    kalvora::platform::SetLogSink([](std::string_view, std::string_view) {});
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  Check(Base64Decode(Base64Encode(text)) == std::string(text));

  switch (data[0] % 3) {
    case 0: {
      const auto envelope = ParseJson(text);
      if (!envelope) return 0;
      Exercise(On().DecryptResponceJson(*envelope));
      Exercise(Off().DecryptResponceJson(*envelope));
      std::string error;
      if (auto body = On().OpenEnvelope(*envelope, true, error)) Exercise(*body);
      break;
    }
    case 1: {
      Json envelope = Json::object();
      envelope["Data"] = On().Encrypt(text);
      const Json body = On().DecryptResponceJson(envelope);
      Exercise(body);
      // What the server wrote in ASCII and JSON comes back as it was written.
      if (IsAscii(text)) {
        if (const auto parsed = ParseJson(text); parsed && parsed->is_object())
          Check(body == *parsed);
      }
      Use(On().Decrypt(text, "fallback"));
      Use(On().DecryptLong(text, 0));
      Use(On().decryptText(text));
      if (auto link = SecureEncryptor::Base64ToJsonObject(text)) Exercise(*link);
      break;
    }
    default: {
      if (const auto body = ParseJson(text)) {
        Exercise(*body);
        // The sending side of the same body, both ways.
        Exercise(On().DecryptResponceJson(On().EncryptSendJson(*body)));
        Check(Off().DecryptResponceJson(Off().EncryptSendJson(*body)) == *body);
      }
      break;
    }
  }
  return 0;
}
