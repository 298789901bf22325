/*
 * Turns keys into text of the chosen language and keeps scene labels and pictures in step with it.
 * The manager takes its language list from the scene or the manifest, reads the index from the
 * preferences and loads that language's file into languageData, which the lookups search.
 * Components register in Start with the shared instance; setupLanguage stores a new index, reloads
 * the data and calls UpdateUI on each of them. The preferences hold the index itself, so a change
 * has to be stored before the data is reloaded.
 */
#include "ui/Localization.h"

#include <algorithm>

#include "core/ExtentionMethods.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/PreferenceStore.h"
#include "ui/Properties.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(LocalizationManager)
KALVORA_REGISTER_COMPONENT(LocalizationText)
KALVORA_REGISTER_COMPONENT(LocalizationImage)

std::vector<Language> ParseLanguages(const nlohmann::json& list) {
  std::vector<Language> out;
  const nlohmann::json* items = &list;
  // Both shapes are accepted: an object holding "languages" or the bare array. Anything else,
  // including the discarded value of a failed parse, gives an empty list.
  if (list.is_object() && list.contains("languages")) items = &list["languages"];
  if (!items->is_array()) return out;
  for (const auto& e : *items) {
    if (!e.is_object()) continue;
    Language l;
    ui::ReadProperty(e, "Name", l.Name);
    ui::ReadProperty(e, "FilePath", l.FilePath);
    ui::ReadProperty(e, "Font", l.Font);
    ui::ReadProperty(e, "FontFile", l.FontFile);
    ui::ReadProperty(e, "FontSize", l.FontSize);
    // Indexes count the kept entries: if the second of three has no file, the third becomes index
    // 1. Sprite lists must follow that order.
    if (!l.Name.empty() && !l.FilePath.empty()) out.push_back(std::move(l));
  }
  return out;
}

// ---------------------------------------------------- LocalizationManager ---

void LocalizationManager::Configure(const nlohmann::json& p) {
  if (auto it = p.find("languages"); it != p.end()) languages = ParseLanguages(*it);
}

void LocalizationManager::Awake() {
  if (intance && intance != this) return;  // the first one serves
  intance = this;
  list.clear();
  if (languages.empty()) {
    if (auto text = engine::Assets::LoadText(kManifest)) {
      // With exceptions turned off, malformed text yields a discarded value, which ParseLanguages
      // reads as no languages.
      auto doc = nlohmann::json::parse(*text, nullptr, false);
      languages = ParseLanguages(doc);
    }
    if (languages.empty()) ExtentionMethods::Log("Localization : no languages");
  }
  LoadCurrentLanguage();
}

void LocalizationManager::OnDestroy() {
  // A second manager that gave way in Awake must not clear the pointer to the one that serves.
  if (intance == this) intance = nullptr;
}

int LocalizationManager::currentLanguageIndex() {
  // This is the raw stored value and may lie outside the list; currentLanguage clamps it for its
  // own use.
  return static_cast<int>(platform::Preferences().GetInt(kIndexKey, 0));
}

void LocalizationManager::setCurrentLanguageIndex(int index) {
  platform::Preferences().SetInt(kIndexKey, index);
}

const Language& LocalizationManager::currentLanguage() const {
  // The static record gives the returned reference something lasting to point at when the list is
  // empty.
  static const Language kNone{};
  if (languages.empty()) return kNone;
  // A stored index from a build with more languages reads as the nearest.
  int i = std::clamp(currentLanguageIndex(), 0, static_cast<int>(languages.size()) - 1);
  return languages[static_cast<size_t>(i)];
}

void LocalizationManager::LoadCurrentLanguage() {
  // The old data goes first, so after a failed load getStringWithFont returns its keys and
  // getString returns "", rather than text of the previous language.
  languageData = nlohmann::json::object();
  if (languages.empty()) return;
  const Language& lang = currentLanguage();
  auto text = engine::Assets::LoadText(lang.FilePath);
  if (!text) {
    ExtentionMethods::Log("Localization : missing language file " + lang.FilePath);
    return;
  }
  auto doc = nlohmann::json::parse(*text, nullptr, false);
  if (!doc.is_object()) {
    ExtentionMethods::Log("Localization : unreadable language file " + lang.FilePath);
    return;
  }
  languageData = std::move(doc);
}

