// The pure parts of the socket client: packet text, addresses, the
// reconnect back-off, acknowledgement ids and tables, the handler lists, and
// the frame heads of the server's byte stream.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "protocol/socketio/AckIds.h"
#include "protocol/socketio/AckTable.h"
#include "protocol/socketio/Backoff.h"
#include "protocol/socketio/FrameScanner.h"
#include "protocol/socketio/Handlers.h"
#include "protocol/socketio/Packet.h"
#include "protocol/socketio/Url.h"

namespace kalvora::protocol::socketio {
namespace {

using namespace std::chrono_literals;

// Feeds fixed inputs to the packet, address, back-off, acknowledgement, handler and frame classes
// and compares what comes back, without opening a connection. Table-driven tests name the failing
// input in their messages. The stateful classes are driven by sequences of calls, so an
// expectation depends on the calls before it and their order matters. Time and random picks are
// passed in as plain numbers, which makes back-off and expiry results exact. For the scanner, a
// helper builds raw frames that are laid behind a fixed upgrade answer and fed in pieces.
TEST(EnginePacket, TypeAndData) {
  struct Case {
    std::string frame;
    // An empty type marks a frame that must be refused; its data column is then not compared.
    std::optional<EnginePacketType> type;
    std::string data;
  } cases[] = {
      {"0{\"sid\":\"a\"}", EnginePacketType::Open, "{\"sid\":\"a\"}"},
      {"2", EnginePacketType::Ping, ""},
      {"3probe", EnginePacketType::Pong, "probe"},
      {"42[\"x\"]", EnginePacketType::Message, "2[\"x\"]"},
      {"6", EnginePacketType::Noop, ""},
      {"", std::nullopt, ""},
      {"7", std::nullopt, ""},
      {"x", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto p = ParseEnginePacket(c.frame);
    // This has to be an ASSERT: if the parser accepted a frame that should be refused, the next
    // check would dereference an empty c.type.
    ASSERT_EQ(p.has_value(), c.type.has_value()) << c.frame;
    if (p) {
      EXPECT_EQ(p->type, *c.type) << c.frame;
      // The data is all that follows the first character. For 42["x"] that leaves 2["x"], which is
      // itself the form ParseSocketPacket reads.
      EXPECT_EQ(p->data, c.data) << c.frame;
    }
  }
}

TEST(OpenInfo, ReadsTheHandshakeAndRefusesBadOnes) {
  std::string error;
  auto info = ParseOpenInfo(
      R"({"sid":"abc","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})",
      error);
  ASSERT_TRUE(info) << error;
  EXPECT_EQ(info->sid, "abc");
  EXPECT_EQ(info->pingInterval, 25000);
  EXPECT_EQ(info->pingTimeout, 20000);
  EXPECT_EQ(info->maxPayload, 1000000);
  // Doubles with integral values are what a JavaScript server may send.
  EXPECT_TRUE(ParseOpenInfo(
      R"({"sid":"a","pingInterval":2.5e4,"pingTimeout":1e3,"maxPayload":1e6})", error));

