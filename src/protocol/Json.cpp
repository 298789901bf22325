#include "protocol/Json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kalvora::protocol {

namespace {

// Length of the UTF-8 sequence at `p` (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 when it is not one.
std::size_t Utf8Sequence(const unsigned char* p, const unsigned char* end) {
  const auto cont = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return p + i < end && p[i] >= low && p[i] <= high;
  };
  const unsigned char c = p[0];
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Bytes a JSON string cannot hold as they are: the quote, the backslash,
// control characters, and the start of every UTF-8 sequence (checked apart).
constexpr std::array<bool, 256> MakeSpecialTable() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = c < 0x20 || c >= 0x80 || c == '"' || c == '\\';
  return table;
}
constexpr auto kSpecial = MakeSpecialTable();

// The first special byte at or after p (or end), eight bytes at a time: most
// of a body is plain text in strings, and this is where printing and
// reading spend their time.
const unsigned char* PlainRun(const unsigned char* p, const unsigned char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    // Any byte below 0x20, at or above 0x80, or equal to '"' or '\\'. A
    // false alarm only hands the rest to the byte loop below.
    const std::uint64_t quote = w ^ (kOnes * '"');
    const std::uint64_t slash = w ^ (kOnes * '\\');
    const std::uint64_t special =
        (((w - kOnes * 0x20) & ~w) | ((quote - kOnes) & ~quote) | ((slash - kOnes) & ~slash) | w) &
        kHigh;
    if (special != 0) break;
    p += 8;
  }
  while (p != end && !kSpecial[*p]) ++p;
  return p;
}