const std::string* LocalizationManager::Find(const std::string& key) const {
  auto list = languageData.find("List");
  if (list == languageData.end() || !list->is_object()) return nullptr;
  auto it = list->find(key);
  if (it == list->end() || !it->is_string()) return nullptr;
  // The pointer leads into languageData and is good until the next load; the callers copy the
  // string at once.
  return it->get_ptr<const std::string*>();
}

std::string LocalizationManager::getStringWithFont(const std::string& key) const {
  const std::string* text = Find(key);
  // A key returned for want of a translation carries no tags, so it is drawn in the label's own
  // font and size.
  if (!text) return key;
  const Language& lang = currentLanguage();
  return "<font=" + lang.Font + "><size=" + std::to_string(lang.FontSize) + "%>" + *text +
         "</size></font>";
}

std::string LocalizationManager::getString(const std::string& key) const {
  const std::string* text = Find(key);
  return text ? *text : std::string();
}

void LocalizationManager::setupLanguage(int i) {
  const int last = std::max(0, static_cast<int>(languages.size()) - 1);
  // With three languages a request for 5 is stored as 2; with none, 0 is stored.
  // LoadCurrentLanguage reads this value back, so the order matters.
  setCurrentLanguageIndex(std::clamp(i, 0, last));
  LoadCurrentLanguage();
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& c) { return !c; }),
             list.end());
  // A refresh may register or drop others: walk a copy.
  auto components = list;
  for (auto& c : components)
    if (c) c->UpdateUI();
}

void LocalizationManager::setNext() {
  // Keeps the modulo below from dividing by zero. With three languages, index 2 gives (2 + 1) % 3
  // = 0, back to the first.
  if (languages.empty()) return;
  setupLanguage((currentLanguageIndex() + 1) % static_cast<int>(languages.size()));
}

void LocalizationManager::registerComponent(LocalizationComponent* component) {
  if (!component) return;
  // Registering twice has no effect, so a component is refreshed once per change.
  for (const auto& c : list)
    if (c.get() == component) return;
  list.push_back(component->refAs<LocalizationComponent>());
}

void LocalizationManager::unregisterComponent(LocalizationComponent* component) {
  // References that have gone empty are swept out in the same pass.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [component](const auto& c) { return !c || c.get() == component; }),
             list.end());
}

// -------------------------------------------------- LocalizationComponent ---

void LocalizationComponent::Start() {
  if (LocalizationManager::intance) LocalizationManager::intance->registerComponent(this);
}

void LocalizationComponent::OnEnable() {
  // The manager is looked up when the delay ends, not when it starts, as it may have come or gone
  // in between.
  Invoke("UpdateUI", LocalizationManager::kRefreshDelay, [this] {
    if (LocalizationManager::intance) UpdateUI();
  });
}

void LocalizationText::Configure(const nlohmann::json& p) {
  ui::ReadProperty(p, "key", key);
}

void LocalizationText::Awake() {
  // A label marked for translation without a key is keyed by its own text.
  if (key.empty())
    if (auto* label = GetComponent<engine::Text>()) key = label->text();
}

void LocalizationText::UpdateUI() {
  auto* manager = LocalizationManager::intance;
  auto* label = GetComponent<engine::Text>();
  if (!manager || !label) return;
  label->SetText(manager->getStringWithFont(key));
}

void LocalizationImage::Configure(const nlohmann::json& p) {
  ui::ReadSprites(p, "spriteImages", spriteImages);
}

void LocalizationImage::UpdateUI() {
  auto* image = GetComponent<engine::Image>();
  if (!image) return;
  const int i = LocalizationManager::currentLanguageIndex();
  // A language without a sprite leaves the picture as it is.
  if (i < 0 || static_cast<size_t>(i) >= spriteImages.size()) return;
  image->sprite = spriteImages[static_cast<size_t>(i)];
}

}  // namespace kalvora
