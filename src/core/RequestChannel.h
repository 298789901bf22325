// The one way the program talks to the game server. Every request is logged,
// put in the envelope (enciphered when the server says so) and emitted;
// every acknowledgement and push is taken out of its envelope, logged, read
// by its message reader and handed over as a struct, once:
//
//   RequestChannel(socket).Ask(EventName::LOGIN, body, *this, protocol::ReadLoginAnswer,
//       [this](const Reply<protocol::LoginContent>& reply) { ... }, {.answerLog = "LOGIN Responce:
//       "});
//
// Log lines, by default: "Client " + event + " : " + body before sending,
// event + " Responce : " + body for an acknowledgement, "Server " + event +
// " : " + body for a push; each call may name its own prefix where the
// established text differs. Only message bodies are logged: the cipher's
// passphrase and IV never pass through here, and cipher texts are not logged.
//
// A reply reaches its caller only while the component that asked is alive;
// the same holds for the handler of a push. An answer that does not come out
// of its envelope (bad cipher text, not JSON) or that its reader refuses is a
// failure with a reason (Reply::error), never a success with defaults and
// never a server refusal; a push that cannot be read is logged and dropped.
//
// Main thread only (the socket hands everything over on the main thread).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/GameSocket.h"
#include "platform/engine/Component.h"
#include "protocol/Json.h"
#include "protocol/messages/Read.h"

namespace kalvora {

namespace protocol {
class SecureEncryptor;
}

// What an acknowledged request comes back with: exactly one of the content
// (the answer read, and for a standard response its status was 200), a
// refusal by the server (its StatusCode and Message), or a failure to read
// the answer (error).
template <class T>
struct Reply {
  std::optional<T> value;
  std::int64_t StatusCode = 0;
  std::string Message;
  std::string error;

  bool ok() const { return value.has_value(); }
  bool unreadable() const { return !error.empty(); }
  bool refused() const { return !value && error.empty(); }
};

namespace channel_detail {

template <class R>
struct ReplyOf {
  using type = Reply<R>;
  static type From(protocol::Read<R> read) {
    type reply;
    if (!read) {
      reply.error = std::move(read.error);
      return reply;
    }
    reply.StatusCode = protocol::kStatusSuccess;
    reply.value = std::move(*read.value);
    return reply;
  }
};

// A standard response hands over its content on success and its status and
// message otherwise.
template <class C>
struct ReplyOf<protocol::Answer<C>> {
  using type = Reply<C>;
  static type From(protocol::Read<protocol::Answer<C>> read) {
    type reply;
    if (!read) {
      reply.error = std::move(read.error);
      return reply;
    }
    auto& answer = *read.value;
    reply.StatusCode = answer.StatusCode;
    reply.Message = std::move(answer.Message);
    if (answer.ok()) reply.value = std::move(answer.Content);
    return reply;
  }
};

template <class ReaderFn>
using ReadOf = std::invoke_result_t<ReaderFn, const protocol::Json&>;

template <class T>
struct ReadValue;
template <class T>
struct ReadValue<protocol::Read<T>> {
  using type = T;
};

}  // namespace channel_detail

// The Reply type an Ask with this reader hands over.
template <class ReaderFn>
using ReplyFor = typename channel_detail::ReplyOf<
    typename channel_detail::ReadValue<channel_detail::ReadOf<ReaderFn>>::type>::type;

class RequestChannel {
 public:
  struct AskLog {
    std::string_view requestLog = {};  // default "Client " + event + " : "
    std::string_view answerLog = {};   // default event + " Responce : "
  };

  // Uses the program's cipher (GameManager::MyEncryptor).
  explicit RequestChannel(GameSocket* socket);
  RequestChannel(GameSocket* socket, const protocol::SecureEncryptor& cipher);

  // Whether there is a socket to talk on; every call is a no-op without one.
  explicit operator bool() const { return socket_ != nullptr; }

  // A request without acknowledgement. `requestLog` as in AskLog. A body
  // field named `unlogged` (a payload too big to log) is logged by its size.
  void Send(std::string_view event, const protocol::Json& body, std::string_view requestLog = {},
            std::string_view unlogged = {});

  // A request whose acknowledgement is read by `reader` and handed to `done`
  // as a ReplyFor<reader>, if `owner` still lives.
  template <class ReaderFn, class Done>
  void Ask(std::string_view event, const protocol::Json& body, engine::Component& owner,
           ReaderFn reader, Done done, AskLog log = {}) {
    using Out = ReplyFor<ReaderFn>;
    using Maker = channel_detail::ReplyOf<
        typename channel_detail::ReadValue<channel_detail::ReadOf<ReaderFn>>::type>;
    if (!socket_) return;
    const std::string answerLog =
        log.answerLog.empty() ? std::string(event) + " Responce : " : std::string(log.answerLog);
    Emit(event, body, log.requestLog, {},
         [life = owner.ref().life(), cipher = cipher_, answerLog, reader = std::move(reader),
          done = std::move(done)](const protocol::Json& args) mutable {
           if (!life || !life->alive) return;
           std::string error;
           auto opened = OpenAndLog(*cipher, FirstArgument(args), answerLog, error);
           Out reply = opened ? Maker::From(reader(*opened)) : Out{};
           if (!opened) reply.error = std::move(error);
           if (reply.unreadable()) LogUnreadable(answerLog, reply.error);
           done(reply);
         });
  }

  // A push handler (added with On, or with OnReplace when `replace`): the
  // body read by `reader`, handed to `handler` as the message, while `owner`
  // lives. `pushLog` defaults to "Server " + event + " : "; `unlogged` as in
  // Send.
  template <class ReaderFn, class Handler>
  GameSocket::HandlerId Listen(std::string_view event, engine::Component& owner, ReaderFn reader,
                               Handler handler, std::string_view pushLog = {}, bool replace = false,
                               std::string_view unlogged = {}) {
    if (!socket_) return 0;
    const std::string line =
        pushLog.empty() ? "Server " + std::string(event) + " : " : std::string(pushLog);
    GameSocket::Handler h = [life = owner.ref().life(), cipher = cipher_, line,
                             hidden = std::string(unlogged), reader = std::move(reader),
                             handler = std::move(handler)](const protocol::Json& data) mutable {
      if (!life || !life->alive) return;
      std::string error;
      auto opened = OpenAndLog(*cipher, data, line, error, hidden);
      if (!opened) return LogUnreadable(line, error);
      auto message = reader(*opened);
      if (!message) return LogUnreadable(line, message.error);
      handler(*message.value);
    };
    return replace ? socket_->OnReplace(std::string(event), std::move(h))
                   : socket_->On(std::string(event), std::move(h));
  }

  GameSocket* socket() const { return socket_; }

 private:
  void Emit(std::string_view event, const protocol::Json& body, std::string_view requestLog,
            std::string_view unlogged, GameSocket::AckHandler ack);
  // The body as logged: the field `unlogged`, if any, by its size only.
  static std::string Logged(const protocol::Json& body, std::string_view unlogged);
  static const protocol::Json& FirstArgument(const protocol::Json& args);
  // The body out of its envelope, logged under `line`; none (reason in
  // `error`) when it cannot be opened.
  static std::optional<protocol::Json> OpenAndLog(const protocol::SecureEncryptor& cipher,
                                                  const protocol::Json& envelope,
                                                  const std::string& line, std::string& error,
                                                  std::string_view unlogged = {});
  static void LogUnreadable(const std::string& line, const std::string& error);

  GameSocket* socket_;
  const protocol::SecureEncryptor* cipher_;
};

}  // namespace kalvora
