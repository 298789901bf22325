/*
 * Enciphers text with AES-256-CBC and carries the result as Base64, both for network envelopes and
 * for saved preferences. The constructor derives the key from the passphrase and fetches the
 * cipher; later calls read that state and create a cipher context of their own. Outgoing bodies
 * are wrapped by EncryptSendJson, incoming ones opened by OpenEnvelope, which reports errors, or
 * DecryptResponceJson, which logs them. A switch decides whether network bodies are enciphered,
 * while preferences always are. Decrypt adds logging and a fallback to TryDecrypt, which does the
 * actual work.
 */
#include "protocol/SecureEncryptor.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "platform/services/Log.h"
#include "platform/services/PreferenceStore.h"
#include "protocol/Base64.h"

namespace kalvora::protocol {

namespace {

constexpr std::string_view kLogPrefix = "SecureEncryptor";
// The AES block size in bytes: the spare room an output buffer needs, and the unit a cipher text's
// length must be a multiple of.
constexpr std::size_t kBlock = 16;
// A damaged payload can be large; the log keeps enough of it to recognise.
constexpr std::size_t kLoggedCipherText = 4096;

// Ties the context to its scope, so the early returns below release it too.
struct ContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

// The reason OpenSSL gave last, and an empty error queue for the next call.
std::string TakeOpenSslError(std::string_view what) {
  std::string text(what);
  // With nothing queued, as when a context or cipher is simply null, the text is `what` alone.
  if (const unsigned long code = ERR_get_error(); code != 0) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text += " (";
    text += buffer;
    text += ")";
  }
  ERR_clear_error();
  return text;
}

// The result is a view into `text` and must not outlive it.
std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

// Branch-free, so the compiler can run it a vector at a time.
bool IsAscii(std::string_view text) {
  // A byte outside ASCII has its top bit set, and OR keeps that bit, so one comparison at the end
  // is enough. Empty text counts as ASCII.
  unsigned char any = 0;
  for (const char c : text) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// Runs one CBC pass over `in` into `out` (sized for the result plus a block).
bool RunCipher(EVP_CIPHER_CTX* ctx, std::string_view in, std::string& out) {
  // `ctx` must already be initialised; that step also chose the direction, so this code serves
  // both. When it returns false, `out` holds partial output and must be discarded.
  std::size_t written = 0;
  std::size_t offset = 0;
  // EVP takes int lengths; no payload comes near, but never truncate silently.
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  // Empty input skips the loop, but the final call still runs, so enciphering "" yields one full
  // block of padding.
  while (offset < in.size()) {
    const std::size_t size = std::min(kChunk, in.size() - offset);
    int produced = 0;
    if (EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data() + written), &produced,
                         reinterpret_cast<const unsigned char*>(in.data() + offset),
                         static_cast<int>(size)) != 1) {
      return false;
    }
    // Input and output are counted apart because the cipher may hold back an incomplete block, or
    // the last block when deciphering, until a later call.
    written += static_cast<std::size_t>(produced);
    offset += size;
  }
  int produced = 0;
  // Enciphering adds 1 to 16 bytes of padding here, so 5 bytes become 16 and 16 become 32.
  // Deciphering checks the padding and drops it, and fails here if it is malformed.
  if (EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data() + written), &produced) !=
      1) {
    return false;
  }
  written += static_cast<std::size_t>(produced);
  out.resize(written);
  return true;
}

}  // namespace

// Gives one '?' per character outside ASCII, not per byte: "é", two bytes in UTF-8, becomes a
// single "?".
std::string ToAsciiText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    const unsigned char c = bytes[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    std::size_t length = 1;
    // Bytes that cannot start a sequence, such as a stray continuation byte or 0xC0, keep length 1
    // and become one '?' each.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
    }
    std::size_t taken = 1;
    while (taken < length && i + taken < size && (bytes[i + taken] & 0xC0) == 0x80) ++taken;
    // A whole sequence is one character; a broken one costs only its lead byte.
    i += taken == length ? length : 1;
    // After a broken sequence reading resumes at the next byte, so 0xC3 followed by "a" gives "?a"
    // and the letter is kept.
    out.push_back('?');
  }
  return out;
}

