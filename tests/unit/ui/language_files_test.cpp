/*
 * Checks the shipped language files against each other and against the fonts that have to draw
 * them. The manifest gives the list of languages, and its first entry, English, supplies the
 * reference set of keys. Every other file must have exactly those keys, keep the placeholders and
 * contain letters of its own script. The last test looks up each language's font and asks it for
 * every non-ASCII character the file uses.
 */
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <filesystem>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/RichText.h"
#include "platform/sdl/Fonts.h"
#include "ui/Localization.h"

using namespace kalvora;
using nlohmann::json;

namespace {

// A missing file fails the test but still returns a null value, and broken JSON returns a
// discarded one. Neither contains "List", so the key test stops at its own assertion instead of
// throwing.
json Load(const std::string& path) {
  auto text = engine::Assets::LoadText(path);
  EXPECT_TRUE(text) << path;
  return text ? json::parse(*text, nullptr, false) : json();
}

std::vector<Language> Manifest() {
  return ParseLanguages(Load(LocalizationManager::kManifest));
}

// The code points a language's own letters come from (none for English,
// whose file holds the English texts themselves).
struct Script {
  char32_t first, last;
};
// The script is picked by font name, with both ends of the range included. A language with a new
// font needs a range here, or the key test stops at its check for a nonzero first.
Script ScriptOf(const std::string& font) {
  if (font == "Noto Sans Devanagari") return {0x0900, 0x097F};
  if (font == "Noto Sans Bengali") return {0x0980, 0x09FF};
  return {0, 0};
}

TEST(LanguageFiles, TheManifestListsEnglishFirstThenHindiAndMore) {
  auto languages = Manifest();
  ASSERT_GE(languages.size(), 3u);
  // The position matters: the next test takes entry 0 as its reference and starts translating at
  // entry 1.
  EXPECT_EQ(languages[0].Name, "English");
  bool hindi = false;
  for (const auto& l : languages) {
    hindi = hindi || l.Font == "Noto Sans Devanagari";
    EXPECT_FALSE(l.Font.empty()) << l.Name;
    EXPECT_FALSE(l.FontFile.empty()) << l.Name;
    EXPECT_GT(l.FontSize, 0) << l.Name;
  }
  EXPECT_TRUE(hindi);
}

TEST(LanguageFiles, EveryFileTranslatesEveryKeyKeepingItsPlaceholders) {
  auto languages = Manifest();
  const json english = Load(languages[0].FilePath);
  ASSERT_TRUE(english.contains("List") && english["List"].is_object());
  std::set<std::string> keys;
  for (const auto& [key, value] : english["List"].items()) {
    keys.insert(key);
    EXPECT_EQ(value, key);  // the English file is the keys themselves
  }
  // Comparing files proves little if the reference is nearly empty, so a minimum size is required
  // first.
  ASSERT_GT(keys.size(), 40u);
  for (const char* used :
       {"Press again to exit game", "You don't have sufficient chips. Please buy chips.",
        "You have %s chips.", "Boot amount :", "Pot limit :", "Number of Blinds :",
        "Maximum bet value :", "Sound Settings"})
    EXPECT_TRUE(keys.count(used)) << used;

  for (size_t i = 1; i < languages.size(); ++i) {
    const Language& lang = languages[i];
    const json doc = Load(lang.FilePath);
    ASSERT_TRUE(doc.contains("List") && doc["List"].is_object()) << lang.Name;
    std::set<std::string> have;
    const Script script = ScriptOf(lang.Font);
    ASSERT_NE(script.first, 0u) << lang.Name;
    for (const auto& [key, value] : doc["List"].items()) {
      have.insert(key);
      ASSERT_TRUE(value.is_string()) << lang.Name << ": " << key;
      const std::string text = value.get<std::string>();
      // Compares whether %s is present, in both directions: a translation may neither lose it nor
      // add one. The number of placeholders is not compared.
      EXPECT_EQ(key.find("%s") != std::string::npos, text.find("%s") != std::string::npos)
          << lang.Name << ": " << key;
      // DecodeUtf8 moves pos past each character. In "%s च" the first three characters lie outside
      // the Devanagari range and च (U+091A) counts, so letters is 1; a single letter is enough.
      size_t letters = 0;
      for (size_t pos = 0; pos < text.size();) {
        char32_t cp = engine::DecodeUtf8(text, pos);
        letters += cp >= script.first && cp <= script.last;
      }
      EXPECT_GT(letters, 0u) << lang.Name << " leaves \"" << key << "\" untranslated";
    }
    // Equal sets rule out both missing keys and leftover ones that English no longer has.
    EXPECT_EQ(have, keys) << lang.Name;
  }
}

TEST(LanguageFiles, EachFontComesFromTheSystemAndDrawsItsLanguage) {
  auto& fonts = sdl::FontLibrary::Instance();
  ASSERT_TRUE(fonts.available());
  for (const auto& lang : Manifest()) {
    const auto& chain = fonts.Chain(lang.Font, false, false);
    ASSERT_FALSE(chain.empty()) << lang.Name;
    // The chain may hold fallback fonts, but its first entry has to be the file named in the
    // manifest; otherwise the glyph check below would test some other font.
    EXPECT_EQ(std::filesystem::path(chain[0]).filename(), lang.FontFile) << lang.Name;
    TTF_Font* font = fonts.Open(chain[0], 24, false, false);
    ASSERT_NE(font, nullptr) << chain[0];
    const json doc = Load(lang.FilePath);
    // A set, so the number reported is of distinct characters, however often each one occurs.
    std::set<char32_t> missing;
    for (const auto& [key, value] : doc["List"].items()) {
      const std::string text = value.get<std::string>();
      for (size_t pos = 0; pos < text.size();) {
        char32_t cp = engine::DecodeUtf8(text, pos);
        // Latin punctuation and digits may come from the fallback font.
        if (cp < 0x80) continue;
        // Asks the first font alone, so a letter that only a fallback could draw counts as
        // missing.
        if (!TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp))) missing.insert(cp);
      }
    }
    EXPECT_TRUE(missing.empty()) << lang.Name << " lacks " << missing.size() << " characters";
  }
}

}  // namespace
