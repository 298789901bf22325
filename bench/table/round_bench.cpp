// The table as a seated player runs it in the window build, whole rounds at a
// time: the application controller on a fake game socket plays the server's
// side of a five-player round (countdown, deal, ten blind moves, result) on
// the manual clock at 60 frames a second, and every frame is drawn at
// 1920 x 1080 by SDL's software renderer, as the window's loop would.
//
// - BM_TableFrameDealing1080p: one frame while the cards are dealt and the
//   boots fly to the pot (only the deal's frames are timed; Google
//   Benchmark's CPU column is the CPU of that frame).
// - BM_TableRoundCpu: the CPU (user + system, the whole process) of one round
//   over the round's own length: the share of a core a seated client uses.
// - BM_TableRoundsMemory: resident memory after round 5 and after the last
//   round; it must not grow round after round. Beside it what the renderer
//   keeps: resampled copies, pictures' own pixels, uploaded textures.
// drawn_area: the share of the output a drawn frame draws again.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/headless/TestWorld.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Offscreen.h"
#include "platform/services/PreferenceStore.h"
#include "support/FakeSocket.h"
#include "table/ChipViewManager.h"
#include "table/GameScene.h"
#include "ui/Presentation.h"

using namespace kalvora;
using namespace kalvora::engine;
using Json = protocol::Json;

namespace {

const bool kDrivers = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

platform::MemoryPreferenceStore g_prefs;
sdl::SdlFontMetrics g_metrics;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ResidentMb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// The server's side of the rounds, as the devserver paces them by default:
// a 6 s countdown, a 3 s deal, a move every 2 s, the result shown 5 s.
constexpr double kCountdown = 6, kDeal = 3, kMove = 2, kResult = 5;
constexpr int kMoves = 10;  // two blind moves each
constexpr double kRoundSeconds = kCountdown + kDeal + kMoves * kMove + kResult;
constexpr std::int64_t kBoot = 100;
constexpr int kSeats = 5;
const std::array<const char*, kSeats> kIds = {"me", "u1", "u2", "u3", "u4"};
const std::array<const char*, kSeats> kNames = {"Aarav Mehta", "Kabir Rao", "Priya Sen",
                                                "Meera Iyer", "Rohan Das"};

Json Cards(int round, int seat) {
  Json cards = Json::array();
  for (int k = 0; k < 3; ++k)
    cards.push_back(
        Json{{"Type", 1 + (seat + k) % 4}, {"Value", 2 + (round * 3 + seat * 5 + k) % 13}});
  return cards;
}

// Five players seated at one table in the window build, offscreen.
class Table {
 public:
  Table() : out_(1920, 1080) {
    platform::SetPreferences(&g_prefs);
    FontMetrics::Install(&g_metrics);
    GameManager::ResetForTests();
    SceneFile::Install(world_.engine());
    Presentation::CreateSoundSetting(world_.engine());
    GameObject* services = world_.engine().CreateObject("Services");
    world_.engine().DontDestroyOnLoad(services);
    services->AddComponent<WebSeviceData>();
    GameObject* root = Instantiate(world_.engine(), LoadPrefab("GeneralFunction"), nullptr);
    gf_ = root ? root->GetComponent<GeneralFunction>() : nullptr;
    if (!gf_) return;
    gf_->socketIo = &socket_;
    world_.Frames(1);
    GameManager::UserId = "me";
    GameManager::PlayerName = kNames[0];
    GameManager::RoomId = "T-7";
    GameManager::RoomType = 0;
    GameManager::CurrencyType = 0;
    GameManager::Silver = 500000;
    GameManager::RoomPotAmount = 0;
    if (!world_.LoadScene("GameScene")) return;
    world_.Frames(1);
    Json users = Json::array();
    for (int s = 0; s < kSeats; ++s)
      users.push_back(Json{{"UserId", kIds[s]},
                           {"SitIndex", s},
                           {"PlayerName", kNames[s]},
                           {"PlayerChips", chips_[s]},
                           {"JoiningAmount", chips_[s]},
                           {"ProfileType", 1},
                           {"PlayerGender", s % 2},
                           {"PlayerAvatarIndex", s},
                           {"PlayerStatus", 0},
                           {"PlayerLastAmount", 0},
                           {"SocketId", std::string("s-") + kIds[s]}});
    Json snapshot{{"RoomType", 0},
                  {"BootAmount", kBoot},
                  {"CurrencyType", 0},
                  {"VariationType", 0},
                  {"GameStatus", 0},
                  {"PotAmount", 0},
                  {"CurrentPlayerSitIndex", 0},
                  {"TotalPlayer", kSeats},
                  {"Tips", 0},
                  {"LastDealerChangeTime", 12.7},
                  {"PlayerTurnTime", 30000},
                  {"Timer", 0},
                  {"UserData", users},
                  {"Joker", Json{{"Type", 0}, {"Value", 0}}},
                  {"DealerId", 0},
                  {"DealSitIndex", 0}};
    ok_ = socket_.Answer("JOIN_TABLE",
                         Json{{"StatusCode", 200}, {"Message", "ok"}, {"Content", snapshot}}) &&
          GameScene::intance != nullptr && out_.ok();
    world_.Advance(1.0);
    out_.Draw(world_.engine());
  }
  ~Table() {
    if (gf_) gf_->socketIo = nullptr;
    FontMetrics::Install(nullptr);
  }

