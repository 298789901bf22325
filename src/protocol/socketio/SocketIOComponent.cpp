#include "protocol/socketio/SocketIOComponent.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <exception>

#include "platform/engine/Engine.h"
#include "platform/services/Log.h"
#include "protocol/SharedSettings.h"
#include "protocol/socketio/Packet.h"

namespace kalvora::protocol {

namespace {

constexpr std::string_view kLog = "Socket";

std::chrono::milliseconds Millis(double ms, double floor) {
  return std::chrono::milliseconds(static_cast<long long>(std::max(ms, floor)));
}

bool IsLocalEvent(std::string_view name) {
  return name == "connect" || name == "disconnect" || name == "error";
}

}  // namespace

SocketIOComponent::SocketIOComponent() {
  handlers_.SetLogPrefix(std::string(kLog));
}

SocketIOComponent::~SocketIOComponent() = default;

void SocketIOComponent::Awake() {
  if (const auto* settings = CurrentSharedSettings()) {
    const auto& server = settings->game.CurrentServer();
    if (!server.SocketServerURL.empty()) url = server.SocketServerURL;
  }
}

void SocketIOComponent::Start() {
  if (autoConnect) Connect();
}

void SocketIOComponent::Configure(const nlohmann::json& p) {
  if (!p.is_object()) return;
  auto text = [&](const char* key, std::string& out) {
    if (auto it = p.find(key); it != p.end() && it->is_string()) out = it->get<std::string>();
  };
  auto number = [&](const char* key, double& out) {
    if (auto it = p.find(key); it != p.end() && it->is_number()) out = it->get<double>();
  };
  text("url", url);
  text("caFile", caFile);
  if (auto it = p.find("autoConnect"); it != p.end() && it->is_boolean())
    autoConnect = it->get<bool>();
  number("reconnectDelay", reconnectDelay);
  number("ackExpirationTime", ackExpirationTime);
  number("pingInterval", pingInterval);
  number("pingTimeout", pingTimeout);
}

socketio::ClientOptions SocketIOComponent::MakeOptions() const {
  socketio::ClientOptions o;
  o.url = url;
  o.caFile = caFile;
  o.reconnectDelay = Millis(reconnectDelay, 1);
  // Pings faster than this would only load the link.
  o.pingInterval = Millis(pingInterval * 1000, 10);
  o.pingTimeout = Millis(pingTimeout * 1000, 10);
  o.logPrefix = std::string(kLog);
  return o;
}

void SocketIOComponent::Connect() {
  assert(engine().OnMainThread());
  if (!client_) {
    engine::Engine* eng = &engine();
    client_ = std::make_unique<socketio::SocketIOClient>(
        MakeOptions(),
        // I/O thread: something was queued; let the loop run a frame.
        [eng] { eng->Wake(); },
        // The thread running the network: the link failed.
        [this](const std::string&) { handlers_.Dispatch("error", Json()); });
    eng->SetIdleWaiter(&idleWait_);
  }
  client_->Connect();
}

void SocketIOComponent::IdleWait::Wait(double seconds) {
  auto& client = *owner_.client_;
  // Once per Run(): the I/O thread steps aside until Release().
  if (!client.attached()) client.Attach();
  client.Drive(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
  waited_ = true;
}

void SocketIOComponent::IdleWait::Wake() {
  // The engine calls this under its lock, and the client outlives the
  // registration (StopIdleWait), so it is there.
  owner_.client_->Interrupt();
}

void SocketIOComponent::IdleWait::Release() {
  owner_.client_->Detach();
  waited_ = false;
}

void SocketIOComponent::StopIdleWait() {
  if (client_ && engine().idleWaiter() == &idleWait_) engine().SetIdleWaiter(nullptr);
}

void SocketIOComponent::Close() {
  if (client_) client_->Close();
  acks_.Clear();
}

void SocketIOComponent::CloseLink() {
  if (client_) client_->CloseLink();
}

bool SocketIOComponent::IsConnected() const {
  return client_ && client_->IsConnected();
}

double SocketIOComponent::pingTime() const {
  return client_ ? client_->lastPingMs() : 0;
}

void SocketIOComponent::ResetPingTime() {
  if (client_) client_->ResetPingTime();
}

SocketIOComponent::HandlerId SocketIOComponent::On(std::string_view event, Handler handler) {
  return handlers_.Add(event, std::move(handler));
}

SocketIOComponent::HandlerId SocketIOComponent::OnReplace(std::string_view event, Handler handler) {
  return handlers_.Replace(event, std::move(handler));
}

bool SocketIOComponent::Off(std::string_view event, HandlerId id) {
  return handlers_.Remove(event, id);
}

void SocketIOComponent::AllOff() {
  handlers_.Clear();
}

bool SocketIOComponent::Emit(std::string_view event, const Json& data) {
  if (!client_) {
    platform::Log(kLog, "emit of " + std::string(event) + " dropped: the socket was never opened");
    return false;
  }
  return client_->Emit(event, data);
}

bool SocketIOComponent::Emit(std::string_view event, const Json& data, AckHandler ack) {
  // The table of waiting acknowledgements belongs to the main thread.
  assert(engine().OnMainThread());
  if (!client_) {
    platform::Log(kLog, "emit of " + std::string(event) + " dropped: the socket was never opened");
    return false;
  }
  auto ticket = client_->EmitWithAck(event, data);
  if (!ticket) return false;
  acks_.Add(*ticket, std::string(event), engine().time().realtimeSinceStartup, std::move(ack));
  return true;
}

void SocketIOComponent::Deliver(socketio::Happening& h) {
  using socketio::HappeningKind;
  switch (h.kind) {
    case HappeningKind::Connected: {
      sid_ = h.name;
      Json data = Json::object();
      data["sid"] = sid_;
      handlers_.Dispatch("connect", data);
      return;
    }
    case HappeningKind::Disconnected:
      sid_.clear();
      handlers_.Dispatch("disconnect", Json());
      return;
    case HappeningKind::Event: {
      // Read here, just before its handlers, into the value the last event
      // left: what it holds is written over rather than built again.
      std::string error;
      if (!socketio::ReadEvent(h.raw, message_, error)) {
        platform::Log(kLog, "event dropped: " + error);
        return;
      }
      const auto& name = message_.front().get_ref<const std::string&>();
      if (IsLocalEvent(name)) {
        platform::Log(kLog, "server event \"" + name + "\" dropped: the name is the client's own");
        return;
      }
      static const Json kNone;
      handlers_.Dispatch(name, message_.size() > 1 ? message_[1] : kNone);
      return;
    }
    case HappeningKind::Ack: {
      auto entry = acks_.Take(h.ticket);
      if (!entry) return;  // expired, or the socket was closed since
      if (!entry->handler) return;
      if (!socketio::ReadAckArgs(h.raw, ackArgs_)) {
        platform::Log(kLog, "acknowledgement data of " + entry->event +
                                " is not a JSON array; answered with none");
      }
      try {
        entry->handler(ackArgs_);
      } catch (const std::exception& e) {
        platform::Log(kLog, "acknowledgement handler of " + entry->event + " failed: " + e.what());
      } catch (...) {
        platform::Log(kLog, "acknowledgement handler of " + entry->event + " failed");
      }
      return;
    }
    case HappeningKind::Rtt:
      return;
  }
}

void SocketIOComponent::Update() {
  assert(engine().OnMainThread());
  if (!client_) return;
  // The loop did not wait since the last frame (it is busy or woken again
  // and again): what the network has ready is run here instead.
  if (client_->attached() && !idleWait_.TakeWaited()) client_->Service();
  inbox_.clear();
  client_->PollRaw(inbox_);
  for (auto& h : inbox_) {
    Deliver(h);
    // A handler may have destroyed this component (a scene change).
    if (destroyed() || !client_) break;
  }
  inbox_.clear();
  if (!client_) return;
  if (auto expired = acks_.ExpireOne(engine().time().realtimeSinceStartup, ackExpirationTime)) {
    client_->ForgetAck(*expired);
    platform::Log(kLog, "an acknowledgement was not answered within " +
                            std::to_string(static_cast<long long>(ackExpirationTime)) +
                            " s; dropped");
  }
}

void SocketIOComponent::OnApplicationQuit() {
  Close();
}

void SocketIOComponent::OnDestroy() {
  StopIdleWait();
  // Joins the I/O thread after a polite close; nothing of it runs after this.
  client_.reset();
  acks_.Clear();
}

}  // namespace kalvora::protocol
