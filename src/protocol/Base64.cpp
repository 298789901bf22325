#include "protocol/Base64.h"

#include <array>
#include <cstdint>

namespace kalvora::protocol {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::int8_t kSkip = -2;
constexpr std::int8_t kBad = -1;

constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  for (auto& entry : table) entry = kBad;
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  table[' '] = kSkip;
  table['\t'] = kSkip;
  table['\r'] = kSkip;
  table['\n'] = kSkip;
  return table;
}

constexpr auto kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.resize((bytes.size() + 2) / 3 * 4);
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  std::size_t o = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n =
        (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    out[o++] = kAlphabet[(n >> 18) & 63];
    out[o++] = kAlphabet[(n >> 12) & 63];
    out[o++] = kAlphabet[(n >> 6) & 63];
    out[o++] = kAlphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t n = std::uint32_t{in[i]} << 16;
    if (rest == 2) n |= std::uint32_t{in[i + 1]} << 8;
    out[o++] = kAlphabet[(n >> 18) & 63];
    out[o++] = kAlphabet[(n >> 12) & 63];
    out[o++] = rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out[o++] = '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t quad = 0;
  int filled = 0;   // sextets in `quad`
  int padding = 0;  // "=" seen so far
  for (const char c : text) {
    const std::int8_t v = kDecode[static_cast<unsigned char>(c)];
    if (v == kSkip) continue;
    if (c == '=') {
      // Fill may only occupy the last one or two places of the last quad.
      if (filled < 2) return std::nullopt;
      ++padding;
      ++filled;
    } else {
      if (v == kBad || padding > 0) return std::nullopt;
      quad = (quad << 6) | static_cast<std::uint32_t>(v);
      ++filled;
    }
    if (filled == 4) {
      quad <<= 6 * padding;
      out.push_back(static_cast<char>((quad >> 16) & 0xFF));
      if (padding < 2) out.push_back(static_cast<char>((quad >> 8) & 0xFF));
      if (padding < 1) out.push_back(static_cast<char>(quad & 0xFF));
      quad = 0;
      filled = 0;
      if (padding > 0) padding = 3;  // nothing but white space may follow
    }
  }
  if (filled != 0) return std::nullopt;
  return out;
}

}  // namespace kalvora::protocol
