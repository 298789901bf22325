/*
 * Checks that labels and pictures follow the chosen language, from the stored choice at start
 * through switches, hidden panels and destroyed components. The fixture builds a manager and a
 * screen of labels, and the tests switch the language and read the labels' raw text, tags
 * included. A label registers itself with the manager when it first starts, and from then on a
 * switch reaches it at once, even while hidden. Enabling a label also refreshes it after 0.2 s, so
 * tests that show something must advance the clock before they read it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Graphics.h"
#include "support/UiWorld.h"
#include "ui/Localization.h"

using namespace kalvora;
using namespace kalvora::engine;
using nlohmann::json;

namespace {

// The raw text holds the language's font and size around the translation. English is drawn at 100
// % and the other two at 110 %.
const std::string kEnglishPlay = "<font=DejaVu Sans><size=100%>Play</size></font>";
const std::string kHindiPlay = "<font=Noto Sans Devanagari><size=110%>खेलें</size></font>";
const std::string kBengaliPlay = "<font=Noto Sans Bengali><size=110%>খেলুন</size></font>";

// The label is given its key as its initial text and nowhere else, so a label that has not started
// yet shows the bare key.
json Label(const std::string& name, const std::string& key, bool active = true) {
  return {{"name", name},
          {"active", active},
          {"components", {{{"type", "Text"}, {"text", key}}, {{"type", "LocalizationText"}}}}};
}

// The manager from the manifest of the language files, and a screen with
// localised labels: one shown, one in a hidden panel, one never shown yet.
class LocalizationTest : public kalvora::testing::UiWorld {
 protected:
  // Called by each test rather than from SetUp, so that a test can store a language first or build
  // a manager of its own.
  void Start() {
    Build(json::array(
        {{{"name", "Localization"}, {"components", {{{"type", "LocalizationManager"}}}}},
         {{"name", "Screen"},
          {"children",
           {Label("Play", "Play"),
            Label("Missing", "A text no language file has"),
            {{"name", "Panel"}, {"children", {Label("Close", "Close")}}},
            {{"name", "Later"}, {"active", false}, {"children", {Label("Yes", "Yes")}}}}}}}));
    manager = LocalizationManager::intance;
    ASSERT_NE(manager, nullptr);
    world.Advance(0.25);  // started (registered) and refreshed 0.2 s after enabling
  }
  std::string TextAt(const std::string& path) { return Get<Text>(path)->text(); }
  LocalizationManager* manager = nullptr;
};

TEST_F(LocalizationTest, AFreshInstallUsesTheFirstLanguage) {
  Start();
  ASSERT_EQ(manager->languages.size(), 3u);
  EXPECT_EQ(LocalizationManager::currentLanguageIndex(), 0);
  EXPECT_EQ(manager->currentLanguage().Name, "English");
  EXPECT_EQ(TextAt("Screen/Play"), kEnglishPlay);
  // Play, Missing and Close have started and are registered. Yes sits under an inactive parent and
  // is not counted.
  EXPECT_EQ(manager->list.size(), 3u);  // the never-shown label has not started
}

TEST_F(LocalizationTest, TheStoredLanguageIsLoadedAtStart) {
  // Must be stored before Start, because the manager takes up the stored choice as it starts.
  store.SetInt("currentLanguageIndex", 2);
  Start();
  EXPECT_EQ(manager->currentLanguage().Name, "বাংলা");
  EXPECT_EQ(TextAt("Screen/Play"), kBengaliPlay);
}

TEST_F(LocalizationTest, AMissingKeyShowsItselfUntagged) {
  Start();
  for (int i = 0; i < 3; ++i) {
    manager->setupLanguage(i);
    EXPECT_EQ(TextAt("Screen/Missing"), "A text no language file has");
    EXPECT_EQ(manager->getStringWithFont("A text no language file has"),
              "A text no language file has");
    // Without tags a missing key gives an empty string, not the key, so code that calls getString
    // can tell that there is no translation.
    EXPECT_EQ(manager->getString("A text no language file has"), "");
  }
}

TEST_F(LocalizationTest, LookupsWithAndWithoutTags) {
  Start();
  manager->setupLanguage(1);
  EXPECT_EQ(manager->getStringWithFont("Play"), kHindiPlay);
  EXPECT_EQ(manager->getString("Play"), "खेलें");
  // The label draws the tags as a font and a size, not as text.
  auto* label = Get<Text>("Screen/Play");
  EXPECT_EQ(label->plainText(), "खेलें");
  ASSERT_EQ(label->runs().size(), 1u);
  EXPECT_EQ(label->runs()[0].font, "Noto Sans Devanagari");
  // The 110 % in the tag is relative to the label's own font size: a label of 20 would be drawn at
  // 22.
  EXPECT_FLOAT_EQ(label->runs()[0].size, label->fontSize * 1.1f);
  // A key used from code, with its placeholder filled in after the lookup.
  std::string chips = manager->getString("You have %s chips.");
  // Fatal on purpose: without the placeholder, find gives npos and the replace below would throw.
  ASSERT_NE(chips.find("%s"), std::string::npos);
  chips.replace(chips.find("%s"), 2, "5,000");
  EXPECT_EQ(chips, "आपके पास 5,000 चिप्स हैं।");
}

TEST_F(LocalizationTest, SwitchingRefreshesEveryRegisteredTextAtOnce) {
  Start();
  // Hiding does not unregister, so the switch below must still reach the label in this panel
  // without any time passing.
  Find("Screen/Panel")->SetActive(false);  // a registered panel, now hidden
  manager->setupLanguage(1);
  EXPECT_EQ(store.GetInt("currentLanguageIndex", -1), 1);
  EXPECT_EQ(TextAt("Screen/Play"), kHindiPlay);
  EXPECT_EQ(TextAt("Screen/Panel/Close"),
            "<font=Noto Sans Devanagari><size=110%>बंद करें</size></font>");
  // Shown again, the panel refreshes itself 0.2 s later (here over a text
  // that something else put there meanwhile).
  Get<Text>("Screen/Panel/Close")->SetText("stale");
  Find("Screen/Panel")->SetActive(true);
  // The refresh comes 0.2 s after showing: at 0.15 s the foreign text is still there, at 0.25 s it
  // has been replaced.
  world.Advance(0.15);
  EXPECT_EQ(TextAt("Screen/Panel/Close"), "stale");
  world.Advance(0.1);
  EXPECT_EQ(TextAt("Screen/Panel/Close"),
            "<font=Noto Sans Devanagari><size=110%>बंद करें</size></font>");
}

TEST_F(LocalizationTest, APanelShownForTheFirstTimeShowsTheCurrentLanguage) {
  Start();
  manager->setupLanguage(2);
  EXPECT_EQ(TextAt("Screen/Later/Yes"), "Yes");  // never started: not registered
  // Starting for the first time registers the label, which brings the list from 3 to 4, and the
  // delayed refresh uses the language chosen meanwhile.
  Find("Screen/Later")->SetActive(true);
  world.Advance(0.25);
  EXPECT_EQ(TextAt("Screen/Later/Yes"), "<font=Noto Sans Bengali><size=110%>হ্যাঁ</size></font>");
  EXPECT_EQ(manager->list.size(), 4u);
  manager->setupLanguage(0);
  EXPECT_EQ(TextAt("Screen/Later/Yes"), "<font=DejaVu Sans><size=100%>Yes</size></font>");
}

TEST_F(LocalizationTest, DestroyedComponentsAreDroppedAtTheNextSwitch) {
  Start();
  world.engine().DestroyImmediate(Find("Screen/Panel"));
  // The entry of a destroyed label stays in the list until the next switch clears it out, which
  // takes the count from 3 to 2.
  EXPECT_EQ(manager->list.size(), 3u);  // not unregistered on destruction
  manager->setupLanguage(1);
  EXPECT_EQ(manager->list.size(), 2u);
  auto* play = Get<LocalizationText>("Screen/Play");
  manager->unregisterComponent(play);
  manager->setupLanguage(2);
  // The language is now Bengali, but the label keeps the Hindi text it had when it was
  // unregistered.
  EXPECT_EQ(TextAt("Screen/Play"), kHindiPlay);  // no longer told
}

TEST_F(LocalizationTest, IndexIsClampedAndNextWraps) {
  Start();
  struct Case {
    int requested, stored;
  };
  // With three languages the valid indices are 0 to 2: 99 is stored as 2, -5 as 0, and 1 stays as
  // it is.
  for (Case c : {Case{99, 2}, Case{-5, 0}, Case{1, 1}}) {
    manager->setupLanguage(c.requested);
    EXPECT_EQ(LocalizationManager::currentLanguageIndex(), c.stored) << c.requested;
  }
  manager->setupLanguage(2);
  // From the last index, 2, the next is 0. Stepping on wraps, while asking for an index past the
  // end clamps.
  manager->setNext();
  EXPECT_EQ(LocalizationManager::currentLanguageIndex(), 0);
  EXPECT_EQ(TextAt("Screen/Play"), kEnglishPlay);
  manager->setNext();
  EXPECT_EQ(TextAt("Screen/Play"), kHindiPlay);
}

TEST_F(LocalizationTest, LaterManagersDoNothing) {
  Start();
  auto* second = world.engine().CreateObject("Second")->AddComponent<LocalizationManager>();
  EXPECT_EQ(LocalizationManager::intance, manager);
  EXPECT_TRUE(second->list.empty());
  // The shared pointer still names the first manager, so the end of a later one must not clear it.
  world.engine().DestroyImmediate(second->gameObject());
  EXPECT_EQ(LocalizationManager::intance, manager);
}

TEST_F(LocalizationTest, AnUnreadableLanguageFileShowsTheKeys) {
  // Gives the manager its own list of languages, the second with a path that leads to no file and
  // with no font.
  Build(json::array(
      {{{"name", "Localization"},
        {"components",
         {{{"type", "LocalizationManager"},
           {"languages",
            {{{"Name", "English"}, {"FilePath", "lang/English"}, {"Font", "DejaVu Sans"}},
             {{"Name", "Nowhere"}, {"FilePath", "lang/NoSuchLanguage"}}}}}}}},
       Label("Play", "Play")}));
  manager = LocalizationManager::intance;
  world.Advance(0.25);
  EXPECT_EQ(TextAt("Play"), kEnglishPlay);
  manager->setupLanguage(1);
  // The switch itself goes through and the English text is not left behind: the label falls back
  // to its key, without tags.
  EXPECT_EQ(TextAt("Play"), "Play");
}

TEST_F(LocalizationTest, PicturesFollowTheLanguage) {
  Start();
  // Added beside the scene from Start, whose manager it uses. The pictures are listed in the order
  // of the languages, so index 2 picks the blue one.
  Build(json::array(
      {{{"name", "Banner"},
        {"components",
         {{{"type", "Image"}},
          {{"type", "LocalizationImage"},
           {"spriteImages", {"UI/Button_Green", "UI/Button_Red", "UI/Button_Blue"}}}}}}}));
  world.Advance(0.25);
  auto* image = Get<Image>("Banner");
  EXPECT_EQ(image->spriteName(), "UI/Button_Green");
  manager->setupLanguage(2);
  EXPECT_EQ(image->spriteName(), "UI/Button_Blue");
  // Leaves a picture for language 0 only, so the switch to index 1 finds none and must not read
  // past the end of the list.
  Get<LocalizationImage>("Banner")->spriteImages.resize(1);
  manager->setupLanguage(1);  // no picture for it: the last one stays
  EXPECT_EQ(image->spriteName(), "UI/Button_Blue");
}

}  // namespace
