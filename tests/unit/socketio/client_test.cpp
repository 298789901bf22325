// The socket client against the real npm socket.io 4.8 server, one server
// process per test on a free port. Every wait is bounded and ends as soon as
// what it waits for has happened.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "protocol/socketio/SocketIOClient.h"
#include "support/Certificates.h"
#include "support/Servers.h"

namespace kalvora::protocol::socketio {
namespace {

using namespace std::chrono_literals;
using testing::FixtureOptions;
using testing::FixtureServer;
using testing::TestCertificates;
using Clock = std::chrono::steady_clock;

// A client with everything it reports kept in order.
class Probe {
 public:
  explicit Probe(ClientOptions options)
      : client_(std::move(options), {}, [this](const std::string& reason) {
          std::lock_guard lock(mutex_);
          errors_.push_back(reason);
        }) {}

  SocketIOClient& client() { return client_; }

  // Waits until pred holds for everything seen so far.
  bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 5s) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
      if (pred()) return true;
      auto now = Clock::now();
      if (now >= deadline) return false;
      std::vector<Happening> batch;
      client_.PollFor(batch, std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::min<Clock::duration>(deadline - now, 20ms)));
      for (auto& h : batch) seen.push_back(std::move(h));
    }
  }
  std::size_t Count(HappeningKind kind, const std::string& name = {}) const {
    std::size_t n = 0;
    for (const auto& h : seen)
      if (h.kind == kind && (name.empty() || h.name == name)) ++n;
    return n;
  }
  bool WaitCount(HappeningKind kind, std::size_t n, std::chrono::milliseconds timeout = 5s,
                 const std::string& name = {}) {
    return WaitFor([&] { return Count(kind, name) >= n; }, timeout);
  }
  const Happening* Find(HappeningKind kind, const std::string& name = {},
                        std::size_t nth = 0) const {
    for (const auto& h : seen)
      if (h.kind == kind && (name.empty() || h.name == name) && nth-- == 0) return &h;
    return nullptr;
  }
  const Happening* AckOf(SocketIOClient::Ticket t) const {
    for (const auto& h : seen)
      if (h.kind == HappeningKind::Ack && h.ticket == t) return &h;
    return nullptr;
  }
  std::vector<std::string> errors() {
    std::lock_guard lock(mutex_);
    return errors_;
  }

  std::vector<Happening> seen;

 private:
  std::mutex mutex_;
  std::vector<std::string> errors_;
  SocketIOClient client_;  // last: its callbacks use the members above
};

ClientOptions Options(const FixtureServer& server) {
  ClientOptions o;
  o.url = server.url();
  o.caFile = TestCertificates().caCert;
  return o;
}

Json Obj(const char* text) {
  return Json::parse(text);
}

#define START_SERVER(name, ...)    \
  FixtureServer name{__VA_ARGS__}; \
  ASSERT_TRUE(name.ok()) << name.error()

TEST(SocketClient, ConnectsAndKnowsTheServersSid) {
  START_SERVER(server);
  Probe p(Options(server));
  p.client().Connect();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1));
  const std::string sid = p.Find(HappeningKind::Connected)->name;
  EXPECT_FALSE(sid.empty());
  EXPECT_TRUE(p.client().IsConnected());
  EXPECT_EQ(p.client().sid(), sid);
  EXPECT_EQ(p.client().maxPayload(), 1000000);
  // The sid is the one the server calls socket.id.
  EXPECT_TRUE(server.WaitForLine(
      [&](const nlohmann::json& j) { return j.value("connection", "") == sid; }, 5s));
  auto ticket = p.client().EmitWithAck("whoami", Json::object());
  ASSERT_TRUE(ticket);
  ASSERT_TRUE(p.WaitFor([&] { return p.AckOf(*ticket); }));
  EXPECT_EQ(p.AckOf(*ticket)->args, Json::array({sid}));
  EXPECT_TRUE(p.errors().empty());
}

