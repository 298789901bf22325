/*
 * Requests go out through Emit, which logs the plain body and then wraps it with the cipher.
 * Incoming bodies take the reverse path through OpenAndLog, which unwraps first and logs after.
 * The Send, Ask and Listen calls share these steps, so the log shows readable bodies in both
 * directions.
 */
#include "core/RequestChannel.h"

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "protocol/SecureEncryptor.h"

namespace kalvora {

using protocol::Json;

RequestChannel::RequestChannel(GameSocket* socket)
    : RequestChannel(socket, GameManager::MyEncryptor()) {}

// Only the cipher's address is kept, and reply handlers copy that pointer, so the cipher must
// outlive them as well as the channel.
RequestChannel::RequestChannel(GameSocket* socket, const protocol::SecureEncryptor& cipher)
    : socket_(socket), cipher_(&cipher) {}

void RequestChannel::Send(std::string_view event, const Json& body, std::string_view requestLog,
                          std::string_view unlogged) {
  if (!socket_) return;
  Emit(event, body, requestLog, unlogged, nullptr);
}

std::string RequestChannel::Logged(const Json& body, std::string_view unlogged) {
  if (unlogged.empty() || !body.is_object()) return protocol::DumpJson(body);
  const auto it = body.find(unlogged);
  if (it == body.end()) return protocol::DumpJson(body);
  Json shown = Json::object();
  for (const auto& [key, value] : body.items())
    if (key != unlogged) shown[key] = value;
  // A string "abc" is logged as "(3 characters)"; size() counts bytes, so a two-byte UTF-8 letter
  // counts as 2.
  shown[std::string(unlogged)] =
      it->is_string()
          ? "(" + std::to_string(it->get_ref<const std::string&>().size()) + " characters)"
          : std::string("(not logged)");
  return protocol::DumpJson(shown);
}

void RequestChannel::Emit(std::string_view event, const Json& body, std::string_view requestLog,
                          std::string_view unlogged, GameSocket::AckHandler ack) {
  const std::string prefix =
      requestLog.empty() ? "Client " + std::string(event) + " : " : std::string(requestLog);
  ExtentionMethods::Log(prefix + Logged(body, unlogged));
  Json envelope = cipher_->EncryptSendJson(body);
  if (ack)
    socket_->Emit(std::string(event), envelope, std::move(ack));
  else
    socket_->Emit(std::string(event), envelope);
}

const Json& RequestChannel::FirstArgument(const Json& args) {
  // Static because the function returns a reference, which must stay valid after the call.
  static const Json kNull;
  return args.is_array() && !args.empty() ? args[0] : kNull;
}

std::optional<Json> RequestChannel::OpenAndLog(const protocol::SecureEncryptor& cipher,
                                               const Json& envelope, const std::string& line,
                                               std::string& error, std::string_view unlogged) {
  // The cipher switch is read for each message, so a change applies from the next one. On failure
  // nothing is logged here; the caller reports the error.
  auto body = cipher.OpenEnvelope(envelope, cipher.NetworkCipherOn(), error);
  if (body) ExtentionMethods::Log(line + Logged(*body, unlogged));
  return body;
}

void RequestChannel::LogUnreadable(const std::string& line, const std::string& error) {
  ExtentionMethods::Log(line + "unreadable: " + error);
}

}  // namespace kalvora