  // In order: no text, an array, no fields, an empty sid, a sid that is a number, a zero interval,
  // a negative timeout, a fraction, a number in quotes, and a missing maxPayload. The accepted
  // 2.5e4 above and the refused 1.5 here show that the rule is a whole value, not an integer
  // spelling.
  for (const char* bad :
       {"", "[]", "{}", R"({"sid":"","pingInterval":1,"pingTimeout":1,"maxPayload":1})",
        R"({"sid":5,"pingInterval":1,"pingTimeout":1,"maxPayload":1})",
        R"({"sid":"a","pingInterval":0,"pingTimeout":1,"maxPayload":1})",
        R"({"sid":"a","pingInterval":1,"pingTimeout":-4,"maxPayload":1})",
        R"({"sid":"a","pingInterval":1.5,"pingTimeout":1,"maxPayload":1})",
        R"({"sid":"a","pingInterval":"1","pingTimeout":1,"maxPayload":1})",
        R"({"sid":"a","pingInterval":1,"pingTimeout":1})"}) {
    EXPECT_FALSE(ParseOpenInfo(bad, error)) << bad;
  }
}

// The text is read left to right: type digit, attachment count up to a dash, namespace from a
// slash to a comma, id digits, then JSON, with all but the type optional in some row. So 212["ev"]
// is type 2 with id 12, and 61-9[...] is type 6 with one attachment and id 9. Leading zeros in an
// id are accepted: 3007[] has id 7.
TEST(SocketPacket, Parses) {
  struct Case {
    std::string text;
    SocketPacketType type;
    std::string nsp;
    std::optional<std::uint64_t> id;
    std::size_t attachments;
    // Empty means the parsed packet must carry no data. That holds for packets without JSON, and
    // also for the two binary rows, whose text does contain JSON that the parser must not hand on.
    std::optional<std::string> data;  // compact JSON
  } cases[] = {
      {"0", SocketPacketType::Connect, "/", std::nullopt, 0, std::nullopt},
      {"0{\"sid\":\"s\"}", SocketPacketType::Connect, "/", std::nullopt, 0, "{\"sid\":\"s\"}"},
      {"1", SocketPacketType::Disconnect, "/", std::nullopt, 0, std::nullopt},
      {"2[\"ev\",{\"a\":1}]", SocketPacketType::Event, "/", std::nullopt, 0, "[\"ev\",{\"a\":1}]"},
      {"212[\"ev\"]", SocketPacketType::Event, "/", 12, 0, "[\"ev\"]"},
      {"34294967295[1]", SocketPacketType::Ack, "/", 4294967295u, 0, "[1]"},
      {"3007[]", SocketPacketType::Ack, "/", 7, 0, "[]"},
      {"2/chat,5[\"m\"]", SocketPacketType::Event, "/chat", 5, 0, "[\"m\"]"},
      {"0/admin,", SocketPacketType::Connect, "/admin", std::nullopt, 0, std::nullopt},
      {"4{\"message\":\"no\"}", SocketPacketType::ConnectError, "/", std::nullopt, 0,
       "{\"message\":\"no\"}"},
      {"52-[\"bin\",{\"_placeholder\":true,\"num\":0}]", SocketPacketType::BinaryEvent, "/",
       std::nullopt, 2, std::nullopt},
      {"61-9[{\"_placeholder\":true,\"num\":0}]", SocketPacketType::BinaryAck, "/", 9, 1,
       std::nullopt},
  };
  for (const auto& c : cases) {
    std::string error;
    auto p = ParseSocketPacket(c.text, error);
    ASSERT_TRUE(p) << c.text << ": " << error;
    EXPECT_EQ(p->type, c.type) << c.text;
    EXPECT_EQ(p->nsp, c.nsp) << c.text;
    EXPECT_EQ(p->id, c.id) << c.text;
    EXPECT_EQ(p->attachments, c.attachments) << c.text;
    ASSERT_EQ(p->data.has_value(), c.data.has_value()) << c.text;
    if (c.data) {
      EXPECT_EQ(DumpJson(*p->data), *c.data) << c.text;
    }
  }
}

TEST(SocketPacket, RefusesMalformed) {
  // A binary type needs digits before its dash, and the count has a limit: 2 passes in the test
  // above, 257 is refused here. The last text has a 21-digit id, more than 64 bits can hold, so it
  // must be refused rather than wrapped to some other id.
  for (const char* bad : {"", "9", "x", "2[\"ev\"", "2{broken", "5[\"bin\"]", "5-[\"bin\"]",
                          "5x-[]", "599999-[]", "5257-[\"a\"]", "2123456789012345678901[\"ev\"]"}) {
    std::string error;
    EXPECT_FALSE(ParseSocketPacket(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  // Nesting deep enough to exhaust a recursive printer is refused too.
  std::string deep = "2[\"ev\"," + std::string(200, '[') + std::string(200, ']') + "]";
  // The text is well-formed JSON, 200 arrays inside the outer one, so the refusal has to come from
  // a depth limit and not from a syntax error.
  std::string error;
  EXPECT_FALSE(ParseSocketPacket(deep, error));
}

TEST(SocketPacket, SplitsEvents) {
  std::string error;
  auto e = SplitEvent(Json::parse(R"(["ON_RESULT",{"a":1},2])"), error);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->name, "ON_RESULT");
  EXPECT_EQ(DumpJson(e->args), R"([{"a":1},2])");
  // An event without arguments gives an empty array, not null, so code that indexes or iterates
  // the arguments needs no special case.
  auto bare = SplitEvent(Json::parse(R"(["PING"])"), error);
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->args.is_array());
  EXPECT_TRUE(bare->args.empty());
  // The outer value must be an array whose first element is a string; an empty array has no name
  // to take.
  for (const char* bad : {"[]", "[1,2]", "{\"a\":1}", "\"x\""})
    EXPECT_FALSE(SplitEvent(Json::parse(bad), error)) << bad;
}

TEST(SocketPacket, BuildsEventFrames) {
  Json body = Json::object();
  body["UserId"] = 7;
  body["Name"] = "Ravi \"R\"";
  std::string payload = EventPayload("PLAYER_LOGIN", body);
  // UserId stands before Name because that is the order of insertion. A JSON type that sorts its
  // keys would put Name first and fail here.
  EXPECT_EQ(payload, R"(["PLAYER_LOGIN",{"UserId":7,"Name":"Ravi \"R\""}])");
  EXPECT_EQ(EventFrame(payload, std::nullopt), "42" + payload);
  // Id 0 is a real id and must be written; only an empty optional leaves the digits out. A truth
  // test on the number would lose it.
  EXPECT_EQ(EventFrame(payload, 0u), "420" + payload);
  EXPECT_EQ(EventFrame(payload, 4294967295u), "424294967295" + payload);
  for (std::optional<AckId> id :
       {std::optional<AckId>{}, std::optional<AckId>{0}, std::optional<AckId>{9},
        std::optional<AckId>{10}, std::optional<AckId>{4294967295u}}) {
    // The predicted size must match the built frame at each change in digit count: for a payload
    // of N bytes, N+2 without an id, N+3 for 0 and 9, N+4 for 10 and N+12 for 4294967295.
    EXPECT_EQ(EventFrameSize(payload.size(), id), EventFrame(payload, id).size());
  }
  // Text that is not UTF-8 still gives a frame (replaced, not thrown on).
  EXPECT_NO_THROW(EventPayload("X", Json(std::string("\xff\xfe"))));
  EXPECT_TRUE(IsReservedEventName("connect"));
  EXPECT_TRUE(IsReservedEventName("disconnecting"));
  EXPECT_FALSE(IsReservedEventName("error"));
  EXPECT_FALSE(IsReservedEventName("ON_RESULT"));
}

