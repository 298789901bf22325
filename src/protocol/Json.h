// The JSON value of the wire: ordered, so requests keep their fields in the
// order they are written. Text from a server, a link or a file is parsed
// through ParseJson, which refuses nesting deep enough to exhaust the stack
// of the recursive printer later on.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kalvora::protocol {

using Json = nlohmann::ordered_json;

// No message of either server nests more than a handful of levels.
inline constexpr std::size_t kMaxJsonDepth = 64;

// The deepest nesting of arrays and objects in a JSON text (strings skipped).
// Stops counting once `limit` is passed and returns limit + 1.
std::size_t JsonNestingDepth(std::string_view text, std::size_t limit = kMaxJsonDepth);

// Parses one JSON value; none for malformed text or text nested deeper than
// kMaxJsonDepth. Never throws.
std::optional<Json> ParseJson(std::string_view text);

// JSON text in compact form. Invalid UTF-8 in strings is replaced rather than
// thrown on, so printing never fails.
std::string DumpJson(const Json& value);

}  // namespace kalvora::protocol
