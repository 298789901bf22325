// The socket component in the engine: handlers on the main thread, once a
// frame, against the real npm socket.io server. Frames run on a manual clock
// (exact for the expiry of acknowledgements); the server's replies are waited
// for with bounded waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/engine/Engine.h"
#include "platform/headless/TestWorld.h"
#include "protocol/SharedSettings.h"
#include "protocol/socketio/SocketIOComponent.h"
#include "support/Servers.h"

namespace kalvora::protocol {
namespace {

using namespace std::chrono_literals;
using engine::TestWorld;
using testing::FixtureOptions;
using testing::FixtureServer;
using Clock = std::chrono::steady_clock;

// Runs frames until pred holds (bounded in real time).
bool Pump(TestWorld& world, const std::function<bool()>& pred,
          std::chrono::milliseconds timeout = 5s) {
  auto deadline = Clock::now() + timeout;
  while (!pred()) {
    if (Clock::now() >= deadline) return false;
    world.Frames(1);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

Json Ask(const std::string& name, Json data = Json::object()) {
  Json a = Json::object();
  a["name"] = name;
  a["data"] = std::move(data);
  return a;
}

struct Listener : engine::Component {
  std::vector<std::string>* log = nullptr;
  void A(const Json& data) { log->push_back("A" + DumpJson(data)); }
  void B() { log->push_back("B"); }
};

class SocketComponentTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.ok()) << server.error(); }

  SocketIOComponent* Spawn(bool connect = true) {
    auto* s = world.Spawn<SocketIOComponent>("Socket");
    s->url = server.url();
    s->autoConnect = connect;
    return s;
  }

