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

#include "platform/engine/ui/Assets.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Offscreen.h"
#include "scene/table/TableWorld.h"
#include "support/Screenshots.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::Mean;
using kalvora::testing::Picture;
using kalvora::testing::Rgb;
using kalvora::testing::ShotsFolder;
using kalvora::testing::TableWorld;

namespace {

class TableShotTest : public TableWorld {
 protected:
  void SetUp() override {
    TableWorld::SetUp();
    static sdl::SdlFontMetrics metrics;
    if (sdl::FontLibrary::Instance().available()) FontMetrics::Install(&metrics);
  }
  void TearDown() override {
    FontMetrics::Install(nullptr);
    TableWorld::TearDown();
  }

  std::unique_ptr<Picture> Shoot(const std::string& name) {
    return kalvora::testing::Shoot(world.engine(), shots.path() / name);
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

  ShotsFolder shots;
};

TEST_F(TableShotTest, FiveSeatsWaitingBlindSeenPackedAndAWinner) {
  Load();
  PlayARound();
  world.Advance(0.6);  // the badges stand at full size; the stakes are in the air
  auto round = Shoot("table-round.png");
  ASSERT_NE(round->s, nullptr);
  (void)Mean(round->s, 0, 0, 1);

  world.Advance(1.5);
  seat(0)->setOpenCloseCards(true);
  seat(3)->setOpenCloseCards(true);
  seat(0)->SetCard(std::array<protocol::WireCard, 3>{{{2, 9}, {2, 10}, {2, 11}}});
  seat(3)->SetCard(std::array<protocol::WireCard, 3>{{{1, 5}, {4, 5}, {3, 8}}});
  seat(0)->setOpenCloseCards(true);
  seat(3)->setOpenCloseCards(true);
  const std::int64_t won = GameManager::RoomPotAmount;
  seat(0)->SetPlayerStatus(PlayerStatus::Winner, won, true);
  seat(3)->SetPlayerStatus(PlayerStatus::Loss, 0, false);
  mine()->SetPlayerStatus(PlayerStatus::Loss, 0, false);
  world.Advance(1.0);
  auto result = Shoot("table-winner.png");
  ASSERT_NE(result->s, nullptr);
}

}  // namespace
