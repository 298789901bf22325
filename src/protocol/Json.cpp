#include "protocol/Json.h"

#include <array>

namespace kalvora::protocol {

namespace {

// One pass over the text ahead of the library's reader, for the two limits
// and the NUL byte. Outside strings, every bracket of a valid text opens or
// closes a container and every ':' follows a key of the innermost object;
// inside strings nothing counts, and an escape hides the character after the
// backslash. A malformed text may be counted wrongly here, but the library
// refuses it anyway. Measured: this and a plain parse() cost less than the
// library's parser callback, which runs for every value and keeps a stack of
// its own.
bool WithinLimits(std::string_view text) {
  // Per open container: the keys read so far (arrays keep theirs at zero).
  std::array<std::size_t, kMaxJsonDepth + 1> keys{};
  std::size_t depth = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    switch (*p++) {
      case '\0':
        return false;
      case '"':
        // To the closing quote, past escaped characters.
        for (;;) {
          if (p == end) return true;  // unterminated: the library refuses it
          const char c = *p++;
          if (c == '"') break;
          if (c == '\\') {
            if (p == end) return true;
            if (*p == '\0') return false;
            ++p;
          } else if (c == '\0') {
            return false;
          }
        }
        break;
      case '{':
      case '[':
        if (depth == kMaxJsonDepth) return false;
        keys[++depth] = 0;
        break;
      case '}':
      case ']':
        if (depth > 0) --depth;  // one too many: malformed, refused by the library
        break;
      case ':':
        if (++keys[depth] > kMaxJsonKeys) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

std::optional<Json> ParseJson(std::string_view text) {
  // The library takes a NUL byte for the end of the text (and so would read
  // "4<NUL>anything" as 4); no JSON text holds one outside an escape.
  //
  // Nesting past kMaxJsonDepth is refused so nothing read from outside can
  // exhaust the stack of the recursive printer.
  //
  // The ordered object finds a key by walking its members, so an object of n
  // keys costs n * n / 2 comparisons to read: 50,000 keys (half a megabyte
  // from a hostile server) held the main thread for over a second. A text
  // with an object past kMaxJsonKeys is refused before it is read.
  if (!WithinLimits(text)) return std::nullopt;
  Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::string DumpJson(const Json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

}  // namespace kalvora::protocol
