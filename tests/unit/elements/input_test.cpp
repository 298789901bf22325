/*
 * Drives the input system of a headless world with pointer positions, keys and text, and checks
 * which control reacts. A press is resolved to the topmost element that takes it, then passed up
 * to the nearest handler; activity, scale and canvas groups decide whether an element is hit and
 * whether it acts. Text goes to the focused field, and key states hold for one frame, so those
 * tests advance the world between steps. The later tests set control values directly, then drag a
 * scroll view.
 */
#include <gtest/gtest.h>

#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Input.h"
#include "platform/headless/TestWorld.h"

using namespace kalvora::engine;

namespace {

// Both buttons sit at the same place, so a click at the centre tells by its counter which of them
// was reached.
class InputTest : public ::testing::Test {
 protected:
  // Two overlapping buttons at the canvas centre; "top" is drawn later.
  void SetUp() override {
    root = world.engine().CreateObject("Root");
    root->rect.sizeDelta = {1000, 1000};
    // The order matters: the sibling created later is drawn later and so lies on top.
    bottom = MakeButton("Bottom", root, bottomClicks);
    top = MakeButton("Top", root, topClicks);
  }
  // The listener keeps a reference to the counter, so the counter must live as long as the button
  // can be clicked. The Image gives the button an area the pointer can hit.
  Button* MakeButton(const std::string& name, GameObject* parent, int& counter) {
    auto* go = world.engine().CreateObject(name, parent);
    go->rect.sizeDelta = {200, 100};
    go->AddComponent<Image>();
    auto* b = go->AddComponent<Button>();
    b->onClick.Add([&counter] { ++counter; });
    return b;
  }
  InputSystem& input() { return InputSystem::Of(world.engine()); }
  PointerHandler* ClickCentre() {
    // The centre of a 1920 x 1080 canvas, where everything without an offset is placed.
    auto* h = input().ClickAt({960, 540});
    return h;
  }

  TestWorld world;
  GameObject* root = nullptr;
  Button *bottom = nullptr, *top = nullptr;
  int bottomClicks = 0, topClicks = 0;
};

TEST_F(InputTest, TheTopMostElementGetsTheClick) {
  EXPECT_EQ(ClickCentre(), top);
  EXPECT_EQ(topClicks, 1);
  EXPECT_EQ(bottomClicks, 0);
  top->gameObject()->SetSiblingIndex(0);  // now drawn first, under the other
  EXPECT_EQ(ClickCentre(), bottom);
  EXPECT_EQ(bottomClicks, 1);
}

TEST_F(InputTest, InactiveElementsAreSkippedAndNonInteractableOnesSwallow) {
  top->gameObject()->SetActive(false);
  ClickCentre();
  EXPECT_EQ(bottomClicks, 1);
  top->gameObject()->SetActive(true);
  top->interactable = false;
  ClickCentre();
  EXPECT_EQ(topClicks, 0);
  EXPECT_EQ(bottomClicks, 1);  // the disabled button still covers the one below
}

TEST_F(InputTest, AnElementShrunkToNothingTakesNoPress) {
  top->gameObject()->rect.localScale = {0, 0, 1};
  // A scale of zero leaves no area, so the press goes through to the button below. At a tenth the
  // button is still 20 x 10 around the centre and takes it again.
  EXPECT_EQ(ClickCentre(), bottom);
  EXPECT_EQ(topClicks, 0);
  top->gameObject()->rect.localScale = {0.1f, 0.1f, 1};
  EXPECT_EQ(ClickCentre(), top);
}

TEST_F(InputTest, CanvasGroupsBlockOrPassTheirSubtree) {
  auto* group = top->gameObject()->AddComponent<CanvasGroup>();
  // The group disables the button but still catches the pointer, so neither counter moves.
  group->interactable = false;
  ClickCentre();
  EXPECT_EQ(topClicks, 0);
  EXPECT_EQ(bottomClicks, 0);
  group->blocksRaycasts = false;  // the top button is now transparent to the pointer
  ClickCentre();
  EXPECT_EQ(bottomClicks, 1);
  auto* rootGroup = root->AddComponent<CanvasGroup>();
  // The group on the root reaches down to `bottom`, which has no group of its own.
  rootGroup->interactable = false;
  ClickCentre();
  EXPECT_EQ(bottomClicks, 1);
  EXPECT_FALSE(bottom->IsInteractable());
}

TEST_F(InputTest, AClickNeedsPressAndReleaseOnTheSameHandlerAndChildrenBubbleUp) {
  auto* label = world.engine().CreateObject("Label", top->gameObject());
  label->rect.sizeDelta = {50, 20};
  label->AddComponent<Text>()->SetText("OK");
  // The label handles no clicks itself, so the press climbs to its parent button, which is
  // returned as the handler.
  EXPECT_EQ(input().Click(label), top);
  EXPECT_EQ(topClicks, 1);
  input().PointerDown({960, 540});
  // The button reaches from 860 to 1060 across, so this release is outside it and the press comes
  // to nothing.
  input().PointerUp({100, 100});
  world.Frames(1);
  EXPECT_EQ(topClicks, 1);
}

TEST_F(InputTest, KeysAndTextReachTheirTargets) {
  auto* fieldGo = world.engine().CreateObject("Field", root);
  // Moved 300 up, clear of the two buttons, which reach only 50 from the centre.
  fieldGo->rect.anchoredPosition = {0, 300};
  fieldGo->rect.sizeDelta = {300, 60};
  auto* field = fieldGo->AddComponent<InputField>();
  field->characterLimit = 5;
  std::string ended;
  field->onEndEdit.Add([&](const std::string& t) { ended = t; });
  input().Click(fieldGo);
  EXPECT_TRUE(field->isFocused());
  // Cut to the limit of 5 characters, "Héllo", of which Backspace then leaves "Héll". The accented
  // letter counts as one character though it takes two bytes in UTF-8.
  input().TextInput("Héllo world");
  input().KeyDown(Key::Backspace);
  input().KeyDown(Key::Escape);
  world.Frames(1);
  EXPECT_EQ(field->text(), "Héll");
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
  // A key counts as pressed down for a single frame, so one more frame clears it.
  world.Frames(1);
  EXPECT_FALSE(Input::GetKeyDown(Key::Escape));
  input().KeyDown(Key::Return);
  world.Frames(1);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ended, "Héll");
}