TEST(SocketClient, EventsBothWays) {
  START_SERVER(server);
  Probe p(Options(server));
  p.client().Connect();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1));
  Json body =
      Obj(R"({"UserId":42,"Name":"Zoë \"Z\"","List":[1,2.5,null,true],"Big":9007199254740993})");
  EXPECT_TRUE(p.client().Emit("echo", body));
  Json ask = Json::object();
  ask["name"] = "ON_RESULT";
  ask["data"] = Obj(R"({"Winner":3})");
  EXPECT_TRUE(p.client().Emit("emit_to_me", ask));
  ASSERT_TRUE(p.WaitCount(HappeningKind::Event, 2));
  const Happening* echo = p.Find(HappeningKind::Event, "echo");
  ASSERT_TRUE(echo);
  ASSERT_EQ(echo->args.size(), 1u);
  EXPECT_EQ(echo->args[0]["Name"], "Zoë \"Z\"");
  EXPECT_EQ(echo->args[0]["List"], Obj("[1,2.5,null,true]"));
  EXPECT_EQ(echo->args[0]["UserId"], 42);
  // In arrival order: the echo was asked first.
  EXPECT_EQ(p.seen[1].name, "echo");
  EXPECT_EQ(p.seen[2].name, "ON_RESULT");
  EXPECT_EQ(p.seen[2].args, Json::array({Obj(R"({"Winner":3})")}));
}

TEST(SocketClient, AcknowledgementsOutOfOrder) {
  START_SERVER(server);
  Probe p(Options(server));
  p.client().Connect();
  std::map<SocketIOClient::Ticket, int> delayOf;
  for (int delay : {300, 0, 150}) {
    Json d = Json::object();
    d["delay"] = delay;
    // Emitted before the link is up: kept and sent in order once it is.
    auto t = p.client().EmitWithAck("ack_later", d);
    ASSERT_TRUE(t);
    delayOf[*t] = delay;
  }
  ASSERT_TRUE(p.WaitCount(HappeningKind::Ack, 3));
  std::vector<int> order;
  for (const auto& h : p.seen) {
    if (h.kind != HappeningKind::Ack) continue;
    ASSERT_TRUE(delayOf.count(h.ticket));
    EXPECT_EQ(h.args[0]["delay"], delayOf[h.ticket]) << "reply matched to the wrong request";
    order.push_back(delayOf[h.ticket]);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 150, 300}));
}

TEST(SocketClient, AThousandAcknowledgementsAtOnce) {
  START_SERVER(server);
  // The network on the client's own I/O thread, then on the consumer's.
  for (bool attach : {false, true}) {
    SCOPED_TRACE(attach ? "attached" : "own I/O thread");
    Probe p(Options(server));
    if (attach) p.client().Attach();
    p.client().Connect();
    ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1));
    std::map<SocketIOClient::Ticket, int> numberOf;
    for (int i = 0; i < 1000; ++i) {
      Json d = Json::object();
      d["n"] = i;
      auto t = p.client().EmitWithAck("echo", d);
      ASSERT_TRUE(t);
      numberOf[*t] = i;
    }
    ASSERT_TRUE(p.WaitCount(HappeningKind::Ack, 1000, 10s));
    std::set<SocketIOClient::Ticket> answered;
    for (const auto& h : p.seen) {
      if (h.kind != HappeningKind::Ack) continue;
      ASSERT_TRUE(numberOf.count(h.ticket));
      EXPECT_EQ(h.args[0]["n"], numberOf[h.ticket]);
      answered.insert(h.ticket);
    }
    EXPECT_EQ(answered.size(), 1000u);
  }
}

