// The voice rings: what the main thread pays to write a packet into a seat's
// ring clip, and what the audio thread pays to mix five seats' rings into a
// 48 kHz stereo block, with every sample an atomic; beside it the same mix
// read from plain floats, for the cost of the atomics.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/engine/ui/Assets.h"
#include "platform/sdl/Audio.h"

using namespace kalvora;

namespace {

constexpr int kVoiceRate = 8000;
constexpr size_t kRing = static_cast<size_t>(kVoiceRate) * 1000;

void BM_VoiceRingWrite(benchmark::State& state) {
  engine::AudioClip ring("voice", 1, kVoiceRate, kRing);
  std::vector<float> packet(static_cast<size_t>(state.range(0)), 0.25f);
  size_t at = 0;
  for (auto _ : state) {
    ring.SetData(packet.data(), packet.size(), at);
    at = (at + packet.size()) % kRing;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VoiceRingWrite)->Arg(400)->Arg(8000);

std::vector<engine::AudioClipRef> Rings() {
  std::vector<engine::AudioClipRef> rings;
  std::vector<float> speech(kVoiceRate * 10);
  for (size_t i = 0; i < speech.size(); ++i) speech[i] = static_cast<float>(i % 100) / 200.f;
  for (int i = 0; i < 5; ++i) {
    rings.push_back(std::make_shared<engine::AudioClip>("voice", 1, kVoiceRate, kRing));
    rings.back()->SetData(speech.data(), speech.size(), 0);
  }
  return rings;
}

// One device block (1024 frames at 48 kHz, stereo) of five seats speaking;
// with Arg(1) the main thread writes packets into the rings all the while.
void BM_MixFiveVoiceRings(benchmark::State& state) {
  sdl::AudioMixer mixer(48000, 2);
  auto rings = Rings();
  for (size_t i = 0; i < rings.size(); ++i)
    mixer.PlayMain(i + 1, rings[i], {1, false, false, true});
  std::atomic<bool> stop{false};
  std::thread writer;
  if (state.range(0)) {
    writer = std::thread([&] {
      std::vector<float> packet(400, 0.1f);
      size_t at = kVoiceRate * 20;
      while (!stop.load(std::memory_order_relaxed)) {
        for (auto& r : rings) r->SetData(packet.data(), packet.size(), at);
        at = (at + packet.size()) % kRing;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  std::vector<float> out(1024 * 2);
  for (auto _ : state) {
    mixer.Mix(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  stop = true;
  if (writer.joinable()) writer.join();
}
BENCHMARK(BM_MixFiveVoiceRings)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The mixer's inner loop over plain floats: the same five rings, the same
// resampling, no atomics.
void BM_ReferencePlainFloatMix(benchmark::State& state) {
  std::vector<std::vector<float>> rings(5, std::vector<float>(kRing));
  for (auto& r : rings)
    for (size_t i = 0; i < kVoiceRate * 10; ++i) r[i] = static_cast<float>(i % 100) / 200.f;
  std::vector<double> pos(5, 0);
  const double step = static_cast<double>(kVoiceRate) / 48000;
  std::vector<float> out(1024 * 2);
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.f);
    for (size_t v = 0; v < rings.size(); ++v) {
      const auto& d = rings[v];
      for (int f = 0; f < 1024; ++f) {
        if (pos[v] >= static_cast<double>(kRing)) pos[v] -= static_cast<double>(kRing);
        const auto i0 = static_cast<size_t>(pos[v]);
        const size_t i1 = i0 + 1 < kRing ? i0 + 1 : 0;
        const auto t = static_cast<float>(pos[v] - static_cast<double>(i0));
        const float s = d[i0] + (d[i1] - d[i0]) * t;
        out[2 * f] += s;
        out[2 * f + 1] += s;
        pos[v] += step;
      }
    }
    for (auto& s : out) s = std::clamp(s, -1.f, 1.f);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ReferencePlainFloatMix)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
