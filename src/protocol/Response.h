// Reading what the servers send. Everything here takes untrusted JSON: a
// missing field, a value of the wrong type or a body that is not an object
// reads as absent or as the default, and nothing throws.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Json.h"

namespace kalvora::protocol {

// --- Fields ----------------------------------------------------------------

// The field's value; none when `object` is not an object or lacks the key.
const Json* Field(const Json& object, std::string_view key);
bool Has(const Json& object, std::string_view key);

// An integral number (a float is cut towards zero when it fits); `fallback`
// for anything else, including a number outside 64 bits.
std::int64_t GetLong(const Json& object, std::string_view key, std::int64_t fallback = 0);
// A value (not a field) as GetLong reads it; none where GetLong falls back.
std::optional<std::int64_t> AsLong(const Json& value);
// GetLong, with `fallback` also for a number outside 32 bits.
std::int32_t GetInt(const Json& object, std::string_view key, std::int32_t fallback = 0);
// Any number; `fallback` for anything else.
double GetNumber(const Json& object, std::string_view key, double fallback = 0);
bool GetBool(const Json& object, std::string_view key, bool fallback = false);
// The field when it is an array or an object; none otherwise.
const Json* GetArray(const Json& object, std::string_view key);
const Json* GetObject(const Json& object, std::string_view key);

// --- Texts -------------------------------------------------------------------

// A value as a handler shows it. A string loses its two-character sequences
// backslash-r and has backslash-n, backslash-quote and backslash-slash turned
// into a line break, a quote and a slash (the server escapes chat texts once
// more than JSON needs). A number gives its exact decimal text (integers are
// never rounded; see the .cpp), a boolean "True" or "False", anything else
// its JSON text.
std::string MyStr(const Json& value);
// The field through MyStr; "" when absent.
std::string MyStr(const Json& object, std::string_view key);

// --- Standard response -----------------------------------------------------
//
// {"StatusCode": 200, "Message": "...", "Content": {...} or [...]}

inline constexpr std::int64_t kStatusSuccess = 200;
inline constexpr std::int64_t kStatusMaintenance = 405;
inline constexpr std::string_view kMessageNotFound = "Message Not Found";

std::int64_t StatusCode(const Json& response);  // 0 when absent
std::string Message(const Json& response);      // "Message Not Found" when absent
const Json* Content(const Json& response);      // none when absent or not an object or array

// --- Cards -------------------------------------------------------------------

// A card as it travels: {"Type": suit 0..4, "Value": rank 0..14}. Kept to
// the wire here; the hand rules have the full card type.
struct WireCard {
  std::int32_t Type = 0;
  std::int32_t Value = 0;
  friend bool operator==(const WireCard&, const WireCard&) = default;
};

Json CardJson(const WireCard& card);
// None when the value is not an object, or a field is present but not an
// integer within its range. A missing field reads as 0.
std::optional<WireCard> ReadCard(const Json& value);
// The cards of an array that read as cards, in order; others are skipped.
std::vector<WireCard> ReadCards(const Json& array);

// --- Date-times --------------------------------------------------------------

using DateTime = std::chrono::sys_time<std::chrono::milliseconds>;

// 0001-01-01T00:00:00: what a date-time that cannot be read becomes.
DateTime EarliestDateTime();

// ISO 8601 date or date-time ("2025-03-01", "2025-03-01T18:30:05.123Z",
// "2025-03-01 18:30:05+05:30"); a time without an offset is taken as UTC.
std::optional<DateTime> ParseDateTime(std::string_view text);
// The value's MyStr text parsed; EarliestDateTime when it cannot be.
DateTime ReadDateTime(const Json& value);
DateTime ReadDateTime(const Json& object, std::string_view key);

}  // namespace kalvora::protocol