class Reader {
 public:
  explicit Reader(std::string_view text)
      : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()) {}

  bool Document(Json& out) {
    if (p_ != end_ && *p_ == 0xEF) {
      if (end_ - p_ < 3 || p_[1] != 0xBB || p_[2] != 0xBF) return false;
      p_ += 3;
    }
    SkipSpace();
    if (!Value(out, 0)) return false;
    SkipSpace();
    return p_ == end_;
  }

 private:
  // Objects this large find their duplicate keys through an index, so a
  // hostile body of many keys costs linear time, not quadratic.
  static constexpr std::size_t kIndexedObject = 32;

  void SkipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool Next(unsigned char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  bool Value(Json& out, std::size_t depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return Object(out, depth + 1);
      case '[':
        return Array(out, depth + 1);
      case '"': {
        std::string text;
        if (!String(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        return Literal("true", Json(true), out);
      case 'f':
        return Literal("false", Json(false), out);
      case 'n':
        return Literal("null", Json(nullptr), out);
      default:
        return Number(out);
    }
  }

  bool Literal(std::string_view word, Json value, Json& out) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::memcmp(p_, word.data(), word.size()) != 0) {
      return false;
    }
    p_ += word.size();
    out = std::move(value);
    return true;
  }

  // Members and items are gathered in a scratch list per depth, whose
  // capacity is reused, and moved into the value once at their final size:
  // growing the value's own list would copy every key at each step.
  struct Member {
    std::uint64_t hash;  // of the key: most comparisons stop at it
    std::string key;
    Json value;
  };

  // A filter, not a real hash: the length and the first and last eight
  // bytes tell apart the keys of one object at a cost that does not grow.
  static std::uint64_t KeyHash(const std::string& key) {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    if (key.size() >= 8) {
      std::memcpy(&head, key.data(), 8);
      std::memcpy(&tail, key.data() + key.size() - 8, 8);
    } else {
      for (const char c : key) head = (head << 8) | static_cast<unsigned char>(c);
    }
    return (head ^ (tail * 0x9E3779B97F4A7C15ULL)) + key.size();
  }

  template <class List>
  List& Scratch(std::vector<List>& lists, std::size_t depth) {
    if (lists.size() < depth) lists.resize(depth);
    List& list = lists[depth - 1];
    list.clear();
    return list;
  }

  bool Object(Json& out, std::size_t depth) {
    if (depth > kMaxJsonDepth) return false;
    ++p_;
    Scratch(members_, depth);
    std::unordered_map<std::string, std::size_t> index;
    SkipSpace();
    if (!Next('}')) {
      for (;;) {
        SkipSpace();
        if (p_ == end_ || *p_ != '"') return false;
        std::string key;
        if (!String(key)) return false;
        SkipSpace();
        if (!Next(':')) return false;
        SkipSpace();
        Json value;
        if (!Value(value, depth)) return false;
        // The scratch list may have moved while the value was read.
        auto& list = members_[depth - 1];

        const std::uint64_t hash = KeyHash(key);
        Json* existing = nullptr;
        if (list.size() < kIndexedObject) {
          for (auto& member : list) {
            if (member.hash == hash && member.key == key) {
              existing = &member.value;
              break;
            }
          }
        } else {
          if (index.empty()) {
            for (std::size_t i = 0; i < list.size(); ++i) index.emplace(list[i].key, i);
          }
          if (const auto it = index.find(key); it != index.end())
            existing = &list[it->second].value;
        }
        if (existing != nullptr) {
          *existing = std::move(value);
        } else {
          if (!index.empty()) index.emplace(key, list.size());
          list.push_back(Member{hash, std::move(key), std::move(value)});
        }

        SkipSpace();
        if (Next(',')) continue;
        if (!Next('}')) return false;
        break;
      }
    }
    auto& list = members_[depth - 1];
    out = Json::object();
    auto& object = out.get_ref<Json::object_t&>();
    object.reserve(list.size());
    for (Member& member : list) object.emplace_back(std::move(member.key), std::move(member.value));
    list.clear();
    return true;
  }

  bool Array(Json& out, std::size_t depth) {
    if (depth > kMaxJsonDepth) return false;
    ++p_;
    Scratch(items_, depth);
    SkipSpace();
    if (!Next(']')) {
      for (;;) {
        SkipSpace();
        Json value;
        if (!Value(value, depth)) return false;
        items_[depth - 1].push_back(std::move(value));
        SkipSpace();
        if (Next(',')) continue;
        if (!Next(']')) return false;
        break;
      }
    }
    auto& list = items_[depth - 1];
    out = Json::array();
    auto& array = out.get_ref<Json::array_t&>();
    array.reserve(list.size());
    for (Json& item : list) array.push_back(std::move(item));
    list.clear();
    return true;
  }

  bool Hex4(std::uint32_t& out) {
    if (end_ - p_ < 4) return false;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned char c = *p_++;
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= c - '0';
      } else if (c >= 'a' && c <= 'f') {
        value |= c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        value |= c - 'A' + 10;
      } else {
        return false;
      }
    }
    out = value;
    return true;
  }

  bool Escape(std::string& out) {
    if (p_ == end_) return false;
    const unsigned char c = *p_++;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out.push_back(static_cast<char>(c));
        return true;
      case 'b':
        out.push_back('\b');
        return true;
      case 'f':
        out.push_back('\f');
        return true;
      case 'n':
        out.push_back('\n');
        return true;
      case 'r':
        out.push_back('\r');
        return true;
      case 't':
        out.push_back('\t');
        return true;
      case 'u': {
        std::uint32_t cp = 0;
        if (!Hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate alone
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          std::uint32_t low = 0;
          if (!Next('\\') || !Next('u') || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, cp);
        return true;
      }
      default:
        return false;
    }
  }

  bool String(std::string& out) {
    ++p_;  // the opening quote
    for (;;) {
      const unsigned char* run = p_;
      p_ = PlainRun(p_, end_);
      out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p_ - run));
      if (p_ == end_) return false;
      const unsigned char c = *p_;
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') {
        ++p_;
        if (!Escape(out)) return false;
      } else if (c < 0x20) {
        return false;
      } else {
        const std::size_t length = Utf8Sequence(p_, end_);
        if (length == 0) return false;
        out.append(reinterpret_cast<const char*>(p_), length);
        p_ += length;
      }
    }
  }

  bool Number(Json& out) {
    const char* start = reinterpret_cast<const char*>(p_);
    const char* p = start;
    const char* end = reinterpret_cast<const char*>(end_);
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    if (p == end) return false;
    if (*p == '0') {
      ++p;
    } else if (*p >= '1' && *p <= '9') {
      while (p != end && IsDigit(*p)) ++p;
    } else {
      return false;
    }
    const char* integerEnd = p;
    bool isFloat = false;
    if (p != end && *p == '.') {
      ++p;
      if (p == end || !IsDigit(*p)) return false;
      while (p != end && IsDigit(*p)) ++p;
      isFloat = true;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p != end && (*p == '+' || *p == '-')) ++p;
      if (p == end || !IsDigit(*p)) return false;
      while (p != end && IsDigit(*p)) ++p;
      isFloat = true;
    }
    p_ = reinterpret_cast<const unsigned char*>(p);

    if (!isFloat) {
      std::uint64_t magnitude = 0;
      bool overflow = false;
      for (const char* d = negative ? start + 1 : start; d != integerEnd; ++d) {
        const auto digit = static_cast<std::uint64_t>(*d - '0');
        constexpr std::uint64_t kLimit = UINT64_MAX / 10;  // 1844674407370955161
        if (magnitude > kLimit || (magnitude == kLimit && digit > UINT64_MAX % 10)) {
          overflow = true;
          break;
        }
        magnitude = magnitude * 10 + digit;
      }
      if (!overflow && !negative) {
        out = magnitude;
        return true;
      }
      if (!overflow && magnitude <= std::uint64_t{1} << 63) {
        out =
            magnitude == std::uint64_t{1} << 63 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
        return true;
      }
      // Too large for 64 bits: a floating number, as the library reads it.
    }
    double value = 0;
    const auto [at, ec] = std::from_chars(start, p, value);
    if (ec != std::errc() || at != p) {
      // Out of range: strtod decides, as it does for the library (an
      // underflow reads as the nearest small value, an overflow is refused).
      const std::string token(start, p);
      value = std::strtod(token.c_str(), nullptr);
    }
    if (!std::isfinite(value)) return false;
    out = value;
    return true;
  }

  const unsigned char* p_;
  const unsigned char* end_;
  std::vector<std::vector<Member>> members_;
  std::vector<std::vector<Json>> items_;
};

