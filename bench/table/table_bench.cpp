// One frame of the table scene at 1920 x 1080 on SDL's software renderer:
// the engine's frame and the drawing, with five players seated in the middle
// of a round. Animated: chips fly to the pot all the time (a new one leaves a
// seat whenever fewer than three are in the air) while a badge pops; only
// what changed is drawn again (drawn_area: the share of the output a drawn
// frame draws). Still: nothing moves, so the renderer finds the frame
// unchanged and draws nothing; the same still frame drawn whole by force is
// the reference of what a whole redraw costs. Dealing: the dealer shuffles and sends the cards
// round the seats while chips fly, a new deal starting whenever one ends, so every frame timed
// belongs to a deal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/GameManager.h"
#include "core/WebSeviceData.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/headless/TestWorld.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Offscreen.h"
#include "platform/services/PreferenceStore.h"
#include "protocol/messages/TablePlayer.h"
#include "table/ChipViewManager.h"
#include "table/DealerAnimation.h"
#include "table/DealerManager.h"
#include "table/GameScene.h"
#include "table/MyPlayerController.h"
#include "table/PlayerController.h"
#include "ui/Presentation.h"

using namespace kalvora;
using namespace kalvora::engine;

namespace {

const bool kDrivers = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

platform::MemoryPreferenceStore g_prefs;
sdl::SdlFontMetrics g_metrics;

// The table loaded with five players: a round under way, cards dealt, the
// local player's face up, one packed and one waiting for the next round.
struct Table {
  TestWorld world;
  GameScene* scene = nullptr;

  Table() {
    platform::SetPreferences(&g_prefs);
    FontMetrics::Install(&g_metrics);
    GameManager::ResetForTests();
    GameManager::UserId = "me";
    SceneFile::Install(world.engine());
    Presentation::CreateSoundSetting(world.engine());
    GameObject* services = world.engine().CreateObject("Services");
    world.engine().DontDestroyOnLoad(services);
    services->AddComponent<WebSeviceData>();
    world.LoadScene("GameScene");
    world.Frames(1);
    scene = GameScene::intance;
    const char* names[] = {"Kabir", "Priya", "Aarav", "Meera", "Rohan"};
    for (size_t c = 0; c < 5; ++c) {
      PlayerController* seat = scene->players[c];
      seat->unsetupPlayer();
      protocol::TablePlayer p;
      p.UserId = c == 2 ? "me" : "u" + std::to_string(c);
      p.SitIndex = static_cast<std::int64_t>((c + 3) % 5);
      p.PlayerName = names[c];
      p.PlayerChips = 100000;
      p.ProfileType = 1;
      p.PlayerGender = static_cast<std::int64_t>(c % 2);
      p.PlayerAvatarIndex = static_cast<std::int64_t>(c);
      seat->sitIndex = p.SitIndex;
      seat->setupPlayer(p, false);
      if (c == 4) continue;  // came in mid-round: waits
      protocol::RoundStart start;
      start.PlayerStatus = PlayerStatus::Boot;
      start.BootAmount = 100;
      if (c == 2) {
        start.PlayerCards.cards = {{{3, 14}, {4, 13}, {3, 12}}};
        start.PlayerCards.count = 3;
      }
      seat->setRoundStart(start);
      seat->PeekCard();
    }
    world.Advance(1.5);
    scene->players[3]->SetPlayerStatus(PlayerStatus::Blind, 100, true);
    scene->players[2]->SetPlayerStatus(PlayerStatus::Chaal, 200, true);
    scene->players[1]->SetPlayerStatus(PlayerStatus::Packed, 0, true);
    scene->players[0]->SetPlayerStatus(PlayerStatus::CardSeen, 0, true);
  }
  ~Table() { FontMetrics::Install(nullptr); }