TEST(SocketClient, AnAttachedConsumerRunsTheNetworkAndIsWokenByWhatArrives) {
  START_SERVER(server);
  std::atomic<int> arrivals{0};
  std::mutex mutex;
  std::vector<std::thread::id> errorThreads;
  SocketIOClient client(
      Options(server), [&] { ++arrivals; },
      [&](const std::string&) {
        std::lock_guard lock(mutex);
        errorThreads.push_back(std::this_thread::get_id());
      });
  client.Attach();
  EXPECT_TRUE(client.attached());
  client.Connect();
  std::vector<Happening> got;
  // Runs the network here until an acknowledgement arrives.
  auto driveToAck = [&](SocketIOClient::Ticket t) {
    auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
      got.clear();
      if (client.Drive(1s)) client.Poll(got);
      for (auto& h : got)
        if (h.kind == HappeningKind::Ack && h.ticket == t) return true;
    }
    return false;
  };
  auto t = client.EmitWithAck("echo", Obj(R"({"n":1})"));
  ASSERT_TRUE(t);
  ASSERT_TRUE(driveToAck(*t));
  EXPECT_TRUE(client.IsConnected());
  // The consumer learns of arrivals from Drive(): nobody is woken.
  EXPECT_EQ(arrivals, 0);

  // Interrupt() on the attached thread outside Drive() leaves the next wait
  // alone: it still lasts until the reply.
  client.Interrupt();
  t = client.EmitWithAck("echo", Obj(R"({"n":2})"));
  ASSERT_TRUE(t);
  ASSERT_TRUE(client.Drive(5s));
  got.clear();
  client.Poll(got);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].ticket, *t);
  EXPECT_EQ(got[0].args, Json::parse(R"([{"n":2}])"));
  // From another thread it cuts the next wait short (bounded: no reply is due).
  std::thread([&] { client.Interrupt(); }).join();
  const auto start = Clock::now();
  EXPECT_FALSE(client.Drive(60s));
  EXPECT_LT(Clock::now() - start, 30s);

  // Given back, the I/O thread runs it again and wakes the consumer.
  client.Detach();
  EXPECT_FALSE(client.attached());
  t = client.EmitWithAck("echo", Obj(R"({"n":3})"));
  ASSERT_TRUE(t);
  ASSERT_TRUE(testing::WaitUntil([&] { return arrivals > 0; }, 5s));
  got.clear();
  client.Poll(got);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].ticket, *t);

  // Failures are raised on the thread that runs the network at the time.
  client.Attach();
  server.Kill();
  ASSERT_TRUE(client.Drive(5s));  // the disconnect
  for (auto deadline = Clock::now() + 5s; Clock::now() < deadline;) {
    {
      std::lock_guard lock(mutex);
      if (!errorThreads.empty()) break;
    }
    client.Drive(50ms);
  }
  std::lock_guard lock(mutex);
  ASSERT_FALSE(errorThreads.empty());
  for (auto id : errorThreads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(SocketClient, HandOversBetweenThreadsLoseNothingAtTenThousandEventsASecond) {
  START_SERVER(server);
  Probe p(Options(server));
  p.client().Connect();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1));
  const int count = 10000;
  p.client().Emit("push", Obj(R"({"count":10000,"rate":10000})"));
  // The network changes hands every few events while this thread emits in
  // order and the server pushes in order.
  int sent = 0, handOvers = 0;
  auto ticks = [&] { return p.Count(HappeningKind::Event, "tick"); };
  auto deadline = Clock::now() + 20s;
  while (p.Count(HappeningKind::Event, "push_done") == 0 && Clock::now() < deadline) {
    if (p.client().attached()) {
      p.client().Detach();
    } else {
      p.client().Attach();
    }
    ++handOvers;
    for (int k = 0; k < 3; ++k) {
      Json d = Json::object();
      d["i"] = sent++;
      p.client().Emit("seq", d);
    }
    // Each hand-over meets the stream: at least one tick comes in between.
    const auto before = ticks();
    p.WaitFor([&] { return ticks() > before; }, 1s);
  }
  p.client().Detach();
  ASSERT_EQ(ticks(), static_cast<std::size_t>(count));
  int next = 0;
  for (const auto& h : p.seen) {
    if (h.kind != HappeningKind::Event || h.name != "tick") continue;
    ASSERT_EQ(h.args.at(0).value("i", -1), next) << "order broken";
    ++next;
  }
  auto t = p.client().EmitWithAck("seq_report", Json::object());
  ASSERT_TRUE(t);
  ASSERT_TRUE(p.WaitFor([&] { return p.AckOf(*t); }));
  const Json report = p.AckOf(*t)->args.at(0);
  EXPECT_EQ(report["count"], sent);
  EXPECT_EQ(report["inOrder"], true);
  // Hand-overs counted, not timed: a loaded machine makes fewer in the
  // push's second, each still met by the stream.
  EXPECT_GE(handOvers, 5);
}

