// Screenshots of the local player's action panel (blind, seen with a side
// show offered) and of the variation chooser, drawn offscreen by the real
// renderer. KALVORA_SHOTS_DIR keeps the pictures for a person to look at.
#include <SDL.h>
#include <SDL_image.h>

#include <map>
#include <memory>
#include <string>

#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Input.h"
#include "platform/sdl/Offscreen.h"
#include "scene/table/GameWorld.h"
#include "support/Screenshots.h"
#include "table/CardObject.h"
#include "table/VariationPopupManager.h"
#include "ui/Popup.h"

namespace kalvora::testing {
namespace {

using Json = protocol::Json;
using engine::GameObject;

class PanelShotTest : public ShotTest<GameWorld> {
 protected:
  void SetUp() override {
    ShotTest::SetUp();
    GameManager::RoomVariationType = 0;
  }
  // The shot low in the middle of a button against its sprite's own there: a
  // shown button is close, a hidden one is the table behind it.
  static float ButtonDistance(SDL_Surface* shot, const GameObject* go, const std::string& sprite) {
    return AgainstSprite(shot, go, sprite, 0.5f, 0.15f, 2);
  }
  std::unique_ptr<Picture> Shot(const std::string& name) {
    world.Advance(0.5);
    return Shoot(name);
  }
  MyPlayerController* me() const { return mine(); }
};

TEST_F(PanelShotTest, BlindThenSeenWithASideShow) {
  Json s = Snapshot(Three(), 2, 4);
  Enter(s);
  GameManager::isDealing = false;
  me()->SetCard(Hand({{1, 12}, {2, 12}, {3, 5}}).view());
  ByUser("u1")->isCardSeen = true;
  Turn("me", 3, PlayerStatus::Chaal, 200, "u1");
  auto blind = Shot("panel-blind.png");
  ASSERT_NE(blind->s, nullptr);
  EXPECT_LT(ButtonDistance(blind->s, me()->seeBtn->gameObject(), "UI/Button_Blue"), 40);
  EXPECT_LT(ButtonDistance(blind->s, me()->chalBtn->gameObject(), "UI/Button_Green"), 40);
  EXPECT_LT(ButtonDistance(blind->s, me()->packBtn->gameObject(), "UI/Button_Red"), 40);
  EXPECT_GT(ButtonDistance(blind->s, me()->sideShowBtn->gameObject(), "UI/Button_Green"), 40);
  EXPECT_EQ(me()->chalLbl->text(), "BLIND");

  me()->seeBtn->Click();
  world.Advance(1.2);
  auto seen = Shot("panel-seen-sideshow.png");
  ASSERT_NE(seen->s, nullptr);
  EXPECT_GT(ButtonDistance(seen->s, me()->seeBtn->gameObject(), "UI/Button_Blue"), 40);
  EXPECT_LT(ButtonDistance(seen->s, me()->sideShowBtn->gameObject(), "UI/Button_Green"), 40);
  EXPECT_EQ(me()->chalLbl->text(), "CHAAL");
  EXPECT_EQ(me()->luckLbl->text(), "Pair");
}

TEST_F(PanelShotTest, TheSideShowQuestionWithItsAnswers) {
  Enter(Snapshot(Three(), 2, 4));
  table->ShowSideShowPopup(ByUser("u4"));
  auto shot = Shot("panel-sideshow-answer.png");
  ASSERT_NE(shot->s, nullptr);
  EXPECT_LT(ButtonDistance(shot->s, me()->sideshowAccept->gameObject(), "UI/Button_Green"), 40);
  EXPECT_LT(ButtonDistance(shot->s, me()->sideshowDeclin->gameObject(), "UI/Button_Red"), 40);
}

TEST_F(PanelShotTest, TheVariationChooser) {
  GameManager::RoomType = 1;
  Json s = Snapshot(Three(0), 3, 3);
  s["Timer"] = 3;
  s["DealSitIndex"] = 3;
  Enter(s);
  auto* chooser = VariationPopupManager::intance;
  ASSERT_TRUE(chooser->variationSelectionPopup->isOpen);
  auto shot = Shot("variation-chooser.png");
  ASSERT_NE(shot->s, nullptr);
  for (std::int64_t code : {1, 7, 13})
    EXPECT_LT(ButtonDistance(shot->s, chooser->ButtonFor(code)->gameObject(), "UI/Button_Blue"), 40)
        << code;
}

// The panel as a keyboard player meets it: the selection ringed in gold on
// top of everything, each button marked with the key that presses it.
TEST_F(PanelShotTest, TheKeyboardsRingAndTheKeysOnTheButtons) {
  Json s = Snapshot(Three(), 2, 4);
  Enter(s);
  GameManager::isDealing = false;
  me()->SetCard(Hand({{1, 12}, {2, 12}, {3, 5}}).view());
  Turn("me", 3, PlayerStatus::Chaal, 200, "u1");
  world.Advance(0.5);
  auto& in = engine::InputSystem::Of(world.engine());
  for (int i = 0; i < 60 && in.selected() != me()->chalBtn; ++i) {
    in.KeyDown(engine::Key::Tab);
    in.KeyUp(engine::Key::Tab);
    world.Frames(1);
  }
  ASSERT_EQ(in.selected(), me()->chalBtn);
  auto shot = Shoot("panel-keyboard.png");
  ASSERT_NE(shot->s, nullptr);
  const engine::Rect r = me()->chalBtn->gameObject()->WorldRect();
  const Rgb gold{255, 214, 51};
  // The ring's gold band lies 1 to 5 points outside the button, all round.
  EXPECT_LT(Mean(shot->s, r.x + r.width / 2, 1080 - (r.y + r.height + 3), 1).Distance(gold), 40);
  EXPECT_LT(Mean(shot->s, r.x + r.width / 2, 1080 - (r.y - 3), 1).Distance(gold), 40);
  EXPECT_LT(Mean(shot->s, r.x - 3, 1080 - (r.y + r.height / 2), 1).Distance(gold), 40);
  EXPECT_LT(Mean(shot->s, r.x + r.width + 3, 1080 - (r.y + r.height / 2), 1).Distance(gold), 40);
  for (engine::Button* b : {me()->seeBtn, me()->chalBtn, me()->packBtn}) {
    GameObject* key = b->gameObject()->Find("Key");
    ASSERT_NE(key, nullptr) << b->gameObject()->Path();
    EXPECT_TRUE(key->activeInHierarchy());
  }
  EXPECT_EQ(
      me()->seeBtn->gameObject()->Find("Key")->GetComponentInChildren<engine::Text>(true)->text(),
      "S");
}

// The high-contrast faces on the local seat: four colours and an index that
// fills the card's top half, readable at the seat's size.
TEST_F(PanelShotTest, TheHighContrastCards) {
  GameManager::isHighContrastCards = true;
  Json s = Snapshot(Three(), 2, 4);
  Enter(s);
  GameManager::isDealing = false;
  me()->SetCard(Hand({{2, 12}, {3, 14}, {4, 10}}).view());
  Turn("me", 3, PlayerStatus::Chaal, 200, "u1");
  me()->seeBtn->Click();
  world.Advance(1.2);
  auto shot = Shot("cards-high-contrast.png");
  GameManager::isHighContrastCards = false;
  ASSERT_NE(shot->s, nullptr);
  // Each face is the contrast set's own, its index in the suit's colour.
  const std::map<rules::CardType, Rgb> ink = {{rules::CardType::Diamond, {0, 56, 184}},
                                              {rules::CardType::Heart, {192, 0, 0}},
                                              {rules::CardType::Spade, {0, 0, 0}}};
  for (CardObject* c : me()->cards2d) {
    EXPECT_EQ(c->image()->spriteName().rfind("CardsContrast/", 0), 0u) << c->image()->spriteName();
    const GameObject* go = c->gameObject();
    // The big suit in the lower middle of the face.
    const engine::Vec2 p = go->LocalToWorld(
        {(0.5f - go->rect.pivot.x) * go->size().x, (0.26f - go->rect.pivot.y) * go->size().y});
    EXPECT_LT(Mean(shot->s, p.x, 1080 - p.y, 1).Distance(ink.at(c->card.Type)), 60)
        << c->image()->spriteName();
  }
}

}  // namespace
}  // namespace kalvora::testing
