/*
 * Turns parsed server JSON into plain C++ values. Lookups by name all go through Field, which
 * returns a pointer into the caller's JSON, so a result of Field, GetArray, GetObject or Content
 * lasts only while that JSON stays alive and unchanged. Integer readers share ToInt64 to decide
 * what fits, then apply their own fallback or range. Date-times first become text through MyStr
 * and are then parsed by ParseDateTime. No state is kept between calls, so they may come in any
 * order.
 */
#include "protocol/Response.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kalvora::protocol {

namespace {

// Replaces every `from` by `to`, left to right, in one pass per pattern.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // `from` must not be empty: an empty pattern matches again at the same place and the loop would
  // not end. Replaced text goes straight to `out` and is not searched again in this pass.
  std::size_t at = text.find(from);
  if (at == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  while (at != std::string::npos) {
    out.append(text, done, at - done);
    out.append(to);
    done = at + from.size();
    at = text.find(from, done);
  }
  out.append(text, done, std::string::npos);
  text = std::move(out);
}

std::string NumberText(const Json& value) {
  // Unsigned is tested first because is_number_integer is true for unsigned values as well, and
  // one above 2^63 - 1 would come out negative if read as signed.
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  // The shortest text that reads back as the same double: 0.1 stays "0.1",
  // and 2.0 reads "2" as an integer would.
  char buffer[64];
  // Very large or small values take the exponent form when it is shorter, so 1e300 reads "1e+300".
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
  if (ec != std::errc()) return DumpJson(value);
  return std::string(buffer, end);
}

// `out` is written only on success, and a value that is not a number returns false.
bool ToInt64(const Json& value, std::int64_t& out) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // 9223372036854775807 is the last value accepted; one more is refused rather than wrapped to a
    // negative number.
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    out = static_cast<std::int64_t>(number);
    return true;
  }
  if (value.is_number_integer()) {
    out = value.get<std::int64_t>();
    return true;
  }
  if (value.is_number_float()) {
    // Cutting comes before the range test, so 2.9 gives 2 and -9.7 gives -9. The test must precede
    // the cast below, since casting a NaN, an infinity or an oversized double to an integer is
    // undefined.
    const double number = std::trunc(value.get<double>());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(number) || number < -9223372036854775808.0 ||
        number >= 9223372036854775808.0) {
      return false;
    }
    out = static_cast<std::int64_t>(number);
    return true;
  }
  return false;
}

// Reads exactly `count` digits at `at`.
bool Digits(std::string_view text, std::size_t& at, std::size_t count, int& out) {
  // `at` and `out` change only when all the digits are there. Signs and spaces are refused, so
  // "+5" does not pass as two digits.
  if (at + count > text.size()) return false;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  at += count;
  out = value;
  return true;
}

