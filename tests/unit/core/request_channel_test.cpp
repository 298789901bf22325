// The request channel: what it logs and emits, how an acknowledgement or a
// push reaches its handler as a struct, and what happens when the answer
// cannot be read or its asker is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RequestChannel.h"
#include "platform/headless/TestWorld.h"
#include "protocol/messages/Session.h"
#include "support.h"
#include "support/FakeSocket.h"

namespace kalvora {
namespace {

using protocol::Json;
using testing::FakeSocket;

// An empty component, since Ask and Listen take one as the owner whose life bounds the handler.
class Asker : public engine::Component {};

// Runs each test against a fake socket that records what is sent, with one asker in a headless
// world. The base fixture supplies a fresh log file, which Logged reads back.
class RequestChannelTest : public test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    asker = world.engine().CreateObject("Asker")->AddComponent<Asker>();
  }
  // Whether one log entry's text is exactly `line` (an entry is "\n" + time
  // + " \n" + text).
  bool Logged(const std::string& line) {
    // Closed first so that what was logged is in the file before it is read. Logging may go on
    // afterwards: the push test logs again after a call to this.
    ExtentionMethods::CloseLog();
    const std::string text = LogText();
    // A hit may be only the start of a longer entry, so the search goes on one character further
    // instead of giving up at the first.
    for (size_t at = text.find(" \n" + line); at != std::string::npos;
         at = text.find(" \n" + line, at + 1)) {
      const size_t end = at + 2 + line.size();
      // An entry has no line break of its own at the end: it stops at the end of the file or at
      // the "\n" that opens the next entry.
      if (end == text.size() || text[end] == '\n') return true;
    }
    return false;
  }

  engine::TestWorld world;
  FakeSocket socket;
  Asker* asker = nullptr;
};

TEST_F(RequestChannelTest, SendLogsThenEmitsTheBodyInItsEnvelope) {
  RequestChannel channel(&socket);
  // The third argument replaces the log prefix. The call below leaves it out and gets the default,
  // "Client LEAVE_TABLE : ".
  channel.Send("UPDATE_PLAYER_STATUS", Json{{"UserId", "7"}, {"Status", 2}},
               "Clint UPDATE_PLAYER_STATUS : ");
  channel.Send("LEAVE_TABLE", Json{{"UserId", "7"}});
  ASSERT_EQ(socket.sent.size(), 2u);
  EXPECT_EQ(socket.sent[0].body, (Json{{"UserId", "7"}, {"Status", 2}}));
  // Send expects no answer, so it leaves no acknowledgement callback with the socket.
  EXPECT_FALSE(socket.sent[0].ack);
  EXPECT_TRUE(Logged(R"(Clint UPDATE_PLAYER_STATUS : {"UserId":"7","Status":2})"));
  EXPECT_TRUE(Logged(R"(Client LEAVE_TABLE : {"UserId":"7"})"));
  // What travels is the envelope, not the body (the cipher is on for the
  // configured server), and the cipher text is not logged.
  const Json envelope = GameManager::MyEncryptor().EncryptSendJson(Json{{"UserId", "7"}});
  ASSERT_TRUE(envelope["Data"].is_string());
  EXPECT_EQ(LogText().find(envelope["Data"].get<std::string>()), std::string::npos);
}

TEST_F(RequestChannelTest, AskHandsOverTheContentOfASuccessOnce) {
  std::vector<protocol::PlayerInfoContent> got;
  // The channel is a temporary, gone at the end of this statement, yet the answer given later
  // still reaches the handler. What the callback needs must therefore not live in the channel.
  RequestChannel(&socket).Ask(
      "GET_PLAYER_INFO", Json{{"UserId", "7"}}, *asker, protocol::ReadPlayerInfoAnswer,
      [&](const Reply<protocol::PlayerInfoContent>& reply) {
        // Checked before the value is dereferenced below. In a lambda an ASSERT leaves only the
        // lambda, so a failure here also shows up as an empty `got`.
        ASSERT_TRUE(reply.ok());
        EXPECT_EQ(reply.StatusCode, 200);
        got.push_back(*reply.value);
      },
      {.requestLog = "Clint GET_PLAYER_INFO : ", .answerLog = "GETUSERDETAIL Responce : "});
  EXPECT_TRUE(Logged(R"(Clint GET_PLAYER_INFO : {"UserId":"7"})"));
  ASSERT_TRUE(socket.Answer("GET_PLAYER_INFO",
                            Json{{"StatusCode", 200}, {"Content", {{"Silver", 40}, {"IsAd", 1}}}}));
  // The first answer used up the callback, so a second one finds nobody waiting and the handler is
  // not run again.
  EXPECT_FALSE(socket.Answer("GET_PLAYER_INFO", Json{{"StatusCode", 200}}));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Silver, 40);
  EXPECT_EQ(got[0].IsAd, 1);
  EXPECT_TRUE(
      Logged(R"(GETUSERDETAIL Responce : {"StatusCode":200,"Content":{"Silver":40,"IsAd":1}})"));
}

