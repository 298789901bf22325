// The game's texts in the player's language. A language is a JSON file of
// translations keyed by the English text ({"List": {"Play": "खेलें"}}), with
// a font and a size. Texts from code are looked up when they are shown;
// texts and pictures placed in scenes carry a LocalizationText or
// LocalizationImage, which the manager refreshes when the language changes
// and which refresh themselves 0.2 s after each time they are enabled.
//
// The language list comes from the scene ("languages": [{"Name", "FilePath",
// "Font", "FontSize"}]) or, when the scene gives none, from the manifest
// "lang/languages" beside the language files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Life.h"
#include "platform/engine/ui/Assets.h"

namespace kalvora {

struct Language {
  std::string Name;
  std::string FilePath;
  // The font's family name, as the font tag names it.
  std::string Font;
  // The font's file, from the system's font packages (informative: the
  // renderer finds the file by the family name).
  std::string FontFile;
  int32_t FontSize = 100;
};

// The languages of a manifest ({"languages": [...]}) or a scene's list;
// entries without a name or file are left out.
std::vector<Language> ParseLanguages(const nlohmann::json& list);

class LocalizationComponent;

class LocalizationManager : public engine::Component {
 public:
  static inline LocalizationManager* intance = nullptr;
  static constexpr const char* kIndexKey = "currentLanguageIndex";
  static constexpr const char* kManifest = "lang/languages";
  // How long after being enabled a localised component refreshes itself.
  static constexpr double kRefreshDelay = 0.2;

  std::vector<Language> languages;
  std::vector<engine::Ref<LocalizationComponent>> list;
  nlohmann::json languageData = nlohmann::json::object();

  // The translation in font and size tags, or the key itself when the
  // current file lacks it.
  std::string getStringWithFont(const std::string& key) const;
  // The bare translation, or "" when missing.
  std::string getString(const std::string& key) const;
  void setupLanguage(int i);
  void setNext();
  void registerComponent(LocalizationComponent* component);
  void unregisterComponent(LocalizationComponent* component);

  // Stored in the plain preferences; 0 on a fresh install.
  static int currentLanguageIndex();
  static void setCurrentLanguageIndex(int index);
  // The language in use (an empty record when there are no languages).
  const Language& currentLanguage() const;

  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void OnDestroy() override;

 private:
  void LoadCurrentLanguage();
  const std::string* Find(const std::string& key) const;
};

class LocalizationComponent : public engine::Component {
 public:
  virtual void UpdateUI() {}
  void Start() override;
  void OnEnable() override;
};

// Scene property: "key" (the English text; the label's own text when absent).
class LocalizationText : public LocalizationComponent {
 public:
  std::string key;
  void UpdateUI() override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
};

// Scene property: "spriteImages" (one sprite path per language, in order).
class LocalizationImage : public LocalizationComponent {
 public:
  std::vector<engine::SpriteRef> spriteImages;
  void UpdateUI() override;
  void Configure(const nlohmann::json& p) override;
};

}  // namespace kalvora
