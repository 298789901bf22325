// Lays out rich-text runs with the real fonts and draws them into a picture:
// styled pieces in lines broken at "\n" and, when a width is given, between
// words; the glyph texts drawn as their icons, one font size square.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/RichText.h"
#include "platform/sdl/Pixels.h"

namespace kalvora::sdl {

struct TextStyle {
  std::string font = "Default";
  float size = 32;  // canvas units; the runs carry their own resolved sizes
  bool bold = false;
  bool italic = false;
  float lineSpacing = 1;
  engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter;
  engine::Color color = engine::Color::White();  // for runs without a colour of their own
  float scale = 1;                               // pixels per canvas unit
  float wrapWidth = 0;                           // pixels; 0: lines break only at "\n"
  float boxHeight = 0;                           // pixels; with bestFit, the height to fit into
  bool bestFit = false;
  float minSize = 10;
};

// The picture of an icon (nullptr when there is none).
using IconSource = std::function<const Pixels*(engine::GlyphIcon)>;

struct TextImage {
  Pixels pixels;         // the lines, each aligned within the widest
  float fittedSize = 0;  // the size used (best fit may shrink it)
};

TextImage RenderText(const std::vector<engine::TextRun>& runs, const TextStyle& style,
                     const IconSource& icons);

}  // namespace kalvora::sdl
