// The renderer draws again only what changed, onto what its target kept of
// the last frame. Proven on real table frames: one target drawn that way and
// one drawn whole every frame see the same frames, and after every frame the
// two pictures are the same pixel for pixel, while the one drawn in parts
// drew much less. KALVORA_SHOTS_DIR keeps both pictures of a frame that
// differs.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Offscreen.h"
#include "scene/table/GameWorld.h"
#include "support/Screenshots.h"
#include "ui/Popup.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::GameWorld;
using kalvora::testing::ShotsFolder;

namespace {

class DirtyFramesTest : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    static sdl::SdlFontMetrics metrics;
    if (sdl::FontLibrary::Instance().available()) FontMetrics::Install(&metrics);
  }
  void TearDown() override {
    FontMetrics::Install(nullptr);
    GameWorld::TearDown();
  }

  // Pixels where the two pictures differ; their box in `where`.
  static long Differences(SDL_Surface* a, SDL_Surface* b, SDL_Rect& where) {
    long n = 0;
    int x0 = a->w, y0 = a->h, x1 = -1, y1 = -1;
    for (int y = 0; y < a->h; ++y) {
      const auto* ra = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(a->pixels) +
                                                         static_cast<ptrdiff_t>(y) * a->pitch);
      const auto* rb = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(b->pixels) +
                                                         static_cast<ptrdiff_t>(y) * b->pitch);
      if (std::memcmp(ra, rb, static_cast<size_t>(a->w) * 4) == 0) continue;
      for (int x = 0; x < a->w; ++x)
        if (ra[x] != rb[x]) {
          ++n;
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
    }
    where = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return n;
  }

  // Runs frames for a while, drawing each into both targets and comparing.
  void Frames(double seconds, const std::string& what) {
    const int frames = static_cast<int>(seconds / world.frameSeconds() + 0.5);
    for (int i = 0; i < frames; ++i) {
      world.Frames(1);
      Compare(what + " frame " + std::to_string(i));
    }
  }
  void Compare(const std::string& what) {
    const bool drew = parts.drawer().Draw(world.engine());
    whole.drawer().Draw(world.engine(), true);
    ++frames;
    if (drew) {
      ++drawn;
      if (parts.drawer().stats().lastPixels < 1920L * 1080) ++drawnInParts;
    }
    SDL_Rect where{};
    const long n = Differences(parts.surface(), whole.surface(), where);
    if (n == 0) return;
    ADD_FAILURE() << what << ": " << n << " pixels differ in the box " << where.x << "," << where.y
                  << " " << where.w << "x" << where.h;
    if (++failures <= 2 && std::getenv("KALVORA_SHOTS_DIR")) {
      std::string error;
      const std::string base = (shots.path() / ("dirty-" + std::to_string(failures))).string();
      parts.SavePng(base + "-parts.png", error);
      whole.SavePng(base + "-whole.png", error);
    }
  }

  ShotsFolder shots;
  sdl::Offscreen parts{1920, 1080};
  sdl::Offscreen whole{1920, 1080};
  int frames = 0, drawn = 0, drawnInParts = 0, failures = 0;
};

TEST_F(DirtyFramesTest, AFrameDrawnInPartsIsTheFrameDrawnWhole) {
  ASSERT_TRUE(parts.ok() && whole.ok());
  Enter(Snapshot(Three(), 1));
  Compare("first");
  Frames(1.0, "countdown");
  Json deal{{"GameStatus", 2},
            {"DealUserId", "u1"},
            {"DealSitIndex", 1},
            {"VariationType", 0},
            {"PlayerStatus", 1},
            {"BootAmount", 100},
            {"UserData", Json::array({Json{{"SitIndex", 3}, {"PlayerChips", 50000}},
                                      Json{{"SitIndex", 4}, {"PlayerChips", 40000}},
                                      Json{{"SitIndex", 1}, {"PlayerChips", 30000}}})},
            {"PlayerCards",
             Json::array({Json{{"Type", 1}, {"Value", 14}}, Json{{"Type", 2}, {"Value", 13}},
                          Json{{"Type", 3}, {"Value", 12}}})}};
  socket.Push("ON_GAME_STATUS_CHANGE", deal);
  Frames(3.0, "deal");
  // Moves: the ring goes round, chips fly, the amounts change.
  Turn("u4", 4, 1, 100, "u1");
  Frames(0.6, "turn");
  Turn("me", 3, 5, 100, "u4");
  Frames(0.6, "own turn");

  table->backMenuPopup->Open();
  Frames(0.6, "menu opening");
  table->backMenuPopup->Close();
  Frames(0.6, "menu closing");

  seat(0)->nameLbl->SetText("Somebody Else");
  Frames(0.2, "text changed");
  table->dealCoin->SetActive(false);
  Frames(0.2, "coin hidden");
  world.engine().Destroy(seat(4)->nameLbl->gameObject());
  Frames(0.2, "name removed");

  socket.Push("ON_RESULT",
              Json{{"PotAmount", 400},
                   {"Users", Json::array({ResultUser("me", 400, 30), ResultUser("u4", 0, 2),
                                          ResultUser("u1", 0, 2)})}});
  Frames(1.0, "result");

  ASSERT_TRUE(world.LoadScene("HowToPlay")) << world.engine().scenes().lastError();
  Frames(0.5, "another scene");

  EXPECT_EQ(failures, 0);
  // Most drawn frames were drawn in parts (else this proves nothing).
  EXPECT_GT(drawn, frames / 2);
  EXPECT_GT(drawnInParts, drawn * 3 / 4) << drawn << " frames drawn";
  EXPECT_LT(parts.drawer().stats().pixels, 0.3 * whole.drawer().stats().pixels);
}

}  // namespace
