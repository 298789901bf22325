/*
 * Picks, opens and measures fonts with SDL_ttf. On first use the library indexes font files by
 * lower-case stem. A name and style then become a chain of files, the best face first and script
 * fallbacks after it, and a character takes the first font in the chain that has its glyph. Opened
 * fonts sit in a bounded cache shared by all callers. The metrics methods send text through the
 * same path, and use the base class's figures when the library is not available.
 */
#include "platform/sdl/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "platform/services/Log.h"

namespace kalvora::sdl {

namespace fs = std::filesystem;

namespace {

// Well above the 17 files a chain can hold (one face and 16 fallbacks), so walking a chain for one
// character cannot evict the font used just before.
constexpr size_t kMaxOpenFonts = 48;

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Drops spaces, hyphens and underscores, so "Noto Sans" gives "NotoSans". Case is kept, as Find
// lowers it. Empty and generic names become DejaVuSans.
std::string Family(std::string_view name) {
  std::string out;
  for (char c : name)
    if (c != ' ' && c != '-' && c != '_') out += c;
  if (out.empty() || Lower(out) == "default" || Lower(out) == "arial" ||
      Lower(out) == "legacyruntime")
    return "DejaVuSans";
  return out;
}

// Families for other scripts, tried in turn for a character the face lacks.
const char* const kFallbackStems[] = {
    "DejaVuSans",
    "NotoSans-Regular",
    "NotoSansDevanagari-Regular",
    "NotoSansBengali-Regular",
    "NotoSansGujarati-Regular",
    "NotoSansGurmukhi-Regular",
    "NotoSansTamil-Regular",
    "NotoSansTelugu-Regular",
    "NotoSansKannada-Regular",
    "NotoSansMalayalam-Regular",
    "NotoSansArabic-Regular",
    "NotoSansThai-Regular",
    "NotoSansHebrew-Regular",
    "NotoSansSymbols-Regular",
    "NotoSansSymbols2-Regular",
    "DejaVuSans-Bold",
};

}  // namespace

FontLibrary& FontLibrary::Instance() {
  static FontLibrary library;
  return library;
}

FontLibrary::FontLibrary() {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    platform::Log("Fonts", std::string("SDL_ttf: ") + TTF_GetError());
    return;
  }
  ttfReady_ = true;
  Index();
  // Keeps the order of the stem list, which decides the fallback used when several have a glyph.
  for (const char* stem : kFallbackStems)
    if (auto it = files_.find(Lower(stem)); it != files_.end()) fallbacks_.push_back(it->second);
  if (files_.empty()) platform::Log("Fonts", "no font files under /usr/share/fonts");
}

FontLibrary::~FontLibrary() {
  if (!ttfReady_) return;
  for (auto& [key, f] : open_) TTF_CloseFont(f.font);
  open_.clear();
  // The library lives to the end of the process; SDL_ttf is left initialised
  // for other users of it.
}

void FontLibrary::Index() {
  for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) continue;
    // Errors land in ec instead of throwing; one ends the walk of this root but keeps the files
    // already found.
    for (auto it = fs::recursive_directory_iterator(
             root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const fs::path& p = it->path();
      std::string ext = Lower(p.extension().string());
      if (ext != ".ttf" && ext != ".otf") continue;
      // emplace keeps the first file met for a stem, so /usr/share/fonts wins over
      // /usr/local/share/fonts.
      files_.emplace(Lower(p.stem().string()), p.string());
    }
  }
}

// Tries styled stems before plain ones: bold DejaVuSans looks for dejavusans-bold, dejavusans,
// then dejavusans-regular. A styled request can therefore return a plain file, and ForCodePoint
// has the missing style synthesised. Empty when nothing matches.
std::string FontLibrary::Find(const std::string& family, bool bold, bool italic) const {
  std::vector<std::string> suffixes;
  if (bold && italic) suffixes = {"-BoldOblique", "-BoldItalic"};
  if (bold && !italic) suffixes = {"-Bold"};
  if (!bold && italic) suffixes = {"-Oblique", "-Italic"};
  suffixes.push_back("");
  suffixes.push_back("-Regular");
  for (const auto& s : suffixes)
    if (auto it = files_.find(Lower(family + s)); it != files_.end()) return it->second;
  return {};
}