void SecureEncryptor::CipherDeleter::operator()(void* cipher) const {
  // Releases the reference that EVP_CIPHER_fetch handed out. The cast restores the type, since the
  // cipher is held as a void pointer.
  EVP_CIPHER_free(static_cast<EVP_CIPHER*>(cipher));
}

SecureEncryptor::SecureEncryptor(std::string_view passphrase, const CipherIv& iv,
                                 CipherSwitch networkCipher)
    : iv_(iv), networkCipher_(std::move(networkCipher)) {
  // The passphrase is folded to ASCII exactly as texts are. Changing that would change the key of
  // any passphrase with other characters, and what was enciphered before could no longer be read.
  const std::string ascii = ToAsciiText(passphrase);
  // SHA-256 gives 32 bytes, just the key length AES-256 takes.
  SHA256(reinterpret_cast<const unsigned char*>(ascii.data()), ascii.size(), key_.data());
  // Fetched once, rather than looked up by name on every call.
  cipher_.reset(EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr));
  // The object is still built without a cipher: Encrypt then returns "" and TryDecrypt reports an
  // error, as both test cipher_.
  if (!cipher_) platform::Log(kLogPrefix, TakeOpenSslError("AES-256-CBC is not available"));
}

SecureEncryptor::~SecureEncryptor() {
  // A plain memset just before destruction could be optimised away; OPENSSL_cleanse is not.
  OPENSSL_cleanse(key_.data(), key_.size());
}

SecureEncryptor::SecureEncryptor(SecureEncryptor&& other) noexcept
    : key_(other.key_),
      iv_(other.iv_),
      cipher_(std::move(other.cipher_)),
      networkCipher_(std::move(other.networkCipher_)) {
  // Moving copies the key bytes, so the source has to be wiped explicitly. It also loses its
  // cipher and can no longer encipher or decipher.
  OPENSSL_cleanse(other.key_.data(), other.key_.size());
}

SecureEncryptor& SecureEncryptor::operator=(SecureEncryptor&& other) noexcept {
  // Without this test, assigning an object to itself would wipe its own key in the last step.
  if (this != &other) {
    key_ = other.key_;
    iv_ = other.iv_;
    cipher_ = std::move(other.cipher_);
    networkCipher_ = std::move(other.networkCipher_);
    OPENSSL_cleanse(other.key_.data(), other.key_.size());
  }
  return *this;
}

std::optional<SecureEncryptor> SecureEncryptor::FromSettings(CipherSwitch networkCipher) {
  const SharedSettings* settings = CurrentSharedSettings();
  // Without settings there is no passphrase to build from, so callers must handle none. The key is
  // derived once, so an encryptor already built keeps its key if the settings change later.
  if (settings == nullptr) return std::nullopt;
  return SecureEncryptor(settings->secrets.CipherPassphrase, settings->secrets.CipherIV,
                         std::move(networkCipher));
}

// Key and IV stay the same between calls, so equal texts give equal cipher texts. The preference
// methods rely on this to find an entry again by its enciphered name.
std::string SecureEncryptor::Encrypt(std::string_view text) const {
  // Declared outside the branch because `text` may point into it until the cipher has run.
  std::string ascii;
  if (!IsAscii(text)) {
    ascii = ToAsciiText(text);
    text = ascii;
  }
  Context ctx(EVP_CIPHER_CTX_new());
  std::string out(text.size() + kBlock, '\0');
  if (!ctx || !cipher_ ||
      EVP_CipherInit_ex2(ctx.get(), static_cast<const EVP_CIPHER*>(cipher_.get()), key_.data(),
                         iv_.data(), 1, nullptr) != 1 ||
      !RunCipher(ctx.get(), text, out)) {
    // Only an exhausted or broken OpenSSL gets here; the empty text then
    // stands for the cipher text and deciphers to every reader's default.
    platform::Log(kLogPrefix, TakeOpenSslError("enciphering failed"));
    return {};
  }
  return Base64Encode(out);
}