TEST(SocketUrl, Forms) {
  struct Case {
    std::string url;
    bool secure;
    // The host loses the brackets of an IPv6 address while hostHeader keeps them. The header
    // carries the port in the rows whose URL names one. A missing or bare path becomes
    // /socket.io/, another path is kept, and the two query parameters are appended after existing
    // ones but not doubled when already there.
    std::string host, port, target, hostHeader;
  } cases[] = {
      {"ws://127.0.0.1:7450", false, "127.0.0.1", "7450", "/socket.io/?EIO=4&transport=websocket",
       "127.0.0.1:7450"},
      {"http://example.test/", false, "example.test", "80", "/socket.io/?EIO=4&transport=websocket",
       "example.test"},
      {"wss://game.test", true, "game.test", "443", "/socket.io/?EIO=4&transport=websocket",
       "game.test"},
      {"HTTPS://game.test:8443/?token=x", true, "game.test", "8443",
       "/socket.io/?token=x&EIO=4&transport=websocket", "game.test:8443"},
      {"ws://h:1/socket.io/?EIO=4&transport=websocket", false, "h", "1",
       "/socket.io/?EIO=4&transport=websocket", "h:1"},
      {"ws://h:2/custom/path/", false, "h", "2", "/custom/path/?EIO=4&transport=websocket", "h:2"},
      {"ws://[::1]:3000", false, "::1", "3000", "/socket.io/?EIO=4&transport=websocket",
       "[::1]:3000"},
  };
  for (const auto& c : cases) {
    std::string error;
    auto u = ParseSocketUrl(c.url, error);
    ASSERT_TRUE(u) << c.url << ": " << error;
    EXPECT_EQ(u->secure, c.secure) << c.url;
    EXPECT_EQ(u->host, c.host) << c.url;
    EXPECT_EQ(u->port, c.port) << c.url;
    EXPECT_EQ(u->target, c.target) << c.url;
    EXPECT_EQ(u->hostHeader, c.hostHeader) << c.url;
  }
  // Ports must be whole numbers from 1 to 65535, which rules out 0, 65536 and 8x. A scheme and a
  // host are required, user information is refused, and an opened bracket must be closed.
  for (const char* bad : {"", "127.0.0.1:80", "ftp://h", "ws://", "ws://:80", "ws://h:0",
                          "ws://h:65536", "ws://h:8x", "ws://u@h", "ws://[::1"}) {
    std::string error;
    EXPECT_FALSE(ParseSocketUrl(bad, error)) << bad;
  }
}

