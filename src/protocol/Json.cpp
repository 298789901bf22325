#include "protocol/Json.h"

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
  bool tooDeep = false;
  const Json::parser_callback_t limit = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        static_cast<std::size_t>(depth) >= kMaxJsonDepth) {
      tooDeep = true;
      return false;
    }
    return true;
  };
  Json value = Json::parse(text.begin(), text.end(), limit, /*allow_exceptions=*/false);
  if (tooDeep || value.is_discarded()) return std::nullopt;
  return value;
}

std::string DumpJson(const Json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

}  // namespace kalvora::protocol
