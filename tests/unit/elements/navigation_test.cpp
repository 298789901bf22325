// The keyboard reaches and presses what a click reaches, in reading order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Input.h"
#include "platform/headless/TestWorld.h"

using namespace kalvora::engine;

namespace {

// Fixture for the keyboard tests: controls stand on one 1920 x 1080 root, key events go into the
// engine's input system, and a frame runs before the result is read. Button presses are recorded
// by name in pressed, so a test can check both which buttons fired and in what order.
class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = world.engine().CreateObject("Root");
    root->rect.sizeDelta = {1920, 1080};
  }
  // A control of size 200 x 100 centred at (x, y) of the canvas.
  template <class T>
  T* Make(const std::string& name, Vec2 at, GameObject* parent = nullptr) {
    // Without a parent the control goes under root. Both anchors sit at the canvas corner (0, 0),
    // so the anchored position reads as plain canvas coordinates with y growing upwards: y = 800
    // is a row above y = 300.
    auto* go = world.engine().CreateObject(name, parent ? parent : root);
    go->rect.anchorMin = go->rect.anchorMax = {0, 0};
    go->rect.anchoredPosition = at;
    go->rect.sizeDelta = {200, 100};
    go->AddComponent<Image>();
    return go->AddComponent<T>();
  }
  Button* MakeButton(const std::string& name, Vec2 at) {
    auto* b = Make<Button>(name, at);
    // The name is captured by value because the handler runs after this call has returned.
    b->onClick.Add([this, name] { pressed.push_back(name); });
    return b;
  }
  InputSystem& input() { return InputSystem::Of(world.engine()); }
  void Tap(Key k) {
    // Both events arrive before the frame runs, so a press shorter than one frame must still
    // count.
    input().KeyDown(k);
    input().KeyUp(k);
    world.Frames(1);
  }
  std::string Selected() {
    auto* s = input().selected();
    return s ? s->gameObject()->name : "";
  }
  // The names met by n presses of Tab (Shift+Tab when back).
  std::vector<std::string> Walk(int n, bool back = false) {
    // Shift stays down across the whole walk and is let go after the last Tab; the extra frame at
    // the end lets the release take effect before the next key.
    if (back) input().KeyDown(Key::Shift);
    std::vector<std::string> seen;
    for (int i = 0; i < n; ++i) {
      input().KeyDown(Key::Tab);
      input().KeyUp(Key::Tab);
      world.Frames(1);
      seen.push_back(Selected());
    }
    if (back) input().KeyUp(Key::Shift);
    world.Frames(1);
    return seen;
  }

  TestWorld world;
  GameObject* root = nullptr;
  std::vector<std::string> pressed;
};

TEST_F(NavigationTest, TabWalksWhatAClickReachesInReadingOrderAndWraps) {
  // Two rows, a little uneven as laid out by hand, given out of order.
  MakeButton("B2", {960, 812});
  MakeButton("A1", {400, 300});
  MakeButton("A2", {960, 290});
  MakeButton("B1", {400, 800});
  MakeButton("B3", {1500, 790});
  // Neither seen nor reachable: hidden, disabled, covered by a panel's
  // blocker, parked off the canvas, see-through.
  MakeButton("Hidden", {1500, 300})->gameObject()->SetActive(false);
  MakeButton("Disabled", {1500, 200})->interactable = false;
  MakeButton("Covered", {1700, 500});
  // Created after Covered, so it lies on top: it spans 1550 to 1850 by 350 to 650 and hides the
  // button's 1600 to 1800 by 450 to 550 completely.
  auto* blocker = world.engine().CreateObject("Blocker", root);
  blocker->rect.anchorMin = blocker->rect.anchorMax = {0, 0};
  blocker->rect.anchoredPosition = {1700, 500};
  blocker->rect.sizeDelta = {300, 300};
  blocker->AddComponent<Image>();
  MakeButton("Parked", {2500, 500});
  auto* faded = MakeButton("Faded", {200, 100});
  faded->gameObject()->AddComponent<CanvasGroup>()->alpha = 0;

  // B1, B2 and B3 stand at 800, 812 and 790 yet count as one row read left to right, and the sixth
  // Tab wraps to B1. The walk back starts from that B1, so its first step wraps to A2.
  EXPECT_EQ(Walk(6), (std::vector<std::string>{"B1", "B2", "B3", "A1", "A2", "B1"}));
  EXPECT_EQ(Walk(3, true), (std::vector<std::string>{"A2", "A1", "B3"}));
  EXPECT_TRUE(pressed.empty());
}

TEST_F(NavigationTest, ReturnAndSpacePressTheSelectionAndTheRingShowsUntilThePointerIsUsed) {
  MakeButton("Left", {400, 540});
  MakeButton("Right", {1400, 540});
  Tap(Key::Return);  // nothing selected: nothing pressed
  EXPECT_TRUE(pressed.empty());
  EXPECT_FALSE(input().focusVisible());
  Walk(1);
  EXPECT_TRUE(input().focusVisible());
  Tap(Key::Return);
  Tap(Key::Right);
  Tap(Key::Space);
  EXPECT_EQ(pressed, (std::vector<std::string>{"Left", "Right"}));
  // The point (10, 10) is outside both buttons, so the click hides the ring without pressing or
  // selecting anything else.
  input().ClickAt({10, 10});
  world.Frames(1);
  EXPECT_FALSE(input().focusVisible());
  EXPECT_EQ(Selected(), "Right");  // kept for the next key
}