TEST(ReconnectBackoff, DoublesToTheCapAndStartsOver) {
  ReconnectBackoff b(5ms, 5000ms, 0.25);
  std::vector<std::chrono::nanoseconds> waits;
  for (int i = 0; i < 14; ++i) waits.push_back(b.Next(0.0));  // no jitter
  // The wait before a pick is the smaller of 5 ms times 2^n and the cap: the tenth is 2560 ms, and
  // the eleventh would be 5120 ms, so it is cut to 5000 ms.
  const std::chrono::milliseconds expected[] = {5ms,    10ms,   20ms,   40ms,   80ms,
                                                160ms,  320ms,  640ms,  1280ms, 2560ms,
                                                5000ms, 5000ms, 5000ms, 5000ms};
  for (std::size_t i = 0; i < waits.size(); ++i) EXPECT_EQ(waits[i], expected[i]) << i;
  // The exponent stops with the cap: a server away for days cannot overflow it.
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(b.Next(0.0), 5000ms);
  // Ten doublings already pass the cap, so the counter may stand still at eleven or below even
  // after more than 100000 calls.
  EXPECT_LE(b.attempts(), 11u);
  b.Reset();
  EXPECT_EQ(b.Next(0.0), 5ms);
}

TEST(ReconnectBackoff, JitterOnlyShortensAndNeverPassesTheCap) {
  ReconnectBackoff b(5ms, 5000ms, 0.25);
  // Uses up the ten waits from 5 ms to 2560 ms, so each later call starts from the 5000 ms cap and
  // shows the jitter alone.
  for (int i = 0; i < 10; ++i) b.Next(0.0);
  auto almostQuarterOff = b.Next(0.999999);
  // The wait is the base times (1 - 0.25 x pick): 5000 x 0.75000025 is 3750.00125 ms. The strict
  // bound needs a result finer than a millisecond; rounding down to whole milliseconds would give
  // 3750 and fail.
  EXPECT_GT(almostQuarterOff, 3750ms);
  EXPECT_LT(almostQuarterOff, 3751ms);
  EXPECT_EQ(b.Next(0.5), 4375ms);
  EXPECT_EQ(b.Next(0.0), 5000ms);
  // Out-of-range picks are clamped rather than trusted.
  EXPECT_EQ(b.Next(7.0), 3750ms);
  // A pick below 0 counts as 0, so the wait cannot rise above the cap; 7.0 above counted as 1, the
  // full quarter off.
  EXPECT_EQ(b.Next(-1.0), 5000ms);
}

