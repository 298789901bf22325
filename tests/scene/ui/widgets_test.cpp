/*
 * Exercises the small interface components one by one: popup, value picker, snapping list,
 * animated text, label backgrounds, tips, running lights, path animator and table theme. Each
 * fixture or test builds a little object tree from JSON, in which "refs" joins components by
 * object path, then fetches the components by path. Tests call them directly or through clicks and
 * scroll events, let simulated frames or seconds pass, and read the visible result. Time steps are
 * chosen to fall clearly before or after a change, so frame size does not decide the outcome.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ExtentionMethods.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "support/UiWorld.h"
#include "table/CardObject.h"
#include "ui/CenterInScroll.h"
#include "ui/Popup.h"
#include "ui/ThemeUpdater.h"
#include "ui/ValueNavigator.h"
#include "ui/Widgets.h"

using namespace kalvora;
using namespace kalvora::engine;
using nlohmann::json;

namespace {

using UiWorld = kalvora::testing::UiWorld;

// ------------------------------------------------------------------ Popup ---

class PopupTest : public UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    // "P" has half-second open and close clips and shows the timed behaviour; "Bare" has no
    // animator and shows the immediate one. Both start inactive, as a closed popup does.
    Build(json::array({
        {{"name", "P"},
         {"active", false},
         {"components",
          {{{"type", "Animator"},
            {"states",
             {{{"name", "Open"}, {"length", 0.5}}, {{"name", "Close"}, {"length", 0.5}}}}},
           {{"type", "CanvasGroup"}},
           {{"type", "Popup"}, {"openClip", "Open"}, {"closeClip", "Close"}}}}},
        {{"name", "Bare"}, {"active", false}, {"components", {{{"type", "Popup"}}}}},
    }));
    popup = Get<Popup>("P");
    ASSERT_NE(popup, nullptr);
    // Counts the events apart from the state, since a popup can open or close without firing them.
    popup->onOpen.Add([this] { ++opened; });
    popup->onClose.Add([this] { ++closed; });
  }
  Popup* popup = nullptr;
  int opened = 0, closed = 0;
};

TEST_F(PopupTest, OpenPlaysTheClipThenSettles) {
  popup->Open();
  EXPECT_EQ(Popup::current, popup);
  EXPECT_TRUE(popup->isOpen);
  EXPECT_TRUE(popup->isPlaying);
  EXPECT_TRUE(Find("P")->activeSelf());
  EXPECT_EQ(popup->GetComponent<Animator>()->currentState(), "Open");
  EXPECT_EQ(opened, 0);  // Open() does not fire the open event
  // 0.3 s is inside the 0.5 s clip and 0.6 s is past it.
  world.Advance(0.3);
  EXPECT_TRUE(popup->isPlaying);
  world.Advance(0.3);
  EXPECT_FALSE(popup->isPlaying);
  // When the clip is over the popup must stand at full scale and full opacity, whatever the
  // animation passed through.
  EXPECT_FLOAT_EQ(Find("P")->rect.localScale.x, 1);
  EXPECT_FLOAT_EQ(popup->GetComponent<CanvasGroup>()->alpha, 1);
}

TEST_F(PopupTest, OpenAndCloseWithTheirEventsAndTheCloseClipHidesIt) {
  // Passing true fires the event within the call, without waiting for the clip.
  popup->Open(true);
  EXPECT_EQ(opened, 1);
  world.Advance(0.6);
  popup->Close(true);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(popup->isOpen);
  EXPECT_TRUE(popup->isPlaying);
  // The object has to stay active while the close clip runs, or nobody would see it. It is hidden
  // when the clip ends, though isOpen is already false.
  EXPECT_TRUE(Find("P")->activeSelf());
  world.Advance(0.6);
  EXPECT_FALSE(popup->isPlaying);
  EXPECT_FALSE(Find("P")->activeSelf());
}

// While isPlaying is set, a plain call changes neither the state nor the events, and it is not
// carried out later either: at the end the popup is hidden, not reopened.
TEST_F(PopupTest, PlainOpenOrCloseDuringAClipIsDropped) {
  popup->Open();
  world.Advance(0.2);
  popup->Close(true);  // the open clip still runs
  EXPECT_TRUE(popup->isOpen);
  EXPECT_EQ(closed, 0);
  world.Advance(0.4);
  popup->Close();
  world.Advance(0.2);
  popup->Open(true);  // the close clip still runs
  EXPECT_FALSE(popup->isOpen);
  EXPECT_EQ(opened, 0);
  world.Advance(0.5);
  EXPECT_FALSE(Find("P")->activeSelf());
}

TEST_F(PopupTest, ForcefulFormsWinOverARunningClipAndLeaveCurrentAlone) {
  popup->Open();
  world.Advance(0.6);
  popup->Close();
  world.Advance(0.2);
  auto* other = Get<Popup>("Bare");
  // Opening the second popup makes it the current one, so the forced open below can be seen not to
  // take that place back.
  other->Open();
  ASSERT_EQ(Popup::current, other);
  popup->OpenForcefully();
  EXPECT_TRUE(popup->isOpen);
  EXPECT_TRUE(popup->isPlaying);
  EXPECT_EQ(popup->GetComponent<Animator>()->currentState(), "Open");
  EXPECT_EQ(Popup::current, other);
  // The interrupted close clip had 0.3 s left. Had its end still arrived, it would have hidden the
  // reopened popup within these 0.6 s.
  world.Advance(0.6);
  EXPECT_FALSE(popup->isPlaying);
  EXPECT_TRUE(Find("P")->activeSelf());  // the close clip's end never came
  popup->CloseForcefully();
  world.Advance(0.2);
  // The forced open also wins 0.2 s into a forced close.
  popup->OpenForcefully();
  EXPECT_TRUE(popup->isOpen);
}

// Without a clip there is no end to wait for, so opening and closing must settle inside the call.
// A popup left playing would refuse every later plain call.
TEST_F(PopupTest, APopupWithoutClipsNeverStaysPlaying) {
  auto* bare = Get<Popup>("Bare");
  bare->Open();
  EXPECT_TRUE(bare->isOpen);
  EXPECT_FALSE(bare->isPlaying);
  EXPECT_TRUE(Find("Bare")->activeSelf());
  bare->Close();
  EXPECT_FALSE(bare->isPlaying);
  EXPECT_FALSE(Find("Bare")->activeSelf());
}

// The static pointer would otherwise keep pointing at a destroyed popup.
TEST_F(PopupTest, DestroyingTheCurrentPopupClearsCurrent) {
  popup->Open();
  world.engine().DestroyImmediate(Find("P"));
  EXPECT_EQ(Popup::current, nullptr);
}

// ---------------------------------------------------------- ValueNavigator ---

class NavigatorTest : public UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    // The picker finds its text and its two buttons through refs, so clicks on them run the same
    // path as a player's press.
    Build(json::array(
        {{{"name", "Nav"},
          {"components",
           {{{"type", "QV.ValueNavigator"},
             {"refs",
              {{"valueText", "Nav/Text"}, {"plusBtn", "Nav/Plus"}, {"minusBtn", "Nav/Minus"}}}}}},
          {"children",
           {{{"name", "Text"}, {"components", {{{"type", "Text"}}}}},
            {{"name", "Plus"}, {"components", {{{"type", "Button"}}}}},
            {{"name", "Minus"}, {"components", {{{"type", "Button"}}}}}}}}}));
    nav = Get<QV::ValueNavigator>("Nav");
    ASSERT_NE(nav, nullptr);
  }
  void Plus() { Get<Button>("Nav/Plus")->Click(); }
  void Minus() { Get<Button>("Nav/Minus")->Click(); }
  std::string Shown() { return Get<Text>("Nav/Text")->text(); }
  QV::ValueNavigator* nav = nullptr;
  int changes = 0;
};

TEST_F(NavigatorTest, DefaultsDoubleAndHalveInsideTheRange) {
  EXPECT_EQ(Shown(), "1");  // drawn when created
  // Setup puts the value on the minimum and runs the action once, so the count starts at 1.
  nav->setupValueNavigator(50, 300, [this] { ++changes; });
  EXPECT_EQ(nav->Value(), 50);
  EXPECT_EQ(changes, 1);
  struct Step {
    bool plus;
    int64_t value;
    int changes;
  };
  // A step that would leave the range is refused whole, not cut to the limit: from 200 a plus
  // would give 400, so 200 stays and the action does not run.
  const Step steps[] = {
      {true, 100, 2},  {true, 200, 3}, {true, 200, 3},  // 400 is above the maximum
      {false, 100, 4}, {false, 50, 5}, {false, 50, 5},  // 25 is below the minimum
  };
  for (const auto& s : steps) {
    s.plus ? Plus() : Minus();
    EXPECT_EQ(nav->Value(), s.value);
    EXPECT_EQ(changes, s.changes);
    EXPECT_EQ(Shown(), ExtentionMethods::FormatAmount(s.value));
  }
}

TEST_F(NavigatorTest, MinimumAboveMaximumLeavesTheValueAndSkipsTheAction) {
  // The maximum goes first, so that 7 is inside the range when it is written.
  nav->SetMax(10);
  nav->SetValue(7);
  nav->setupValueNavigator(300, 50, [this] { ++changes; });
  EXPECT_EQ(nav->Value(), 7);
  EXPECT_EQ(changes, 0);
  // The crossed limits are stored all the same, so Min() may be larger than Max() afterwards.
  EXPECT_EQ(nav->Min(), 300);
  EXPECT_EQ(nav->Max(), 50);
}

// Changing a limit writes the current value back through the range check. Inside the range the
// action runs even if the number is the same; outside, nothing runs and the value stays. So the
// value can lie outside its own limits, as 600 does with a maximum of 500.
TEST_F(NavigatorTest, RangeWritesKeepTheValueOnlyWhileInside) {
  nav->setupValueNavigator(1, 1000, [this] { ++changes; });
  nav->SetValue(1001);  // outside: ignored, no event
  EXPECT_EQ(nav->Value(), 1);
  EXPECT_EQ(changes, 1);
  nav->SetValue(600);
  nav->SetMax(500);  // the rewrite of 600 is outside the range: ignored, so it stays
  EXPECT_EQ(nav->Value(), 600);
  EXPECT_EQ(changes, 2);
  nav->SetMin(100);  // still outside: no event
  EXPECT_EQ(changes, 2);
  nav->SetMax(700);  // inside again: rewritten, the action runs
  EXPECT_EQ(changes, 3);
}

TEST_F(NavigatorTest, PrefixSuffixAndDigitGrouping) {
  // Set before the setup call, which redraws the text with both strings around the number.
  nav->preFixString = " \U0001F536 ";
  nav->postFixString = " max";
  nav->setupValueNavigator(1000, 10000000, nullptr);
  EXPECT_EQ(Shown(), " \U0001F536 1,000 max");
  // Ten doublings multiply by 1024: 1,000 becomes 1,024,000, still below the maximum. The null
  // action shows that a picker needs no listener.
  for (int i = 0; i < 10; ++i) Plus();
  EXPECT_EQ(nav->Value(), 1024000);
  EXPECT_EQ(Shown(), " \U0001F536 1,024,000 max");
}

// Plus gives (value + increment) * multiplier and minus gives (value - increment) / multiplier.
// With increment 1 and multiplier 3, 10 goes up to (10 + 1) * 3 = 33 and down to 9 / 3 = 3. A
// multiplier of 0 gives 0 on plus, and minus must not divide by it.
TEST_F(NavigatorTest, IncrementAndMultiplierSteps) {
  struct Case {
    int32_t increment, multiply;
    int64_t start;
    int64_t afterPlus, afterMinus;  // from start
  };
  const Case cases[] = {
      {5, 1, 20, 25, 15},     {1, 3, 10, 33, 3},  // (10 - 1) / 3
      {0, 2, 7, 14, 3},                           // halves towards zero
      {0, 0, 7, 0, 7},                            // no inverse step: minus does nothing
      {-3, -1, 20, -17, -23},                     // negative steps within a wide range
  };
  for (const auto& c : cases) {
    nav->incrementNum = c.increment;
    nav->multiplyNum = c.multiply;
    // The range is wide enough not to refuse any of these steps. Setup also moves the value to
    // -1000, so the start is written after it.
    nav->setupValueNavigator(-1000, 1000, nullptr);
    nav->SetValue(c.start);
    Plus();
    EXPECT_EQ(nav->Value(), c.afterPlus) << c.increment << " " << c.multiply;
    // Back to the start, so minus is measured from there and not from the result of plus.
    nav->SetValue(c.start);
    Minus();
    EXPECT_EQ(nav->Value(), c.afterMinus) << c.increment << " " << c.multiply;
  }
}

TEST_F(NavigatorTest, AStepPastSixtyFourBitsDoesNothing) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  nav->setupValueNavigator(1, max, nullptr);
  // This is 2 to the power 62. Doubled it is one more than an int64_t can hold, so the overflow
  // has to be noticed before the range check: a wrapped result would mean nothing there.
  nav->SetValue(max / 2 + 1);
  Plus();
  EXPECT_EQ(nav->Value(), max / 2 + 1);
}

TEST_F(NavigatorTest, ButtonsLoseTheirOtherListenersWhenThePickerIsCreated) {
  GameObject* root = world.engine().CreateObject("Picker");
  // Kept inactive while the button and the reference are put in place, because the picker takes
  // over its buttons when it is activated below.
  root->SetActive(false);
  auto* plus = world.engine().CreateObject("Plus", root)->AddComponent<Button>();
  int stray = 0;
  plus->onClick.Add([&stray] { ++stray; });
  auto* picker = root->AddComponent<QV::ValueNavigator>();
  picker->plusBtn = plus;
  picker->setupValueNavigator(1, 100, nullptr);
  root->SetActive(true);
  plus->Click();
  // Activation removed the earlier listener and added the picker's own, so one click doubles 1 to
  // 2 and leaves stray at 0.
  EXPECT_EQ(stray, 0);
  EXPECT_EQ(picker->Value(), 2);
}

// ---------------------------------------------------------- CenterInScroll ---

// A horizontal list whose content is 1000 units wider than its view, with an
// item every quarter of the way.
class CenterTest : public UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    // The 1400-unit content in a 400-unit view leaves 1000 units to scroll. A normalized position
    // of 0.25 is therefore 250 units, and the five points divide the way evenly.
    Build(json::array(
        {{{"name", "List"},
          {"rect", {{"size", {400, 100}}}},
          {"components",
           {{{"type", "ScrollRect"},
             {"horizontal", true},
             {"vertical", false},
             {"refs", {{"content", "List/Content"}}}},
            {{"type", "CenterInScroll"}, {"itemPoints", {0, 0.25, 0.5, 0.75, 1}}}}},
          {"children",
           {{{"name", "Content"},
             {"rect", {{"anchor", {0, 0.5}}, {"pivot", {0, 0.5}}, {"size", {1400, 100}}}}}}}}}));
    center = Get<CenterInScroll>("List");
    scroll = Get<ScrollRect>("List");
    // Both events go into one list, so tests can check their order as well as their number.
    center->OnGetFocus.Add([this](int i) { events.push_back("get " + std::to_string(i)); });
    center->OnLostFocus.Add([this](int i) { events.push_back("lost " + std::to_string(i)); });
  }
  CenterInScroll* center = nullptr;
  ScrollRect* scroll = nullptr;
  std::vector<std::string> events;
};

// The first frame gives the focus to item 0 with no "lost" event, as nothing had it before.
// Resting there for a second must not repeat the event.
TEST_F(CenterTest, StartSnapsOnceAndFocusesTheFirstItem) {
  world.Frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"get 0"}));
  EXPECT_EQ(center->lastPage, 0);
  world.Advance(1);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(CenterTest, ReleasedBetweenItemsMovesToTheNearerAtItsSpeedAndStopsExactly) {
  world.Frames(1);
  events.clear();
  // 0.45 is 0.05 from item 2 and 0.2 from item 1, so the list moves up to 0.5.
  scroll->SetHorizontalNormalizedPosition(0.45f);
  ASSERT_EQ(center->currentIndex(), 2);
  world.Advance(0.25);  // 0.1 per second: 0.025 of the 0.05 to go
  EXPECT_NEAR(center->position(), 0.475, 0.002);
  // The focus changes on arrival, not when the nearest item changes.
  EXPECT_TRUE(events.empty());
  world.Advance(0.3);
  // By now 0.55 s at 0.1 per second would cover 0.055, more than the 0.05 needed, so the last step
  // has to stop on the point instead of running past it.
  EXPECT_FLOAT_EQ(center->position(), 0.5f);
  EXPECT_EQ(events, (std::vector<std::string>{"lost 0", "get 2"}));
  world.Advance(1);
  EXPECT_FLOAT_EQ(center->position(), 0.5f);
  EXPECT_EQ(events.size(), 2u);
}

// The same move downwards: 0.05 takes half a second. "lost 0" comes first because item 0 had the
// focus last, although the list was placed near item 3.
TEST_F(CenterTest, MovesDownTowardsALowerPoint) {
  world.Frames(1);
  events.clear();
  scroll->SetHorizontalNormalizedPosition(0.8f);
  world.Advance(0.6);
  EXPECT_FLOAT_EQ(center->position(), 0.75f);
  EXPECT_EQ(events, (std::vector<std::string>{"lost 0", "get 3"}));
}

TEST_F(CenterTest, NoSnapWhileDraggingOrWhileTheListStillMovesFast) {
  world.Frames(1);
  scroll->SetHorizontalNormalizedPosition(0.45f);
  // The drag is simulated by firing the scroll view's own events, which the component listens to.
  scroll->onBeginDrag.Invoke();
  EXPECT_TRUE(center->isDrag);
  world.Advance(1);
  EXPECT_FLOAT_EQ(center->position(), 0.45f);
  scroll->onEndDrag.Invoke();
  EXPECT_FALSE(center->isDrag);
  // Faster than velocityDiff the list runs on by itself (120 units a second
  // of a 1000-unit range, towards the start) and the snap waits.
  scroll->decelerationRate = 1;
  scroll->velocity = {120, 0};
  world.Advance(0.1);
  EXPECT_NEAR(center->position(), 0.45 - 0.012, 1e-4);
  // From 0.438 the nearest point is still 0.5. The remaining 0.062 takes 0.62 s, so one second is
  // enough.
  scroll->velocity = {0, 0};
  world.Advance(1);
  EXPECT_FLOAT_EQ(center->position(), 0.5f);
}

TEST_F(CenterTest, CurrentIndexReadAndWrite) {
  world.Frames(1);
  struct Read {
    float position;
    int index;
  };
  // 0.125 lies exactly between items 0 and 1 and goes to the lower one; 0.13 is already nearer to
  // item 1. 0.9 is nearer to 1 than to 0.75, so it gives 4.
  for (Read r : {Read{0, 0}, Read{0.125f, 0}, Read{0.13f, 1}, Read{0.9f, 4}, Read{1, 4}}) {
    scroll->SetHorizontalNormalizedPosition(r.position);
    EXPECT_EQ(center->currentIndex(), r.index) << r.position;
  }
  events.clear();
  // Writing the index jumps there at once, with no frame in between, and fires both events. No
  // frame ran during the reads above, so item 0 still holds the focus and is the first to lose it.
  center->SetCurrentIndex(3);
  EXPECT_FLOAT_EQ(center->position(), 0.75f);
  center->SetCurrentIndex(9);  // out of range: the first
  EXPECT_FLOAT_EQ(center->position(), 0.f);
  EXPECT_EQ(events, (std::vector<std::string>{"lost 0", "get 3", "lost 3", "get 0"}));
  EXPECT_EQ(center->lastPage, 0);
}

// ----------------------------------------------------------- TextAnimation ---

class TextAnimationTest : public UiWorld {
 protected:
  // Called by each test instead of SetUp(), because playOnAwake has to be in the data before the
  // component is created.
  void Make(bool playOnAwake) {
    Build(json::array({{{"name", "Label"},
                        {"components",
                         {{{"type", "Text"}, {"text", "Leaderboard"}},
                          {{"type", "TextAnimation"},
                           {"playOnAwake", playOnAwake},
                           {"speed", 0.2},
                           {"textList", {"Loading", "Loading.", "Loading.."}}}}}}}));
    anim = Get<TextAnimation>("Label");
    label = Get<Text>("Label");
  }
  TextAnimation* anim = nullptr;
  Text* label = nullptr;
};

TEST_F(TextAnimationTest, CyclesWithoutEndAndGivesTheTextBack) {
  Make(false);
  EXPECT_EQ(label->text(), "Leaderboard");
  anim->PlayAnimtion();
  EXPECT_EQ(label->text(), "Loading");
  // Half an interval of offset puts the looks at 0.1, 0.3, 0.5, 0.7 and 0.9 s, while the text
  // changes at multiples of 0.2 s. The fourth look shows the list starting over.
  world.Advance(0.1);  // then look between the changes
  const char* expected[] = {"Loading", "Loading.", "Loading..", "Loading", "Loading."};
  for (const char* e : expected) {
    EXPECT_EQ(label->text(), e);
    world.Advance(0.2);
  }
  anim->StopAnimtion();
  EXPECT_EQ(label->text(), "Leaderboard");
  // Nothing may write to the label after the stop, so a change that was still due must be gone.
  world.Advance(1);
  EXPECT_EQ(label->text(), "Leaderboard");
}

TEST_F(TextAnimationTest, PlaysWhenEnabledAndStopsWhenHidden) {
  Make(true);
  EXPECT_EQ(label->text(), "Loading");
  world.Advance(0.2);
  // Hiding acts like a stop and gives the label its own text back. Showing it again starts from
  // the first entry, not from where it was.
  Find("Label")->SetActive(false);
  EXPECT_EQ(label->text(), "Leaderboard");
  Find("Label")->SetActive(true);
  EXPECT_EQ(label->text(), "Loading");
  anim->StopAnimtion();
  EXPECT_EQ(label->text(), "Leaderboard");
}

TEST_F(TextAnimationTest, PlayingTwiceStillStopsAndKeepsTheOwnText) {
  Make(false);
  anim->PlayAnimtion();
  world.Advance(0.3);
  EXPECT_EQ(label->text(), "Loading.");
  // The label shows "Loading." at this moment. If a second start saved that as the label's own
  // text, the stop below would bring back the wrong words. A timer left over from the first start
  // would show up in the last check.
  anim->PlayAnimtion();
  EXPECT_EQ(label->text(), "Loading");
  anim->StopAnimtion();
  EXPECT_EQ(label->text(), "Leaderboard");
  world.Advance(0.5);
  EXPECT_EQ(label->text(), "Leaderboard");
}

// Starting with no texts, or on an inactive object, must leave isPlaying() false and the label as
// it was.
TEST_F(TextAnimationTest, InactiveOrEmptyDoesNothing) {
  Make(false);
  anim->textList.clear();
  anim->PlayAnimtion();
  world.Advance(0.5);
  EXPECT_EQ(label->text(), "Leaderboard");
  EXPECT_FALSE(anim->isPlaying());
  anim->textList = {"x"};
  Find("Label")->SetActive(false);
  anim->PlayAnimtion();
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_EQ(label->text(), "Leaderboard");
}

// ------------------------------------------------------------ ResponsiveBG ---

class ResponsiveTest : public UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    // The margins and the image refs are two lists matched by position: the first entry goes with
    // "Both", the second with "Wide". "Wide" has its vertical side switched off, and its margin of
    // 99 is there to show that it is ignored.
    Build(json::array({{{"name", "Bubble"},
                        {"children",
                         {{{"name", "Both"}, {"rect", {{"size", {10, 10}}}}},
                          {{"name", "Wide"}, {"rect", {{"size", {10, 33}}}}},
                          {{"name", "Label"},
                           {"components",
                            {{{"type", "Text"}, {"text", "Hello"}, {"fontSize", 20}},
                             {{"type", "ResponsiveBG"},
                              {"bgList",
                               {{{"XSpace", 40}, {"YSpace", 20}},
                                {{"ResponsiveY", false}, {"XSpace", 10}, {"YSpace", 99}}}},
                              {"refs", {{"bgList", {"Bubble/Both", "Bubble/Wide"}}}}}}}}}}}}));
    bg = Get<ResponsiveBG>("Bubble/Label");
    label = Get<Text>("Bubble/Label");
  }
  Vec2 SizeOf(const char* path) { return Find(path)->size(); }
  ResponsiveBG* bg = nullptr;
  Text* label = nullptr;
};

TEST_F(ResponsiveTest, BackgroundsFollowTheLabelWithMargins) {
  ASSERT_EQ(bg->bgList.size(), 2u);
  bg->UpdateSize();
  const float w = label->preferredWidth(), h = label->preferredHeight();
  // A label with no width would take the empty-text path and make the sums below mean nothing.
  ASSERT_GT(w, 0);
  EXPECT_EQ(SizeOf("Bubble/Both"), Vec2(w + 40, h + 20));
  EXPECT_EQ(SizeOf("Bubble/Wide"), Vec2(w + 10, 33));
}

// With no text the margins are not added either: "Both" becomes 0 by 0, not 40 by 20. The side
// that is not responsive keeps its 33.
TEST_F(ResponsiveTest, AnEmptyLabelShrinksToZeroOnTheResponsiveAxes) {
  label->SetText("");
  bg->UpdateSize();
  EXPECT_EQ(SizeOf("Bubble/Both"), Vec2(0, 0));
  EXPECT_EQ(SizeOf("Bubble/Wide"), Vec2(0, 33));
}

TEST_F(ResponsiveTest, DelayedUpdateAndMissingBackgrounds) {
  bg->bgList.push_back({});  // no background: skipped
  // The sizes stay at 10 by 10 until the half second is over; 0.4 s is before that and 0.6 s
  // after.
  bg->UpdateSizeDelay(0.5f);
  world.Advance(0.4);
  EXPECT_EQ(SizeOf("Bubble/Both"), Vec2(10, 10));
  world.Advance(0.2);
  // More than 40 means that the label's width was added to the margin.
  EXPECT_GT(SizeOf("Bubble/Both").x, 40);
  bg->bgList.clear();
  label->SetText("");
  bg->UpdateSize();  // an empty list: nothing
  EXPECT_GT(SizeOf("Bubble/Both").x, 40);
}

// -------------------------------------------------------------- LoaderTips ---

TEST_F(UiWorld, LoaderTipsDrawsATipEachTimeItIsShown) {
  // A fixed seed makes the draws the same on every run, so seeing all three tips within 40 looks
  // does not depend on luck.
  ExtentionMethods::SeedRandom(7);
  Build(json::array({{{"name", "Tip"},
                      {"components",
                       {{{"type", "Text"}, {"text", "none"}},
                        {{"type", "LoaderTips"}, {"tips", {"A", "B", "C"}}}}}}}));
  auto* label = Get<Text>("Tip");
  std::set<std::string> seen;
  for (int i = 0; i < 40; ++i) {
    // Read before the toggle, so the first look shows the tip drawn on creation. The final set has
    // no "none", which proves the starting text was replaced.
    seen.insert(label->text());
    Find("Tip")->SetActive(false);
    Find("Tip")->SetActive(true);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"A", "B", "C"}));
  // With no tips to draw from, showing the object leaves the text alone.
  Get<LoaderTips>("Tip")->tips.clear();
  label->SetText("kept");
  Find("Tip")->SetActive(false);
  Find("Tip")->SetActive(true);
  EXPECT_EQ(label->text(), "kept");
}

// --------------------------------------------------------------- LightLine ---

class LightLineTest : public UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    json lights = json::array();
    std::vector<std::string> paths;
    // Four lights against three sprites, so the pattern has to wrap and the last light repeats the
    // first.
    for (int i = 0; i < 4; ++i) {
      lights.push_back({{"name", "L" + std::to_string(i)}, {"components", {{{"type", "Image"}}}}});
      paths.push_back("Chain/L" + std::to_string(i));
    }
    Build(json::array({{{"name", "Chain"},
                        {"components", {{{"type", "LightLine"}, {"refs", {{"imageList", paths}}}}}},
                        {"children", lights}}}));
    line = Get<LightLine>("Chain");
    for (const char* n : {"red", "green", "blue"}) sprites.push_back(Make(n));
    line->spriteList = sprites;
    line->defultSprite = Make("off");
  }
  // Sprites with just a path, which is enough to tell them apart in the checks.
  static SpriteRef Make(const std::string& name) {
    auto s = std::make_shared<Sprite>();
    s->path = name;
    return s;
  }
  // Writes the lights as one string in chain order, with "-" for a light without a sprite.
  std::string Lights() {
    std::string out;
    for (auto* image : line->imageList) out += (image->sprite ? image->sprite->path : "-") + " ";
    return out;
  }
  LightLine* line = nullptr;
  std::vector<SpriteRef> sprites;
};

TEST_F(LightLineTest, RunsForwardAndBackward) {
  // Each step moves the colours one light along the chain, so the first light goes red, blue,
  // green. In reverse they move the other way and it goes red, green, blue.
  const char* forward[] = {"red green blue red ", "blue red green blue ", "green blue red green "};
  for (const char* f : forward) {
    line->Step();
    EXPECT_EQ(Lights(), f);
  }
  line->reverse = true;
  // Starting from index 0 gives the reverse run the same first picture, which leaves the direction
  // as the one difference.
  line->currentIndex = 0;
  const char* backward[] = {"red green blue red ", "green blue red green ", "blue red green blue "};
  for (const char* b : backward) {
    line->Step();
    EXPECT_EQ(Lights(), b);
  }
}

TEST_F(LightLineTest, StoppingShowsTheDefaultOnce) {
  // One running step first, so that the next one is a change from playing to stopped.
  line->Step();
  line->playAnimation = false;
  line->Step();
  EXPECT_EQ(Lights(), "off off off off ");
  EXPECT_EQ(line->currentIndex, 0);
  EXPECT_FALSE(line->lastPlay);
  // A light changed by hand shows whether a later stopped step writes again: it does not, while
  // setDefult() puts the default on regardless.
  line->imageList[0]->sprite = sprites[0];
  line->Step();  // already stopped: left alone
  EXPECT_EQ(Lights(), "red off off off ");
  line->setDefult();
  EXPECT_EQ(Lights(), "off off off off ");
}

TEST_F(LightLineTest, MovesOnlyOnEveryFrameUpdateFrameAndOnlyWithSprites) {
  line->frameUpdate = 5;
  int moves = 0;
  int32_t last = line->currentIndex;
  for (int f = 0; f < 20; ++f) {
    world.Frames(1);
    // Counts index changes over 20 frames. With a move on every fifth frame that makes 4, wherever
    // in the cycle the first frame falls.
    if (line->currentIndex != last) ++moves;
    last = line->currentIndex;
  }
  EXPECT_EQ(moves, 4);
  // With no sprites the stop is not even noted. It is dealt with once the sprites are back, which
  // is why a single frame at the end shows the default.
  line->spriteList.clear();
  line->playAnimation = false;
  world.Frames(10);
  EXPECT_TRUE(line->lastPlay);  // no sprites: nothing happens at all
  line->frameUpdate = 0;        // means every frame, not a division by zero
  line->spriteList = sprites;
  world.Frames(1);
  EXPECT_EQ(Lights(), "off off off off ");
}

// ------------------------------------------------------------ PathAnimator ---

TEST_F(UiWorld, PathAnimatorPosesItsStateByTheValue) {
  Build(
      json::array({{{"name", "Ring"},
                    {"components",
                     {{{"type", "Animator"},
                       {"states", {{{"name", "Idle"}}, {{"name", "Turn"}, {"length", 2}}}}},
                      {{"type", "PathAnimator"}, {"pathAnimationName", "Turn"}, {"value", 1}}}}}}));
  auto* path = Get<PathAnimator>("Ring");
  auto* anim = Get<Animator>("Ring");
  world.Frames(2);
  // Speed 0 holds the animator still, so its time comes from the value alone.
  EXPECT_EQ(anim->speed, 0);
  EXPECT_EQ(anim->currentState(), "Turn");
  EXPECT_DOUBLE_EQ(anim->normalizedTime(), 0);
  for (float v : {0.75f, 0.25f, 0.f}) {
    path->value = v;
    world.Frames(1);
    // The value runs against the clip: 1 is the start, 0.75 is a quarter of the way in, and 0 is
    // the very end, which must not wrap round to the start.
    EXPECT_NEAR(anim->normalizedTime(), 1 - v, 1e-6) << v;
  }
  path->value = 0.5f;
  // Left running, a two-second clip would have moved on by half its length in this time.
  world.Advance(1);  // the animator does not run on by itself
  EXPECT_NEAR(anim->normalizedTime(), 0.5, 1e-6);
}

// ------------------------------------------------------------ ThemeUpdater ---

class SeatStub : public Component, public ThemedSeat {
 public:
  SpriteRef icon;
  // At -1 the seat counts as having no gift, so a theme change resets its display.
  int64_t giftId = -1;
  int resets = 0;
  void SetDefaultGiftIcon(SpriteRef i) override { icon = std::move(i); }
  int64_t ThemeGiftId() const override { return giftId; }
  void ResetGiftDisplay() override { ++resets; }
};

TEST_F(UiWorld, ThemeUpdaterPutsTheThemeOnTheTable) {
  // The two themes differ in every sprite, so a part that was not updated shows up. The background
  // parent starts with a child "Old", which the first theme has to remove.
  Build(json::array(
      {{{"name", "Themes"},
        {"children",
         {{{"name", "Classic"},
           {"components",
            {{{"type", "ThemeObject"},
              {"chairSprite", "UI/SeatFrame"},
              {"tableSprite", "Table/Background"},
              {"playerBorderRect", "UI/TurnRing"},
              {"giftIcon", "UI/Crown"},
              {"backCard", "Cards/Close"}}}}},
          {{"name", "Royal"},
           {"components",
            {{{"type", "ThemeObject"},
              {"chairSprite", "UI/Panel"},
              {"tableSprite", "Lobby/Background"},
              {"playerBorderRect", "UI/SeatFrame"},
              {"giftIcon", "Icons/Diamond"},
              {"backCard", "UI/Popup"}}}}}}}},
       {{"name", "Table"},
        {"components",
         {{{"type", "ThemeUpdater"},
           {"refs",
            {{"defultTheme", "Themes/Classic"},
             {"backGroundParent", "Table/Background"},
             {"chairImage", "Table/Chair"},
             {"tableImage", "Table/Top"},
             {"playerBorderImages", {"Table/Border1", "Table/Border2"}},
             {"cardObjects", {"Table/Card"}}}}}}},
        {"children",
         {{{"name", "Background"}, {"children", {{{"name", "Old"}}}}},
          {{"name", "Chair"}, {"components", {{{"type", "Image"}}}}},
          {{"name", "Top"}, {"components", {{{"type", "Image"}}}}},
          {{"name", "Border1"}, {"components", {{{"type", "Image"}}}}},
          {{"name", "Border2"}, {"components", {{{"type", "Image"}}}}},
          {{"name", "Card"}, {"components", {{{"type", "Image"}}, {{"type", "CardObject"}}}}}}}}}));
  // Builds a prefab in memory, with a path and its JSON, so no file is needed for it.
  auto makeBackground = [](const std::string& name) {
    PrefabRef p;
    p.path = "prefabs/" + name;
    p.data = std::make_shared<json>(json{{"name", name}, {"components", {{{"type", "Image"}}}}});
    return p;
  };
  // Both are set before the first frame, because the default theme is put on in that frame.
  Get<ThemeObject>("Themes/Classic")->backgroudPrefab = makeBackground("ClassicFelt");
  Get<ThemeObject>("Themes/Royal")->backgroudPrefab = makeBackground("RoyalFelt");
  // The seats are not among the updater's refs. It has to find them in the scene by their
  // ThemedSeat interface, the inactive one included.
  auto* seatWithGift = world.engine().CreateObject("Seat1")->AddComponent<SeatStub>();
  seatWithGift->giftId = 4;
  auto* emptySeat = world.engine().CreateObject("Seat2")->AddComponent<SeatStub>();
  GameObject* hidden = world.engine().CreateObject("Seat3");
  auto* hiddenSeat = hidden->AddComponent<SeatStub>();
  hidden->SetActive(false);

  world.Frames(1);  // Start puts the default theme on
  auto sprite = [this](const char* path) { return Get<Image>(path)->spriteName(); };
  auto* bgParent = Find("Table/Background");
  ASSERT_EQ(bgParent->childCount(), 1u);
  EXPECT_EQ(bgParent->child(0)->name, "ClassicFelt");
  EXPECT_EQ(sprite("Table/Chair"), "UI/SeatFrame");
  EXPECT_EQ(sprite("Table/Top"), "Table/Background");
  EXPECT_EQ(sprite("Table/Border1"), "UI/TurnRing");
  EXPECT_EQ(sprite("Table/Border2"), "UI/TurnRing");
  EXPECT_EQ(sprite("Table/Card"), "Cards/Close");

  auto* updater = Get<ThemeUpdater>("Table");
  updater->UpdateUI(Get<ThemeObject>("Themes/Royal"));
  // No frame has run since UpdateUI(), so the old background must leave the parent during the
  // call, or there would be two children here.
  ASSERT_EQ(bgParent->childCount(), 1u);
  EXPECT_EQ(bgParent->child(0)->name, "RoyalFelt");
  EXPECT_EQ(sprite("Table/Chair"), "UI/Panel");
  EXPECT_EQ(sprite("Table/Border2"), "UI/SeatFrame");
  auto* card = Get<CardObject>("Table/Card");
  // The card keeps the back as well as showing it, so both the stored sprite and the visible one
  // are checked.
  ASSERT_TRUE(card->themeBackCard);
  EXPECT_EQ(card->themeBackCard->path, "UI/Popup");
  EXPECT_EQ(sprite("Table/Card"), "UI/Popup");
  // Each seat gets the new default icon, with or without a gift; the gift decides about the reset
  // alone.
  for (auto* seat : {seatWithGift, emptySeat, hiddenSeat}) {
    ASSERT_TRUE(seat->icon);
    EXPECT_EQ(seat->icon->path, "Icons/Diamond");
  }
  EXPECT_EQ(seatWithGift->resets, 0);  // its gift stays on show
  EXPECT_EQ(emptySeat->resets, 2);     // once per theme
  EXPECT_EQ(hiddenSeat->resets, 2);
}

}  // namespace
