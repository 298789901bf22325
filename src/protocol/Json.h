// The JSON value of the wire: ordered, so requests keep their fields in the
// order they are written.
//
// Reading and printing are the library's own parse() and compact dump(), with
// two rules of ours on top: a text holding a NUL byte is refused (the library
// would stop reading there and accept "4<NUL>anything"), and so is nesting
// deeper than kMaxJsonDepth, so that nothing read from outside can exhaust
// the stack of the library's recursive printer.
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
// Nor holds an object of more than a few dozen keys; the limit keeps a hostile
// text's cost bounded (see ParseJson).
inline constexpr std::size_t kMaxJsonKeys = 4096;

// Parses one JSON value (RFC 8259, UTF-8, a leading byte-order mark
// skipped); none for malformed text, a NUL byte, nesting deeper than
// kMaxJsonDepth or an object of more than kMaxJsonKeys keys. A key given twice keeps its first
// place and its last value (the ordered object's assignment to a key it holds). Never throws.
std::optional<Json> ParseJson(std::string_view text);

// The same reading into `value`, reusing what it already holds: where the text
// has the shape of its last contents (the same keys in the same order), the
// strings, arrays and objects there are written over in place instead of made
// anew, so a stream of like messages is read without allocating. Accepts and
// refuses what ParseJson does, with the same value; after a refusal `value` is
// null. Never throws.
bool ParseJsonInto(std::string_view text, Json& value);

// Compact JSON text, as value.dump() gives it. Invalid UTF-8 in strings is
// replaced (U+FFFD) rather than thrown on, so printing never fails.
std::string DumpJson(const Json& value);

}  // namespace kalvora::protocol