  // A chip leaves the next playing seat whenever fewer than three fly.
  void KeepChipsFlying(size_t& next) {
    auto* pot = ChipViewManager::intance;
    if (pot->flyingChips() >= 3) return;
    static constexpr size_t kPlaying[] = {0, 3, 2};
    PlayerController* seat = scene->players[kPlaying[next++ % 3]];
    pot->addToPotAmount(seat->profileImage->gameObject(), 100, {}, 0.8f, 0);
  }
};

// The share of the output a drawn frame drew again, since a point.
double DrawnArea(sdl::Offscreen& out, double pixels, size_t draws) {
  const auto& s = out.drawer().stats();
  return (s.pixels - pixels) /
         (1920.0 * 1080.0 * static_cast<double>(std::max<size_t>(1, s.draws - draws)));
}

void BM_TableFrameAnimated1080p(benchmark::State& state) {
  Table table;
  sdl::Offscreen out(1920, 1080);
  size_t next = 0;
  // Every way a chip is drawn on its path is met once before timing.
  for (int i = 0; i < 120; ++i) {
    table.KeepChipsFlying(next);
    table.world.Frames(1);
    out.drawer().Draw(table.world.engine());
  }
  const size_t draws = out.drawer().stats().draws;
  const double pixels = out.drawer().stats().pixels;
  int frame = 0;
  for (auto _ : state) {
    table.KeepChipsFlying(next);
    // A badge pops on a seat every two seconds.
    if (++frame % 120 == 0)
      table.scene->players[0]->SetPlayerStatus(PlayerStatus::CardSeen, 0, true);
    table.world.Frames(1);
    out.drawer().Draw(table.world.engine());
    benchmark::DoNotOptimize(out.PixelAt(960, 540));
  }
  state.counters["drawn_per_frame"] = static_cast<double>(out.drawer().stats().draws - draws) /
                                      static_cast<double>(state.iterations());
  state.counters["drawn_area"] = DrawnArea(out, pixels, draws);
  state.counters["commands"] = static_cast<double>(out.drawer().stats().commands);
  state.counters["chips_flying"] = static_cast<double>(ChipViewManager::intance->flyingChips());
}
BENCHMARK(BM_TableFrameAnimated1080p)->Unit(benchmark::kMillisecond);

void BM_TableFrameDealing1080p(benchmark::State& state) {
  Table table;
  DealerAnimation* dealer =
      DealerManager::intance ? DealerManager::intance->currentDealerObject : nullptr;
  if (!dealer) {
    state.SkipWithError("the table has no dealer");
    return;
  }
  auto deal = [&] {
    GameManager::RoomDealSitIndex = 3;
    GameManager::isDealing = true;
    dealer->StartDeailingCards();
  };
  sdl::Offscreen out(1920, 1080);
  size_t next = 0;
  deal();
  // A whole deal before timing: the shuffle, every card's path and the chips.
  for (int i = 0; i < 600; ++i) {
    if (!dealer->dealingRuns()) deal();
    table.KeepChipsFlying(next);
    table.world.Frames(1);
    out.drawer().Draw(table.world.engine());
  }
  const size_t draws = out.drawer().stats().draws;
  const double pixels = out.drawer().stats().pixels;
  int deals = 0;
  for (auto _ : state) {
    if (!dealer->dealingRuns()) {
      deal();
      ++deals;
    }
    table.KeepChipsFlying(next);
    table.world.Frames(1);
    out.drawer().Draw(table.world.engine());
    benchmark::DoNotOptimize(out.PixelAt(960, 540));
  }
  state.counters["drawn_per_frame"] = static_cast<double>(out.drawer().stats().draws - draws) /
                                      static_cast<double>(state.iterations());
  state.counters["drawn_area"] = DrawnArea(out, pixels, draws);
  state.counters["deals_started"] = deals;
  state.counters["chips_flying"] = static_cast<double>(ChipViewManager::intance->flyingChips());
}
BENCHMARK(BM_TableFrameDealing1080p)->Unit(benchmark::kMillisecond);

void BM_TableFrameStill1080p(benchmark::State& state) {
  const bool force = state.range(0) != 0;
  Table table;
  table.world.Advance(8);  // every badge, chip and fade has ended
  sdl::Offscreen out(1920, 1080);
  out.Draw(table.world.engine());
  const size_t draws = out.drawer().stats().draws;
  for (auto _ : state) {
    table.world.Frames(1);
    benchmark::DoNotOptimize(out.drawer().Draw(table.world.engine(), force));
  }
  state.counters["drawn_per_frame"] = static_cast<double>(out.drawer().stats().draws - draws) /
                                      static_cast<double>(state.iterations());
  state.counters["commands"] = static_cast<double>(out.drawer().stats().commands);
}
BENCHMARK(BM_TableFrameStill1080p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
