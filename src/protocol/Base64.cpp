/*
 * Converts between bytes and Base64 text, three bytes to four characters, by packing each group
 * into a 24-bit number. Decoding first tries the text as it stands and strips white space for a
 * second try only when that fails. Both tries go through DecodeCompact, which alone decides what
 * is valid.
 */
#include "protocol/Base64.h"

#include <array>
#include <cstdint>

namespace kalvora::protocol {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::uint8_t kBad = 0xFF;  // also "=" and white space: the fast path stops on them

// Built at compile time by inverting kAlphabet: 'A' maps to 0, '/' to 63, and every other byte
// stays kBad.
constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kBad;
  for (int i = 0; i < 64; ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

constexpr auto kDecode = MakeDecodeTable();

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Text without white space: whole quads, fill only in the last one.
std::optional<std::string> DecodeCompact(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return std::string();
  std::size_t padding = 0;
  // The text holds at least four characters here, so looking two back is in range. "TWE=" has
  // padding 1 and gives 4 / 4 * 3 - 1 = 2 bytes; "TQ==" has 2 and gives 1.
  if (text[text.size() - 1] == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;

  std::string out(text.size() / 4 * 3 - padding, '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  const std::size_t quads = text.size() / 4 - 1;  // the last one is done apart
  for (std::size_t q = 0; q < quads; ++q, in += 4) {
    const std::uint32_t a = kDecode[in[0]], b = kDecode[in[1]], c = kDecode[in[2]],
                        d = kDecode[in[3]];
    // Valid values stop at 63, so bit 7 shows up in the OR only if one of the four was kBad.
    if ((a | b | c | d) & 0x80) return std::nullopt;
    const std::uint32_t n = (a << 18) | (b << 12) | (c << 6) | d;
    *o++ = static_cast<unsigned char>(n >> 16);
    *o++ = static_cast<unsigned char>(n >> 8);
    *o++ = static_cast<unsigned char>(n);
  }
  const std::uint32_t a = kDecode[in[0]], b = kDecode[in[1]];
  // Counted fill stands for zero bits. An '=' anywhere else is still looked up and refused, as in
  // "T===", where the second character is kBad.
  const std::uint32_t c = padding >= 2 ? 0 : kDecode[in[2]];
  const std::uint32_t d = padding >= 1 ? 0 : kDecode[in[3]];
  if ((a | b | c | d) & 0x80) return std::nullopt;
  const std::uint32_t n = (a << 18) | (b << 12) | (c << 6) | d;
  *o++ = static_cast<unsigned char>(n >> 16);
  if (padding < 2) *o++ = static_cast<unsigned char>(n >> 8);
  if (padding < 1) *o++ = static_cast<unsigned char>(n);
  return out;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  std::string out((bytes.size() + 2) / 3 * 4, '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = in + bytes.size() / 3 * 3;
  char* o = out.data();
  for (; in != end; in += 3) {
    // "Man" packs to 0x4D616E, whose 6-bit parts 19, 22, 5 and 46 print as "TWFu".
    const std::uint32_t n = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    o[0] = kAlphabet[(n >> 18) & 63];
    o[1] = kAlphabet[(n >> 12) & 63];
    o[2] = kAlphabet[(n >> 6) & 63];
    o[3] = kAlphabet[n & 63];
    o += 4;
  }
  // One byte left gives two characters and "==", two give three and "=": "M" becomes "TQ==".
  const std::size_t rest = bytes.size() % 3;
  if (rest > 0) {
    std::uint32_t n = std::uint32_t{in[0]} << 16;
    if (rest == 2) n |= std::uint32_t{in[1]} << 8;
    o[0] = kAlphabet[(n >> 18) & 63];
    o[1] = kAlphabet[(n >> 12) & 63];
    o[2] = rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    o[3] = '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  // Cipher texts come without white space; only a failed fast pass looks for it.
  if (auto bytes = DecodeCompact(text)) return bytes;
  // "TW Fu" fails the first pass with its 5 characters and decodes as "TWFu" here. Text of white
  // space alone compacts to "" and gives an empty result, not none.
  std::string compact;
  for (const char c : text) {
    if (!IsSpace(c)) compact.push_back(c);
  }
  // Nothing was dropped, so a second pass would fail just as the first did.
  if (compact.size() == text.size()) return std::nullopt;
  return DecodeCompact(compact);
}

}  // namespace kalvora::protocol
