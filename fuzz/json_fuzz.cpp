// libFuzzer target: the JSON reader and printer on any bytes. Reading never
// crashes nor throws; what it accepts is what the library's plain parse()
// accepts, less a text with a NUL byte or nested past the limit; what it
// accepts prints to text that reads back to the same value, types and key
// order included (a whole number may come back unsigned), and prints again to
// the same bytes. Any bytes as a string
// value or a key print (invalid UTF-8 replaced) to text that reads back.
// Reading into the value the previous input left gives what a fresh read
// gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/Json.h"

namespace {

using kalvora::protocol::DumpJson;
using kalvora::protocol::Json;
using kalvora::protocol::kMaxJsonDepth;
using kalvora::protocol::ParseJson;
using kalvora::protocol::ParseJsonInto;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// How deep the brackets of a text nest, strings skipped.
std::size_t Depth(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// The type, whole numbers as one: "-0" reads as a signed zero and prints as
// "0", which reads back unsigned.
Json::value_t Kind(const Json& v) {
  return v.is_number_unsigned() ? Json::value_t::number_integer : v.type();
}

bool SameTypes(const Json& a, const Json& b) {
  if (Kind(a) != Kind(b) || a.size() != b.size()) return false;
  if (a.is_array()) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!SameTypes(a[i], b[i])) return false;
    }
  } else if (a.is_object()) {
    auto ia = a.begin();
    auto ib = b.begin();
    for (; ia != a.end(); ++ia, ++ib) {
      if (ia.key() != ib.key() || !SameTypes(ia.value(), ib.value())) return false;
    }
  }
  return true;
}

// Printed text reads back to the same value and prints to the same bytes.
void CheckRoundTrip(const Json& value) {
  const std::string printed = DumpJson(value);
  const auto back = ParseJson(printed);
  Check(back.has_value());
  Check(*back == value);
  Check(SameTypes(*back, value));
  Check(DumpJson(*back) == printed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto value = ParseJson(text);
  const Json plain = Json::parse(text.begin(), text.end(), nullptr, false);
  const bool ours = text.find('\0') == std::string_view::npos && Depth(text) <= kMaxJsonDepth;
  Check(value.has_value() == (!plain.is_discarded() && ours));
  if (value) {
    Check(*value == plain);
    CheckRoundTrip(*value);
  }

  // Read into the value the last input left: the same answer as a fresh read.
  static Json reused;
  Check(ParseJsonInto(text, reused) == value.has_value());
  if (value) {
    Check(reused == *value);
    Check(SameTypes(reused, *value));
    Check(DumpJson(reused) == DumpJson(*value));
  } else {
    Check(reused.is_null());
  }

  // Any bytes as a string and as a key: printed valid, read back as a string
  // (the same one where the bytes were valid UTF-8).
  const Json string = std::string(text);
  const auto back = ParseJson(DumpJson(string));
  Check(back.has_value() && back->is_string());
  if (back && *back != string) Check(DumpJson(*back) == DumpJson(string));
  Json object = Json::object();
  object[std::string(text)] = 1;
  const auto backObject = ParseJson(DumpJson(object));
  Check(backObject.has_value() && backObject->is_object() && backObject->size() == 1);
  return 0;
}