TEST_F(RequestChannelTest, AskTellsARefusalFromAnAnswerThatCannotBeRead) {
  struct Outcome {
    Json answer;
    bool ok, refused, unreadable;
    std::int64_t status;
    std::string message;
  };
  // A refusal is an object without a success status; a missing StatusCode counts as 0. An answer
  // of the wrong shape is unreadable instead, and then the status stays 0 even where the body said
  // 200, as with the array Content.
  const Outcome cases[] = {
      {Json{{"StatusCode", 405}, {"Message", "Back at six"}}, false, true, false, 405,
       "Back at six"},
      {Json{{"Message", "x"}}, false, true, false, 0, "x"},
      {Json{{"StatusCode", 200}, {"Content", Json::array({1, 2})}}, false, false, true, 0, ""},
      {Json::array({1}), false, false, true, 0, ""},
      // An envelope whose Data does not decipher is not a refusal either.
      {Json{{"Data", "not a cipher text"}}, false, false, true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(protocol::DumpJson(c.answer));
    int calls = 0;
    RequestChannel(&socket).Ask("PLAYER_LOGIN", Json::object(), *asker, protocol::ReadLoginAnswer,
                                [&](const Reply<protocol::LoginContent>& reply) {
                                  ++calls;
                                  EXPECT_EQ(reply.ok(), c.ok);
                                  EXPECT_EQ(reply.refused(), c.refused);
                                  EXPECT_EQ(reply.unreadable(), c.unreadable);
                                  EXPECT_EQ(reply.StatusCode, c.status);
                                  EXPECT_EQ(reply.Message, c.message);
                                });
    // The test's answers are enveloped as the server would, except the raw one.
    auto& sent = socket.sent.back();
    // Taken out of the record and nulled there, so that the socket holds no callback that was
    // already run.
    auto ack = std::move(sent.ack);
    sent.ack = nullptr;
    // An answer that has Data is already an envelope. Enciphering it again would give one that
    // deciphers well, and the failure this case wants would not arise.
    if (c.answer.is_object() && c.answer.contains("Data"))
      ack(Json::array({c.answer}));
    else
      ack(Json::array({GameManager::MyEncryptor().EncryptSendJson(c.answer)}));
    // Success, refusal or unreadable, the handler hears of an answer exactly once.
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(RequestChannelTest, NoAnswerReachesAnAskerThatIsGone) {
  int calls = 0;
  RequestChannel(&socket).Ask("REQUEST_TABLE", Json::object(), *asker, protocol::ReadTableAnswer,
                              [&](const Reply<protocol::TableAnswer>&) { ++calls; });
  world.engine().Destroy(asker->gameObject());
  // Lets a frame pass so that the destruction is complete before the answer comes.
  world.Frames(1);
  // True means the socket still had the callback and ran it; it is the callback that finds its
  // asker gone and leaves the handler alone.
  EXPECT_TRUE(socket.Answer("REQUEST_TABLE", Json{{"RoomId", "T-1"}}));
  EXPECT_EQ(calls, 0);
}

TEST_F(RequestChannelTest, PushesAreReadOrDropped) {
  std::vector<protocol::BalancePush> pushes;
  RequestChannel(&socket).Listen("ON_UPDATE_PLAYER_CHIPS", *asker, protocol::ReadBalancePush,
                                 [&](const protocol::BalancePush& p) { pushes.push_back(p); });
  socket.Push("ON_UPDATE_PLAYER_CHIPS", Json{{"Gold", 1}, {"Silver", 2}, {"Diamonds", 3}});
  EXPECT_TRUE(Logged(R"(Server ON_UPDATE_PLAYER_CHIPS : {"Gold":1,"Silver":2,"Diamonds":3})"));
  socket.Push("ON_UPDATE_PLAYER_CHIPS", Json::array({1, 2, 3}));       // not an object
  socket.Raise("ON_UPDATE_PLAYER_CHIPS", Json{{"Data", "garbled!"}});  // does not decipher
  // Of the three pushes only the first could be read; the array and the garbled envelope were
  // dropped before the handler.
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0].Diamonds, 3);
  EXPECT_TRUE(
      Logged("Server ON_UPDATE_PLAYER_CHIPS : unreadable: ON_UPDATE_PLAYER_CHIPS: the body is not "
             "an object"));
  // Gone with its owner.
  world.engine().Destroy(asker->gameObject());
  world.Frames(1);
  // A well-formed push, so only the missing owner can keep it from the handler.
  socket.Push("ON_UPDATE_PLAYER_CHIPS", Json{{"Gold", 9}});
  EXPECT_EQ(pushes.size(), 1u);
}

// A null socket is a valid state of the channel: it tests as false, and each call returns without
// logging in or waiting for anything.
TEST_F(RequestChannelTest, WithoutASocketNothingHappens) {
  RequestChannel channel(nullptr);
  EXPECT_FALSE(channel);
  channel.Send("LEAVE_TABLE", Json::object());
  channel.Ask("REQUEST_TABLE", Json::object(), *asker, protocol::ReadTableAnswer,
              [](const Reply<protocol::TableAnswer>&) { FAIL(); });
  // 0 stands for no registration, as there is no socket to listen on.
  EXPECT_EQ(channel.Listen("X", *asker, protocol::ReadBalancePush, [](const auto&) {}), 0u);
}

}  // namespace
}  // namespace kalvora