TEST(ReconnectBackoff, AZeroFirstWaitStillGrows) {
  ReconnectBackoff b(0ms, 5000ms, 0);
  auto first = b.Next(0);
  auto second = b.Next(0);
  // Doubling zero stays zero, and a client would then retry without a pause, so the first wait has
  // to be lifted above zero before it can grow.
  EXPECT_GT(first, 0ms);
  EXPECT_GT(second, first);
}

TEST(AckIds, WrapAndSkipPending) {
  AckIds ids;
  EXPECT_EQ(ids.Allocate(100), 0u);
  EXPECT_EQ(ids.Allocate(101), 1u);
  // Jumps to just below the largest 32-bit value, so the wrap is reached in two calls instead of
  // four billion.
  ids.SetNext(4294967294u);
  EXPECT_EQ(ids.Allocate(102), 4294967294u);
  EXPECT_EQ(ids.Allocate(103), 4294967295u);
  // Wrapped: 0 and 1 are still awaited, so the next free one is 2.
  EXPECT_EQ(ids.Allocate(104), 2u);
  // Complete returns the caller's own number that was given to Allocate, not the id sent on the
  // wire, and frees that id.
  EXPECT_EQ(ids.Complete(1), 101u);
  EXPECT_FALSE(ids.Complete(1));  // answered once only
  ids.SetNext(0);
  EXPECT_EQ(ids.Allocate(105), 1u);  // freed, so reused
  EXPECT_FALSE(ids.Complete(77));
  // This is 2^32. Cut to 32 bits it would become 0, which is still awaited for 100, so the range
  // must be checked before the value is narrowed.
  EXPECT_FALSE(ids.Complete(4294967296ull));
  // Forget takes the caller's number, 102, and not the wire id 4294967294 it was given; the next
  // line asks by the wire id.
  ids.Forget(102);
  EXPECT_FALSE(ids.Complete(4294967294u));
  // Still awaited are 0 for 100, 4294967295 for 103, 2 for 104 and 1 for 105.
  EXPECT_EQ(ids.pending(), 4u);
  ids.Clear();
  EXPECT_EQ(ids.pending(), 0u);
}

TEST(AckTable, ExpiresOneAtATimeOldestFirst) {
  AckTable t;
  int ran = 0;
  t.Add(1, "A", 10.0, [&](const Json&) { ++ran; });
  t.Add(2, "B", 10.5, [&](const Json&) { ++ran; });
  t.Add(3, "C", 20.0, [&](const Json&) { ++ran; });
  EXPECT_FALSE(t.ExpireOne(15.0, 5.0));  // exactly 5 s old is not older than 5 s
  // At 16.0 both A (6 s) and B (5.5 s) are over the limit, yet one call gives up only one of them.
  // The caller must call again for the next.
  EXPECT_EQ(t.ExpireOne(16.0, 5.0), 1u);
  EXPECT_EQ(t.ExpireOne(16.0, 5.0), 2u);
  EXPECT_FALSE(t.ExpireOne(16.0, 5.0));
  EXPECT_FALSE(t.Take(1));  // expired: its handler is gone
  auto c = t.Take(3);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->event, "C");
  // Neither expiry nor Take runs a handler; Take hands the entry over and leaves the call to its
  // receiver.
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(t.size(), 0u);
}

// Supplies two methods of the same signature and, through a shared log, several objects writing to
// one list, so that handler keys can be tested for both the object and the method they name.
struct Recorder {
  std::vector<std::string>* log;
  void A(const Json& d) { log->push_back("A" + DumpJson(d)); }
  void B(const Json&) { log->push_back("B"); }
};