std::string SecureEncryptor::Encrypt(std::int64_t value) const {
  // Written as decimal text, the form DecryptLong reads back.
  return Encrypt(std::to_string(value));
}

std::optional<std::string> SecureEncryptor::TryDecrypt(std::string_view cipherText,
                                                       std::string& error) const {
  auto bytes = Base64Decode(cipherText);
  if (!bytes) {
    error = "the cipher text is not Base64";
    return std::nullopt;
  }
  // Padding makes even an enciphered empty text 16 bytes long, so an empty input, or one of 15 or
  // 17 bytes, cannot be complete.
  if (bytes->empty() || bytes->size() % kBlock != 0) {
    error = "the cipher text is not a whole number of blocks";
    return std::nullopt;
  }
  Context ctx(EVP_CIPHER_CTX_new());
  std::string out(bytes->size() + kBlock, '\0');
  if (!ctx || !cipher_ ||
      EVP_CipherInit_ex2(ctx.get(), static_cast<const EVP_CIPHER*>(cipher_.get()), key_.data(),
                         iv_.data(), 0, nullptr) != 1) {
    error = TakeOpenSslError("the cipher could not be set up");
    return std::nullopt;
  }
  if (!RunCipher(ctx.get(), *bytes, out)) {
    error = TakeOpenSslError("the padding is invalid (wrong key or damaged cipher text)");
    return std::nullopt;
  }
  for (char& c : out) c = static_cast<unsigned char>(c) >= 0x80 ? '?' : c;
  return out;
}

void SecureEncryptor::LogFailure(std::string_view reason, std::string_view cipherText) const {
  platform::Log(kLogPrefix, reason);
  if (cipherText.size() > kLoggedCipherText) {
    std::string cut(cipherText.substr(0, kLoggedCipherText));
    // The full length is added so that a shortened entry can be told from a short cipher text.
    cut += "... (" + std::to_string(cipherText.size()) + " characters)";
    platform::Log(kLogPrefix, cut);
  } else {
    platform::Log(kLogPrefix, cipherText);
  }
}

std::string SecureEncryptor::Decrypt(std::string_view cipherText, std::string_view fallback) const {
  // Blank input counts as "no value" and is not logged. That includes the "" Encrypt returns when
  // it fails.
  if (Trim(cipherText).empty()) return std::string(fallback);
  std::string error;
  auto text = TryDecrypt(cipherText, error);
  if (!text) {
    LogFailure(error, cipherText);
    return std::string(fallback);
  }
  // The fallback stands in for blank or unreadable input only; a cipher text that deciphers to ""
  // returns "".
  return std::move(*text);
}

std::int64_t SecureEncryptor::DecryptLong(std::string_view cipherText,
                                          std::int64_t fallback) const {
  const std::string text = Decrypt(cipherText);
  const std::string_view digits = Trim(text);
  if (digits.empty()) return fallback;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The number must fill the whole trimmed text and fit 64 bits: "12a", "+5" and overflowing
  // values give the fallback.
  if (ec != std::errc() || end != digits.data() + digits.size()) return fallback;
  return value;
}

bool SecureEncryptor::NetworkCipherOn() const {
  // Asked afresh on each call, so a change of the switch takes effect at once. A switch passed to
  // the constructor takes precedence over the server's setting.
  return networkCipher_ ? networkCipher_() : CurrentServerEncrypted();
}

Json SecureEncryptor::EncryptSendJson(const Json& obj) const {
  Json envelope = Json::object();
  if (NetworkCipherOn()) {
    // `Data` is a string when the cipher is on and the body itself when it is off: {"a": 1} then
    // travels as {"Data": {"a": 1}}. The receiver has to know which applies.
    envelope["Data"] = Encrypt(DumpJson(obj));
  } else {
    envelope["Data"] = obj;
  }
  return envelope;
}