// Steps over `c` only if it comes next. The end of the text counts as a mismatch, which lets
// ParseDateTime chain these calls without checking lengths itself.
bool Expect(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

// A field that is present but JSON null still gives a pointer, so a null field and an absent one
// can be told apart here.
const Json* Field(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  for (const auto& [name, value] : object.get_ref<const Json::object_t&>()) {
    if (name == key) return &value;
  }
  return nullptr;
}

bool Has(const Json& object, std::string_view key) {
  return Field(object, key) != nullptr;
}

std::optional<std::int64_t> AsLong(const Json& value) {
  std::int64_t number = 0;
  if (!ToInt64(value, number)) return std::nullopt;
  return number;
}

std::int64_t GetLong(const Json& object, std::string_view key, std::int64_t fallback) {
  const Json* value = Field(object, key);
  std::int64_t number = 0;
  return value != nullptr && ToInt64(*value, number) ? number : fallback;
}

std::int32_t GetInt(const Json& object, std::string_view key, std::int32_t fallback) {
  const Json* value = Field(object, key);
  std::int64_t number = 0;
  // The range is tested on the 64-bit value before narrowing: 3000000000 gives the fallback, where
  // a bare cast would give -1294967296.
  if (value == nullptr || !ToInt64(*value, number) ||
      number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::int32_t>::max()) {
    return fallback;
  }
  return static_cast<std::int32_t>(number);
}

// Integers beyond 2^53 can lose their last digits as a double, so ids and large amounts belong in
// GetLong.
double GetNumber(const Json& object, std::string_view key, double fallback) {
  const Json* value = Field(object, key);
  return value != nullptr && value->is_number() ? value->get<double>() : fallback;
}

// No conversion takes place: 1 or "true" gives the fallback.
bool GetBool(const Json& object, std::string_view key, bool fallback) {
  const Json* value = Field(object, key);
  return value != nullptr && value->is_boolean() ? value->get<bool>() : fallback;
}

const Json* GetArray(const Json& object, std::string_view key) {
  const Json* value = Field(object, key);
  return value != nullptr && value->is_array() ? value : nullptr;
}

const Json* GetObject(const Json& object, std::string_view key) {
  const Json* value = Field(object, key);
  return value != nullptr && value->is_object() ? value : nullptr;
}

// Numbers: the servers send user ids, room codes and chip amounts as JSON
// numbers, and these pass 2^24 routinely. Rendering them through a
// single-precision float would turn 16777217 into 16777216 and make a seat
// miss its player, so integers keep every digit and other numbers keep the
// shortest exact form of their double.
std::string MyStr(const Json& value) {
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    // Without a backslash none of the four patterns can match, so most of the work is skipped.
    if (text.find('\\') == std::string::npos) return text;
    // These are sequences still spelled out after JSON parsing, not control characters. A line
    // ending sent as backslash-r backslash-n becomes one line break.
    ReplaceAll(text, "\\r", "");
    ReplaceAll(text, "\\n", "\n");
    ReplaceAll(text, "\\\"", "\"");
    ReplaceAll(text, "\\/", "/");
    return text;
  }
  if (value.is_number()) return NumberText(value);
  if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
  // A JSON null ends here as well, so a null field shows its JSON text while an absent one gives
  // "".
  return DumpJson(value);
}

std::string MyStr(const Json& object, std::string_view key) {
  const Json* value = Field(object, key);
  return value != nullptr ? MyStr(*value) : std::string();
}

// A code sent as the string "200" also reads as 0, and so does not count as kStatusSuccess.
std::int64_t StatusCode(const Json& response) {
  return GetLong(response, "StatusCode", 0);
}

std::string Message(const Json& response) {
  const Json* value = Field(response, "Message");
  return value != nullptr ? MyStr(*value) : std::string(kMessageNotFound);
}

const Json* Content(const Json& response) {
  const Json* value = Field(response, "Content");
  return value != nullptr && (value->is_object() || value->is_array()) ? value : nullptr;
}

Json CardJson(const WireCard& card) {
  Json json = Json::object();
  json["Type"] = card.Type;
  json["Value"] = card.Value;
  return json;
}

std::optional<WireCard> ReadCard(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  WireCard card;
  // The result means "nothing wrong", not "found": a missing or null field returns true and leaves
  // `out` at its 0.
  const auto read = [&value](std::string_view key, std::int32_t high, std::int32_t& out) {
    const Json* field = Field(value, key);
    if (field == nullptr || field->is_null()) return true;
    // Stricter than GetLong: 3.0 is refused here, not cut to 3.
    if (!field->is_number_integer()) return false;
    std::int64_t number = 0;
    if (!ToInt64(*field, number) || number < 0 || number > high) return false;
    out = static_cast<std::int32_t>(number);
    return true;
  };
  // {"Type": 2, "Value": 14} reads as a card and {} as the card 0/0, but {"Type": 5} gives none.
  if (!read("Type", 4, card.Type) || !read("Value", 14, card.Value)) return std::nullopt;
  return card;
}

std::vector<WireCard> ReadCards(const Json& array) {
  std::vector<WireCard> cards;
  if (!array.is_array()) return cards;
  for (const Json& item : array) {
    // A skipped item leaves no gap, so later cards move up and their index may differ from the one
    // in the array.
    if (auto card = ReadCard(item)) cards.push_back(*card);
  }
  return cards;
}

