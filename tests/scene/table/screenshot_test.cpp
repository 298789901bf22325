// Screenshots of the table scene drawn by the real renderer offscreen, with
// five players seated in several states: waiting, blind, seen, packed and a
// winner. KALVORA_SHOTS_DIR keeps the pictures for a person to look at.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/ExtentionMethods.h"
#include "platform/engine/ui/Assets.h"
#include "platform/sdl/Offscreen.h"
#include "scene/table/TableWorld.h"
#include "support/Screenshots.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::AgainstSprite;
using kalvora::testing::Mean;
using kalvora::testing::OnScreen;
using kalvora::testing::Rgb;
using kalvora::testing::ShotTest;
using kalvora::testing::TableWorld;

namespace {

class TableShotTest : public ShotTest<TableWorld> {
 protected:
  // The shot at (fx, fy) of an element against its sprite's own picture there.
  static float Against(SDL_Surface* shot, const GameObject* go, const std::string& sprite, float fx,
                       float fy) {
    return AgainstSprite(shot, go, sprite, fx, fy, 2);
  }
  // Every card of a seat shows its face where it lies (its left margin and,
  // where nothing lies over it, its index), not the back.
  void ExpectFaces(SDL_Surface* shot, PlayerController* s, bool index = true) {
    for (CardObject* c : s->cards2d) {
      SCOPED_TRACE(c->gameObject()->Path());
      ASSERT_TRUE(c->isOpen());
      ASSERT_TRUE(c->gameObject()->activeInHierarchy());
      const std::string face = CardObject::FacePath(c->card);
      EXPECT_LT(Against(shot, c->gameObject(), face, 0.08f, 0.5f), 35);
      EXPECT_GT(Against(shot, c->gameObject(), "Cards/Close", 0.08f, 0.5f), 60);
      if (index) {
        EXPECT_LT(Against(shot, c->gameObject(), face, 0.12f, 0.84f), 45);
      }
    }
  }
  void ExpectBacks(SDL_Surface* shot, PlayerController* s) {
    for (CardObject* c : s->cards2d) {
      SCOPED_TRACE(c->gameObject()->Path());
      ASSERT_FALSE(c->isOpen());
      // Above the badge that may stand over the middle of the cards.
      EXPECT_LT(Against(shot, c->gameObject(), "Cards/Close", 0.3f, 0.93f), 35);
    }
  }
  // The badge over a seat, drawn at full size.
  void ExpectBadge(SDL_Surface* shot, PlayerController* s, const std::string& sprite) {
    ASSERT_EQ(s->StatusImg->spriteName(), sprite);
    ASSERT_NEAR(s->StatusImg->gameObject()->rect.localScale.x, 1, 1e-3);
    EXPECT_LT(Against(shot, s->StatusImg->gameObject(), sprite, 0.2f, 0.35f), 30) << sprite;
    EXPECT_LT(Against(shot, s->StatusImg->gameObject(), sprite, 0.5f, 0.55f), 40) << sprite;
  }