std::optional<Json> SecureEncryptor::OpenEnvelope(const Json& obj, bool cipherOn,
                                                  std::string& error) const {
  // Anything without a `Data` field is not an envelope and is handed back as it came, even with
  // the cipher on.
  if (!obj.is_object()) return obj;
  const auto data = obj.find("Data");
  if (data == obj.end()) return obj;
  // The caller passes the cipher state in, so the live switch is not consulted here.
  if (!cipherOn) return *data;
  if (!data->is_string()) {
    error = "Data is not a cipher text";
    return std::nullopt;
  }
  const auto& cipherText = data->get_ref<const std::string&>();
  // Blank `Data` skips TryDecrypt, which would refuse it for having no blocks, and leaves
  // ParseJson to decide what an empty text means.
  auto text = Trim(cipherText).empty() ? std::optional<std::string>(std::string())
                                       : TryDecrypt(cipherText, error);
  if (!text) return std::nullopt;
  auto body = ParseJson(*text);
  if (!body) {
    error = "the deciphered Data is not a JSON text";
    return std::nullopt;
  }
  return body;
}

Json SecureEncryptor::DecryptResponceJson(const Json& obj) const {
  if (!obj.is_object()) return obj;
  const auto data = obj.find("Data");
  if (data == obj.end()) return obj;
  if (!NetworkCipherOn()) return *data;
  std::string text;
  if (data->is_string()) {
    text = Decrypt(data->get_ref<const std::string&>());  // logs its own failures
  } else {
    platform::Log(kLogPrefix, "Data is not a cipher text");
  }
  auto body = ParseJson(text);
  if (!body) {
    // An empty text is not reported here: a failure to decipher was already logged by Decrypt, and
    // a wrong type by the branch above.
    if (!text.empty()) platform::Log(kLogPrefix, "the deciphered Data is not a JSON text");
    // Callers get an empty object rather than an error, so field readers find nothing and return
    // their defaults. Use OpenEnvelope where the failure itself matters.
    return Json::object();
  }
  return std::move(*body);
}

std::string SecureEncryptor::decryptText(std::string_view response) const {
  // For a response that is cipher text as a whole, with no envelope around it.
  if (!NetworkCipherOn()) return std::string(response);
  return Decrypt(response);
}

void SecureEncryptor::SetString(std::string_view name, std::string_view value) const {
  // The name is enciphered along with the value. The prefix keeps a string and an int of the same
  // name as separate entries. Changing the prefix, the key or the IV makes entries already saved
  // impossible to find.
  platform::Preferences().SetString(Encrypt("String_" + std::string(name)), Encrypt(value));
}

std::string SecureEncryptor::GetString(std::string_view name, std::string_view fallback) const {
  const auto& store = platform::Preferences();
  const std::string key = Encrypt("String_" + std::string(name));
  // `fallback` covers a missing entry only; one that exists but cannot be deciphered does not
  // bring it back.
  if (!store.HasKey(key)) return std::string(fallback);
  return Decrypt(store.GetString(key).value_or(std::string()));
}

void SecureEncryptor::SetInt(std::string_view name, int value) const {
  platform::Preferences().SetString(Encrypt("Int_" + std::string(name)),
                                    Encrypt(std::to_string(value)));
}

int SecureEncryptor::GetInt(std::string_view name, int fallback) const {
  const auto& store = platform::Preferences();
  const std::string key = Encrypt("Int_" + std::string(name));
  if (!store.HasKey(key)) return fallback;
  const std::string text = Decrypt(store.GetString(key).value_or(std::string()));
  const std::string_view digits = Trim(text);
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // An entry that exists but holds no valid int gives 0, not `fallback`; 2147483648, one past the
  // largest 32-bit int, is such a case.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return 0;
  return value;
}

std::string SecureEncryptor::JsonObjectToBase64(const Json& obj) {
  // Encoding only: neither the key nor the network switch plays a part, so the result can be read
  // without an encryptor.
  return Base64Encode(DumpJson(obj));
}

std::optional<Json> SecureEncryptor::Base64ToJsonObject(std::string_view text) {
  const auto bytes = Base64Decode(text);
  // Text that is not Base64 and bytes that are not JSON both give none, so the caller cannot tell
  // which step failed.
  if (!bytes) return std::nullopt;
  return ParseJson(*bytes);
}

}  // namespace kalvora::protocol