// Appends the compact text; false for what only the library prints (invalid
// UTF-8, binary values), and the caller then asks the library.
class Writer {
 public:
  bool Value(const Json& value) {
    switch (value.type()) {
      case Json::value_t::null:
        Put("null", 4);
        return true;
      case Json::value_t::boolean:
        if (value.get<bool>()) {
          Put("true", 4);
        } else {
          Put("false", 5);
        }
        return true;
      case Json::value_t::number_integer:
        return Integer(value.get<std::int64_t>());
      case Json::value_t::number_unsigned:
        return Integer(value.get<std::uint64_t>());
      case Json::value_t::number_float: {
        // Rare on the wire; the library's own shortest form with its ".0".
        const std::string text = value.dump();
        Put(text.data(), text.size());
        return true;
      }
      case Json::value_t::string:
        return String(value.get_ref<const std::string&>());
      case Json::value_t::array: {
        Put('[');
        bool first = true;
        for (const Json& item : value.get_ref<const Json::array_t&>()) {
          if (!first) Put(',');
          first = false;
          if (!Value(item)) return false;
        }
        Put(']');
        return true;
      }
      case Json::value_t::object: {
        Put('{');
        bool first = true;
        for (const auto& [key, item] : value.get_ref<const Json::object_t&>()) {
          if (!first) Put(',');
          first = false;
          if (!String(key)) return false;
          Put(':');
          if (!Value(item)) return false;
        }
        Put('}');
        return true;
      }
      default:
        return false;
    }
  }

  std::string Take() {
    buffer_.resize(size_);
    return std::move(buffer_);
  }

 private:
  // Room for n more bytes at the end; the buffer grows by doubling.
  char* Room(std::size_t n) {
    if (buffer_.size() - size_ < n) buffer_.resize(std::max(buffer_.size() * 2, size_ + n));
    return buffer_.data() + size_;
  }
  void Put(char c) {
    *Room(1) = c;
    ++size_;
  }
  void Put(const char* text, std::size_t n) {
    std::memcpy(Room(n), text, n);
    size_ += n;
  }

  template <class Number>
  bool Integer(Number number) {
    char* at = Room(24);
    const auto [end, ec] = std::to_chars(at, at + 24, number);
    size_ += static_cast<std::size_t>(end - at);
    return ec == std::errc();
  }

  bool String(const std::string& text) {
    // Worst case: every byte a six-character \u escape, plus the quotes.
    char* const start = Room(text.size() * 6 + 2);
    char* o = start;
    *o++ = '"';
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p != end) {
      const unsigned char* run = PlainRun(p, end);
      std::memcpy(o, p, static_cast<std::size_t>(run - p));
      o += run - p;
      p = run;
      if (p == end) break;
      const unsigned char c = *p;
      if (c >= 0x80) {
        const std::size_t length = Utf8Sequence(p, end);
        if (length == 0) return false;
        std::memcpy(o, p, length);
        o += length;
        p += length;
        continue;
      }
      ++p;
      *o++ = '\\';
      switch (c) {
        case '"':
          *o++ = '"';
          break;
        case '\\':
          *o++ = '\\';
          break;
        case '\b':
          *o++ = 'b';
          break;
        case '\t':
          *o++ = 't';
          break;
        case '\n':
          *o++ = 'n';
          break;
        case '\f':
          *o++ = 'f';
          break;
        case '\r':
          *o++ = 'r';
          break;
        default: {
          constexpr char kHex[] = "0123456789abcdef";
          *o++ = 'u';
          *o++ = '0';
          *o++ = '0';
          *o++ = kHex[c >> 4];
          *o++ = kHex[c & 15];
          break;
        }
      }
    }
    *o++ = '"';
    size_ += static_cast<std::size_t>(o - start);
    return true;
  }

  std::string buffer_ = std::string(512, '\0');
  std::size_t size_ = 0;
};

}  // namespace

std::optional<Json> ParseJson(std::string_view text) {
  Json value;
  if (!Reader(text).Document(value)) return std::nullopt;
  return value;
}

std::string DumpJson(const Json& value) {
  Writer writer;
  if (writer.Value(value)) return writer.Take();
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kalvora::protocol