  bool ok() const { return ok_; }
  int round() const { return round_; }
  // The next frame falls inside the deal.
  bool dealing() const { return t_ >= kCountdown && t_ < kCountdown + kDeal; }
  // The phase of the next frame: 0 countdown, 1 deal, 2 moves, 3 result.
  size_t phase() const {
    return t_ < kCountdown ? 0 : t_ < kCountdown + kDeal ? 1 : t_ < kRoundSeconds - kResult ? 2 : 3;
  }
  // Runs one frame of the script (the server's pushes due by then first)
  // without drawing it.
  void Step() {
    Script();
    world_.Frames(1);
    t_ += world_.frameSeconds();
  }
  void Draw() {
    out_.drawer().Draw(world_.engine());
    benchmark::DoNotOptimize(out_.PixelAt(960, 540));
  }
  void Frame() {
    Step();
    Draw();
    // KALVORA_BENCH_SHOTS=DIR keeps a picture of the second round's deal,
    // of a turn and of its result, to see that the script plays a round.
    static const char* shots = std::getenv("KALVORA_BENCH_SHOTS");
    if (!shots || round_ != 1) return;
    for (double at : {3.0, kCountdown + 0.5, kCountdown + kDeal + 5.0, kRoundSeconds - 2.0})
      if (t_ >= at && t_ - world_.frameSeconds() < at) {
        std::string error;
        out_.SavePng(
            std::string(shots) + "/round-" + std::to_string(static_cast<int>(at * 10)) + ".png",
            error);
      }
  }
  void PlayRound() {
    const int r = round_;
    while (round_ == r) Frame();
  }
  size_t chipsFlying() const { return ChipViewManager::intance->flyingChips(); }
  sdl::Renderer::Stats stats() { return out_.drawer().stats(); }

