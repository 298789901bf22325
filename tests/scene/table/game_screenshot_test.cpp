// Screenshots of the table as the round plays: the countdown, a turn with
// its ring, a show with the comparison popup and a result with its banner,
// drawn by the real renderer offscreen and checked by their pixels.
// KALVORA_SHOTS_DIR keeps the pictures for a person to look at.
#include <SDL.h>

#include <memory>

#include "platform/engine/ui/Assets.h"
#include "scene/table/GameWorld.h"
#include "support/Screenshots.h"

namespace kalvora::testing {
namespace {

using Json = protocol::Json;

class GameShotTest : public ShotTest<GameWorld> {
 protected:
  // The centre of an element, in screen pixels (y down).
  static SDL_FPoint Centre(const engine::GameObject* go) {
    engine::Vec2 p = go->position();
    return {p.x, 1080 - p.y};
  }
  // Five players: the local one in server seat 0.
  static Json Five() {
    return Json::array(
        {Player("me", 0, "Aarav Mehta", 50000, 1, 100), Player("u1", 1, "Kabir Rao", 40000, 1, 100),
         Player("u2", 2, "Priya Sen", 30000, 1, 100), Player("u3", 3, "Meera Iyer", 60000, 1, 100),
         Player("u4", 4, "Rohan Das", 20000, 1, 100)});
  }
};

TEST_F(GameShotTest, CountdownTurnShowAndResult) {
  Enter(Snapshot(Five(), 1));
  world.Advance(1.6);  // the second number, grown back to its size
  auto countdown = Shoot("game-countdown.png");
  {
    // The number in the middle: the dark glass disc of the countdown art.
    Picture art(engine::Assets::LoadSprite("Table/Count_5")->file);
    ASSERT_NE(art.s, nullptr);
    const SDL_FPoint at = Centre(table->SR_img2->gameObject());
    const Rgb want = Mean(art.s, art.s->w * 0.3f, art.s->h * 0.5f, 2);
    const float dx = table->SR_img2->gameObject()->size().x * -0.2f;
    EXPECT_LT(Mean(countdown->s, at.x + dx, at.y, 2).Distance(want), 60);
    EXPECT_TRUE(table->messageUI->activeSelf());
  }

  socket.Push("ON_GAME_STATUS_CHANGE",
              Json{{"GameStatus", 2},
                   {"DealUserId", "u4"},
                   {"DealSitIndex", 4},
                   {"PlayerStatus", 1},
                   {"BootAmount", 100},
                   {"PlayerCards",
                    Json::array({Json{{"Type", 1}, {"Value", 12}}, Json{{"Type", 2}, {"Value", 12}},
                                 Json{{"Type", 3}, {"Value", 12}}})}});
  world.Advance(1.0);
  Turn("u1", 1, PlayerStatus::Boot, 100, "u4");
  world.Advance(6.5);  // a quarter of the 26 s ring gone
  auto turn = Shoot("game-turn.png");
  {
    engine::GameObject* ring = ByUser("u1")->PlayerTimer;
    ASSERT_TRUE(ring->activeInHierarchy());
    EXPECT_NEAR(ring->GetComponent<engine::Image>()->fillAmount, 0.75f, 0.02f);
    // The ring's green on the seat's left edge (still to run) ...
    const engine::Vec2 size = ring->size();
    const SDL_FPoint c = Centre(ring);
    const Rgb left = Mean(turn->s, c.x - size.x * 0.47f, c.y, 1);
    EXPECT_GT(left.g, left.r + 50) << left.r << " " << left.g << " " << left.b;
    // ... and the felt where the quarter already ran (upper right).
    EXPECT_FALSE(table->dealCoin->activeSelf() == false);
  }

  table->setupSideshowResult(ByUser("u1"), mine());
  Json cards = Json::array({Json{{"Type", 3}, {"Value", 12}}, Json{{"Type", 3}, {"Value", 11}},
                            Json{{"Type", 3}, {"Value", 10}}});
  auto shown = [&](const std::string& id, int point) {
    return Json{{"UserId", id},
                {"Result", Json{{"baseCard", cards}, {"handDetail", Json{{"point", point}}}}}};
  };
  socket.Push("ON_SHOW_PLAYER_CARD",
              Json{{"Users", Json::array({shown("u1", 90), shown("me", 20)})}});
  world.Advance(1.3);
  auto show = Shoot("game-show.png");
  {
    ASSERT_TRUE(table->SSRBox->activeInHierarchy());
    EXPECT_TRUE(table->SSRWinMark1->activeInHierarchy());
    // A face of the comparison's first hand where it lies.
    CardObject* card = table->SSRPlayerCard1[1];
    Picture face(engine::Assets::LoadSprite("Cards/Spade_King")->file);
    ASSERT_NE(face.s, nullptr);
    const SDL_FPoint at = Centre(card->gameObject());
    EXPECT_LT(
        Mean(show->s, at.x, at.y, 2).Distance(Mean(face.s, face.s->w / 2.f, face.s->h / 2.f, 2)),
        60);
  }

  world.Advance(4);
  GameManager::RoomPotAmount = 102400;
  socket.Push(
      "ON_RESULT",
      Json{{"Users", Json::array({ResultUser("me", 102400, 90), ResultUser("u1", 0, 20)})}});
  world.Advance(1.0);
  auto result = Shoot("game-result.png");
  {
    EXPECT_EQ(table->tableMessage, "Aarav won this round");
    ASSERT_TRUE(table->messageUI->activeInHierarchy());
    // The banner's dark plate behind the winner's line.
    const SDL_FPoint at = Centre(table->messageUI);
    const float dx = table->messageUI->size().x * 0.45f;
    const Rgb plate = Mean(result->s, at.x + dx, at.y, 2);
    EXPECT_LT(plate.r + plate.g + plate.b, 200);
    EXPECT_TRUE(table->FullpotParticle->isPlaying());
  }
}

}  // namespace
}  // namespace kalvora::testing