TEST_F(InputTest, TogglesInAGroupSliderAndDropdown) {
  auto* g = root->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  for (int i = 0; i < 3; ++i) {
    auto* t = world.engine().CreateObject("T" + std::to_string(i), root)->AddComponent<Toggle>();
    t->SetGroup(g);
    toggles.push_back(t);
  }
  // Turning on the third toggle turns the first one off through the group they share.
  toggles[0]->SetIsOn(true);
  toggles[2]->SetIsOn(true);
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_EQ(g->ActiveToggle(), toggles[2]);
  toggles[2]->SetIsOn(false);  // the last one on stays on
  EXPECT_TRUE(toggles[2]->isOn());

  auto* s = world.engine().CreateObject("S", root)->AddComponent<Slider>();
  s->SetMinMax(1, 5);
  s->wholeNumbers = true;
  std::vector<float> seen;
  s->onValueChanged.Add([&](float v) { seen.push_back(v); });
  // With whole numbers 3.4 becomes 3, and 9 is held to the maximum of 5. The silent setter changes
  // the value to 2 without a third event.
  s->SetValue(3.4f);
  s->SetValue(9);
  s->SetValueWithoutNotify(2);
  EXPECT_EQ(seen, (std::vector<float>{3, 5}));
  EXPECT_EQ(s->value(), 2);

  auto* d = world.engine().CreateObject("D", root)->AddComponent<Dropdown>();
  d->AddOptions({"a", "b"});
  d->locked = true;
  // A locked dropdown ignores the choice and keeps its first option.
  d->Choose(1);
  EXPECT_EQ(d->value(), 0);
  d->locked = false;
  d->Choose(1);
  EXPECT_EQ(d->captionText(), "b");
}

TEST_F(InputTest, ScrollViewsDragAndReportNormalisedPositions) {
  auto* view = world.engine().CreateObject("View", root);
  view->rect.sizeDelta = {300, 400};
  view->AddComponent<Image>();
  auto* sr = view->AddComponent<ScrollRect>();
  auto* content = world.engine().CreateObject("Content", view);
  // Stretched across the top of the view with its pivot at the top, the content starts at y = 0
  // and moves up as it scrolls. It is 1400 high in a view of 400, which leaves 1000 to scroll.
  content->rect.anchorMin = {0, 1};
  content->rect.anchorMax = {1, 1};
  content->rect.pivot = {0.5f, 1};
  content->rect.sizeDelta = {0, 1400};
  sr->content = content;
  // Without this the content could glide on after the release and spoil the exact position checked
  // below.
  sr->inertia = false;
  top->gameObject()->SetActive(false);
  bottom->gameObject()->SetActive(false);
  EXPECT_FLOAT_EQ(sr->verticalNormalizedPosition(), 1);
  int begins = 0, ends = 0;
  sr->onBeginDrag.Add([&] { ++begins; });
  sr->onEndDrag.Add([&] { ++ends; });
  input().PointerDown({960, 500});
  input().PointerMove({960, 600});
  // Far above the view, which ends at 740: a drag once begun follows the pointer outside it.
  input().PointerMove({960, 1000});
  input().PointerUp({960, 1000});
  world.Frames(1);
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_FLOAT_EQ(sr->verticalNormalizedPosition(), 0.5f);  // 500 of 1000 scrolled
  sr->StopMovement();
  // 1 is the top and 0 the bottom, so the content now sits at the full 1000.
  sr->SetVerticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(content->rect.anchoredPosition.y, 1000);
}

}  // namespace
