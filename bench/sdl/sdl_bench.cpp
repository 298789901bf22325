// The front end's costs: one frame of the practice bench drawn by SDL's
// software renderer at 1920 x 1080 (the dealt table, every card face up),
// against the bare blits of the same pictures; and the CPU the program uses
// while nothing moves (the real loop waiting on a window's events).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/headless/TestWorld.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Offscreen.h"
#include "platform/sdl/Window.h"
#include "platform/services/PreferenceStore.h"
#include "table/practice/GamePlayManger.h"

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

// The bench loaded, dealt and turned up (and, with result, judged).
void DealPractice(Engine& engine, bool result, std::function<void(double)> advance) {
  platform::SetPreferences(&g_prefs);
  FontMetrics::Install(&g_metrics);
  SceneFile::Install(engine);
  engine.scenes().LoadScene("Practice");
  advance(0.05);
  auto* bench = engine.FindObjectOfType<GamePlayManger>();
  bench->random.seed(7);
  bench->onDeal();
  advance(6.5);
  if (result) {
    bench->onResultPress();
    advance(2.0);  // the winner's burst has faded
  }
}

void BM_PracticeFrameSoftware1080p(benchmark::State& state) {
  TestWorld world;
  DealPractice(world.engine(), state.range(0) != 0, [&](double s) { world.Advance(s); });
  sdl::Offscreen out(1920, 1080);
  out.Draw(world.engine());  // pictures uploaded and resampled once
  for (auto _ : state) {
    out.drawer().Draw(world.engine(), /*force=*/true);
    benchmark::DoNotOptimize(out.PixelAt(960, 540));
  }
  state.counters["commands"] = static_cast<double>(out.drawer().stats().commands);
  state.counters["resampled"] = static_cast<double>(out.drawer().stats().bakes);
}
BENCHMARK(BM_PracticeFrameSoftware1080p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The least any drawing of that frame must do: the same pictures, already at
// their sizes, copied in one list of blits with no scene behind them.
void BM_ReferenceBareBlits(benchmark::State& state) {
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
  auto load = [&](const char* path, int w, int h) {
    SDL_Surface* raw = IMG_Load(Assets::LoadSprite(path)->file.c_str());
    SDL_Surface* sized = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(raw, SDL_BLENDMODE_NONE);
    SDL_BlitScaled(raw, nullptr, sized, nullptr);
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, sized);
    SDL_FreeSurface(raw);
    SDL_FreeSurface(sized);
    return t;
  };
  SDL_Texture* bg = load("Table/Background", 1920, 1080);
  SDL_Texture* face = load("Cards/Heart_King", 124, 174);
  SDL_Texture* back = load("Cards/Close", 124, 174);
  SDL_SetTextureBlendMode(bg, SDL_BLENDMODE_NONE);
  for (auto _ : state) {
    SDL_RenderCopy(r, bg, nullptr, nullptr);
    for (int i = 0; i < 37; ++i) {
      SDL_Rect d{898 - i / 3, 453 - i / 3, 124, 174};
      SDL_RenderCopy(r, back, nullptr, &d);
    }
    for (int i = 0; i < 15 + 15; ++i) {  // the faces and the seats' empty slots
      SDL_Rect d{200 + (i % 10) * 150, 150 + (i / 10) * 300, 124, 174};
      SDL_RenderCopy(r, face, nullptr, &d);
    }
    benchmark::DoNotOptimize(target->pixels);
  }
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(target);
}
BENCHMARK(BM_ReferenceBareBlits)->Unit(benchmark::kMillisecond);

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Ten seconds of the real program on a window (SDL's dummy video driver,
// software renderer) with the dealt, judged bench on screen and nothing moving.
void BM_PracticeIdleCpu(benchmark::State& state) {
  for (auto _ : state) {
    SDL_Init(0);
    {
      Engine engine;
      sdl::SdlWindow window(engine, {"bench", 1280, 720, true});
      DealPractice(engine, true, [&](double s) {
        RunOptions quick;
        quick.stopAfter = s;
        quick.waiter = &window;
        engine.Run(quick);
      });
      RunOptions run;
      run.framesPerSecond = 60;
      run.waiter = &window;
      run.stopAfter = 10;
      const size_t draws = window.drawer().stats().draws;
      const uint64_t frames = engine.time().frameCount;
      const double cpu0 = CpuSeconds();
      const auto t0 = std::chrono::steady_clock::now();
      engine.Run(run);
      const double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      state.counters["cpu_percent_of_core"] = 100.0 * (CpuSeconds() - cpu0) / wall;
      state.counters["frames"] = static_cast<double>(engine.time().frameCount - frames);
      state.counters["drawn"] = static_cast<double>(window.drawer().stats().draws - draws);
    }
    SDL_Quit();
  }
}
BENCHMARK(BM_PracticeIdleCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
