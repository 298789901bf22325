/*
 * Turns runs of styled text and icons into one picture. Tokenise cuts the runs into measured
 * pieces, Break gathers these into lines and Layout adds up the size; RenderText repeats all three
 * at smaller sizes when the text has to fit its box, then draws piece by piece. Measures are whole
 * output pixels, since the style's scale is applied before a font is opened. The picture is as
 * large as the text plus a margin, not as the box, so placing it in the box is left to the caller.
 */
#include "platform/sdl/TextLayout.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/sdl/Fonts.h"

namespace kalvora::sdl {

namespace {

using engine::GlyphIcon;
using engine::TextRun;

// One piece of a line: text in one font, a space, or an icon.
struct Piece {
  TTF_Font* font = nullptr;
  std::string text;
  GlyphIcon icon = GlyphIcon::None;
  SDL_Color color{255, 255, 255, 255};
  int width = 0;
  // Ascent and descent are both positive distances from the baseline; skip is the step from one
  // baseline to the next.
  int ascent = 0, descent = 0, skip = 0;
  bool space = false;    // a break may come here; dropped at the start of a line
  bool newline = false;  // ends the line
  bool joins = false;    // no break before it (the rest of a word in another font)
};

struct Line {
  std::vector<Piece> pieces;
  int width = 0, ascent = 0, descent = 0, skip = 0;
};

SDL_Color ToSdl(engine::Color c) {
  auto b = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// Without a font all measures stay 0. Newlines and icons have no text but still take their heights
// from the font. SDL_ttf gives the descent as a negative number, hence the sign.
void Measure(Piece& p) {
  if (!p.font) return;
  int w = 0, h = 0;
  if (!p.text.empty()) {
    // Set before measuring just as it is before drawing, so that both shape the text alike.
    SetFontScript(p.font, p.text);
    if (TTF_SizeUTF8(p.font, p.text.c_str(), &w, &h) == 0) p.width = w;
  }
  p.ascent = TTF_FontAscent(p.font);
  p.descent = -TTF_FontDescent(p.font);
  p.skip = TTF_FontLineSkip(p.font);
}

// Splits the runs into pieces at the given size factor.
std::vector<Piece> Tokenise(const std::vector<TextRun>& runs, const TextStyle& s, float factor) {
  auto& lib = FontLibrary::Instance();
  std::vector<Piece> out;
  for (const auto& r : runs) {
    // The factor shrinks the runs' own sizes along with the style's, so their proportions hold.
    // Size 20 at factor 0.94 and scale 1.5 is 28.2, opened as 28 pixels.
    const float size = (r.size > 0 ? r.size : s.size) * factor;
    const int px = std::max(1, static_cast<int>(std::lround(size * s.scale)));
    const bool bold = r.bold || s.bold, italic = r.italic || s.italic;
    engine::Color c = r.hasColor ? r.color : engine::Color{s.color.r, s.color.g, s.color.b, 1};
    const auto& chain = lib.Chain(r.font.empty() ? s.font : r.font, bold, italic);
    if (r.icon != GlyphIcon::None) {
      Piece p;
      p.icon = r.icon;
      p.font = chain.empty() ? nullptr : lib.Open(chain[0], px, false, false);
      Measure(p);
      // An icon is a square as wide as the font's pixel size; any text in its run is passed over.
      p.width = px;
      out.push_back(std::move(p));
      continue;
    }
    Piece cur;
    // Starts afresh with each run, so a run's first piece is not joined to the one before and a
    // line may break between them.
    bool inWord = false;
    auto flush = [&] {
      if (cur.text.empty()) return;
      Measure(cur);
      out.push_back(std::move(cur));
      cur = Piece{};
    };
    const std::string_view t = r.text;
    for (size_t pos = 0; pos < t.size();) {
      size_t start = pos;
      char32_t cp = engine::DecodeUtf8(t, pos);
      // Dropped, so that a carriage return with a line feed makes one break.
      if (cp == '\r') continue;
      if (cp == '\n') {
        flush();
        Piece nl;
        nl.newline = true;
        nl.font = chain.empty() ? nullptr : lib.Open(chain[0], px, false, false);
        Measure(nl);
        out.push_back(std::move(nl));
        inWord = false;
        continue;
      }
      // Other blanks, the no-break space among them, count as letters, so no line breaks at them.
      const bool space = cp == ' ' || cp == '\t';
      TTF_Font* f = lib.ForCodePoint(chain, px, bold, italic, space ? U' ' : cp);
      // A piece ends where the font changes or where blanks and letters meet: "ab  cd" in one font
      // gives "ab", two spaces together, and "cd".
      if (!cur.text.empty() && (f != cur.font || space != cur.space)) {
        bool wasWord = !cur.space;
        flush();
        // A word that goes on in another font stays in one piece for breaking.
        if (!space && wasWord) cur.joins = true;
      }
      if (cur.text.empty()) {
        cur.font = f;
        cur.space = space;
        cur.color = ToSdl(c);
        if (!space && inWord && !cur.joins) cur.joins = true;
      }
      cur.text.append(t.substr(start, pos - start));
      inWord = !space;
    }
    flush();
  }
  return out;
}

// Fills each line with as many words as fit and moves the pieces out of the vector. There is at
// least one line, even without pieces. A wrapWidth of 0 or less turns wrapping off.
std::vector<Line> Break(std::vector<Piece>& pieces, float wrapWidth) {
  std::vector<Line> lines(1);
  // Spaces after a newline in the text are kept as an indent; those after a break made here are
  // dropped.
  bool wrapped = false;  // the current line began at a break of ours
  auto add = [&](Piece&& p) {
    Line& l = lines.back();
    l.width += p.width;
    l.ascent = std::max(l.ascent, p.ascent);
    l.descent = std::max(l.descent, p.descent);
    l.skip = std::max(l.skip, p.skip);
    l.pieces.push_back(std::move(p));
  };
  for (size_t i = 0; i < pieces.size();) {
    Piece& p = pieces[i];
    if (p.newline) {
      Line& l = lines.back();
      // A blank line has no pieces to give it height, so it takes that of the newline's font.
      if (l.pieces.empty()) {
        l.ascent = p.ascent;
        l.descent = p.descent;
        l.skip = p.skip;
      }
      lines.emplace_back();
      wrapped = false;
      ++i;
      continue;
    }
    // A word: this piece and every one joined to it.
    size_t end = i + 1;
    int width = p.width;
    if (!p.space)
      while (end < pieces.size() && pieces[end].joins && !pieces[end].newline)
        width += pieces[end++].width;
    Line& l = lines.back();
    // A word wider than the whole line stays in one piece and sticks out, because an empty line is
    // not broken. With wrapWidth 100, a line of 70, a space of 5 and a word of 30 make 105, so the
    // word moves down and the line ends at 70.
    if (wrapWidth > 0 && !p.space && !l.pieces.empty() && l.width + width > wrapWidth + 0.5f) {
      // Trailing spaces do not count against the width of the finished line.
      while (!l.pieces.empty() && l.pieces.back().space) {
        l.width -= l.pieces.back().width;
        l.pieces.pop_back();
      }
      // May move the lines, so l must not be used after this; the code below asks for lines.back()
      // again.
      lines.emplace_back();
      wrapped = true;
    }
    if (p.space && lines.back().pieces.empty() && wrapped) {
      ++i;  // a wrapped line does not start with a space
      continue;
    }
    for (size_t k = i; k < end; ++k) add(std::move(pieces[k]));
    i = end;
  }
  return lines;
}

int Horizontal(engine::TextAnchor a) {
  int i = static_cast<int>(a) % 3;
  return i;  // 0 left, 1 centre, 2 right
}

struct Laid {
  std::vector<Line> lines;
  int width = 0, height = 0;
};

Laid Layout(const std::vector<TextRun>& runs, const TextStyle& s, float factor) {
  Laid out;
  auto pieces = Tokenise(runs, s, factor);
  out.lines = Break(pieces, s.wrapWidth);
  for (auto& l : out.lines) {
    // Happens for instance after a newline at the very end, which opens a line that gets no piece.
    if (l.skip == 0) {
      // An empty line: the height of the label's own font.
      auto& lib = FontLibrary::Instance();
      const auto& chain = lib.Chain(s.font, s.bold, s.italic);
      int px = std::max(1, static_cast<int>(std::lround(s.size * factor * s.scale)));
      if (TTF_Font* f = chain.empty() ? nullptr : lib.Open(chain[0], px, false, false)) {
        l.ascent = TTF_FontAscent(f);
        l.descent = -TTF_FontDescent(f);
        l.skip = TTF_FontLineSkip(f);
      }
    }
    out.width = std::max(out.width, l.width);
  }
  for (size_t i = 0; i < out.lines.size(); ++i) {
    const Line& l = out.lines[i];
    int h = l.ascent + l.descent;
    // Every line but the last counts as a full step. Two lines with skip 30, spacing 1.2, ascent
    // 22 and descent 6 make 36 + 28 = 64.
    if (i + 1 < out.lines.size()) h = static_cast<int>(std::lround(l.skip * s.lineSpacing));
    out.height += std::max(h, 0);
  }
  return out;
}

}  // namespace

// When there is nothing to draw, the picture is left empty but fittedSize is still set.
TextImage RenderText(const std::vector<TextRun>& runs, const TextStyle& style,
                     const IconSource& icons) {
  TextImage image;
  float factor = 1;
  Laid laid = Layout(runs, style, factor);
  if (style.bestFit && style.size > 0) {
    // Shrinks in steps of a point until the text fits its box.
    const float boxW = style.wrapWidth, boxH = style.boxHeight;
    auto fits = [&](const Laid& l) {
      return (boxW <= 0 || l.width <= boxW + 0.5f) && (boxH <= 0 || l.height <= boxH + 0.5f);
    };
    float size = style.size;
    // Stops once another point would go below the smallest size, so text that still does not fit
    // is drawn too large for its box.
    while (!fits(laid) && size - 1 >= std::max(1.f, style.minSize)) {
      // Steps of 6% above about 17 points, else of one: 40 goes to 37.6, 14 to 13. Each size is
      // laid out anew, as its line breaks may differ.
      size -= std::max(1.f, size * 0.06f);
      size = std::max(size, std::max(1.f, style.minSize));
      factor = size / style.size;
      laid = Layout(runs, style, factor);
    }
  }
  image.fittedSize = style.size * factor;
  if (laid.width <= 0 || laid.height <= 0) return image;
  // A little room for italic overhang and antialiased edges.
  const int pad = 2;
  image.pixels = Pixels(laid.width + pad * 2, laid.height + pad * 2);
  const int h = Horizontal(style.alignment);
  int y = pad;
  for (size_t li = 0; li < laid.lines.size(); ++li) {
    const Line& l = laid.lines[li];
    // Lines are aligned within the widest one: a line of 60 beside one of 100 starts 20 further in
    // when centred.
    int x = pad + (h == 0 ? 0 : h == 1 ? (laid.width - l.width) / 2 : laid.width - l.width);
    const int baseline = y + l.ascent;
    for (const Piece& p : l.pieces) {
      if (p.icon != GlyphIcon::None) {
        if (const Pixels* src = icons ? icons(p.icon) : nullptr) {
          Pixels icon = Resize(*src, p.width, p.width);
          // Centred on the middle of the letters' height.
          int top = baseline - (p.ascent + p.width) / 2 + p.descent / 2;
          Composite(image.pixels, icon, x, top);
        }
      } else if (!p.space && p.font && !p.text.empty()) {
        // Set again because pieces can share a font, and another one may have changed its script
        // since this was measured.
        SetFontScript(p.font, p.text);
        SDL_Surface* s = TTF_RenderUTF8_Blended(p.font, p.text.c_str(), p.color);
        if (s) {
          Pixels glyphs = FromSurface(s);
          if (p.color.a != 255)
            for (size_t i = 3; i < glyphs.rgba.size(); i += 4)
              glyphs.rgba[i] = static_cast<uint8_t>(glyphs.rgba[i] * p.color.a / 255);
          Composite(image.pixels, glyphs, x, baseline - TTF_FontAscent(p.font));
          SDL_FreeSurface(s);
        }
      }
      // Also for spaces and for icons without a picture, which leave a gap of their width.
      x += p.width;
    }
    // The same steps as in Layout, which sized the picture; if the two differed, the last lines
    // could fall outside it.
    y += li + 1 < laid.lines.size() ? static_cast<int>(std::lround(l.skip * style.lineSpacing))
                                    : l.ascent + l.descent;
  }
  return image;
}

}  // namespace kalvora::sdl
