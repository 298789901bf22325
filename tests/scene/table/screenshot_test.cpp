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

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::TableWorld;

namespace {

struct Rgb {
  float r = 0, g = 0, b = 0;
  float Distance(const Rgb& o) const {
    return std::max({std::abs(r - o.r), std::abs(g - o.g), std::abs(b - o.b)});
  }
};

Rgb Mean(SDL_Surface* s, float x, float y, int radius) {
  Rgb m;
  int n = 0;
  SDL_LockSurface(s);
  for (int j = -radius; j <= radius; ++j)
    for (int i = -radius; i <= radius; ++i) {
      int px = static_cast<int>(std::lround(x)) + i, py = static_cast<int>(std::lround(y)) + j;
      if (px < 0 || py < 0 || px >= s->w || py >= s->h) continue;
      Uint32 v = static_cast<const Uint32*>(s->pixels)[py * (s->pitch / 4) + px];
      Uint8 r, g, b;
      SDL_GetRGB(v, s->format, &r, &g, &b);
      m.r += r;
      m.g += g;
      m.b += b;
      ++n;
    }
  SDL_UnlockSurface(s);
  if (n) m = {m.r / n, m.g / n, m.b / n};
  return m;
}

struct Picture {
  SDL_Surface* s = nullptr;
  explicit Picture(const std::string& file) {
    if (SDL_Surface* raw = IMG_Load(file.c_str())) {
      s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(raw);
    }
  }
  ~Picture() {
    if (s) SDL_FreeSurface(s);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
};

class TableShotTest : public TableWorld {
 protected:
  void SetUp() override {
    TableWorld::SetUp();
    static sdl::SdlFontMetrics metrics;
    if (sdl::FontLibrary::Instance().available()) FontMetrics::Install(&metrics);
    if (const char* keep = std::getenv("KALVORA_SHOTS_DIR"); keep && *keep) {
      dir = keep;
      keep_ = true;
    } else {
      dir = std::filesystem::temp_directory_path() /
            ("kalvora-table-shots-" + std::to_string(::getpid()));
    }
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    FontMetrics::Install(nullptr);
    std::error_code ec;
    if (!keep_) std::filesystem::remove_all(dir, ec);
    TableWorld::TearDown();
  }

  std::unique_ptr<Picture> Shoot(const std::string& name) {
    sdl::Offscreen target(1920, 1080);
    EXPECT_TRUE(target.ok()) << target.error();
    target.Draw(world.engine());
    std::string error, file = (dir / name).string();
    EXPECT_TRUE(target.SavePng(file, error)) << error;
    auto pic = std::make_unique<Picture>(file);
    EXPECT_NE(pic->s, nullptr) << IMG_GetError();
    return pic;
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

  std::filesystem::path dir;
  bool keep_ = false;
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
