// kalvora-tool socket, run as the built program against the npm server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/Json.h"
#include "protocol/SecureEncryptor.h"
#include "support/Certificates.h"
#include "support/Command.h"
#include "support/Servers.h"

namespace kalvora::protocol {
namespace {

using namespace std::chrono_literals;
using testing::FixtureOptions;
using testing::FixtureServer;

// One finished run of the tool: its exit status and its stdout, one JSON value per line. Of picks
// the objects that have a given key, in printed order, since the key tells what kind of line it
// is.
struct ToolRun {
  int status = -1;
  std::vector<Json> lines;
  std::vector<Json> Of(const char* key) const {
    std::vector<Json> out;
    for (const auto& l : lines)
      if (l.is_object() && l.contains(key)) out.push_back(l);
    return out;
  }
};

// Every argument is quoted, so JSON with quotes and braces reaches the tool unchanged. Standard
// error is thrown away, which leaves only the tool's stdout to parse.
ToolRun Tool(const std::vector<std::string>& args) {
  std::string cmd = testing::ShellQuote(KALVORA_TOOL_PATH) + " socket";
  for (const auto& a : args) cmd += " " + testing::ShellQuote(a);
  cmd += " 2>/dev/null";
  const testing::CommandRun command = testing::RunCommand(cmd);
  ToolRun run;
  run.status = command.status;
  for (const std::string& line : testing::SplitLines(command.output)) {
    auto j = ParseJson(line);
    // A bad line becomes a JSON string instead of vanishing. Of passes over it, but it still shows
    // up when a test looks at the first or last line.
    run.lines.push_back(j ? *j : Json("unparsable line"));
  }
  return run;
}

TEST(SocketTool, EmitsInOrderAndPrintsEachAcknowledgement) {
  FixtureServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  ToolRun r = Tool({"--url", server.url(), "--emit", "echo", R"({"a":1})", "--emit", "whoami", "{}",
                    "--emit", "ack_later", R"({"delay":100})", "--ack"});
  EXPECT_EQ(r.status, 0);
  auto connects = r.Of("connect");
  ASSERT_EQ(connects.size(), 1u);
  // The session id is kept to compare with the whoami answer, which must come from this same
  // connection.
  const std::string sid = connects[0]["connect"];
  EXPECT_EQ(r.lines.front(), connects[0]);
  auto acks = r.Of("ack");
  ASSERT_EQ(acks.size(), 3u);
  EXPECT_EQ(DumpJson(acks[0]), R"({"ack":"echo","data":[{"a":1}]})");
  EXPECT_EQ(acks[1]["ack"], "whoami");
  EXPECT_EQ(acks[1]["data"], Json::array({sid}));
  // The delayed answer still has to be printed before the tool disconnects, so --ack must hold the
  // connection open for it.
  EXPECT_EQ(DumpJson(acks[2]), R"({"ack":"ack_later","data":[{"delay":100}]})");
  EXPECT_EQ(r.lines.back(), Json::parse(R"({"disconnect":true})"));
  // Only the type is checked, and a run that prints no round-trip time passes too.
  for (const auto& rtt : r.Of("rtt_ms")) EXPECT_TRUE(rtt["rtt_ms"].is_number());
}

TEST(SocketTool, ListensForEventsAndKeepsReconnecting) {
  FixtureServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  // A push of 5 yields ticks 0 to 4. Then close_transport makes the server drop the link, and the
  // listening second gives the tool time to come back.
  ToolRun r = Tool({"--url", server.url(), "--emit", "push", R"({"count":5})", "--emit",
                    "close_transport", "{}", "--listen", "1"});
  EXPECT_EQ(r.status, 0);
  std::vector<Json> ticks;
  for (const auto& e : r.Of("event"))
    if (e["event"] == "tick") ticks.push_back(e["data"]["i"]);
  EXPECT_EQ(ticks, (std::vector<Json>{0, 1, 2, 3, 4}));
  auto connects = r.Of("connect");
  ASSERT_GE(connects.size(), 2u) << "the link the server closed came back";
  // The connect lines carry the session id, so two different lines mean a new session.
  EXPECT_NE(connects[0], connects[1]);
  EXPECT_GE(r.Of("disconnect").size(), 2u);  // the server's close, then the tool's own
}

TEST(SocketTool, EnvelopeUsesTheSettingsCipher) {
  FixtureOptions fo;
  // Without trace the server would not print the packets that the last check waits for.
  fo.trace = true;
  FixtureServer server(fo);
  ASSERT_TRUE(server.ok()) << server.error();
  auto cipher = SecureEncryptor::FromSettings();
  ASSERT_TRUE(cipher);
  Json body = Json::parse(R"({"UserId":7,"Name":"Asha"})");
  ToolRun r =
      Tool({"--url", server.url(), "--emit", "echo", DumpJson(body), "--ack", "--envelope", "on"});
  EXPECT_EQ(r.status, 0);
  auto acks = r.Of("ack");
  ASSERT_EQ(acks.size(), 1u);
  // The server echoed the envelope; the tool opened it again.
  EXPECT_EQ(acks[0]["data"], Json::array({body}));
  // In a Socket.IO packet the 2 stands for an event and the 0 is the acknowledgement id of the
  // first emit. The match is on exact text, so encrypting the same body here and in the tool must
  // give the same result.
  const std::string onWire = "20[\"echo\"," + DumpJson(cipher->EncryptSendJson(body)) + "]";
  // The tool has exited by now, but the fixture's reader thread may not have taken in the line
  // yet, hence the wait.
  EXPECT_TRUE(server.WaitForLine(
      [&](const nlohmann::json& j) { return j.value("packet", "") == onWire; }, 2s))
      << onWire;
}

TEST(SocketTool, TrustsOnlyWhatItIsTold) {
  FixtureOptions fo;
  fo.tls = FixtureOptions::Tls::Trusted;
  FixtureServer server(fo);
  ASSERT_TRUE(server.ok()) << server.error();
  // No --ca is given, so the test authority is unknown to the tool: it must fail with status 1 and
  // one error line, before any connect line. The second run differs by --ca and succeeds against
  // the same server.
  ToolRun refused = Tool({"--url", server.url(), "--emit", "echo", "{}"});
  EXPECT_EQ(refused.status, 1);
  ASSERT_EQ(refused.Of("error").size(), 1u);
  EXPECT_NE(refused.Of("error")[0]["error"].get<std::string>().find("certificate verify failed"),
            std::string::npos);
  EXPECT_TRUE(refused.Of("connect").empty());

  ToolRun trusted = Tool({"--url", server.url(), "--ca", testing::TestCertificates().caCert,
                          "--emit", "echo", R"({"x":true})", "--ack"});
  EXPECT_EQ(trusted.status, 0);
  ASSERT_EQ(trusted.Of("ack").size(), 1u);
  EXPECT_EQ(trusted.Of("ack")[0]["data"], Json::parse(R"([{"x":true}])"));
}

// Status 2 is kept apart from the 1 of a refused connection. No server is started; the url merely
// fills in the required argument so that the other mistake is the one tested. The array [1] is
// valid JSON, yet it is refused once the envelope is on.
TEST(SocketTool, BadUsage) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {},
           {"--emit", "echo", "{}"},
           {"--url", "ws://127.0.0.1:1", "--emit", "echo", "{not json"},
           {"--url", "ws://127.0.0.1:1", "--listen", "-1"},
           {"--url", "ws://127.0.0.1:1", "--envelope", "maybe"},
           {"--url", "ws://127.0.0.1:1", "--envelope", "on", "--emit", "echo", "[1]"},
           {"--url", "ws://127.0.0.1:1", "--frobnicate"}}) {
    EXPECT_EQ(Tool(args).status, 2) << ::testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace kalvora::protocol