TEST(EventHandlers, OrderReplaceAndIdentity) {
  std::vector<std::string> log;
  EventHandlers h;
  Recorder r1{&log}, r2{&log};
  h.Add("E", [&](const Json&) { log.push_back("first"); });
  h.Add(
      "E", [&](const Json& d) { r1.A(d); }, HandlerKey::Of(&r1, &Recorder::A));
  // No key is given here, so the returned id is the handle for removing this entry.
  HandlerId third = h.Add("E", [&](const Json&) { log.push_back("third"); });
  h.Add(
      "E", [&](const Json&) { r2.A(Json()); }, HandlerKey::Of(&r2, &Recorder::A));
  // Dispatch returns how many handlers ran. The second passes the event's data on and logs A1,
  // while the fourth passes a null of its own and logs Anull.
  EXPECT_EQ(h.Dispatch("E", Json(1)), 4u);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "A1", "third", "Anull"}));

  // Same method, other object: only r1's entry goes.
  log.clear();
  EXPECT_TRUE(h.Remove("E", HandlerKey::Of(&r1, &Recorder::A)));
  EXPECT_FALSE(h.Remove("E", HandlerKey::Of(&r1, &Recorder::A)));
  EXPECT_FALSE(h.Remove("E", HandlerKey::Of(&r2, &Recorder::B)));  // other method
  // The id is valid but belongs to E, so removing it under another event must fail and leave the
  // entry in place; the next line still finds it.
  EXPECT_FALSE(h.Remove("OTHER", third));
  EXPECT_TRUE(h.Remove("E", third));
  h.Dispatch("E", Json(2));
  EXPECT_EQ(log, (std::vector<std::string>{"first", "Anull"}));

  log.clear();
  // Replace has to drop both entries E still holds, or first and Anull would show up in the log
  // again.
  h.Replace("E", [&](const Json&) { log.push_back("only"); });
  h.Add("F", [&](const Json&) { log.push_back("f"); });
  h.Dispatch("E", Json());
  h.Dispatch("F", Json());
  EXPECT_EQ(log, (std::vector<std::string>{"only", "f"}));
  h.Clear();
  EXPECT_EQ(h.Dispatch("E", Json()), 0u);
  EXPECT_EQ(h.Count("F"), 0u);
}

TEST(EventHandlers, ChangesDuringADispatch) {
  std::vector<std::string> log;
  EventHandlers h;
  // Declared ahead and captured by reference, because the first handler is added before the second
  // one's id exists.
  HandlerId second = 0;
  h.Add("E", [&](const Json&) {
    log.push_back("1");
    h.Remove("E", second);                                    // not yet run: skipped
    h.Add("E", [&](const Json&) { log.push_back("late"); });  // from the next dispatch on
  });
  second = h.Add("E", [&](const Json&) { log.push_back("2"); });
  // The exception must be caught around this one handler: it may neither leave Dispatch nor keep
  // the handlers behind it from running.
  h.Add("E", [&](const Json&) { throw std::runtime_error("bad data"); });
  h.Add("E", [&](const Json&) { log.push_back("after a throw"); });
  h.Dispatch("E", Json());
  EXPECT_EQ(log, (std::vector<std::string>{"1", "after a throw"}));
  log.clear();
  h.Add("G", [&](const Json&) { h.Clear(); });
  h.Dispatch("E", Json());
  // The handler called late was added by the first dispatch and now runs once. This dispatch adds
  // another, which must wait for the next one. Removing the second handler again, now long gone,
  // does no harm.
  EXPECT_EQ(log, (std::vector<std::string>{"1", "after a throw", "late"}));
}

