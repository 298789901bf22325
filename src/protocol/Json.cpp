#include "protocol/Json.h"

#include <array>

namespace kalvora::protocol {

std::optional<Json> ParseJson(std::string_view text) {
  // The library takes a NUL byte for the end of the text (and so would read
  // "4<NUL>anything" as 4); no JSON text holds one outside an escape.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  // The callback sees each container open with the number of containers
  // around it: one opened inside kMaxJsonDepth others is a level too many,
  // and the whole text is refused.
  // The library's reader keeps its own stack, so the rest of a deep text is
  // read through (and dropped) without recursion.
  //
  // The ordered object finds a key by walking its members, so an object of n
  // keys costs n * n / 2 comparisons to read: 50,000 keys (half a megabyte
  // from a hostile server) held the main thread for over a second. Keys are
  // counted per open object, one counter a level, and a text with an object
  // past kMaxJsonKeys is refused as soon as the key after the limit is read.
  bool refused = false;
  std::array<std::size_t, kMaxJsonDepth + 1> keys{};
  const Json::parser_callback_t limit = [&](int depth, Json::parse_event_t event, Json&) {
    const auto level = static_cast<std::size_t>(depth);
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        if (level >= kMaxJsonDepth) {
          refused = true;
          return false;
        }
        if (event == Json::parse_event_t::object_start) keys[level + 1] = 0;
        return true;
      case Json::parse_event_t::key:
        // Past a refused level the reader still goes through the rest of
        // the text (dropping it), so depths beyond the counters occur.
        if (level >= keys.size() || ++keys[level] > kMaxJsonKeys) {
          refused = true;
          return false;
        }
        return true;
      default:
        return true;
    }
  };
  Json value = Json::parse(text.begin(), text.end(), limit, /*allow_exceptions=*/false);
  if (refused || value.is_discarded()) return std::nullopt;
  return value;
}

std::string DumpJson(const Json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

}  // namespace kalvora::protocol
