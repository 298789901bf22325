// Screenshots of the chat and gift popups and of a gift playing on a seat,
// drawn by the real renderer offscreen. KALVORA_SHOTS_DIR keeps them.
#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <memory>

#include "core/ExtentionMethods.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/SceneFile.h"
#include "scene/table/TableWorld.h"
#include "support/Screenshots.h"
#include "table/ChatManager.h"
#include "table/DealerAnimation.h"
#include "table/DealerManager.h"
#include "table/GiftManager.h"
#include "ui/Popup.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::AgainstSprite;
using kalvora::testing::Mean;
using kalvora::testing::ShotTest;
using kalvora::testing::TableWorld;

namespace {

class SocialShotTest : public ShotTest<TableWorld> {
 protected:
  void SetUp() override {
    ShotTest::SetUp();
    GameManager::RoomType = 0;
    GameManager::RecentGiftHistory = "";
  }
};

TEST_F(SocialShotTest, TheGiftPopupShowsEveryOfferedGiftWithItsPicture) {
  Load();
  world.Frames(2);
  SeatEveryone();
  GiftManager* gifts = GiftManager::intance;
  ASSERT_NE(gifts, nullptr);
  seat(3)->giftBtn->GetComponent<Button>()->Click();
  world.Advance(0.5);
  auto shot = Shoot("gift-popup.png");
  ASSERT_NE(shot->s, nullptr);
  for (size_t id : {0u, 4u, 7u}) {
    SCOPED_TRACE(id);
    GameObject* icon = nullptr;
    for (const auto& ch : gifts->giftObjecs[id]->children())
      if (ch->name == "Icon") icon = ch.get();
    ASSERT_NE(icon, nullptr);
    EXPECT_LT(AgainstSprite(shot->s, icon, gifts->giftList[id].giftIconPath), 40);
  }
}

TEST_F(SocialShotTest, AGiftPlaysItsFramesOnTheReceiversSeat) {
  Load();
  world.Frames(2);
  SeatEveryone();
  GiftManager* gifts = GiftManager::intance;
  ASSERT_NE(gifts, nullptr);
  const std::int64_t car = 7;
  gifts->OnGiftUpdate({0, car, {2}}, table->players);  // from the local seat to screen seat 4
  // Through the flight and the cross-fade, into the animation.
  world.Advance(1.6);
  auto* screen = seat(4)->videoPlayer->GetComponent<Image>();
  ASSERT_TRUE(seat(4)->isGiftPlaying);
  ASSERT_NE(screen->sprite, nullptr);
  const std::string frame = screen->spriteName();
  EXPECT_EQ(frame.rfind("Gifts/Car/Play_", 0), 0u) << frame;
  auto shot = Shoot("gift-playing.png");
  ASSERT_NE(shot->s, nullptr);
  EXPECT_LT(AgainstSprite(shot->s, seat(4)->videoPlayer->gameObject(), frame), 60);
}

TEST_F(SocialShotTest, TheChatPopupShowsTheLogAndTheQuickMessages) {
  Load();
  world.Frames(2);
  SeatEveryone();
  ChatManager* chat = ChatManager::intance;
  ASSERT_NE(chat, nullptr);
  chat->OnChatMessage({"u3", "TEXT", "Namaste everyone, good luck tonight!"}, table->players);
  chat->OnChatMessage({"u1", "TEXT", "Chaal chalo"}, table->players);
  world.Advance(1);
  chat->chatBtn->Click();
  chat->msgInput->SetText("Thank you!");
  chat->sendBtn->Click();
  // Wrapped at 50 characters: two lines.
  chat->OnChatMessage(
      {"u4", "TEXT", "Who is playing blind this round, and who has already seen the cards?"},
      table->players);
  chat->chatBtn->Click();
  world.Advance(1);
  ASSERT_TRUE(chat->chatPopup->isOpen);
  ASSERT_EQ(chat->LogTexts().size(), 4u);
  auto shot = Shoot("chat-popup.png");
  ASSERT_NE(shot->s, nullptr);
  // The own entry's green bubble and a received one's white one.
  GameObject* mine = chat->contentChat->children()[2].get();
  GameObject* theirs = chat->contentChat->children().front().get();
  auto at = [&](GameObject* go, float fx) {
    Vec2 p = go->LocalToWorld(
        {(fx - go->rect.pivot.x) * go->size().x, (0.5f - go->rect.pivot.y) * go->size().y});
    return Mean(shot->s, p.x, 1080 - p.y, 2);
  };
  const auto green = at(mine, 0.03f);
  EXPECT_GT(green.g, 200);
  EXPECT_GT(green.g, green.r + 20);
  const auto white = at(theirs, 0.97f);
  EXPECT_GT(white.r, 220);
  EXPECT_GT(white.b, 220);
  // Every entry's text fits its bubble: no line wider than the label (which
  // the renderer would break again) and the bubble as tall as the lines.
  for (const auto& entry : chat->contentChat->children()) {
    auto* label = entry->GetComponentInChildren<Text>(true);
    ASSERT_NE(label, nullptr);
    SCOPED_TRACE(label->text());
    EXPECT_LE(label->preferredWidth(), label->gameObject()->size().x);
    EXPECT_GE(entry->size().y, label->preferredHeight());
  }
  // Below the two-line entry the log is bare: no text ran out of it.
  GameObject* twoLines = chat->contentChat->children().back().get();
  const Vec2 bottom = twoLines->LocalToWorld({(0.5f - twoLines->rect.pivot.x) * twoLines->size().x,
                                              -twoLines->rect.pivot.y * twoLines->size().y});
  const auto below = Mean(shot->s, bottom.x, 1080 - bottom.y + 14, 3);
  EXPECT_LT(below.r, 80) << "text below the last bubble";
}

TEST_F(SocialShotTest, TheDealerDealsAndSpeaksAndItsInfoShowsItsPictureAndTips) {
  Load();
  SeatEveryone();
  DealerManager* dealer = DealerManager::intance;
  ASSERT_NE(dealer, nullptr);
  DealerAnimation* anim = dealer->currentDealerObject;
  ASSERT_NE(anim, nullptr);
  ASSERT_NE(dealer->dealerObject, nullptr);
  for (auto* s : table->players) {
    s->isPacked = false;
    for (auto* c : s->cards2d) c->gameObject()->SetActive(false);
  }
  GameManager::RoomDealSitIndex = seat(0)->sitIndex;
  anim->StartDeailingCards();
  // Past the shuffle, a few cards out.
  world.Advance(0.8 + 3.5 + 0.5 + 1.1);
  ASSERT_TRUE(anim->dealingRuns());
  anim->ShowMsg("Pair aaya! Badhiya.");
  world.Advance(0.4);
  auto shot = Shoot("dealer-dealing.png");
  ASSERT_NE(shot->s, nullptr);
  // The character as drawn, and its bubble with the remark.
  auto* figure = dealer->dealerObject->GetComponent<Image>();
  ASSERT_NE(figure, nullptr);
  EXPECT_LT(AgainstSprite(shot->s, dealer->dealerObject, figure->spriteName()), 40);
  GameObject* bubble = anim->chatMessageUI->gameObject();
  const Vec2 corner = bubble->LocalToWorld({(0.1f - bubble->rect.pivot.x) * bubble->size().x,
                                            (0.5f - bubble->rect.pivot.y) * bubble->size().y});
  const auto paper = Mean(shot->s, corner.x, 1080 - corner.y, 2);
  EXPECT_GT(paper.r, 200) << "the bubble is not showing";
  EXPECT_EQ(anim->bubbleText(), ExtentionMethods::WrapText("Pair aaya! Badhiya.", 26));
  // A dealt card is face down on its seat.
  int dealt = 0;
  for (auto* s : table->players)
    for (auto* c : s->cards2d) dealt += c->gameObject()->activeInHierarchy();
  EXPECT_GE(dealt, 3);
  world.Advance(3);

  GameManager::RoomLastDealerChanged =
      std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) -
      std::chrono::minutes(5);
  dealer->ShowDealerInfo();
  world.Advance(0.5);
  auto info = Shoot("dealer-info.png");
  ASSERT_NE(info->s, nullptr);
  EXPECT_EQ(dealer->dealerNamelbl->text(), "Asha");
  EXPECT_LT(AgainstSprite(info->s, dealer->dealerImage->gameObject(), "Dealer/Asha_Face"), 40);
}

}  // namespace
