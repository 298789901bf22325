// The JSON value of the wire: ordered, so requests keep their fields in the
// order they are written.
//
// Every body of both servers passes through ParseJson and DumpJson twice per
// message, so both are our own fast paths over the library's value type:
// they accept and print exactly what nlohmann's parse() and compact dump()
// do (a differential fuzz target holds them to it), at several times the
// speed. The one difference: the library stops reading at a NUL byte and so
// accepts "4<NUL>anything"; here that text is refused. ParseJson also
// refuses nesting deeper than kMaxJsonDepth, so that nothing read from
// outside can exhaust the stack of the recursive printer.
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

// Parses one JSON value (RFC 8259, UTF-8, a leading byte-order mark
// skipped); none for malformed text or nesting deeper than kMaxJsonDepth.
// A key given twice keeps its first place and its last value. Never throws.
std::optional<Json> ParseJson(std::string_view text);

// Compact JSON text, byte for byte what value.dump() gives. Invalid UTF-8 in
// strings is replaced rather than thrown on, so printing never fails.
std::string DumpJson(const Json& value);

}  // namespace kalvora::protocol
