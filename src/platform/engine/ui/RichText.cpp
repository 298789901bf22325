/*
 * Turns label text into styled runs and measures them without wrapping. The parser walks the text
 * once, keeping a stack of styles beside a list of open tag names; text gathers in a buffer that
 * is turned into a run whenever the style changes or an icon interrupts it. The code point decoder
 * serves both the parser and the default width metric. Measuring goes through one process-wide
 * metrics object, which can be replaced at run time, so the same runs can measure differently
 * after an install.
 */
#include "platform/engine/ui/RichText.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace kalvora::engine {

// Needs pos < s.size(). A bad lead byte, a sequence cut off by the end or a wrong continuation
// byte moves pos by one only, so callers' loops advance and decoding resumes at the next byte.
// Example: E2 82 AC has a three-byte lead, keeps 2 from it and builds 0x20AC.
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
  auto b = static_cast<unsigned char>(s[pos]);
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || pos + len > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int i = 1; i < len; ++i) {
    auto c = static_cast<unsigned char>(s[pos + i]);
    if ((c >> 6) != 2) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  pos += len;
  return cp;
}

GlyphIcon IconForCodePoint(char32_t cp) {
  switch (cp) {
    case 0x1F534:
      return GlyphIcon::GoldCoin;
    case 0x1F535:
      return GlyphIcon::SilverCoin;
    case 0x1F536:
      return GlyphIcon::Diamond;
    case 0x1F537:
      return GlyphIcon::Spin;
    default:
      return GlyphIcon::None;
  }
}

namespace {

struct Style {
  bool bold = false, italic = false;
  float size = 0;
  bool hasColor = false;
  Color color;
  std::string font;
};

// Leaves out untouched on failure, so the caller can go on to try a colour name.
bool ParseHexColor(std::string_view v, Color& out) {
  if (v.empty() || v[0] != '#') return false;
  v.remove_prefix(1);
  if (v.size() != 6 && v.size() != 8) return false;
  // Alpha starts at 255, so the six-digit form comes out opaque.
  unsigned vals[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < v.size() / 2; ++i) {
    auto r = std::from_chars(v.data() + i * 2, v.data() + i * 2 + 2, vals[i], 16);
    // from_chars succeeds on "1g" after one digit; the pointer check makes sure both digits were
    // read.
    if (r.ec != std::errc() || r.ptr != v.data() + i * 2 + 2) return false;
  }
  out = Color::FromRGBA8(vals[0], vals[1], vals[2], vals[3]);
  return true;
}

bool NamedColor(std::string_view n, Color& out) {
  struct N {
    std::string_view name;
    Color c;
  };
  static const N kNames[] = {
      {"white", Color::White()},       {"black", Color::Black()},
      {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},
      {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.92f, 0.016f, 1}},
      {"orange", {1, 0.65f, 0, 1}},    {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"cyan", {0, 1, 1, 1}},
      {"magenta", {1, 0, 1, 1}},       {"lime", {0, 1, 0, 1}},
  };
  for (const auto& k : kNames)
    if (k.name == n) {
      out = k.c;
      return true;
    }
  return false;
}