 private:
  void Script() {
    if (t_ >= kRoundSeconds - 1e-9) {
      t_ = 0;
      next_ = 0;
      ++round_;
      // What the controller sent is the fake's record, not the client's
      // memory: kept one round.
      socket_.sent.clear();
    }
    // Due pushes: 0 the countdown, 1 the deal, 2.. the moves, then the result.
    while (true) {
      const double due = next_ == 0   ? 0
                         : next_ == 1 ? kCountdown
                         : next_ < 2 + kMoves
                             ? kCountdown + kDeal + (next_ - 2) * kMove
                             : (next_ == 2 + kMoves ? kCountdown + kDeal + kMoves * kMove : 1e9);
      if (t_ + 1e-9 < due) return;
      Push(next_++);
    }
  }
  void Push(int step) {
    const int dealer = round_ % kSeats;
    if (step == 0) {
      socket_.Push("ON_GAME_STATUS_CHANGE", Json{{"GameStatus", 1}});
    } else if (step == 1) {
      Json seats = Json::array();
      for (int s = 0; s < kSeats; ++s)
        seats.push_back(Json{{"SitIndex", s}, {"PlayerChips", chips_[s]}});
      for (auto& c : chips_) c -= kBoot;
      pot_ = kBoot * kSeats;
      socket_.Push("ON_GAME_STATUS_CHANGE", Json{{"GameStatus", 2},
                                                 {"DealUserId", kIds[dealer]},
                                                 {"DealSitIndex", dealer},
                                                 {"VariationType", 0},
                                                 {"PlayerStatus", 1},
                                                 {"BootAmount", kBoot},
                                                 {"UserData", seats},
                                                 {"PlayerCards", Cards(round_, 0)}});
    } else if (step < 2 + kMoves) {
      // The turn passes on, carrying the last move: the deal's boot first,
      // then a blind of one boot.
      const int move = step - 2;
      const int last = (dealer + move) % kSeats;
      const int seat = (dealer + move + 1) % kSeats;
      if (move > 0) {
        chips_[last] -= kBoot;
        pot_ += kBoot;
      }
      socket_.Push("ON_PLAYER_TURN_CHANGE", Json{{"CurrentPlayerSitIndex", seat},
                                                 {"CurrentPlayerId", kIds[seat]},
                                                 {"LastPlayerStatus", move == 0 ? 1 : 5},
                                                 {"LastPlayerAmount", kBoot},
                                                 {"LastPlayerId", kIds[last]},
                                                 {"PotAmount", pot_}});
    } else {
      const int last = (dealer + kMoves) % kSeats;
      chips_[last] -= kBoot;
      pot_ += kBoot;
      socket_.Push("ON_PLAYER_STATUS_CHANGE", Json{{"PlayerUserId", kIds[last]},
                                                   {"PlayerStatus", 5},
                                                   {"PlayerLastAmount", kBoot},
                                                   {"SitIndex", last}});
      const int winner = (round_ * 2 + 1) % kSeats;
      chips_[winner] += pot_;
      Json users = Json::array();
      for (int s = 0; s < kSeats; ++s)
        users.push_back(
            Json{{"UserId", kIds[s]},
                 {"WinAmount", s == winner ? pot_ : 0},
                 {"Result", Json{{"cards", Cards(round_, s)},
                                 {"handDetail", Json{{"point", s == winner ? 30 : 2}}}}}});
      socket_.Push("ON_RESULT", Json{{"PotAmount", pot_}, {"Users", users}});
    }
  }

