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

// The library's reader calls this for every token; it writes each value into
// the place the last text had there when it is of the same kind (for an
// object: the same key in the same place), and builds only what differs.
// Per open container it keeps how many members are written so far; the
// members past that, left from the last text, go when the container closes.
class ReusingReader {
 public:
  explicit ReusingReader(Json& root) : root_(root) {}

  bool null() {
    Slot() = nullptr;
    return true;
  }
  bool boolean(bool v) {
    Slot() = v;
    return true;
  }
  bool number_integer(Json::number_integer_t v) {
    Slot() = v;
    return true;
  }
  bool number_unsigned(Json::number_unsigned_t v) {
    Slot() = v;
    return true;
  }
  bool number_float(Json::number_float_t v, const Json::string_t& /*text*/) {
    Slot() = v;
    return true;
  }
  bool string(Json::string_t& v) {
    Json& slot = Slot();
    if (slot.is_string()) {
      slot.get_ref<Json::string_t&>().assign(v);  // within its capacity
    } else {
      slot = v;
    }
    return true;
  }
  bool binary(Json::binary_t& v) {
    Slot() = Json::binary(v);
    return true;
  }

  bool start_object(std::size_t /*size*/) {
    if (depth_ == kMaxJsonDepth) return false;
    Json& slot = Slot();
    if (!slot.is_object()) slot = Json::object();
    open_[depth_++] = Open{&slot, 0, 0};
    return true;
  }
  bool key(Json::string_t& name) {
    Open& o = open_[depth_ - 1];
    if (++o.keys > kMaxJsonKeys) return false;
    auto& members = o.value->get_ref<Json::object_t&>();
    auto* const first = members.data();
    if (o.written < members.size() && first[o.written].first == name) {
      member_ = &first[o.written++].second;
      return true;
    }
    // A key given twice: its first place, and the value read last.
    for (std::size_t i = 0; i < o.written; ++i) {
      if (first[i].first == name) {
        member_ = &first[i].second;
        return true;
      }
    }
    Truncate(members, o.written);
    members.Container::emplace_back(name, nullptr);
    member_ = &members.Container::back().second;
    ++o.written;
    return true;
  }
  bool end_object() {
    const Open& o = open_[--depth_];
    Truncate(o.value->get_ref<Json::object_t&>(), o.written);
    return true;
  }

  bool start_array(std::size_t /*size*/) {
    if (depth_ == kMaxJsonDepth) return false;
    Json& slot = Slot();
    if (!slot.is_array()) slot = Json::array();
    open_[depth_++] = Open{&slot, 0, 0};
    return true;
  }
  bool end_array() {
    const Open& o = open_[--depth_];
    auto& items = o.value->get_ref<Json::array_t&>();
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(o.written), items.end());
    return true;
  }

  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const Json::exception& /*error*/) {
    return false;
  }

 private:
  struct Open {
    Json* value;
    std::size_t written;
    std::size_t keys;
  };

  static void Truncate(Json::object_t& members, std::size_t size) {
    // The members' keys are const: they go from the back, never moved.
    while (members.size() > size) members.Container::pop_back();
  }

  // Where the value read next goes.
  Json& Slot() {
    if (depth_ == 0) return root_;
    Open& o = open_[depth_ - 1];
    if (o.value->is_object()) return *member_;
    auto& items = o.value->get_ref<Json::array_t&>();
    if (o.written < items.size()) return items[o.written++];
    ++o.written;
    return items.emplace_back();
  }

  Json& root_;
  Json* member_ = nullptr;  // the member of the innermost object named last
  std::array<Open, kMaxJsonDepth> open_;
  std::size_t depth_ = 0;
};

}  // namespace

bool ParseJsonInto(std::string_view text, Json& value) {
  // The library takes a NUL byte for the end of the text (see ParseJson).
  // Depth and keys are counted by the reader as the containers open.
  if (text.find('\0') == std::string_view::npos) {
    ReusingReader reader(value);
    if (Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json,
                        /*strict=*/true, /*ignore_comments=*/false)) {
      return true;
    }
  }
  value = nullptr;
  return false;
}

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