// Goes by the file name alone, so a SemiBold stem also counts as bold and gets no synthetic
// weight.
bool FontLibrary::IsBoldFace(const std::string& file) const {
  return Lower(fs::path(file).stem().string()).find("bold") != std::string::npos;
}
bool FontLibrary::IsItalicFace(const std::string& file) const {
  std::string s = Lower(fs::path(file).stem().string());
  return s.find("italic") != std::string::npos || s.find("oblique") != std::string::npos;
}

const std::vector<std::string>& FontLibrary::Chain(std::string_view name, bool bold, bool italic) {
  // One cached chain per name and style: Arial in bold italic is stored under "Arial|bi".
  std::string key = std::string(name) + (bold ? "|b" : "|") + (italic ? "i" : "");
  if (auto it = chains_.find(key); it != chains_.end()) return it->second;
  std::vector<std::string> chain;
  std::string face = Find(Family(name), bold, italic);
  if (face.empty()) face = Find("DejaVuSans", bold, italic);
  if (!face.empty()) chain.push_back(face);
  for (const auto& f : fallbacks_)
    if (std::find(chain.begin(), chain.end(), f) == chain.end()) chain.push_back(f);
  // With neither the face nor a listed fallback installed, the chain still gets one indexed font.
  if (chain.empty() && !files_.empty()) chain.push_back(files_.begin()->second);
  return chains_.emplace(std::move(key), std::move(chain)).first->second;
}

TTF_Font* FontLibrary::Open(const std::string& file, int pixelSize, bool synthBold,
                            bool synthItalic) {
  if (!ttfReady_ || file.empty()) return nullptr;
  pixelSize = std::clamp(pixelSize, 1, 512);
  int style = (synthBold ? TTF_STYLE_BOLD : 0) | (synthItalic ? TTF_STYLE_ITALIC : 0);
  OpenKey key{file, pixelSize, style};
  if (auto it = open_.find(key); it != open_.end()) {
    // Marks the font as just used. splice moves the list node without invalidating the iterator
    // stored in the entry.
    lru_.splice(lru_.begin(), lru_, it->second.lru);
    return it->second.font;
  }
  TTF_Font* font = TTF_OpenFont(file.c_str(), pixelSize);
  if (!font) {
    platform::Log("Fonts", "cannot open " + file + ": " + TTF_GetError());
    return nullptr;
  }
  TTF_SetFontStyle(font, style);
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  // Closes the least recently used fonts before adding one, so at most 48 stay open. A pointer
  // returned earlier dies here once 48 other fonts have been used since, so callers must not store
  // it.
  while (open_.size() >= kMaxOpenFonts && !lru_.empty()) {
    auto old = open_.find(lru_.back());
    if (old != open_.end()) {
      TTF_CloseFont(old->second.font);
      open_.erase(old);
    }
    lru_.pop_back();
  }
  lru_.push_front(key);
  open_.emplace(key, OpenFont{font, lru_.begin()});
  return font;
}