TEST_F(NavigationTest, ArrowsMoveToTheNearestControlThatWay) {
  MakeButton("TopLeft", {400, 800});
  MakeButton("TopRight", {1400, 800});
  MakeButton("BottomLeft", {450, 300});
  MakeButton("FarRightLow", {1800, 200});
  // Sideways offset counts as well as plain distance: going right from BottomLeft, TopRight is
  // about 1073 away but 500 higher, while FarRightLow is about 1354 away and just 100 lower, and
  // FarRightLow wins.
  struct Case {
    const char* from;
    Key key;
    const char* to;
  } cases[] = {
      {"TopLeft", Key::Right, "TopRight"},       {"TopLeft", Key::Down, "BottomLeft"},
      {"TopRight", Key::Left, "TopLeft"},        {"BottomLeft", Key::Up, "TopLeft"},
      {"BottomLeft", Key::Right, "FarRightLow"}, {"TopLeft", Key::Up, "TopLeft"},  // nothing there
  };
  for (const Case& c : cases) {
    // Selecting afresh keeps each case independent of where the one before it ended.
    input().Select(world.engine().Find(std::string("Root/") + c.from)->GetComponent<Button>());
    Tap(c.key);
    EXPECT_EQ(Selected(), c.to) << c.from;
  }
}

TEST_F(NavigationTest, AFieldTakesTheTypingUntilTabLeavesIt) {
  auto* field = Make<InputField>("Name", {400, 540});
  MakeButton("Ok", {1400, 540});
  std::string ended;
  field->onEndEdit.Add([&](const std::string& t) { ended = t; });
  Walk(1);
  ASSERT_TRUE(field->isFocused());
  // The letters and the space come as keys and as text: only the text counts.
  for (auto [key, text] : {std::pair{Key::S, "s"}, {Key::Space, " "}, {Key::P, "p"}}) {
    input().KeyDown(key);
    input().TextInput(text);
    world.Frames(1);
    // The key is still held here, so false means the focused field kept it from being read as a
    // shortcut.
    EXPECT_FALSE(input().GetKeyDown(key));
    input().KeyUp(key);
  }
  EXPECT_EQ(field->text(), "s p");
  Walk(1);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ended, "s p");
  Tap(Key::S);  // a shortcut again, now nobody types
  input().KeyDown(Key::S);
  world.Frames(1);
  EXPECT_TRUE(input().GetKeyDown(Key::S));
  EXPECT_TRUE(pressed.empty());
}

TEST_F(NavigationTest, ADropDownOpensMovesAndChoosesAndASliderSteps) {
  auto* dd = Make<Dropdown>("Language", {400, 540});
  dd->options = {"English", "Hindi", "Gujarati"};
  int chosen = -1;
  dd->onValueChanged.Add([&](int v) { chosen = v; });
  auto* slider = Make<Slider>("Volume", {1400, 540});
  slider->SetValue(0.5f);
  Walk(1);
  Tap(Key::Return);
  EXPECT_TRUE(dd->expanded);
  Tap(Key::Down);
  Tap(Key::Down);
  Tap(Key::Down);  // stops at the last
  Tap(Key::Return);
  EXPECT_FALSE(dd->expanded);
  EXPECT_EQ(chosen, 2);

  Walk(1);
  ASSERT_EQ(Selected(), "Volume");
  Tap(Key::Right);
  EXPECT_FLOAT_EQ(slider->value(), 0.6f);
  Tap(Key::Return);  // a press does not jump it
  Tap(Key::Left);
  Tap(Key::Left);
  EXPECT_FLOAT_EQ(slider->value(), 0.4f);
  // Left and Right are spent on the slider's value, in steps of 0.1, so the selection stays
  // although the drop-down lies to the left.
  EXPECT_EQ(Selected(), "Volume");
}

TEST_F(NavigationTest, AListsEntriesOutOfViewAreReachedAndScrolledIntoView) {
  auto* list = Make<ScrollRect>("List", {960, 540});
  list->gameObject()->rect.sizeDelta = {400, 300};
  auto* content = world.engine().CreateObject("Content", list->gameObject());
  content->rect.anchorMin = content->rect.anchorMax = {0.5f, 1};
  content->rect.pivot = {0.5f, 1};
  content->rect.sizeDelta = {400, 1000};
  list->content = content;
  for (int i = 0; i < 10; ++i) {
    auto* item = Make<Button>("Item" + std::to_string(i), {0, 0}, content);
    // Re-anchored to the content's top centre: item i has its centre 50 + 100 * i below the top,
    // so the 300 high view has room for three items and Item9 needs a scroll of 700.
    item->gameObject()->rect.anchorMin = item->gameObject()->rect.anchorMax = {0.5f, 1};
    item->gameObject()->rect.anchoredPosition = {0, -50.f - 100.f * i};
    item->gameObject()->rect.sizeDelta = {380, 100};
  }
  std::vector<std::string> seen = Walk(10);
  EXPECT_EQ(seen.front(), "Item0");
  EXPECT_EQ(seen.back(), "Item9");
  Rect view = list->gameObject()->WorldRect();
  Rect last = world.engine().Find("Root/List/Content/Item9")->WorldRect();
  EXPECT_GE(last.y, view.y - 0.5f);
  EXPECT_LE(last.y + last.height, view.y + view.height + 0.5f);
}

}  // namespace