DateTime EarliestDateTime() {
  using namespace std::chrono;
  // This lies before the 1970 epoch, so its count is negative: -62135596800000 milliseconds.
  return DateTime(sys_days(year(1) / January / 1).time_since_epoch());
}

std::optional<DateTime> ParseDateTime(std::string_view text) {
  using namespace std::chrono;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);

  // `at` is the reading position shared by all the steps below. Each step either moves it forward
  // or gives up on the whole text.
  std::size_t at = 0;
  int y = 0, mo = 0, d = 0;
  if (!Digits(text, at, 4, y) || !Expect(text, at, '-') || !Digits(text, at, 2, mo) ||
      !Expect(text, at, '-') || !Digits(text, at, 2, d)) {
    return std::nullopt;
  }
  const year_month_day date{year(y), month(static_cast<unsigned>(mo)),
                            day(static_cast<unsigned>(d))};
  // ok() refuses days such as 2025-02-30. Year 0 needs its own test because chrono accepts it.
  if (y < 1 || !date.ok()) return std::nullopt;
  milliseconds time{0};
  // A date alone skips this block and means midnight UTC.
  if (at < text.size()) {
    if (text[at] != 'T' && text[at] != 't' && text[at] != ' ') return std::nullopt;
    ++at;
    int h = 0, mi = 0, s = 0;
    if (!Digits(text, at, 2, h) || !Expect(text, at, ':') || !Digits(text, at, 2, mi))
      return std::nullopt;
    // Seconds are optional, and a fraction can only follow seconds: "18:30" is accepted, "18:30.5"
    // is not.
    if (at < text.size() && text[at] == ':') {
      ++at;
      if (!Digits(text, at, 2, s)) return std::nullopt;
      if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        ++at;
        int ms = 0;
        int scale = 100;
        std::size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
          // ".5" gives 500. ".1239" gives 100 + 20 + 3, as `scale` has reached 0 by the fourth
          // digit.
          ms += (text[at] - '0') * scale;  // beyond milliseconds is dropped
          scale /= 10;
          ++at;
          ++digits;
        }
        if (digits == 0) return std::nullopt;
        time += milliseconds(ms);
      }
    }
    // Digits only checks the form, so the ranges are tested here. Hour 24 and a leap second of 60
    // are refused.
    if (h > 23 || mi > 59 || s > 59) return std::nullopt;
    time += hours(h) + minutes(mi) + seconds(s);
    if (at < text.size()) {
      const char zone = text[at];
      if (zone == 'Z' || zone == 'z') {
        ++at;
      } else if (zone == '+' || zone == '-') {
        ++at;
        int oh = 0, om = 0;
        if (!Digits(text, at, 2, oh)) return std::nullopt;
        // The colon and the minutes are optional: "+05:30", "+0530" and "+05" are all accepted.
        if (at < text.size() && text[at] == ':') ++at;
        if (at < text.size() && !Digits(text, at, 2, om)) return std::nullopt;
        if (oh > 23 || om > 59) return std::nullopt;
        const minutes offset = hours(oh) + minutes(om);
        // 18:30 at +05:30 becomes 13:00 UTC. The result may fall on the day before or after, which
        // the sum with the date below takes care of.
        time += zone == '+' ? -offset : offset;  // local time minus its offset is UTC
      } else {
        return std::nullopt;
      }
    }
    // Leftover characters make the whole text unreadable instead of being ignored.
    if (at != text.size()) return std::nullopt;
  }
  return DateTime(sys_days(date).time_since_epoch() + time);
}

DateTime ReadDateTime(const Json& value) {
  // A number goes through its text too, so 20250301 fails for want of dashes. The caller cannot
  // tell a failure from a real date of 0001-01-01.
  return ParseDateTime(MyStr(value)).value_or(EarliestDateTime());
}

DateTime ReadDateTime(const Json& object, std::string_view key) {
  const Json* value = Field(object, key);
  return value != nullptr ? ReadDateTime(*value) : EarliestDateTime();
}

}  // namespace kalvora::protocol
