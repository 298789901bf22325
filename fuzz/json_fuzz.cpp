// libFuzzer target: the fast JSON reader and printer against the library
// they stand in for. Whatever nlohmann's parse() accepts (within the nesting
// limit, and without a NUL byte) must read to the same value, types included, and print to the same
// bytes as its dump(); whatever it refuses must be refused. Printing any
// string, valid UTF-8 or not, must match dump() with replacement.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/Json.h"

namespace {

using kalvora::protocol::Json;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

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

bool SameTypes(const Json& a, const Json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto ours = kalvora::protocol::ParseJson(text);
  const Json theirs = Json::parse(text.begin(), text.end(), nullptr, false);
  if (theirs.is_discarded()) {
    Check(!ours.has_value());
  } else if (!ours) {
    // Refused on purpose: nesting past the limit, and a NUL byte, which the
    // library takes for the end of the text (and so accepts "4<NUL>junk").
    Check(Depth(text) > kalvora::protocol::kMaxJsonDepth ||
          text.find('\0') != std::string_view::npos);
  } else {
    Check(*ours == theirs);
    Check(SameTypes(*ours, theirs));
    const std::string printed = kalvora::protocol::DumpJson(*ours);
    Check(printed == theirs.dump());
    Check(kalvora::protocol::ParseJson(printed) == ours);
  }

  // Any bytes as a string value and as a key.
  Json value = std::string(text);
  Check(kalvora::protocol::DumpJson(value) ==
        value.dump(-1, ' ', false, Json::error_handler_t::replace));
  Json object = Json::object();
  object[std::string(text)] = 1;
  Check(kalvora::protocol::DumpJson(object) ==
        object.dump(-1, ' ', false, Json::error_handler_t::replace));
  return 0;
}
