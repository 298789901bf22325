// The socket client against the fixture server of tests/servers, measured
// the way tests/servers/bench-client.js measures the official Node client
// (scripts/bench-socket runs both against one server, in turns, and prints
// the spread and the ratios).
//
//   KALVORA_BENCH_SOCKET_URL=ws://127.0.0.1:PORT socketio_bench
//
// Three ways of running the network:
//   EngineLoop  the game's headless path: the component inside Engine::Run(),
//               whose idle wait between frames is the socket's network wait;
//               a reply wakes the main thread itself and the handler runs in
//               the next frame's Update().
//   Attached    the bare client with the network on its consumer's thread
//               (Attach()), the consumer blocked in PollFor(); no engine.
//   IoThread    the bare client on its own I/O thread, the consumer blocked
//               in PollFor() (the path under a window, whose loop waits on
//               its event queue): two hand-overs between threads a round trip.
// The bare client's pushes are waited for with WaitFor() and taken with
// PollRaw(), each read just before it is counted, as the component does.
// Round trip: "echo" with an acknowledgement, one at a time, from the emit to
// the acknowledgement's handler. Pushes: "push" {count}, then count "tick"
// events handled, from the emit until "push_done" is handled.
//
// Paced: "push" {count, rate} at 1,000 events a second for two seconds (a
// lively table is far slower), handled as they come: what the client costs
// between events, where a busy poll would show.
//
// Counters: median_us and p99_us of the round trip; pushes_per_s (the best
// run); cpu_ms_per_1000 (user + system time of this process, from its own
// getrusage counters, over the measured part only, per 1,000 round trips or
// pushes); core_percent (that CPU time over the wall time of the paced run).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "protocol/socketio/Packet.h"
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

constexpr int kWarmUpRoundTrips = 500;
constexpr int kRoundTrips = 5000;
constexpr int kPushes = 50000;
constexpr int kPushRuns = 5;
constexpr int kPaced = 2000;
constexpr int kPacedRate = 1000;

std::string Url() {
  const char* url = std::getenv("KALVORA_BENCH_SOCKET_URL");
  return url ? url : "";
}

// The same bodies as bench-client.js.
Json EchoBody() {
  return Json::parse(
      R"({"UserId":123456,"DeviceType":0,"Name":"Bench Player","DeviceId":"bench-device-0001"})");
}
Json PacedRequest() {
  Json r = Json::object();
  r["count"] = kPaced;
  r["rate"] = kPacedRate;
  return r;
}
Json PushRequest() {
  Json r = Json::object();
  r["count"] = kPushes;
  r["burst"] = true;
  r["data"] =
      Json::parse(R"({"UserId":123456,"Status":3,"Amount":2500,"SitIndex":2,"Message":"CHAAL"})");
  return r;
}

// User + system CPU time of the whole process (every thread), in ms.
double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

double Micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

void ReportRoundTrips(benchmark::State& state, std::vector<double>& us, double cpuMs) {
  if (us.size() != static_cast<std::size_t>(kRoundTrips)) {
    state.SkipWithError("round trips lost");
    return;
  }
  std::sort(us.begin(), us.end());
  auto at = [&](double p) {
    auto k = static_cast<std::size_t>(
        std::max(0.0, std::ceil(p / 100 * static_cast<double>(us.size())) - 1));
    return us[std::min(k, us.size() - 1)];
  };
  state.counters["median_us"] = at(50);
  state.counters["p99_us"] = at(99);
  state.counters["cpu_ms_per_1000"] = cpuMs * 1000 / kRoundTrips;
}

void ReportPushes(benchmark::State& state, double best, double cpuMs) {
  state.counters["pushes_per_s"] = best;
  state.counters["cpu_ms_per_1000"] = cpuMs * 1000 / (double{kPushes} * kPushRuns);
}

