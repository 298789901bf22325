/*
 * Drives the hint bubbles and the tutorial popup on a simulated clock and checks when each becomes
 * visible, how it fades and what is remembered. The hint tests build a small scene, ask its
 * manager for single hints or for the lobby or table series, and read the opacity of the bubbles
 * after each step of time. The seen marks live in the preference store, outside the scene, so
 * rebuilding the scene stands for a new visit by the same player. The tutorial tests open a popup
 * with three panels and step through them to its close. Times add up across successive advances,
 * so changing one step moves the later checks.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/ExtentionMethods.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "support/UiWorld.h"
#include "ui/HintManager.h"
#include "ui/Popup.h"

using namespace kalvora;
using namespace kalvora::engine;
using nlohmann::json;

namespace {

// Paired by position with the list of expected keys in the first test, so both must be kept in the
// same order.
const std::array<HintNames, 6> kAll = {HintNames::voiceChat,       HintNames::voiceMute,
                                       HintNames::TapToDealer,     HintNames::AdsHint,
                                       HintNames::LeaderboardHint, HintNames::InviteHint};

class HintTest : public kalvora::testing::UiWorld {
 protected:
  // The delays of the hints are drawn at random. A fixed seed, set before the first scene is
  // built, makes each run draw the same ones.
  void SetUp() override {
    UiWorld::SetUp();
    ExtentionMethods::SeedRandom(11);
    Visit();
  }
  // A scene with its hint manager, as the lobby and the table carry one.
  void Visit() {
    // The old scene must be gone at once, or the lookups below could find the old objects under
    // the same names. The first visit has nothing to remove. Pointers taken before a visit are not
    // valid after it.
    if (auto* old = Find("Hints")) world.engine().DestroyImmediate(old);
    json bubbles = json::array(), paths = json::array();
    // The number in a bubble's name is the value of its hint, and the paths are listed in the same
    // order. Alpha and TextOf rely on this when they turn a hint into an index or a name.
    for (int i = 0; i < 6; ++i) {
      const std::string name = "Bubble" + std::to_string(i);
      bubbles.push_back({{"name", name},
                         {"components", {{{"type", "CanvasGroup"}, {"alpha", 0}}}},
                         {"children", {{{"name", "Text"}, {"components", {{{"type", "Text"}}}}}}}});
      paths.push_back("Hints/" + name);
    }
    // The texts stand in the order of the hints as well: the first belongs to voiceChat and the
    // last to InviteHint.
    Build(json::array(
        {{{"name", "Hints"},
          {"components",
           {{{"type", "HintManager"},
             {"hints",
              {"Hold the mic button to talk with the table.", "Tap the speaker to mute voice chat.",
               "Tap the dealer to tip or change the dealer.", "Watch a video to earn free chips.",
               "See where you stand on the leaderboard.",
               "Share your invite code and earn chips."}},
             {"refs", {{"chatMessageUI", paths}}}}}},
          {"children", bubbles}}}));
    hints = Get<HintManager>("Hints");
    ASSERT_NE(hints, nullptr);
  }
  float Alpha(HintNames h) { return hints->chatMessageUI[static_cast<size_t>(h)]->alpha; }
  std::string TextOf(HintNames h) {
    return Find("Hints/Bubble" + std::to_string(static_cast<int>(h)) + "/Text")
        ->GetComponent<Text>()
        ->text();
  }
  // When each bubble first became visible, in seconds from now (-1: never),
  // watching for the given time in steps of a tenth of a second.
  std::array<double, 6> FirstShown(double seconds) {
    // A negative time means not seen, so the tests check "never shown" with a value below 0.
    std::array<double, 6> first;
    first.fill(-1);
    for (double t = 0; t < seconds; t += 0.1) {
      // The time noted is the start of the step, up to a tenth of a second early: a bubble that
      // appears between 5.0 and 5.1 is recorded as 5.0. The bounds in the tests leave room for
      // this.
      world.Advance(0.1);
      for (size_t i = 0; i < 6; ++i)
        if (first[i] < 0 && hints->chatMessageUI[i]->alpha > 0) first[i] = t;
    }
    return first;
  }
  HintManager* hints = nullptr;
};

TEST_F(HintTest, KeysAreHintAndTheName) {
  // These strings are the keys under which seen marks are stored. Changing the spelling or the
  // case of one would bring back hints a player has already used.
  const char* keys[] = {"hintvoiceChat", "hintvoiceMute",       "hintTapToDealer",
                        "hintAdsHint",   "hintLeaderboardHint", "hintInviteHint"};
  for (size_t i = 0; i < kAll.size(); ++i) EXPECT_EQ(HintKey(kAll[i]), keys[i]);
}

TEST_F(HintTest, ShownHintFadesInStaysAndFadesOutWithItsTextWrapped) {
  // Requested with a wait of 2 s and a stay of 4 s: the fade in runs from 2.0 to 2.3, and the
  // bubble stays full until 6.3.
  hints->showHint(HintNames::voiceChat, false, 2, 4);
  world.Advance(1.9);
  EXPECT_EQ(Alpha(HintNames::voiceChat), 0);
  world.Advance(0.25);
  EXPECT_GT(Alpha(HintNames::voiceChat), 0);
  EXPECT_EQ(TextOf(HintNames::voiceChat),
            ExtentionMethods::WrapText("Hold the mic button to talk with the table.", 35));
  // The text has 43 characters and the limit is 35, so it must break. The comparison above would
  // also hold if the wrapping did nothing.
  EXPECT_NE(TextOf(HintNames::voiceChat).find('\n'), std::string::npos);
  world.Advance(0.2);  // 2.35: the fade of 0.3 s is done
  EXPECT_FLOAT_EQ(Alpha(HintNames::voiceChat), 1);
  world.Advance(3.9);  // 6.25: still inside the 4 s stay
  EXPECT_FLOAT_EQ(Alpha(HintNames::voiceChat), 1);
  world.Advance(0.5);  // 6.75: faded out
  EXPECT_FLOAT_EQ(Alpha(HintNames::voiceChat), 0);
  // Showing does not mark it as seen.
  EXPECT_TRUE(hints->IsHintVisible(HintNames::voiceChat));
}

TEST_F(HintTest, LobbyHintsShowOnEveryVisitUntilUsedThenNever) {
  for (int visit = 0; visit < 2; ++visit) {
    hints->ShowLobbyHints();
    // Watches past 24 s, the latest moment at which the invite hint may come.
    auto first = FirstShown(26);
    const double lb = first[static_cast<size_t>(HintNames::LeaderboardHint)];
    const double inv = first[static_cast<size_t>(HintNames::InviteHint)];
    // The leaderboard hint comes after 5 to 14 s and the invite hint after 16 to 24 s. The extra
    // 0.05 on each side absorbs the rounding of the summed steps.
    EXPECT_GE(lb, 4.95);
    EXPECT_LE(lb, 14.05);
    EXPECT_NEAR(lb, std::round(lb), 0.11);  // a whole number of seconds
    EXPECT_GE(inv, 15.95);
    EXPECT_LE(inv, 24.05);
    for (auto h :
         {HintNames::voiceChat, HintNames::voiceMute, HintNames::TapToDealer, HintNames::AdsHint})
      EXPECT_LT(first[static_cast<size_t>(h)], 0);
    // Nothing marked the hints as seen, so the second round must show them again from a fresh
    // manager.
    Visit();
  }
  // Only this call marks a hint as used. The invite hint keeps its place in the series after the
  // leaderboard hint has dropped out.
  hints->setHintShowed(HintNames::LeaderboardHint);  // the leaderboard opened
  Visit();
  hints->ShowLobbyHints();
  auto first = FirstShown(26);
  EXPECT_LT(first[static_cast<size_t>(HintNames::LeaderboardHint)], 0);
  EXPECT_GE(first[static_cast<size_t>(HintNames::InviteHint)], 15.95);
  hints->setHintShowed(HintNames::InviteHint);  // the code was shared
  for (int visit = 0; visit < 2; ++visit) {
    Visit();
    hints->ShowLobbyHints();
    auto none = FirstShown(26);
    for (double t : none) EXPECT_LT(t, 0);
  }
  // The marks are read from the store itself, since that is what carries them from one manager to
  // the next.
  EXPECT_EQ(store.GetInt("hintLeaderboardHint", 0), 1);
  EXPECT_EQ(store.GetInt("hintInviteHint", 0), 1);
}

TEST_F(HintTest, TableHintsAtTheirTimes) {
  hints->ShowTableHints();
  // The last table hint may start as late as 44 s, so 46 s cover the whole series.
  auto first = FirstShown(46);
  // The first hint has a fixed delay of 5 s. The mute hint falls between 20 and 29 s and the
  // dealer hint between 31 and 44 s, so the three cannot begin out of order.
  EXPECT_NEAR(first[static_cast<size_t>(HintNames::voiceChat)], 5.0, 0.11);
  const double mute = first[static_cast<size_t>(HintNames::voiceMute)];
  const double dealer = first[static_cast<size_t>(HintNames::TapToDealer)];
  EXPECT_GE(mute, 19.95);
  EXPECT_LE(mute, 29.05);
  EXPECT_GE(dealer, 30.95);
  EXPECT_LE(dealer, 44.05);
  EXPECT_LT(first[static_cast<size_t>(HintNames::AdsHint)], 0);
}

TEST_F(HintTest, AdsHintIsMarkedSeenWithoutEverShowing) {
  EXPECT_TRUE(hints->IsHintVisible(HintNames::AdsHint));
  // A missing key counts as not seen, which is why the hint is visible before anything is stored.
  EXPECT_FALSE(store.HasKey("hintAdsHint"));
  hints->setHintShowed(HintNames::AdsHint);
  EXPECT_FALSE(hints->IsHintVisible(HintNames::AdsHint));
  EXPECT_EQ(store.GetInt("hintAdsHint", 0), 1);
  // Both series run together on one manager, so the single watch below covers the lobby and the
  // table.
  hints->ShowLobbyHints();
  hints->ShowTableHints();
  auto first = FirstShown(46);
  EXPECT_LT(first[static_cast<size_t>(HintNames::AdsHint)], 0);
}

TEST_F(HintTest, OnlyExactlyOneCountsAsSeen) {
  // Seen means exactly 1. Any test for a value other than zero would wrongly hide the hint here.
  store.SetInt("hintvoiceMute", 2);
  EXPECT_TRUE(hints->IsHintVisible(HintNames::voiceMute));
  store.SetInt("hintvoiceMute", 0);
  EXPECT_TRUE(hints->IsHintVisible(HintNames::voiceMute));
}

TEST_F(HintTest, ASeenHintShowsOnlyWhenForced) {
  hints->setHintShowed(HintNames::TapToDealer);
  // Not forced, so the seen mark wins and the request is dropped. The forced one below ignores the
  // mark, and half a second is enough for its 0.3 s fade.
  hints->showHint(HintNames::TapToDealer, false, 0, 4);
  world.Advance(0.5);
  EXPECT_EQ(Alpha(HintNames::TapToDealer), 0);
  hints->showHint(HintNames::TapToDealer, true, 0, 4);
  world.Advance(0.5);
  EXPECT_FLOAT_EQ(Alpha(HintNames::TapToDealer), 1);
}

TEST_F(HintTest, ASecondRequestDuringTheFadeRestartsFromTheCurrentOpacity) {
  hints->showHint(HintNames::voiceMute, false, 0, 4);
  world.Advance(0.15);
  // Halfway through a fade of 0.3 s the opacity is near 0.5. The wide bounds allow for where the
  // frames fall.
  const float mid = Alpha(HintNames::voiceMute);
  EXPECT_GT(mid, 0.3f);
  EXPECT_LT(mid, 0.7f);
  hints->showHint(HintNames::voiceMute, false, 0, 4);
  world.Frames(1);  // the request's wait of 0 s ends on the next frame
  const float restart = Alpha(HintNames::voiceMute);
  EXPECT_GE(restart, mid);  // from where it was, not from 0
  world.Advance(0.15);
  const float later = Alpha(HintNames::voiceMute);
  // Linear from the restart level to 1 over 0.3 s: about half of the rest.
  EXPECT_NEAR(later, restart + (1 - restart) * 0.5f, 0.1f);
  EXPECT_LT(later, 1.f);
  world.Advance(0.2);
  EXPECT_FLOAT_EQ(Alpha(HintNames::voiceMute), 1);
  // The first request's fade-out was cancelled with its fade: the bubble
  // stays its full 4 s from the second fade's end.
  world.Advance(3.8);
  // About 4.15 s after the second request, whose fade-out is due at 0.3 + 4 = 4.3 s. The further
  // 0.6 s carry the clock past the end of that fade.
  EXPECT_FLOAT_EQ(Alpha(HintNames::voiceMute), 1);
  world.Advance(0.6);
  EXPECT_FLOAT_EQ(Alpha(HintNames::voiceMute), 0);
}

// ------------------------------------------------------------ TutorialScript ---

class TutorialTest : public kalvora::testing::UiWorld {
 protected:
  // The popup and its panels start inactive and the panels transparent, so nothing moves until a
  // test opens the popup. Panel and info bubble are matched by their position in the two lists.
  void SetUp() override {
    UiWorld::SetUp();
    json children = json::array(), panels = json::array(), infos = json::array();
    for (int i = 0; i < 3; ++i) {
      const std::string p = "Hint" + std::to_string(i);
      children.push_back(
          {{"name", p},
           {"active", false},
           {"components", {{{"type", "CanvasGroup"}, {"alpha", 0}}}},
           {"children", {{{"name", "Info"}, {"components", {{{"type", "Image"}}}}}}}});
      panels.push_back("TutorialUI/Overlay/" + p);
      infos.push_back("TutorialUI/Overlay/" + p + "/Info");
    }
    Build(json::array(
        {{{"name", "TutorialUI"},
          {"active", false},
          {"components",
           {{{"type", "Animator"},
             {"states",
              {{{"name", "Open"}, {"length", 0.2}}, {{"name", "Close"}, {"length", 0.2}}}}},
            {{"type", "Popup"}}}},
          {"children",
           {{{"name", "Overlay"},
             {"components",
              {{{"type", "TutorialScript"},
                {"refs", {{"HintObjects", panels}, {"HintInfoObjects", infos}}}}}},
             {"children", children}}}}}}));
    popup = Get<Popup>("TutorialUI");
    // Counts the close events, so a test can tell one close from a repeated one.
    popup->onClose.Add([this] { ++closeEvents; });
  }
  CanvasGroup* Panel(int i) {
    return Get<CanvasGroup>("TutorialUI/Overlay/Hint" + std::to_string(i));
  }
  GameObject* Info(int i) { return Find("TutorialUI/Overlay/Hint" + std::to_string(i) + "/Info"); }
  TutorialScript* Script() { return Get<TutorialScript>("TutorialUI/Overlay"); }
  Popup* popup = nullptr;
  int closeEvents = 0;
};

TEST_F(TutorialTest, OpeningThePopupStepsThroughThePanelsToTheEnd) {
  popup->Open(true);  // as the lobby opens it, with its open event
  EXPECT_EQ(Script()->popup, popup);
  world.Advance(0.2);  // started: the info bubbles shrink away in 0.1 s
  EXPECT_FLOAT_EQ(Info(0)->rect.localScale.x, 0);
  EXPECT_FALSE(Panel(0)->gameObject()->activeSelf());
  // The first panel is switched on 1 s after opening. At 1.05 s its fade has barely begun, hence
  // active but still below 0.2.
  world.Advance(0.85);  // 1 s after opening
  EXPECT_TRUE(Panel(0)->gameObject()->activeSelf());
  EXPECT_LT(Panel(0)->alpha, 0.2f);
  world.Advance(1.0);
  EXPECT_FLOAT_EQ(Panel(0)->alpha, 1);
  EXPECT_FLOAT_EQ(Info(0)->rect.localScale.x, 1);  // elastic, but ends exactly at 1

  // The argument is the panel being left, not the one to show: Next(0) fades panel 0 out and
  // brings in panel 1.
  Script()->Next(0);
  // The panel stays active through its fade of 0.3 s. At 0.2 s it is still there, and by 0.35 s it
  // is off and the next one is on.
  world.Advance(0.2);
  EXPECT_LT(Panel(0)->alpha, 1);
  EXPECT_TRUE(Panel(0)->gameObject()->activeSelf());
  world.Advance(0.15);
  EXPECT_FALSE(Panel(0)->gameObject()->activeSelf());
  EXPECT_TRUE(Panel(1)->gameObject()->activeSelf());
  world.Advance(0.9);
  EXPECT_FLOAT_EQ(Panel(1)->alpha, 1);
  EXPECT_FLOAT_EQ(Info(1)->rect.localScale.x, 1);

  Script()->Next(1);
  world.Advance(1.3);
  EXPECT_TRUE(Panel(2)->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(Panel(2)->alpha, 1);

  // The popup counts as closed and its event fires within the call. The panel only then fades,
  // still visible after 0.3 s, and by 0.6 s both it and the popup object are inactive.
  Script()->Finish();
  EXPECT_FALSE(popup->isOpen);
  EXPECT_EQ(closeEvents, 1);
  world.Advance(0.3);
  EXPECT_GT(Panel(2)->alpha, 0);
  world.Advance(0.3);
  EXPECT_FALSE(Panel(2)->gameObject()->activeSelf());
  EXPECT_FALSE(Find("TutorialUI")->activeSelf());
}

TEST_F(TutorialTest, NextOnTheLastPanelFinishesAndOutOfRangeDoesNothing) {
  popup->Open(true);
  world.Advance(1.2);
  // Neither index names one of the three panels, so both calls must leave panel 0 up and the popup
  // open.
  Script()->Next(-1);
  Script()->Next(3);
  world.Advance(0.5);
  EXPECT_TRUE(Panel(0)->gameObject()->activeSelf());
  EXPECT_TRUE(popup->isOpen);
  // The index decides, not what is on the screen: 2 is the last panel, so this finishes the
  // tutorial although panel 0 is the one showing.
  Script()->Next(2);
  EXPECT_FALSE(popup->isOpen);
  EXPECT_EQ(closeEvents, 1);
}

}  // namespace
