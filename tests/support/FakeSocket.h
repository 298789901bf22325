// A game socket for scene tests: records what the program emits (with the
// envelope opened), and lets the test answer acknowledgements and push
// server events, all on the main thread as the real one delivers them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/GameSocket.h"

namespace kalvora::testing {

class FakeSocket : public GameSocket {
 public:
  struct Sent {
    std::string event;
    protocol::Json body;  // the envelope opened
    AckHandler ack;
  };

  HandlerId On(const std::string& event, Handler h) override {
    handlers_[event].push_back({++nextId_, std::move(h)});
    return nextId_;
  }
  HandlerId OnReplace(const std::string& event, Handler h) override {
    handlers_[event].clear();
    return On(event, std::move(h));
  }
  void Off(const std::string& event, HandlerId id) override {
    auto& v = handlers_[event];
    for (auto it = v.begin(); it != v.end(); ++it)
      if (it->first == id) {
        v.erase(it);
        return;
      }
  }
  void AllOff() override { handlers_.clear(); }
  void Emit(const std::string& event, const protocol::Json& data) override {
    sent.push_back({event, GameManager::MyEncryptor().DecryptResponceJson(data), nullptr});
  }
  void Emit(const std::string& event, const protocol::Json& data, AckHandler ack) override {
    sent.push_back({event, GameManager::MyEncryptor().DecryptResponceJson(data), std::move(ack)});
  }
  void Connect() override {
    ++connects;
    open = true;
  }
  void Close() override {
    ++closes;
    open = false;
    connected = false;
  }
  void CloseLink() override { ++linkCloses; }
  bool IsConnected() const override { return connected; }
  std::string sid() const override { return connected ? "fake-sid" : ""; }
  double lastPingMs() const override { return pingMs; }
  void ResetPingTime() override { pingMs = 0; }

  // ---- the test's side ----
  // The link comes up: "connect" with the sid, as the component raises it.
  void RaiseConnect() {
    connected = true;
    Raise("connect", protocol::Json{{"sid", "fake-sid"}});
  }
  void RaiseDisconnect() {
    connected = false;
    Raise("disconnect", nullptr);
  }
  // A server push of body, enveloped as the server would.
  void Push(const std::string& event, const protocol::Json& body) {
    Raise(event, GameManager::MyEncryptor().EncryptSendJson(body));
  }
  void Raise(const std::string& event, const protocol::Json& data) {
    auto copy = handlers_[event];
    for (auto& [id, h] : copy) h(data);
  }
  // Answers the last emit of that event with body (enveloped); false when
  // there is none waiting.
  bool Answer(const std::string& event, const protocol::Json& body) {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
      if (it->event != event || !it->ack) continue;
      auto ack = std::move(it->ack);
      it->ack = nullptr;
      ack(protocol::Json::array({GameManager::MyEncryptor().EncryptSendJson(body)}));
      return true;
    }
    return false;
  }
  int Count(const std::string& event) const {
    int n = 0;
    for (const auto& s : sent) n += s.event == event;
    return n;
  }
  const Sent* Last(const std::string& event) const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->event == event) return &*it;
    return nullptr;
  }
  size_t handlerCount(const std::string& event) { return handlers_[event].size(); }

  std::vector<Sent> sent;
  bool connected = false;
  bool open = false;
  int connects = 0, closes = 0, linkCloses = 0;
  double pingMs = 0;

 private:
  std::map<std::string, std::vector<std::pair<HandlerId, Handler>>> handlers_;
  HandlerId nextId_ = 0;
};

}  // namespace kalvora::testing