  // A round under way: boot from everyone but the late comer, cards dealt
  // face down, then a blind, the local player's chaal, a pack and a seen.
  void PlayARound() {
    GameManager::RoomBootAmount = 100;
    SeatEveryone();
    for (size_t c : {0u, 1u, 2u, 3u}) {
      protocol::RoundStart start;
      start.PlayerStatus = PlayerStatus::Boot;
      start.BootAmount = 100;
      if (c == 2) start.PlayerCards = Hand({{3, 14}, {4, 13}, {3, 12}});
      seat(c)->setRoundStart(start);
      seat(c)->PeekCard();
    }
    world.Advance(1.5);
    seat(3)->SetPlayerStatus(PlayerStatus::Blind, 100, true);
    mine()->SetPlayerStatus(PlayerStatus::Chaal, 200, true);
    seat(1)->SetPlayerStatus(PlayerStatus::Packed, 0, true);
    seat(0)->SetPlayerStatus(PlayerStatus::CardSeen, 0, true);
  }
};

TEST_F(TableShotTest, FiveSeatsWaitingBlindSeenPackedAndAWinner) {
  Load();
  PlayARound();
  world.Advance(0.6);  // the badges stand at full size; the stakes are in the air
  auto round = Shoot("table-round.png");
  ASSERT_NE(round->s, nullptr);
  SDL_Surface* shot = round->s;
  ASSERT_EQ(shot->w, 1920);
  ASSERT_EQ(shot->h, 1080);

  // Waiting (screen 4): no cards, the felt shows through its empty slots.
  EXPECT_EQ(Label(4), "Starting...");
  EXPECT_FALSE(CardsShown(4));
  SDL_FPoint slot = OnScreen(seat(4)->cards2d[1]->gameObject(), 0.5f, 0.5f);
  Rgb felt = Mean(shot, slot.x, slot.y, 3);
  EXPECT_GT(felt.g, felt.r + 40);
  // Blind (screen 3): its badge, its stake and closed cards.
  EXPECT_EQ(Label(3), "Blind");
  EXPECT_EQ(seat(3)->messageLbl->text(), ExtentionMethods::AmountText(100));
  ExpectBadge(shot, seat(3), "Badges/Blind");
  ExpectBacks(shot, seat(3));
  // Seen: the local player's own cards face up; another seat's badge.
  ExpectFaces(shot, mine());
  EXPECT_EQ(Label(0), "Card Seen");
  ExpectBadge(shot, seat(0), "Badges/Seen");
  // Packed (screen 1): no cards, the picture dimmed by the packed tint.
  EXPECT_EQ(Label(1), "Packed");
  EXPECT_FALSE(CardsShown(1));
  ExpectBadge(shot, seat(1), "Badges/Pack");
  const Color dim = seat(1)->playerColor[1];
  ASSERT_EQ(seat(1)->profileImage->color, dim);
  {
    const auto& tex = *seat(1)->profileImage->texture;
    SDL_FPoint at = OnScreen(seat(1)->profileImage->gameObject(), 0.5f, 0.3f);
    const size_t i = (static_cast<size_t>(tex.height * 0.7) * static_cast<size_t>(tex.width) +
                      static_cast<size_t>(tex.width / 2)) *
                     4;
    Rgb want{tex.rgba[i] * dim.r, tex.rgba[i + 1] * dim.g, tex.rgba[i + 2] * dim.b};
    EXPECT_LT(Mean(shot, at.x, at.y, 1).Distance(want), 40);
  }
  // The pot in the middle: the boots have landed, the last stakes fly.
  EXPECT_EQ(pot->potText->text(), "400");
  EXPECT_TRUE(pot->potChipsGroup->activeSelf());
  EXPECT_GE(pot->flyingChips(), 1u);

  world.Advance(1.5);
  seat(0)->SetCard(std::array<protocol::WireCard, 3>{{{2, 11}, {2, 9}, {2, 10}}});
  seat(3)->SetCard(std::array<protocol::WireCard, 3>{{{1, 5}, {4, 5}, {3, 8}}});
  seat(0)->setOpenCloseCards(true);
  seat(3)->setOpenCloseCards(true);
  const std::int64_t won = GameManager::RoomPotAmount;
  ASSERT_EQ(won, 500);
  seat(0)->SetPlayerStatus(PlayerStatus::Winner, won, true);
  seat(3)->SetPlayerStatus(PlayerStatus::Loss, 0, false);
  mine()->SetPlayerStatus(PlayerStatus::Loss, 0, false);
  world.Advance(1.0);
  auto result = Shoot("table-winner.png");
  ASSERT_NE(result->s, nullptr);
  shot = result->s;

  // The winner: label, balance, stars, and the open cards shown larger.
  EXPECT_EQ(Label(0), "Winner");
  EXPECT_EQ(seat(0)->messageLbl->text(), ExtentionMethods::AmountText(9900 + 500));
  EXPECT_TRUE(seat(0)->starParticle->gameObject()->activeInHierarchy());
  EXPECT_GT(seat(0)->starParticle->particleCount(), 0);
  EXPECT_NEAR(seat(0)->card2dContainer->rect.localScale.x, PlayerController::kOpenCardScale, 1e-3);
  ExpectFaces(shot, seat(0), /*index=*/false);  // the crown stands over them
  ExpectFaces(shot, seat(3));
  EXPECT_EQ(Label(3), "Loss");
  // The crown over the winner's cards.
  EXPECT_LT(Against(shot, seat(0)->starParticle->gameObject(), "UI/Crown", 0.5f, 0.35f), 45);
  // The pot waits on the table with the amount won before it moves.
  EXPECT_TRUE(pot->potChipsGroup->activeSelf());
  EXPECT_EQ(pot->potText->text(), "500");
}

}  // namespace