// Bursts read many messages a read: small ones by the thousand in one write,
// and messages larger than a read after them, over plain TCP and TLS. All
// come whole and in order, and the link stays up for what follows.
TEST(SocketClient, BurstsAndLargeMessagesBetweenThemArriveWholeAndInOrder) {
  for (const auto tls : {FixtureOptions::Tls::None, FixtureOptions::Tls::Trusted}) {
    FixtureOptions fo;
    fo.tls = tls;
    START_SERVER(server, fo);
    Probe p(Options(server));
    p.client().Connect();
    ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1));
    const std::string blob(100000, 'b');
    Json big = Json::object();
    big["count"] = 3;
    big["name"] = "big";
    big["data"] = Json::object({{"blob", blob}});
    const Json burst = Obj(R"({"count":3000,"burst":true,"data":{"Message":"CHAAL"}})");
    p.client().Emit("push", burst);
    p.client().Emit("push", big);
    p.client().Emit("push", burst);
    ASSERT_TRUE(p.WaitCount(HappeningKind::Event, 3, 20s, "push_done"));
    // Each kind in its own order: the server writes a burst to the socket
    // itself, past what it emits, so the kinds may interleave.
    std::map<std::string, int> next;
    for (const auto& h : p.seen) {
      if (h.kind != HappeningKind::Event || h.name == "push_done") continue;
      int& expected = next[h.name];
      ASSERT_EQ(h.args.at(0).value("i", -1), expected % 3000) << h.name;
      ++expected;
      if (h.name == "big") {
        EXPECT_EQ(h.args[0].value("blob", std::string()), blob);
      } else {
        EXPECT_EQ(h.args[0].value("Message", std::string()), "CHAAL");
      }
    }
    EXPECT_EQ(next["big"], 3);
    EXPECT_EQ(p.Count(HappeningKind::Event, "tick"), 6000u);
    auto t = p.client().EmitWithAck("echo", Obj(R"({"after":"the bursts"})"));
    ASSERT_TRUE(p.WaitFor([&] { return p.AckOf(*t); }));
    EXPECT_EQ(p.AckOf(*t)->args[0]["after"], "the bursts");
    EXPECT_TRUE(p.errors().empty());
  }
}

// A frame the WebSocket refuses (text that is not UTF-8) in the middle of a
// burst, where the messages are read in one go: what came before it is
// handed over whole, the link fails there with an error, and a new one
// comes up.
TEST(SocketClient, ARefusedFrameInABurstFailsTheLinkAfterWhatCameBefore) {
  START_SERVER(server);
  Probe p(Options(server));
  p.client().Connect();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1));
  p.client().Emit("push", Obj(R"({"count":1000,"burst":true,"bad":true})"));
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 2, 10s));
  EXPECT_EQ(p.Count(HappeningKind::Event, "tick"), 1000u);
  EXPECT_EQ(p.Count(HappeningKind::Disconnected), 1u);
  int next = 0;
  for (const auto& h : p.seen) {
    if (h.kind == HappeningKind::Event && h.name == "tick") {
      ASSERT_EQ(h.args.at(0).value("i", -1), next++);
    }
  }
  const auto errors = p.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("link lost"), std::string::npos) << errors[0];
}

TEST(SocketClient, AcknowledgementIdsWrapAndSkipPendingOnTheWire) {
  FixtureOptions fo;
  fo.trace = true;
  START_SERVER(server, fo);
  Probe p(Options(server));
  p.client().Connect();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1));
  p.client().SetNextAckIdForTest(4294967295u);
  auto never = p.client().EmitWithAck("ignore", Json::object());  // holds the top id
  p.client().SetNextAckIdForTest(4294967295u);
  auto first = p.client().EmitWithAck("echo", Obj(R"({"k":"first"})"));
  auto second = p.client().EmitWithAck("echo", Obj(R"({"k":"second"})"));
  ASSERT_TRUE(never && first && second);
  ASSERT_TRUE(p.WaitCount(HappeningKind::Ack, 2));
  EXPECT_EQ(p.AckOf(*first)->args[0]["k"], "first");
  EXPECT_EQ(p.AckOf(*second)->args[0]["k"], "second");
  EXPECT_FALSE(p.AckOf(*never));
  auto sent = [&](const std::string& text) {
    return server.WaitForLine(
        [&](const nlohmann::json& j) { return j.value("packet", "") == text; }, 2s);
  };
  EXPECT_TRUE(sent(R"(24294967295["ignore",{}])"));
  EXPECT_TRUE(sent(R"(20["echo",{"k":"first"}])"));
  EXPECT_TRUE(sent(R"(21["echo",{"k":"second"}])"));
}