// The first non-ASCII character decides for the whole text: "5 क" is shaped as Deva, while text
// whose first such character is in no range stays Latn. Cached fonts are shared, so the script
// must be set again before each use.
void SetFontScript(TTF_Font* font, std::string_view utf8) {
  if (!font) return;
  // ISO 15924 codes of the scripts whose shaping matters for our languages.
  struct Range {
    char32_t first, last;
    const char* script;
  };
  static constexpr Range kRanges[] = {
      {0x0900, 0x097F, "Deva"}, {0x0980, 0x09FF, "Beng"}, {0x0A00, 0x0A7F, "Guru"},
      {0x0A80, 0x0AFF, "Gujr"}, {0x0B00, 0x0B7F, "Orya"}, {0x0B80, 0x0BFF, "Taml"},
      {0x0C00, 0x0C7F, "Telu"}, {0x0C80, 0x0CFF, "Knda"}, {0x0D00, 0x0D7F, "Mlym"},
      {0x0600, 0x06FF, "Arab"}, {0x0E00, 0x0E7F, "Thai"},
  };
  const char* script = "Latn";
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t cp = engine::DecodeUtf8(utf8, pos);
    if (cp < 0x80) continue;
    for (const auto& r : kRanges)
      if (cp >= r.first && cp <= r.last) script = r.script;
    break;
  }
  TTF_SetFontScriptName(font, script);
}

// Returns the first font in the chain with the glyph, or the first that opens when none has it.
// Control characters take the first that opens. chainIndex is left unset if the result is null.
TTF_Font* FontLibrary::ForCodePoint(const std::vector<std::string>& chain, int pixelSize, bool bold,
                                    bool italic, char32_t cp, size_t* chainIndex) {
  TTF_Font* first = nullptr;
  for (size_t i = 0; i < chain.size(); ++i) {
    const std::string& file = chain[i];
    TTF_Font* f = Open(file, pixelSize, bold && !IsBoldFace(file), italic && !IsItalicFace(file));
    if (!f) continue;
    if (!first) {
      first = f;
      if (chainIndex) *chainIndex = i;
    }
    if (cp < 0x20 || TTF_GlyphIsProvided32(f, static_cast<Uint32>(cp))) {
      if (chainIndex) *chainIndex = i;
      return f;
    }
  }
  return first;
}

// ------------------------------------------------------------- metrics ---

float SdlFontMetrics::Width(std::string_view utf8, const std::string& font, float size, bool bold,
                            bool italic) const {
  auto& lib = FontLibrary::Instance();
  if (!lib.available()) return FontMetrics::Width(utf8, font, size, bold, italic);
  const auto& chain = lib.Chain(font, bold, italic);
  const int px = std::max(1, static_cast<int>(std::lround(size)));
  float total = 0;
  std::string piece;
  TTF_Font* current = nullptr;
  // Measures the run gathered so far in one call, so that shaping and kerning within it count. A
  // run that fails to measure adds nothing.
  auto flush = [&] {
    int w = 0, h = 0;
    if (current && !piece.empty()) {
      SetFontScript(current, piece);
      if (TTF_SizeUTF8(current, piece.c_str(), &w, &h) == 0) total += w;
    }
    piece.clear();
  };
  for (size_t pos = 0; pos < utf8.size();) {
    size_t start = pos;
    char32_t cp = engine::DecodeUtf8(utf8, pos);
    TTF_Font* f = lib.ForCodePoint(chain, px, bold, italic, cp);
    // A change of font ends the run, as SDL_ttf measures text with one font at a time.
    if (f != current) {
      flush();
      current = f;
    }
    piece.append(utf8.substr(start, pos - start));
  }
  // The last run has no font change after it to end it.
  flush();
  // Measured at the rounded size; scaled back to the size asked for.
  return total * size / static_cast<float>(px);
}

// Uses only the chain's first file, in regular style, so fallback fonts do not change the line
// height. A size of 10.4 opens at 10 pixels; a skip of 12 then scales to 12.48.
float SdlFontMetrics::LineHeight(const std::string& font, float size) const {
  auto& lib = FontLibrary::Instance();
  if (!lib.available()) return FontMetrics::LineHeight(font, size);
  const auto& chain = lib.Chain(font, false, false);
  const int px = std::max(1, static_cast<int>(std::lround(size)));
  TTF_Font* f = chain.empty() ? nullptr : lib.Open(chain[0], px, false, false);
  if (!f) return FontMetrics::LineHeight(font, size);
  return static_cast<float>(TTF_FontLineSkip(f)) * size / static_cast<float>(px);
}

}  // namespace kalvora::sdl