// Strips one matching pair; a lone quote or a mismatched pair stays part of the value.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text, float baseSize, bool rich) {
  std::vector<TextRun> runs;
  // The bottom entry is the label's base style. Each handled opener pushes on both stacks and each
  // handled closer pops both, so the base is never popped.
  std::vector<Style> stack{Style{false, false, baseSize, false, {}, {}}};
  std::vector<std::string> openTags;  // names, to match closers
  std::string pending;

  auto flush = [&] {
    if (pending.empty()) return;
    const Style& s = stack.back();
    TextRun r{pending, GlyphIcon::None, s.bold, s.italic, s.size, s.hasColor, s.color, s.font};
    if (!runs.empty() && runs.back().icon == GlyphIcon::None) {
      TextRun& last = runs.back();
      // Taking over the new text makes the whole-struct comparison test the style alone. Thus
      // "a<b></b>b" gives a single run "ab".
      TextRun probe = last;
      probe.text = r.text;
      if (probe == r) {
        last.text += pending;
        pending.clear();
        return;
      }
    }
    runs.push_back(std::move(r));
    pending.clear();
  };

  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (rich && c == '<') {
      size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos) {
        std::string_view tag = text.substr(i + 1, close - i - 1);
        bool closing = !tag.empty() && tag[0] == '/';
        std::string_view body = closing ? tag.substr(1) : tag;
        size_t eq = body.find('=');
        std::string_view name = body.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? "" : Unquote(body.substr(eq + 1));
        bool handled = false;
        if (closing) {
          // Only the innermost open tag can be closed: in "<b><i>x</b>" the closer stays as text.
          if (!openTags.empty() && openTags.back() == name && eq == std::string_view::npos) {
            // Must come before the pop, since flush styles the buffered text with the top of the
            // stack.
            flush();
            openTags.pop_back();
            stack.pop_back();
            handled = true;
          }
        } else {
          Style s = stack.back();
          if (name == "b" && value.empty()) {
            s.bold = true;
            handled = true;
          } else if (name == "i" && value.empty()) {
            s.italic = true;
            handled = true;
          } else if (name == "size" && !value.empty()) {
            bool percent = value.back() == '%';
            std::string num(percent ? value.substr(0, value.size() - 1) : value);
            char* end = nullptr;
            float v = std::strtof(num.c_str(), &end);
            // The v > 0 test also rejects a bare "%", whose empty number parses as 0.
            if (end && *end == '\0' && v > 0) {
              // Percentages refer to the base size, not the enclosing tag's: with base 20, 50%
              // inside size 40 gives 10.
              s.size = percent ? baseSize * v / 100.f : v;
              handled = true;
            }
          } else if (name == "color" && !value.empty()) {
            Color col;
            if (ParseHexColor(value, col) || NamedColor(value, col)) {
              s.hasColor = true;
              s.color = col;
              handled = true;
            }
          } else if (name == "font" && !value.empty()) {
            s.font = std::string(value);
            handled = true;
          }
          if (handled) {
            flush();
            stack.push_back(std::move(s));
            openTags.emplace_back(name);
          }
        }
        if (handled) {
          i = close + 1;
          continue;
        }
      }
    }
    // A rejected tag lands here and gives up only its "<"; the rest is scanned again as ordinary
    // text. The source bytes are copied as they stand, so malformed UTF-8 is kept.
    size_t start = i;
    char32_t cp = DecodeUtf8(text, i);
    if (GlyphIcon icon = IconForCodePoint(cp); icon != GlyphIcon::None) {
      flush();
      const Style& s = stack.back();
      runs.push_back(TextRun{"", icon, s.bold, s.italic, s.size, s.hasColor, s.color, s.font});
      continue;
    }
    pending.append(text.substr(start, i - start));
  }
  flush();
  return runs;
}

std::string StripRichText(std::string_view text) {
  std::string out;
  // The base size affects only run sizes, so any value serves here.
  for (const auto& r : ParseRichText(text, 10)) out += r.text;
  return out;
}

namespace {
// Not owned: whoever installs metrics must keep them alive until others, or nullptr, are
// installed.
const FontMetrics* g_metrics = nullptr;
}

float FontMetrics::Width(std::string_view utf8, const std::string&, float size, bool, bool) const {
  size_t n = 0;
  for (size_t i = 0; i < utf8.size();) {
    DecodeUtf8(utf8, i);
    ++n;
  }
  return static_cast<float>(n) * size * 0.5f;
}

float FontMetrics::LineHeight(const std::string&, float size) const {
  return size * 1.2f;
}

const FontMetrics& FontMetrics::Current() {
  static const FontMetrics kDefault;
  return g_metrics ? *g_metrics : kDefault;
}

void FontMetrics::Install(const FontMetrics* metrics) {
  g_metrics = metrics;
}

// With the default metrics "ab\nc" at size 10 is 10 wide and 24 high: two lines of 12.
TextLayoutSize MeasureRuns(const std::vector<TextRun>& runs, const std::string& font, float size,
                           float lineSpacing) {
  const FontMetrics& m = FontMetrics::Current();
  TextLayoutSize out;
  float lineWidth = 0, lineHeight = 0;
  auto endLine = [&] {
    out.width = std::max(out.width, lineWidth);
    out.height += (lineHeight > 0 ? lineHeight : m.LineHeight(font, size)) * lineSpacing;
    lineWidth = 0;
    lineHeight = 0;
  };
  for (const auto& r : runs) {
    const std::string& f = r.font.empty() ? font : r.font;
    float sz = r.size > 0 ? r.size : size;
    if (r.icon != GlyphIcon::None) {
      lineWidth += sz;  // icons are square, one size wide
      lineHeight = std::max(lineHeight, m.LineHeight(f, sz));
      continue;
    }
    std::string_view t = r.text;
    size_t start = 0;
    while (true) {
      size_t nl = t.find('\n', start);
      std::string_view piece = t.substr(start, nl == std::string_view::npos ? t.npos : nl - start);
      if (!piece.empty()) {
        lineWidth += m.Width(piece, f, sz, r.bold, r.italic);
        lineHeight = std::max(lineHeight, m.LineHeight(f, sz));
      }
      if (nl == std::string_view::npos) break;
      // A blank line takes the height of the run holding its newline.
      if (lineHeight == 0) lineHeight = m.LineHeight(f, sz);
      endLine();
      start = nl + 1;
    }
  }
  // Closes the last line. Empty input still measures one line high, while a trailing newline adds
  // no further line.
  if (lineWidth > 0 || lineHeight > 0 || out.height == 0) endLine();
  return out;
}

}  // namespace kalvora::engine