  FixtureServer server;
  TestWorld world{0.25};  // frames of a quarter second: exact sums
  const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(SocketComponentTest, SettingsDefaultsAndSceneProperties) {
  auto* s = world.Spawn<SocketIOComponent>("Socket");
  const auto* settings = CurrentSharedSettings();
  ASSERT_TRUE(settings);
  EXPECT_EQ(s->url, settings->game.CurrentServer().SocketServerURL);
  EXPECT_TRUE(s->autoConnect);
  EXPECT_EQ(s->reconnectDelay, 5);
  EXPECT_EQ(s->ackExpirationTime, 1800);
  EXPECT_EQ(s->pingInterval, 25);
  EXPECT_EQ(s->pingTimeout, 60);
  s->Configure(nlohmann::json::parse(
      R"({"url":"ws://10.0.0.1:1","autoConnect":false,"reconnectDelay":50,"ackExpirationTime":30,
          "pingInterval":"fast","pingTimeout":9})"));
  EXPECT_EQ(s->url, "ws://10.0.0.1:1");
  EXPECT_FALSE(s->autoConnect);
  EXPECT_EQ(s->reconnectDelay, 50);
  EXPECT_EQ(s->ackExpirationTime, 30);
  EXPECT_EQ(s->pingInterval, 25);  // a value of the wrong type is ignored
  EXPECT_EQ(s->pingTimeout, 9);
  // Not connected, and emits before any Connect() are refused, not kept.
  EXPECT_FALSE(s->IsConnected());
  EXPECT_FALSE(s->Emit("echo", Json::object()));
  EXPECT_EQ(s->pingTime(), 0);
}

TEST_F(SocketComponentTest, ConnectAndDisconnectAreRaisedOnTheMainThread) {
  auto* s = Spawn();
  std::vector<std::string> log;
  bool offThread = false;
  s->On("connect", [&](const Json& d) {
    offThread |= std::this_thread::get_id() != mainThread;
    log.push_back("connect " + d.value("sid", std::string("?")));
  });
  s->On("disconnect", [&](const Json& d) {
    offThread |= std::this_thread::get_id() != mainThread;
    log.push_back(d.is_null() ? "disconnect" : "disconnect with data");
  });
  ASSERT_TRUE(Pump(world, [&] { return log.size() == 1; }));
  const std::string first = s->sid();
  EXPECT_EQ(log[0], "connect " + first);
  EXPECT_TRUE(s->IsConnected());

  s->Emit("close_transport", Json::object());
  ASSERT_TRUE(Pump(world, [&] { return log.size() == 3; }));
  EXPECT_EQ(log[1], "disconnect");
  EXPECT_EQ(log[2], "connect " + s->sid());
  EXPECT_NE(s->sid(), first);
  EXPECT_FALSE(offThread);
}

TEST_F(SocketComponentTest, ADropAndReconnectBetweenTwoFramesStillGivesBoth) {
  auto* s = Spawn();
  std::vector<std::string> log;
  s->On("connect", [&](const Json&) { log.push_back("connect"); });
  s->On("disconnect", [&](const Json&) { log.push_back("disconnect"); });
  ASSERT_TRUE(Pump(world, [&] { return log.size() == 1; }));
  const std::string first = s->sid();
  s->CloseLink();
  // No frame runs while the link drops and comes back.
  ASSERT_TRUE(testing::WaitUntil(
      [&] {
        return s->client()->IsConnected() && s->client()->sid() != first &&
               !s->client()->sid().empty();
      },
      5s));
  // The client shows the new link a moment before its happening is queued:
  // frames until it is handed over (bounded), then both must be there.
  ASSERT_TRUE(Pump(world, [&] { return log.size() >= 3; }));
  EXPECT_EQ(log, (std::vector<std::string>{"connect", "disconnect", "connect"}));
}

TEST_F(SocketComponentTest, HandlersInOrderReplaceOffAllOffAndDestroyedObjects) {
  auto* s = Spawn();
  std::vector<std::string> log;
  int done = 0;
  s->On("DONE", [&](const Json&) { ++done; });
  auto* listener = world.Spawn<Listener>("Listener");
  listener->log = &log;
  ASSERT_TRUE(Pump(world, [&] { return s->IsConnected() && !s->sid().empty(); }));

  // Asks the server for E then DONE, and runs frames until DONE is handled.
  auto round = [&]() -> std::vector<std::string> {
    log.clear();
    int before = done;
    s->Emit("emit_to_me", Ask("E", Json::parse(R"({"n":1})")));
    s->Emit("emit_to_me", Ask("DONE"));
    EXPECT_TRUE(Pump(world, [&] { return done > before; }));
    return log;
  };

  auto first = s->On("E", [&](const Json&) { log.push_back("1"); });
  s->On("E", listener, &Listener::A);
  s->On("E", [&](const Json&) { log.push_back("3"); });
  EXPECT_EQ(round(), (std::vector<std::string>{"1", "A{\"n\":1}", "3"}));

  EXPECT_TRUE(s->Off("E", listener, &Listener::A));
  EXPECT_FALSE(s->Off("E", listener, &Listener::B));  // never added
  EXPECT_EQ(round(), (std::vector<std::string>{"1", "3"}));
  EXPECT_TRUE(s->Off("E", first));
  EXPECT_FALSE(s->Off("E", first));
  EXPECT_EQ(round(), (std::vector<std::string>{"3"}));

  s->OnReplace("E", listener, &Listener::B);
  EXPECT_EQ(round(), (std::vector<std::string>{"B"}));

  // A handler of a destroyed component is dropped, never run.
  world.engine().Destroy(listener->gameObject());
  world.Frames(1);
  EXPECT_EQ(round(), (std::vector<std::string>{}));

  s->On("E", [&](const Json&) { log.push_back("again"); });
  EXPECT_EQ(round(), (std::vector<std::string>{"again"}));
  s->AllOff();
  log.clear();
  int lateDone = 0;
  s->On("DONE", [&](const Json&) { ++lateDone; });
  s->Emit("emit_to_me", Ask("E"));
  s->Emit("emit_to_me", Ask("DONE"));
  ASSERT_TRUE(Pump(world, [&] { return lateDone == 1; }));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(done, 6) << "the DONE handler from before AllOff ran again";
}

TEST_F(SocketComponentTest, AcknowledgementsRunOnTheMainThreadWithTheReplyArray) {
  auto* s = Spawn();
  ASSERT_TRUE(Pump(world, [&] { return s->IsConnected(); }));
  Json got;
  bool offThread = true;
  ASSERT_TRUE(s->Emit("echo", Json::parse(R"({"UserId":5})"), [&](const Json& args) {
    offThread = std::this_thread::get_id() != mainThread;
    got = args;
  }));
  EXPECT_EQ(s->pendingAcks(), 1u);
  ASSERT_TRUE(Pump(world, [&] { return !got.is_null(); }));
  EXPECT_FALSE(offThread);
  EXPECT_EQ(got, Json::parse(R"([{"UserId":5}])"));
  EXPECT_EQ(s->pendingAcks(), 0u);
}

TEST_F(SocketComponentTest, ExpiredAcknowledgementsAreDroppedOneAFrameAndNeverRun) {
  auto* s = Spawn();
  ASSERT_TRUE(Pump(world, [&] { return s->IsConnected(); }));
  s->ackExpirationTime = 100;
  int ran = 0;
  for (int i = 0; i < 3; ++i) s->Emit("ignore", Json::object(), [&](const Json&) { ++ran; });
  world.Advance(100);  // exactly 100 s old: not older than 100 s yet
  EXPECT_EQ(s->pendingAcks(), 3u);
  world.Frames(1);
  EXPECT_EQ(s->pendingAcks(), 2u);
  world.Frames(1);
  EXPECT_EQ(s->pendingAcks(), 1u);
  world.Frames(1);
  EXPECT_EQ(s->pendingAcks(), 0u);

  // A reply that comes after its expiry is not run either.
  s->ackExpirationTime = 1;
  bool late = false;
  s->Emit("ack_later", Json::parse(R"({"delay":200})"), [&](const Json&) { late = true; });
  world.Advance(1.5);  // instantly, long before the server answers
  EXPECT_EQ(s->pendingAcks(), 0u);
  bool answered = false;
  s->On("acked_later", [&](const Json&) { answered = true; });  // sent right after the reply
  ASSERT_TRUE(Pump(world, [&] { return answered; }));
  EXPECT_FALSE(late);
  EXPECT_EQ(ran, 0);
}

TEST_F(SocketComponentTest, EmittingWhileTenThousandEventsASecondArrive) {
  auto* s = Spawn();
  ASSERT_TRUE(Pump(world, [&] { return s->IsConnected(); }));
  std::vector<int> ticks;
  bool pushDone = false;
  s->On("tick", [&](const Json& d) { ticks.push_back(d.value("i", -1)); });
  s->On("push_done", [&](const Json&) { pushDone = true; });
  const int count = 10000;
  s->Emit("push", Json::parse(R"({"count":10000,"rate":10000})"));
  int sent = 0;
  // Rounds of emits made while the ticks were arriving (some in, not all):
  // a count of rounds, not of emits, so a loaded machine that runs fewer
  // rounds a second still shows both directions at once.
  int roundsDuring = 0;
  auto deadline = Clock::now() + 10s;
  while (!pushDone && Clock::now() < deadline) {
    const bool during = !ticks.empty() && ticks.size() < static_cast<std::size_t>(count);
    for (int k = 0; k < 5; ++k) {
      Json d = Json::object();
      d["i"] = sent++;
      s->Emit("seq", d);
    }
    roundsDuring += during;
    world.Frames(1);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(pushDone);
  ASSERT_EQ(ticks.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    ASSERT_EQ(ticks[static_cast<std::size_t>(i)], i) << "order broken at " << i;
  Json report;
  s->Emit("seq_report", Json::object(), [&](const Json& args) { report = args.at(0); });
  ASSERT_TRUE(Pump(world, [&] { return !report.is_null(); }));
  EXPECT_EQ(report["count"], sent);
  EXPECT_EQ(report["inOrder"], true);
  EXPECT_GE(roundsDuring, 5);
}

TEST_F(SocketComponentTest, ErrorRunsOnTheIoThreadWithNoData) {
  // A port nobody listens on: every attempt is refused.
  FixtureServer gone;
  ASSERT_TRUE(gone.ok()) << gone.error();
  const std::string url = gone.url();
  gone.Kill();
  auto* s = world.Spawn<SocketIOComponent>("Socket");
  s->url = url;
  std::atomic<int> errors{0};
  std::atomic<bool> onMain{false}, withData{false};
  s->On("error", [&](const Json& d) {
    onMain = onMain || std::this_thread::get_id() == mainThread;
    withData = withData || !d.is_null();
    ++errors;
  });
  world.Frames(1);  // Start(): autoConnect
  ASSERT_TRUE(testing::WaitUntil([&] { return errors >= 2; }, 5s));
  EXPECT_FALSE(onMain);
  EXPECT_FALSE(withData);
  EXPECT_FALSE(s->IsConnected());
  s->AllOff();
  s->Close();
}

TEST_F(SocketComponentTest, CloseLinkReconnectsAndCloseIsForGood) {
  auto* s = Spawn();
  int connects = 0, disconnects = 0;
  s->On("connect", [&](const Json&) { ++connects; });
  s->On("disconnect", [&](const Json&) { ++disconnects; });
  ASSERT_TRUE(Pump(world, [&] { return connects == 1; }));
  s->CloseLink();
  ASSERT_TRUE(Pump(world, [&] { return connects == 2; }));
  EXPECT_EQ(disconnects, 1);
  s->Emit("ignore", Json::object(), [](const Json&) {});
  s->Close();
  EXPECT_EQ(s->pendingAcks(), 0u);
  ASSERT_TRUE(Pump(world, [&] { return disconnects == 2; }));
  EXPECT_FALSE(s->IsConnected());
  EXPECT_TRUE(s->sid().empty());
  s->Connect();
  ASSERT_TRUE(Pump(world, [&] { return connects == 3; }));
}

TEST(SocketComponentLoop, AnArrivalWakesTheSleepingLoop) {
  FixtureServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  engine::Engine eng;
  auto* s = eng.CreateObject("Socket")->AddComponent<SocketIOComponent>();
  s->url = server.url();
  // Twenty round trips, each started by the previous reply. The idle loop
  // sleeps up to half a second between frames when nothing wakes it, so
  // without the wake-up this would take ten seconds.
  int done = 0;
  std::function<void()> next = [&] {
    s->Emit("echo", Json::object(), [&](const Json&) {
      if (++done == 20) {
        eng.Quit();
      } else {
        next();
      }
    });
  };
  s->On("connect", [&](const Json&) { next(); });
  const auto start = Clock::now();
  engine::RunOptions options;
  options.stopAfter = 8;
  eng.Run(options);
  EXPECT_EQ(done, 20);
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST(SocketComponentLoop, TheLoopWaitsInTheNetworkWhileTenThousandEventsASecondArrive) {
  FixtureServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  engine::Engine eng;
  auto* s = eng.CreateObject("Socket")->AddComponent<SocketIOComponent>();
  s->url = server.url();
  const auto mainThread = std::this_thread::get_id();
  std::vector<int> ticks;
  int sent = 0;
  bool offThread = false, ioThreadRan = false;
  Json report;
  s->On("connect",
        [&](const Json&) { s->Emit("push", Json::parse(R"({"count":10000,"rate":10000})")); });
  s->On("tick", [&](const Json& d) {
    offThread |= std::this_thread::get_id() != mainThread;
    // The loop's waits run the network on this thread.
    ioThreadRan |= !s->client()->attached();
    ticks.push_back(d.value("i", -1));
    if (ticks.size() % 2 == 0) {
      Json q = Json::object();
      q["i"] = sent++;
      s->Emit("seq", q);
    }
  });
  s->On("push_done", [&](const Json&) {
    s->Emit("seq_report", Json::object(), [&](const Json& args) {
      report = args.at(0);
      eng.Quit();
    });
  });
  engine::RunOptions options;
  options.stopAfter = 20;  // a bound, not an expectation
  eng.Run(options);
  ASSERT_FALSE(report.is_null());
  ASSERT_EQ(ticks.size(), 10000u);
  for (int i = 0; i < 10000; ++i)
    ASSERT_EQ(ticks[static_cast<std::size_t>(i)], i) << "order broken at " << i;
  EXPECT_EQ(report["count"], sent);
  EXPECT_EQ(report["inOrder"], true);
  EXPECT_FALSE(offThread);
  EXPECT_FALSE(ioThreadRan);

  // The end of the run gives the network back to the I/O thread: frames
  // run by hand still get their replies.
  EXPECT_FALSE(s->client()->attached());
  bool answered = false;
  s->Emit("echo", Json::object(), [&](const Json&) { answered = true; });
  for (auto deadline = Clock::now() + 5s; !answered && Clock::now() < deadline;) {
    eng.Frame(0.01);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace kalvora::protocol
