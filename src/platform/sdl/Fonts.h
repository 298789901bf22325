// Fonts from the system's font packages (DejaVu, Noto), opened through
// SDL2_ttf. A font name from a scene or a <font=...> tag is looked up among
// the files under /usr/share/fonts by its family name with the spaces taken
// out ("Noto Sans" -> NotoSans-Regular.ttf, NotoSans-Bold.ttf ...); "Default"
// is DejaVu Sans, which has the card suits. A character the chosen font lacks
// comes from the first font of the fallback chain that has it (Noto's fonts
// for other scripts). Nothing here runs a program or takes a path from data:
// a name only selects among the files found.
//
// Main thread only (SDL2_ttf is not thread-safe).
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/ui/RichText.h"

typedef struct _TTF_Font TTF_Font;

namespace kalvora::sdl {

// Tells the shaper which script a piece of text is in: without it, scripts
// that combine letters (Devanagari, Bengali ...) are drawn letter by letter,
// vowel signs in the wrong place. The first letter outside ASCII decides.
void SetFontScript(TTF_Font* font, std::string_view utf8);

class FontLibrary {
 public:
  // The one library of the process; initialises SDL2_ttf on first use.
  static FontLibrary& Instance();
  ~FontLibrary();

  // True when at least one font file was found.
  bool available() const { return !files_.empty(); }

  // The files for a name and style: the chosen face first, then the
  // fallbacks. Never empty while available().
  const std::vector<std::string>& Chain(std::string_view name, bool bold, bool italic);

  // An open font of that file at a pixel size (cached; bold or italic drawn
  // by the library when the family has no such face).
  TTF_Font* Open(const std::string& file, int pixelSize, bool synthBold, bool synthItalic);

  // The font of the chain that draws this character (the first one when none does).
  TTF_Font* ForCodePoint(const std::vector<std::string>& chain, int pixelSize, bool bold,
                         bool italic, char32_t cp, size_t* chainIndex = nullptr);

  // Whether a file is a real bold or italic face, or needs the style drawn.
  bool IsBoldFace(const std::string& file) const;
  bool IsItalicFace(const std::string& file) const;

 private:
  FontLibrary();
  void Index();
  std::string Find(const std::string& family, bool bold, bool italic) const;

  std::map<std::string, std::string> files_;  // lower-case stem -> path
  std::vector<std::string> fallbacks_;
  std::map<std::string, std::vector<std::string>, std::less<>> chains_;
  struct OpenKey {
    std::string file;
    int size;
    int style;
    bool operator==(const OpenKey&) const = default;
  };
  struct OpenKeyHash {
    size_t operator()(const OpenKey& k) const {
      return std::hash<std::string>()(k.file) ^ (static_cast<size_t>(k.size) << 8) ^
             static_cast<size_t>(k.style);
    }
  };
  struct OpenFont {
    TTF_Font* font;
    std::list<OpenKey>::iterator lru;
  };
  std::unordered_map<OpenKey, OpenFont, OpenKeyHash> open_;
  std::list<OpenKey> lru_;
  bool ttfReady_ = false;
};

// Text measured with the real fonts, in canvas units (as the layout code of
// the engine asks). Installed by the front end so that preferred sizes
// match what is drawn.
class SdlFontMetrics final : public engine::FontMetrics {
 public:
  float Width(std::string_view utf8, const std::string& font, float size, bool bold,
              bool italic) const override;
  float LineHeight(const std::string& font, float size) const override;
};

}  // namespace kalvora::sdl
