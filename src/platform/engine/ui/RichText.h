// Rich text: the tags the game writes into labels, parsed into styled runs.
//
//   <b>…</b> <i>…</i> <size=NN>…</size> (points) or <size=NN%>…</size>
//   <color=#RRGGBB>, <color=#RRGGBBAA> or a colour name, closed by </color>
//   <font=Name>…</font>
// and the glyph texts U+1F534..U+1F537 (gold coin, silver coin, diamond,
// spin) that are drawn as icons. Unknown or unbalanced tags are kept as text,
// so a label never loses what it was given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace kalvora::engine {

enum class GlyphIcon { None, GoldCoin, SilverCoin, Diamond, Spin };

struct TextRun {
  std::string text;  // UTF-8; empty for an icon
  GlyphIcon icon = GlyphIcon::None;
  bool bold = false;
  bool italic = false;
  float size = 0;  // points, already resolved from percentages
  bool hasColor = false;
  Color color;
  std::string font;  // "" for the label's own font
  bool operator==(const TextRun&) const = default;
};

// The icon a code point draws as, or None.
GlyphIcon IconForCodePoint(char32_t cp);
// Splits text into runs; with rich=false only the glyph icons are special.
std::vector<TextRun> ParseRichText(std::string_view text, float baseSize, bool rich = true);
// The text without tags (icons dropped), as a screen reader or a test sees it.
std::string StripRichText(std::string_view text);

// Measures text for layout. The SDL backend installs one that asks the real
// fonts; the default is a fixed-width metric (each character half its size
// wide, lines 1.2 sizes high), good enough for headless layout and tests.
class FontMetrics {
 public:
  virtual ~FontMetrics() = default;
  virtual float Width(std::string_view utf8, const std::string& font, float size, bool bold,
                      bool italic) const;
  virtual float LineHeight(const std::string& font, float size) const;
  static const FontMetrics& Current();
  static void Install(const FontMetrics* metrics);  // nullptr: the default
};

struct TextLayoutSize {
  float width = 0;
  float height = 0;
};
// The size the runs take unwrapped (lines broken only at "\n").
TextLayoutSize MeasureRuns(const std::vector<TextRun>& runs, const std::string& font, float size,
                           float lineSpacing = 1);

// Decodes one UTF-8 code point at pos (advancing it); U+FFFD for bad bytes.
char32_t DecodeUtf8(std::string_view s, size_t& pos);

}  // namespace kalvora::engine