TEST(EventHandlers, DeadHandlersAreDropped) {
  EventHandlers h;
  bool alive = true;
  int ran = 0;
  // The third argument is an empty key, and the last is a check asked at dispatch time. Once it
  // returns false the handler is not run, and its entry is removed from the list, as the count of
  // 0 at the end shows.
  h.Add(
      "E", [&](const Json&) { ++ran; }, {}, [&] { return alive; });
  h.Dispatch("E", Json());
  alive = false;
  h.Dispatch("E", Json());
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(h.Count("E"), 0u);
}

TEST(EventHandlers, ErrorHandlersOnAnotherThread) {
  // The "error" list is run on the I/O thread while the main thread edits it.
  EventHandlers h;
  std::atomic<int> ran{0};
  std::atomic<bool> stop{false};
  std::thread io([&] {
    while (!stop) h.Dispatch("error", Json());
  });
  // Each round changes the list while the other thread may be walking it. These handlers may be
  // removed before they run, so ran can still be 0 after the loop.
  for (int i = 0; i < 2000; ++i) {
    auto id = h.Add("error", [&](const Json&) { ++ran; });
    h.Remove("error", id);
  }
  h.Add("error", [&](const Json&) { ++ran; });
  // Read after the last handler is in place, so the wait below ends only when a handler has run
  // since then.
  int before = ran;
  while (ran == before) std::this_thread::yield();
  // Must come before the join, since the other thread loops until it sees the flag. The join in
  // turn must come before h and ran go out of scope, because the thread uses both by reference.
  stop = true;
  io.join();
  EXPECT_GT(ran.load(), 0);
}

// ---- Frame heads ----

constexpr char kUpgradeAnswer[] =
    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";

// One frame as a server sends it: unmasked unless a key is given.
std::string Frame(std::uint8_t op, std::size_t size, bool fin = true, bool masked = false) {
  std::string f;
  f += static_cast<char>((fin ? 0x80 : 0) | op);
  const char mask = masked ? '\x80' : 0;
  // Sizes below 126 sit in the second byte itself. Otherwise that byte holds 126 or 127 and the
  // size follows in two or eight bytes, highest first: 300 gives 126, 01, 2c, and 70000 gives 127
  // and eight bytes ending in 01 11 70.
  if (size < 126) {
    f += static_cast<char>(mask | static_cast<char>(size));
  } else if (size < 65536) {
    f += static_cast<char>(mask | 126);
    f += static_cast<char>(size >> 8);
    f += static_cast<char>(size & 0xff);
  } else {
    f += static_cast<char>(mask | 127);
    for (int shift = 56; shift >= 0; shift -= 8) f += static_cast<char>((size >> shift) & 0xff);
  }
  // The key has no zero byte, because appending a C string stops at the first one. The payload is
  // not combined with the key, which is enough for tests that check message ends and not contents.
  if (masked) f += "\x01\x02\x03\x04";
  return f + std::string(size, 'x');
}

constexpr std::uint8_t kText = 0x1, kBinary = 0x2, kMore = 0x0, kClose = 0x8, kPing = 0x9,
                       kPong = 0xa;