// The CPU time of a paced run as a share of one core over its wall time.
void ReportPaced(benchmark::State& state, long long received, double cpuMs, double wallMs) {
  if (received != kPaced) return state.SkipWithError("paced pushes lost");
  state.counters["core_percent"] = 100 * cpuMs / wallMs;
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

void BM_AckRoundTrip_EngineLoop(benchmark::State& state) {
  LoopFixture f;
  if (!f.ok) return state.SkipWithError("no server at KALVORA_BENCH_SOCKET_URL");
  const Json body = EchoBody();
  std::vector<double> us;
  us.reserve(kRoundTrips);
  double cpuMs = 0;
  for (auto _ : state) {
    // One loop for them all, as the game runs: each reply's handler sends
    // the next request.
    int done = 0;
    double cpuStart = 0;
    Clock::time_point sent;
    std::function<void()> next = [&] {
      sent = Clock::now();
      f.socket->Emit("echo", body, [&](const Json&) {
        const auto now = Clock::now();
        if (done >= kWarmUpRoundTrips) us.push_back(Micros(now - sent));
        if (++done == kWarmUpRoundTrips) cpuStart = CpuMs();
        if (done == kWarmUpRoundTrips + kRoundTrips) {
          cpuMs = CpuMs() - cpuStart;
          f.eng.Quit();
        } else {
          next();
        }
      });
    };
    next();
    f.eng.Run();
  }
  ReportRoundTrips(state, us, cpuMs);
}
BENCHMARK(BM_AckRoundTrip_EngineLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ServerPushes_EngineLoop(benchmark::State& state) {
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
  auto run = [&] {
    received = 0;
    auto t0 = Clock::now();
    f.socket->Emit("push", request);
    f.eng.Run();
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (received != kPushes) state.SkipWithError("pushes lost");
    return kPushes / seconds;
  };
  double best = 0, cpuMs = 0;
  for (auto _ : state) {
    run();  // warm-up
    const double cpuStart = CpuMs();
    for (int i = 0; i < kPushRuns; ++i) best = std::max(best, run());
    cpuMs = CpuMs() - cpuStart;
  }
  ReportPushes(state, best, cpuMs);
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ServerPushes_EngineLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PacedPushes_EngineLoop(benchmark::State& state) {
  LoopFixture f;
  if (!f.ok) return state.SkipWithError("no server at KALVORA_BENCH_SOCKET_URL");
  long long received = 0;
  f.socket->On("tick", [&](const Json&) { ++received; });
  f.socket->On("push_done", [&](const Json&) { f.eng.Quit(); });
  double cpuMs = 0, wallMs = 0;
  for (auto _ : state) {
    const double cpuStart = CpuMs();
    const auto t0 = Clock::now();
    f.socket->Emit("push", PacedRequest());
    f.eng.Run();
    wallMs = Micros(Clock::now() - t0) / 1000;
    cpuMs = CpuMs() - cpuStart;
  }
  ReportPaced(state, received, cpuMs, wallMs);
}
BENCHMARK(BM_PacedPushes_EngineLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- The bare client, its consumer blocked in PollFor ----

struct PollFixture {
  SocketIOClient client;
  std::vector<Happening> batch;
  // Events taken raw and read one at a time into this, as the game's
  // component reads them.
  Json message;
  bool ok = false;

  bool Read(const Happening& h) {
    std::string error;
    return h.kind == HappeningKind::Event && protocol::socketio::ReadEvent(h.raw, message, error);
  }

  static ClientOptions Options() {
    ClientOptions o;
    o.url = Url();
    return o;
  }
  explicit PollFixture(bool attach) : client(Options()) {
    if (attach) client.Attach();
    client.Connect();
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!ok && Clock::now() < deadline) {
      batch.clear();
      client.PollFor(batch, std::chrono::milliseconds(100));
      for (auto& h : batch) ok |= h.kind == HappeningKind::Connected;
    }
  }
};

void AckRoundTripPolled(benchmark::State& state, bool attach) {
  PollFixture f(attach);
  if (!f.ok) return state.SkipWithError("no server at KALVORA_BENCH_SOCKET_URL");
  const Json body = EchoBody();
  std::vector<double> us;
  us.reserve(kRoundTrips);
  auto roundTrip = [&] {
    auto sent = Clock::now();
    auto ticket = f.client.EmitWithAck("echo", body);
    for (;;) {
      f.batch.clear();
      f.client.PollFor(f.batch, std::chrono::milliseconds(1000));
      for (auto& h : f.batch)
        if (h.kind == HappeningKind::Ack && h.ticket == ticket) return Micros(Clock::now() - sent);
    }
  };
  double cpuMs = 0;
  for (auto _ : state) {
    for (int i = 0; i < kWarmUpRoundTrips; ++i) roundTrip();
    const double cpuStart = CpuMs();
    for (int i = 0; i < kRoundTrips; ++i) us.push_back(roundTrip());
    cpuMs = CpuMs() - cpuStart;
  }
  ReportRoundTrips(state, us, cpuMs);
}

void ServerPushesPolled(benchmark::State& state, bool attach) {
  PollFixture f(attach);
  if (!f.ok) return state.SkipWithError("no server at KALVORA_BENCH_SOCKET_URL");
  const Json request = PushRequest();
  std::int64_t sum = 0;
  auto run = [&] {
    long long received = 0;
    auto t0 = Clock::now();
    f.client.Emit("push", request);
    for (bool done = false; !done;) {
      f.batch.clear();
      f.client.WaitFor(std::chrono::milliseconds(1000));
      f.client.PollRaw(f.batch);
      for (auto& h : f.batch) {
        if (!f.Read(h)) continue;
        const auto& name = f.message[0].get_ref<const std::string&>();
        if (name == "tick") {
          ++received;
          sum += f.message.size() < 2 ? 0 : f.message[1].value("i", std::int64_t{0});
        } else if (name == "push_done") {
          done = true;
        }
      }
    }
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (received != kPushes) state.SkipWithError("pushes lost");
    return kPushes / seconds;
  };
  double best = 0, cpuMs = 0;
  for (auto _ : state) {
    run();  // warm-up
    const double cpuStart = CpuMs();
    for (int i = 0; i < kPushRuns; ++i) best = std::max(best, run());
    cpuMs = CpuMs() - cpuStart;
  }
  ReportPushes(state, best, cpuMs);
  benchmark::DoNotOptimize(sum);
}

void PacedPushesPolled(benchmark::State& state, bool attach) {
  PollFixture f(attach);
  if (!f.ok) return state.SkipWithError("no server at KALVORA_BENCH_SOCKET_URL");
  long long received = 0;
  double cpuMs = 0, wallMs = 0;
  for (auto _ : state) {
    const double cpuStart = CpuMs();
    const auto t0 = Clock::now();
    f.client.Emit("push", PacedRequest());
    for (bool done = false; !done;) {
      f.batch.clear();
      f.client.WaitFor(std::chrono::milliseconds(1000));
      f.client.PollRaw(f.batch);
      for (auto& h : f.batch) {
        if (!f.Read(h)) continue;
        const auto& name = f.message[0].get_ref<const std::string&>();
        received += name == "tick";
        done |= name == "push_done";
      }
    }
    wallMs = Micros(Clock::now() - t0) / 1000;
    cpuMs = CpuMs() - cpuStart;
  }
  ReportPaced(state, received, cpuMs, wallMs);
}

void BM_AckRoundTrip_Attached(benchmark::State& state) {
  AckRoundTripPolled(state, true);
}
void BM_ServerPushes_Attached(benchmark::State& state) {
  ServerPushesPolled(state, true);
}
void BM_AckRoundTrip_IoThread(benchmark::State& state) {
  AckRoundTripPolled(state, false);
}
void BM_ServerPushes_IoThread(benchmark::State& state) {
  ServerPushesPolled(state, false);
}
void BM_PacedPushes_Attached(benchmark::State& state) {
  PacedPushesPolled(state, true);
}
void BM_PacedPushes_IoThread(benchmark::State& state) {
  PacedPushesPolled(state, false);
}
BENCHMARK(BM_AckRoundTrip_Attached)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerPushes_Attached)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacedPushes_Attached)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AckRoundTrip_IoThread)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerPushes_IoThread)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacedPushes_IoThread)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
