// The socket client against the fixture server of tests/servers, measured
// the way tests/servers/bench-client.js measures the official Node client
// (scripts/bench-socket runs both against one server and prints the ratios).
//
//   KALVORA_BENCH_SOCKET_URL=ws://127.0.0.1:PORT socketio_bench
//
// Two modes:
//   WokenLoop  the game's path: the component inside Engine::Run(), which
//              sleeps between frames; an arrival wakes it, and the handler
//              runs in that frame's Update().
//   Polling    the bare client, its consumer blocked in PollFor(); no engine.
// Round trip: "echo" with an acknowledgement, one at a time, from the emit to
// the acknowledgement's handler. Pushes: "push" {count}, then count "tick"
// events handled, from the emit until "push_done" is handled.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "protocol/socketio/SocketIOClient.h"
#include "protocol/socketio/SocketIOComponent.h"

using namespace kalvora;
using protocol::Json;
using protocol::SocketIOComponent;
using protocol::socketio::ClientOptions;
using protocol::socketio::Happening;
using protocol::socketio::HappeningKind;
using protocol::socketio::SocketIOClient;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPushes = 50000;

std::string Url() {
  const char* url = std::getenv("KALVORA_BENCH_SOCKET_URL");
  return url ? url : "";
}

// The same bodies as bench-client.js.
Json EchoBody() {
  return Json::parse(
      R"({"UserId":123456,"DeviceType":0,"Name":"Bench Player","DeviceId":"bench-device-0001"})");
}
Json PushRequest() {
  Json r = Json::object();
  r["count"] = kPushes;
  r["burst"] = true;
  r["data"] =
      Json::parse(R"({"UserId":123456,"Status":3,"Amount":2500,"SitIndex":2,"Message":"CHAAL"})");
  return r;
}

void ReportLatencies(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  auto at = [&](double p) {
    auto k = static_cast<std::size_t>(
        std::max(0.0, std::ceil(p / 100 * static_cast<double>(us.size())) - 1));
    return us[std::min(k, us.size() - 1)];
  };
  state.counters["median_us"] = at(50);
  state.counters["p99_us"] = at(99);
}

// ---- The component in the engine's real loop ----

struct LoopFixture {
  engine::Engine eng;
  SocketIOComponent* socket = nullptr;
  bool ok = false;

  LoopFixture() {
    socket = eng.CreateObject("Socket")->AddComponent<SocketIOComponent>();
    socket->url = Url();
    socket->On("connect", [this](const Json&) {
      ok = true;
      eng.Quit();
    });
    engine::RunOptions o;
    o.stopAfter = 10;
    eng.Run(o);
  }
};

void BM_AckRoundTrip_WokenLoop(benchmark::State& state) {
  LoopFixture f;
  if (!f.ok) return state.SkipWithError("no server at KALVORA_BENCH_SOCKET_URL");
  const Json body = EchoBody();
  Clock::time_point sent;
  std::vector<double> us;
  bool warm = false;
  auto roundTrip = [&] {
    sent = Clock::now();
    f.socket->Emit("echo", body, [&](const Json&) {
      if (warm)
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
      f.eng.Quit();
    });
    f.eng.Run();
  };
  for (int i = 0; i < 500; ++i) roundTrip();
  warm = true;
  for (auto _ : state) roundTrip();
  ReportLatencies(state, us);
}
BENCHMARK(BM_AckRoundTrip_WokenLoop)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_ServerPushes_WokenLoop(benchmark::State& state) {
  LoopFixture f;
  if (!f.ok) return state.SkipWithError("no server at KALVORA_BENCH_SOCKET_URL");
  long long received = 0;
  std::int64_t sum = 0;
  f.socket->On("tick", [&](const Json& d) {
    ++received;
    sum += d.value("i", std::int64_t{0});
  });
  f.socket->On("push_done", [&](const Json&) { f.eng.Quit(); });
  const Json request = PushRequest();
  double best = 0;
  auto run = [&] {
    received = 0;
    auto t0 = Clock::now();
    f.socket->Emit("push", request);
    f.eng.Run();
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (received != kPushes) state.SkipWithError("pushes lost");
    return kPushes / seconds;
  };
  run();  // warm-up
  for (auto _ : state) best = std::max(best, run());
  state.counters["pushes_per_s"] = best;
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ServerPushes_WokenLoop)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- The bare client, polled ----

struct PollFixture {
  SocketIOClient client;
  std::vector<Happening> batch;
  bool ok = false;

  static ClientOptions Options() {
    ClientOptions o;
    o.url = Url();
    return o;
  }
  PollFixture() : client(Options()) {
    client.Connect();
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!ok && Clock::now() < deadline) {
      batch.clear();
      client.PollFor(batch, std::chrono::milliseconds(100));
      for (auto& h : batch) ok |= h.kind == HappeningKind::Connected;
    }
  }
};

void BM_AckRoundTrip_Polling(benchmark::State& state) {
  PollFixture f;
  if (!f.ok) return state.SkipWithError("no server at KALVORA_BENCH_SOCKET_URL");
  const Json body = EchoBody();
  std::vector<double> us;
  bool warm = false;
  auto roundTrip = [&] {
    auto sent = Clock::now();
    auto ticket = f.client.EmitWithAck("echo", body);
    for (;;) {
      f.batch.clear();
      f.client.PollFor(f.batch, std::chrono::milliseconds(1000));
      for (auto& h : f.batch)
        if (h.kind == HappeningKind::Ack && h.ticket == ticket) {
          if (warm)
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
          return;
        }
    }
  };
  for (int i = 0; i < 500; ++i) roundTrip();
  warm = true;
  for (auto _ : state) roundTrip();
  ReportLatencies(state, us);
}
BENCHMARK(BM_AckRoundTrip_Polling)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_ServerPushes_Polling(benchmark::State& state) {
  PollFixture f;
  if (!f.ok) return state.SkipWithError("no server at KALVORA_BENCH_SOCKET_URL");
  const Json request = PushRequest();
  double best = 0;
  std::int64_t sum = 0;
  auto run = [&] {
    long long received = 0;
    auto t0 = Clock::now();
    f.client.Emit("push", request);
    for (bool done = false; !done;) {
      f.batch.clear();
      f.client.PollFor(f.batch, std::chrono::milliseconds(1000));
      for (auto& h : f.batch) {
        if (h.kind != HappeningKind::Event) continue;
        if (h.name == "tick") {
          ++received;
          sum += h.args.empty() ? 0 : h.args[0].value("i", std::int64_t{0});
        } else if (h.name == "push_done") {
          done = true;
        }
      }
    }
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (received != kPushes) state.SkipWithError("pushes lost");
    return kPushes / seconds;
  };
  run();
  for (auto _ : state) best = std::max(best, run());
  state.counters["pushes_per_s"] = best;
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ServerPushes_Polling)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