// A message is ready exactly once its last byte has come, whichever way the
// stream is cut: the answer to the upgrade is skipped, and lengths of every
// width, fragments and pongs between them are followed.
TEST(FrameScanner, AMessageIsReadyOnceItsLastByteHasCome) {
  // The sizes 125, 126 and 70000 need the three widths of length, and size 0 ends with its head.
  // The sixth entry is four frames but one message: three fragments with a pong between them.
  const std::vector<std::string> messages = {
      Frame(kText, 0),
      Frame(kText, 90),
      Frame(kText, 125),
      Frame(kText, 126),
      Frame(kBinary, 70000),
      Frame(kText, 10, false) + Frame(kPong, 4) + Frame(kMore, 300, false) + Frame(kMore, 1),
      Frame(kText, 5, true, true),
  };
  std::string stream = kUpgradeAnswer;
  std::vector<std::size_t> ends;  // where each message's last byte is
  for (const auto& m : messages) {
    stream += m;
    ends.push_back(stream.size());
  }
  // Single bytes cut through the upgrade answer and the frame heads, 1536 splits the 70000-byte
  // frame over many calls, and the last size brings all the messages in one call, where they must
  // be counted and given out one by one.
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{7}, std::size_t{1536}, stream.size()}) {
    FrameScanner scanner;
    std::size_t fed = 0, read = 0;
    while (fed < stream.size()) {
      const std::size_t n = std::min(piece, stream.size() - fed);
      scanner.Feed(stream.data() + fed, n);
      fed += n;
      // Read whatever is ready, as the link does, and no more.
      while (read < ends.size() && ends[read] <= fed) {
        ASSERT_TRUE(scanner.MessageReady()) << "message " << read << ", pieces of " << piece;
        scanner.MessageRead();
        ++read;
      }
      // With all finished messages read, nothing more may be offered. This catches a scanner that
      // reports a message before its last byte.
      ASSERT_FALSE(scanner.MessageReady()) << "after " << fed << " bytes, pieces of " << piece;
    }
    EXPECT_EQ(read, ends.size());
  }
}

// What Beast answers by writing (a ping, a close) is left to the
// asynchronous read; once that read has taken the message behind it, the
// messages after it are ready again.
TEST(FrameScanner, PingsAndClosesAreLeftToTheAsynchronousRead) {
  struct Case {
    std::string name;
    std::string frames;
    bool ready;
  };
  const Case cases[] = {
      {"a ping first", Frame(kPing, 4) + Frame(kText, 20), false},
      {"a ping between fragments", Frame(kText, 3, false) + Frame(kPing, 0) + Frame(kMore, 3),
       false},
      {"a close", Frame(kClose, 2), false},
      {"an unknown kind", Frame(0x3, 1) + Frame(kText, 1), false},
      {"a pong first", Frame(kPong, 4) + Frame(kText, 20), true},
      {"only the first fragment", Frame(kText, 3, false), false},
      {"the answer not ended", "", false},
  };
  for (const auto& c : cases) {
    FrameScanner scanner;
    // The case is picked by its name, so renaming it in the table would change its input. Its
    // answer lacks the final line feed, so the head has not ended and no frame may be looked for.
    const std::string stream =
        (c.name == "the answer not ended" ? "HTTP/1.1 101 OK\r\n\r" : kUpgradeAnswer) + c.frames;
    scanner.Feed(stream.data(), stream.size());
    EXPECT_EQ(scanner.MessageReady(), c.ready) << c.name;
  }
  FrameScanner scanner;
  const std::string stream = kUpgradeAnswer + Frame(kPing, 4) + Frame(kText, 20) + Frame(kText, 9);
  scanner.Feed(stream.data(), stream.size());
  // Both texts are complete, but the ping ahead of them still has to be answered, so neither is
  // offered yet.
  EXPECT_FALSE(scanner.MessageReady());
  scanner.MessageRead();  // the asynchronous read answered the ping and took the first text
  EXPECT_TRUE(scanner.MessageReady());
  scanner.MessageRead();
  EXPECT_FALSE(scanner.MessageReady());
}

// A message read that the heads never showed means the count is off: the
// synchronous read is never offered again on that stream.
TEST(FrameScanner, AMessageItDidNotSeeStopsItForGood) {
  FrameScanner scanner;
  const std::string first = std::string(kUpgradeAnswer) + Frame(kText, 2);
  scanner.Feed(first.data(), first.size());
  scanner.MessageRead();
  scanner.MessageRead();  // one more than there was
  // Two messages, so that one would be left over if the surplus read were merely set off against
  // the next arrival. Still not being ready shows that the scanner has stopped, not that its count
  // is one short.
  const std::string more = Frame(kText, 2) + Frame(kText, 2);
  scanner.Feed(more.data(), more.size());
  EXPECT_FALSE(scanner.MessageReady());
}

}  // namespace
}  // namespace kalvora::protocol::socketio