  testing::FakeSocket socket_;
  TestWorld world_;
  sdl::Offscreen out_;
  GeneralFunction* gf_ = nullptr;
  bool ok_ = false;
  std::array<std::int64_t, kSeats> chips_ = {500000, 500000, 500000, 500000, 500000};
  std::int64_t pot_ = 0;
  double t_ = 0;
  int next_ = 0;
  int round_ = 0;
};

void BM_TableFrameDealing1080p(benchmark::State& state) {
  Table table;
  if (!table.ok()) return state.SkipWithError("the table did not load");
  table.PlayRound();  // every picture of a round met once
  size_t frames = 0, drawn = 0, mostChips = 0;
  double cpu = 0, drawnCpu = 0, drawnPixels = 0;
  for (auto _ : state) {
    if (!table.dealing()) {
      state.PauseTiming();
      while (!table.dealing()) table.Frame();
      state.ResumeTiming();
    }
    const size_t draws = table.stats().draws;
    const double c0 = CpuSeconds();
    table.Frame();
    const double used = CpuSeconds() - c0;
    cpu += used;
    ++frames;
    // A frame the renderer finds unchanged costs next to nothing: the
    // frames it does draw, on their own, are the deal's real price.
    if (table.stats().draws != draws) {
      ++drawn;
      drawnCpu += used;
      drawnPixels += static_cast<double>(table.stats().lastPixels);
    }
    mostChips = std::max(mostChips, table.chipsFlying());
  }
  state.counters["process_cpu_ms"] = 1e3 * cpu / static_cast<double>(frames);
  state.counters["drawn_share"] = static_cast<double>(drawn) / static_cast<double>(frames);
  state.counters["drawn_cpu_ms"] = 1e3 * drawnCpu / static_cast<double>(std::max<size_t>(1, drawn));
  state.counters["most_chips_flying"] = static_cast<double>(mostChips);
  // The share of the output a drawn frame draws again.
  state.counters["drawn_area"] =
      drawnPixels / (1920.0 * 1080.0 * static_cast<double>(std::max<size_t>(1, drawn)));
  state.counters["deals"] = static_cast<double>(table.round());
}
BENCHMARK(BM_TableFrameDealing1080p)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_TableRoundCpu(benchmark::State& state) {
  Table table;
  if (!table.ok()) return state.SkipWithError("the table did not load");
  table.PlayRound();
  const size_t draws = table.stats().draws, skipped = table.stats().skipped;
  const double pixels = table.stats().pixels;
  double cpu = 0;
  int rounds = 0;
  // Where a round's CPU goes: countdown, deal, moves, result.
  std::array<double, 4> phaseCpu{};
  std::array<double, 4> phaseFrames{};
  for (auto _ : state) {
    const double c0 = CpuSeconds();
    const int r = table.round();
    while (table.round() == r) {
      const size_t phase = table.phase();
      const double f0 = CpuSeconds();
      table.Frame();
      phaseCpu[phase] += CpuSeconds() - f0;
      phaseFrames[phase] += 1;
    }
    cpu += CpuSeconds() - c0;
    ++rounds;
  }
  const char* names[] = {"countdown_ms", "deal_ms", "moves_ms", "result_ms"};
  for (size_t p = 0; p < 4; ++p)
    state.counters[names[p]] = 1e3 * phaseCpu[p] / std::max(1.0, phaseFrames[p]);
  const double frames = static_cast<double>(rounds) * kRoundSeconds * 60;
  state.counters["round_s"] = kRoundSeconds;
  state.counters["core_percent"] = 100 * cpu / (rounds * kRoundSeconds);
  state.counters["drawn_share"] =
      static_cast<double>(table.stats().draws - draws) /
      static_cast<double>(table.stats().draws - draws + table.stats().skipped - skipped);
  state.counters["cpu_ms_per_frame"] = 1e3 * cpu / frames;
  state.counters["drawn_area"] =
      (table.stats().pixels - pixels) /
      (1920.0 * 1080.0 * static_cast<double>(table.stats().draws - draws));
}
BENCHMARK(BM_TableRoundCpu)->Unit(benchmark::kSecond)->Iterations(3);

void BM_TableRoundsMemory(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Table table;
    if (!table.ok()) return state.SkipWithError("the table did not load");
    double at5 = 0, low = 1e18, high = 0;
    for (int r = 1; r <= rounds; ++r) {
      table.PlayRound();
      const double rss = ResidentMb();
      if (r == 5) at5 = rss;
      if (r >= 5) {
        low = std::min(low, rss);
        high = std::max(high, rss);
      }
      if (std::getenv("KALVORA_BENCH_RSS_EACH_ROUND"))
        std::fprintf(stderr,
                     "round %d: %.1f MB, resampled pictures %.1f MB, pictures' own pixels %.1f MB, "
                     "textures %.1f MB, %zu texts\n",
                     r, rss, static_cast<double>(table.stats().bakedBytes) / 1048576.0,
                     static_cast<double>(table.stats().pictureBytes) / 1048576.0,
                     static_cast<double>(table.stats().textureBytes) / 1048576.0,
                     table.stats().cachedTexts);
    }
    const double last = ResidentMb();
    state.counters["rss_round5_mb"] = at5;
    state.counters["rss_last_mb"] = last;
    state.counters["growth_percent"] = 100 * (last - at5) / at5;
    state.counters["range_after_5_mb"] = high - low;
    state.counters["resampled_mb"] = static_cast<double>(table.stats().bakedBytes) / 1048576.0;
    state.counters["pictures_mb"] = static_cast<double>(table.stats().pictureBytes) / 1048576.0;
    state.counters["textures_mb"] = static_cast<double>(table.stats().textureBytes) / 1048576.0;
  }
}
BENCHMARK(BM_TableRoundsMemory)->Arg(50)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