TEST(SocketClient, ServerClosingTheTransportGivesAReconnect) {
  START_SERVER(server);
  Probe p(Options(server));
  p.client().Connect();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1));
  const std::string first = p.Find(HappeningKind::Connected)->name;
  p.client().Emit("close_transport", Json::object());
  ASSERT_TRUE(p.WaitCount(HappeningKind::Disconnected, 1));
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 2));
  const std::string second = p.Find(HappeningKind::Connected, {}, 1)->name;
  EXPECT_NE(first, second);
  EXPECT_TRUE(p.client().IsConnected());
  // The new link works.
  auto t = p.client().EmitWithAck("whoami", Json::object());
  ASSERT_TRUE(p.WaitFor([&] { return p.AckOf(*t); }));
  EXPECT_EQ(p.AckOf(*t)->args[0], second);
}

TEST(SocketClient, ServerDisconnectAndOwnCloseLinkReconnect) {
  START_SERVER(server);
  Probe p(Options(server));
  p.client().Connect();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1));
  p.client().Emit("disconnect_me", Json::object());
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 2));
  p.client().CloseLink();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 3));
  EXPECT_EQ(p.Count(HappeningKind::Disconnected), 2u);
  // Neither a server's goodbye nor our own close is an error.
  EXPECT_TRUE(p.errors().empty());
}

TEST(SocketClient, KilledAndRestartedServerIsReachedAgainWithinTheBackoffCap) {
  START_SERVER(server);
  ClientOptions o = Options(server);
  Probe p(o);
  p.client().Connect();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1));
  server.Kill();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Disconnected, 1));
  // Let several attempts fail, so the back-off has grown.
  ASSERT_TRUE(testing::WaitUntil([&] { return p.errors().size() >= 4; }, 5s));
  EXPECT_FALSE(p.client().IsConnected());
  ASSERT_TRUE(server.Restart()) << server.error();
  const auto listening = Clock::now();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 2, o.reconnectDelayMax + 2s));
  EXPECT_LE(Clock::now() - listening, o.reconnectDelayMax + 1s);
}

TEST(SocketClient, StoppedServerIsNoticedWithinPingIntervalPlusTimeout) {
  FixtureOptions fo;
  fo.pingInterval = 300;
  fo.pingTimeout = 200;
  START_SERVER(server, fo);
  Probe p(Options(server));
  p.client().Connect();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1));
  // Answering the server's pings keeps the link: wait past two of them.
  auto upSince = Clock::now();
  ASSERT_FALSE(p.WaitCount(HappeningKind::Disconnected, 1, 700ms));
  ASSERT_GE(Clock::now() - upSince, 700ms);
  server.Pause();
  const auto stopped = Clock::now();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Disconnected, 1, 3s));
  const auto noticed = Clock::now() - stopped;
  // The deadline runs from the last ping, which came at most pingInterval ago.
  EXPECT_LE(noticed, 500ms + 250ms)
      << std::chrono::duration_cast<std::chrono::milliseconds>(noticed).count();
  auto errors = p.errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find("pingInterval + pingTimeout"), std::string::npos) << errors.front();
  server.Resume();
}

TEST(SocketClient, PingFramesMeasureTheRoundTripAndAMissingPongClosesTheLink) {
  START_SERVER(server);  // the server's own heartbeat is 25 s + 20 s here
  ClientOptions o = Options(server);
  o.pingInterval = 100ms;
  o.pingTimeout = 300ms;
  o.reportRtt = true;
  Probe p(o);
  p.client().Connect();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Rtt, 3));
  const double rtt = p.Find(HappeningKind::Rtt)->rttMs;
  EXPECT_GT(rtt, 0);
  EXPECT_LT(rtt, 1000);
  EXPECT_GT(p.client().lastPingMs(), 0);
  server.Pause();
  const auto stopped = Clock::now();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Disconnected, 1, 3s));
  EXPECT_LE(Clock::now() - stopped, 100ms + 300ms + 250ms);
  auto errors = p.errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find("pong"), std::string::npos) << errors.front();
  server.Resume();
}

