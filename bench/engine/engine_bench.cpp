// Engine costs: one busy frame (1,000 components, 1,000 timers, 1,000 tweens),
// and the CPU the real loop burns while idle with 100 components.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "platform/engine/Engine.h"
#include "platform/headless/TestWorld.h"

using namespace kalvora::engine;

namespace {

struct Busy : Component {
  int n = 0;
  void Update() override { ++n; }
};

void BM_FrameWith1000ComponentsTimersTweens(benchmark::State& state) {
  TestWorld world;
  std::vector<GameObject*> objects;
  for (int i = 0; i < 1000; ++i) {
    auto* go = world.engine().CreateObject("Obj" + std::to_string(i));
    auto* c = go->AddComponent<Busy>();
    c->InvokeRepeating("tick", 0.001 * i, 0.5, [c] { c->n += 2; });
    DOLocalMove(go, {1000, 1000}, 1e6f).SetEase(Ease::InOutSine);
    objects.push_back(go);
  }
  world.Frames(2);
  for (auto _ : state) world.Frames(1);
  state.counters["components"] = 1000;
  state.counters["timers"] = static_cast<double>(world.engine().liveTimers());
  state.counters["tweens"] = static_cast<double>(world.engine().tweens().size());
}
BENCHMARK(BM_FrameWith1000ComponentsTimersTweens)->Unit(benchmark::kMicrosecond);

// A straightforward reference for the same frame: virtual calls over a flat
// vector and a linear scan of timers, with no scene bookkeeping at all.
void BM_ReferenceFlatLoop(benchmark::State& state) {
  std::vector<std::unique_ptr<Busy>> comps;
  struct T {
    double due, every;
    Busy* c;
  };
  std::vector<T> timers;
  std::vector<float> tweens(1000, 0.f);
  for (int i = 0; i < 1000; ++i) {
    comps.push_back(std::make_unique<Busy>());
    timers.push_back({0.001 * i, 0.5, comps.back().get()});
  }
  double now = 0;
  for (auto _ : state) {
    now += 1.0 / 60;
    for (auto& c : comps) c->Update();
    for (auto& t : timers)
      if (t.due <= now) {
        t.c->n += 2;
        t.due += t.every;
      }
    for (auto& v : tweens) v = Lerp(v, 1000, Evaluate(Ease::InOutSine, 0.5f));
    benchmark::DoNotOptimize(tweens.data());
  }
}
BENCHMARK(BM_ReferenceFlatLoop)->Unit(benchmark::kMicrosecond);

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Ten seconds of the real loop at 60 frames a second with 100 idle
// components (and, second, with the loop allowed to sleep through idle time).
void BM_IdleRealLoopCpu(benchmark::State& state) {
  const bool idleWhenQuiet = state.range(0) != 0;
  for (auto _ : state) {
    Engine engine;
    for (int i = 0; i < 100; ++i) engine.CreateObject("Idle")->AddComponent<Component>();
    RunOptions options;
    options.stopAfter = 10;
    options.alwaysFrame = !idleWhenQuiet;
    double cpu0 = CpuSeconds();
    auto t0 = std::chrono::steady_clock::now();
    engine.Run(options);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double cpu = CpuSeconds() - cpu0;
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
    state.counters["frames"] = static_cast<double>(engine.time().frameCount);
  }
}
BENCHMARK(BM_IdleRealLoopCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
