// The one symmetric cipher shared with both servers: AES-256-CBC with PKCS#7
// padding, the key the SHA-256 digest of the passphrase's ASCII bytes, one
// fixed IV, ASCII text on both sides and standard Base64 cipher text. Being
// deterministic is part of the contract: the encrypted preference store finds
// a key again by enciphering its name.
//
// It guards three things: the `Data` envelope of every socket event, web
// responses, and everything kept in the preference store. A server's
// `isEncrepted` switch turns the cipher off for network traffic only.
//
// Failures never throw: a cipher text that cannot be read is logged (the
// reason, then the cipher text) and the caller's default comes back.
//
// The object is immutable after construction and may be shared across
// threads; each call builds its own OpenSSL context.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/Json.h"
#include "protocol/SharedSettings.h"

namespace kalvora::protocol {

class SecureEncryptor {
 public:
  // Whether network traffic is enciphered right now; asked at every envelope
  // call. Empty means the current server's `isEncrepted`.
  using CipherSwitch = std::function<bool()>;

  SecureEncryptor(std::string_view passphrase, const CipherIv& iv, CipherSwitch networkCipher = {});
  ~SecureEncryptor();
  SecureEncryptor(SecureEncryptor&&) noexcept;
  SecureEncryptor& operator=(SecureEncryptor&&) noexcept;
  SecureEncryptor(const SecureEncryptor&) = delete;
  SecureEncryptor& operator=(const SecureEncryptor&) = delete;

  // Built from the shared settings of this run; none when they are missing.
  static std::optional<SecureEncryptor> FromSettings(CipherSwitch networkCipher = {});

  // --- Cipher -------------------------------------------------------------

  // Base64 cipher text of the text; each character outside ASCII (a UTF-8
  // sequence, or a stray byte) is enciphered as "?".
  std::string Encrypt(std::string_view text) const;
  // The decimal text of the number, enciphered.
  std::string Encrypt(std::int64_t value) const;

  // The plain text; `fallback` when the cipher text is blank, or (logged) when
  // it is not Base64 or does not decipher. Bytes above 127 read as "?".
  std::string Decrypt(std::string_view cipherText, std::string_view fallback = {}) const;
  // The number enciphered by Encrypt(int64); `fallback` when the text is
  // blank, does not decipher or is not a decimal integer.
  std::int64_t DecryptLong(std::string_view cipherText, std::int64_t fallback) const;
  // Decrypt without the log and the default: the reason in `error`.
  std::optional<std::string> TryDecrypt(std::string_view cipherText, std::string& error) const;

  // --- Envelope -----------------------------------------------------------

  // {"Data": cipher text of obj's JSON text} with the cipher on,
  // {"Data": obj} with it off.
  Json EncryptSendJson(const Json& obj) const;
  // The body inside an incoming envelope. An object without "Data" comes back
  // unchanged; "Data" that does not decipher or parse gives an empty object
  // (logged), so a handler simply finds none of its fields.
  Json DecryptResponceJson(const Json& obj) const;
  // The envelope rules for a given switch, reporting instead of logging.
  std::optional<Json> OpenEnvelope(const Json& obj, bool cipherOn, std::string& error) const;
  // A web response body, deciphered when the cipher is on ("" when it does
  // not decipher), else as received.
  std::string decryptText(std::string_view response) const;

  bool NetworkCipherOn() const;

  // --- Encrypted preference store (platform::Preferences()) ---------------
  //
  // Key and value are both cipher texts: "String_"/"Int_" + name, and the
  // value or its decimal text. An absent key reads as `fallback`; a value that
  // does not decipher reads as "" or 0.

  void SetString(std::string_view name, std::string_view value) const;
  std::string GetString(std::string_view name, std::string_view fallback) const;
  void SetInt(std::string_view name, int value) const;
  int GetInt(std::string_view name, int fallback) const;

  // --- Plain link encoding (no cipher) ------------------------------------

  // Standard Base64 of the object's compact JSON text (UTF-8).
  static std::string JsonObjectToBase64(const Json& obj);
  // The reverse; none when the text is not Base64 of a JSON text.
  static std::optional<Json> Base64ToJsonObject(std::string_view text);

 private:
  struct CipherDeleter {
    void operator()(void* cipher) const;
  };

  void LogFailure(std::string_view reason, std::string_view cipherText) const;

  std::array<std::uint8_t, 32> key_{};
  CipherIv iv_{};
  std::unique_ptr<void, CipherDeleter> cipher_;  // the fetched EVP_CIPHER
  CipherSwitch networkCipher_;
};

// Characters outside ASCII become "?" (one per UTF-8 sequence, one per stray byte).
std::string ToAsciiText(std::string_view text);

}  // namespace kalvora::protocol