TEST(SocketClient, FrameAboveMaxPayloadFailsLocally) {
  FixtureOptions fo;
  fo.maxPayload = 1000;
  START_SERVER(server, fo);
  Probe p(Options(server));
  p.client().Connect();
  // Before the link is up the limit is unknown: the I/O thread refuses it.
  EXPECT_TRUE(p.client().Emit("big", Json(std::string(1500, 'x'))));
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1));
  EXPECT_EQ(p.client().maxPayload(), 1000);
  // 42["big","xxx..."]: 12 bytes around the text.
  EXPECT_FALSE(p.client().Emit("big", Json(std::string(989, 'x'))));
  EXPECT_FALSE(p.client().EmitWithAck("big", Json(std::string(5000, 'x'))));
  EXPECT_TRUE(p.client().Emit("big", Json(std::string(988, 'x'))));  // exactly 1000 bytes
  auto t = p.client().EmitWithAck("received", Json::object());
  ASSERT_TRUE(p.WaitFor([&] { return p.AckOf(*t); }));
  EXPECT_EQ(p.AckOf(*t)->args[0]["big"], 1);
  EXPECT_EQ(p.Count(HappeningKind::Disconnected), 0u);
  EXPECT_EQ(p.Count(HappeningKind::Connected), 1u);
}

TEST(SocketClient, BinaryPacketIsIgnoredAndTheStreamGoesOn) {
  START_SERVER(server);
  Probe p(Options(server));
  p.client().Connect();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1));
  auto t = p.client().EmitWithAck("binary", Json::object());
  ASSERT_TRUE(p.WaitCount(HappeningKind::Event, 1, 5s, "after_bin"));
  ASSERT_TRUE(p.WaitFor([&] { return p.AckOf(*t); }));
  EXPECT_EQ(p.Count(HappeningKind::Event, "bin"), 0u);
  EXPECT_EQ(p.AckOf(*t)->args[0]["sent"], true);
  // And later traffic still arrives whole.
  p.client().Emit("echo", Obj(R"({"still":"here"})"));
  ASSERT_TRUE(p.WaitCount(HappeningKind::Event, 1, 5s, "echo"));
  EXPECT_EQ(p.Find(HappeningKind::Event, "echo")->args[0]["still"], "here");
  EXPECT_EQ(p.Count(HappeningKind::Disconnected), 0u);
}

TEST(SocketClient, WssWithTheTestAuthorityConnectsByNameAndAddress) {
  FixtureOptions fo;
  fo.tls = FixtureOptions::Tls::Trusted;
  START_SERVER(server, fo);
  for (const char* host : {"localhost", "127.0.0.1"}) {
    ClientOptions o = Options(server);
    o.url = server.url(host);
    Probe p(o);
    p.client().Connect();
    ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1)) << host;
    auto t = p.client().EmitWithAck("echo", Obj(R"({"over":"tls"})"));
    ASSERT_TRUE(p.WaitFor([&] { return p.AckOf(*t); })) << host;
    EXPECT_EQ(p.AckOf(*t)->args[0]["over"], "tls");
    EXPECT_TRUE(p.errors().empty()) << host;
  }
}

TEST(SocketClient, WssSendsTheServerNameForHostNamesOnly) {
  FixtureOptions fo;
  fo.tls = FixtureOptions::Tls::Trusted;
  START_SERVER(server, fo);
  struct Case {
    const char* host;
    nlohmann::json servername;
  } cases[] = {{"localhost", "localhost"}, {"127.0.0.1", nullptr}};
  for (const auto& c : cases) {
    ClientOptions o = Options(server);
    o.url = server.url(c.host);
    Probe p(o);
    p.client().Connect();
    ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1)) << c.host;
    const std::string sid = p.Find(HappeningKind::Connected)->name;
    nlohmann::json line;
    ASSERT_TRUE(server.WaitForLine(
        [&](const nlohmann::json& j) {
          if (j.value("connection", "") != sid) return false;
          line = j;
          return true;
        },
        2s));
    EXPECT_EQ(line["servername"], c.servername) << c.host;
  }
}

TEST(SocketClient, ConnectErrorFromTheServerIsAnErrorAndRetriedWithBackoff) {
  FixtureOptions fo;
  fo.refuse = "not allowed";
  START_SERVER(server, fo);
  Probe p(Options(server));
  p.client().Connect();
  ASSERT_TRUE(testing::WaitUntil([&] { return p.errors().size() >= 3; }, 5s));
  EXPECT_EQ(p.errors().front(), "connection refused by the server: not allowed");
  p.WaitFor([] { return false; }, 20ms);
  EXPECT_EQ(p.Count(HappeningKind::Connected), 0u);
}

TEST(SocketClient, AServerThatNeverAnswersTimesTheAttemptOut) {
  START_SERVER(server);
  server.Pause();  // the kernel still accepts the connection; nobody answers
  ClientOptions o = Options(server);
  o.connectTimeout = 300ms;
  Probe p(o);
  p.client().Connect();
  ASSERT_TRUE(testing::WaitUntil([&] { return !p.errors().empty(); }, 3s));
  EXPECT_EQ(p.errors().front(), "no connection within 300 ms");
  server.Resume();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1, 5s));
}

TEST(SocketClient, WssRefusesCertificatesItCannotTrust) {
  struct Case {
    FixtureOptions::Tls tls;
    bool withCa;
    const char* why;
  } cases[] = {
      {FixtureOptions::Tls::Stranger, true, "self-signed by nobody we know"},
      {FixtureOptions::Tls::Trusted, false,
       "our test authority is not trusted without the CA file"},
      {FixtureOptions::Tls::WrongName, true, "a trusted authority, but issued for another name"},
  };
  for (const auto& c : cases) {
    FixtureOptions fo;
    fo.tls = c.tls;
    START_SERVER(server, fo);
    ClientOptions o = Options(server);
    if (!c.withCa) o.caFile.clear();
    Probe p(o);
    p.client().Connect();
    ASSERT_TRUE(testing::WaitUntil([&] { return !p.errors().empty(); }, 5s)) << c.why;
    EXPECT_NE(p.errors().front().find("TLS handshake failed"), std::string::npos)
        << p.errors().front();
    p.WaitFor([] { return false; }, 50ms);
    EXPECT_EQ(p.Count(HappeningKind::Connected), 0u) << c.why;
    EXPECT_FALSE(p.client().IsConnected());
  }
}

TEST(SocketClient, CloseIsForGood) {
  START_SERVER(server);
  Probe p(Options(server));
  p.client().Connect();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Connected, 1));
  const std::string sid = p.Find(HappeningKind::Connected)->name;
  p.client().Emit("echo", Obj(R"({"last":"words"})"));
  p.client().Close();
  ASSERT_TRUE(p.WaitCount(HappeningKind::Disconnected, 1));
  EXPECT_FALSE(p.client().IsConnected());
  // A polite goodbye: the server saw the client leave, after the last emit.
  EXPECT_TRUE(server.WaitForLine(
      [&](const nlohmann::json& j) {
        return j.value("disconnect", "") == sid &&
               j.value("reason", "") == "client namespace disconnect";
      },
      2s));
  p.client().Emit("echo", Obj(R"({"too":"late"})"));
  EXPECT_FALSE(p.WaitCount(HappeningKind::Connected, 2, 300ms));
  // And it can be opened again.
  p.client().Connect();
  EXPECT_TRUE(p.WaitCount(HappeningKind::Connected, 2));
}

TEST(SocketClient, ABadAddressIsAnErrorNotACrash) {
  for (const char* url : {"ftp://127.0.0.1:1", "ws://", "not a url"}) {
    ClientOptions o;
    o.url = url;
    Probe p(o);
    p.client().Connect();
    EXPECT_TRUE(testing::WaitUntil([&] { return !p.errors().empty(); }, 2s)) << url;
    EXPECT_FALSE(p.client().Emit("connect", Json::object()));  // reserved name
  }
}

}  // namespace
}  // namespace kalvora::protocol::socketio
