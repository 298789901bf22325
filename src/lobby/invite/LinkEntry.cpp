/*
 * Takes link text from outside and passes it on to DeepLinks. Post queues the text on the engine,
 * Receive bounds, trims and unwraps it, and then a short link goes through Resolve for one web
 * request while anything else is delivered at once.
 */
#include "lobby/invite/LinkEntry.h"

#include <memory>
#include <utility>

#include "core/DeviceServices.h"
#include "core/ExtentionMethods.h"
#include "lobby/invite/InviteFriendManager.h"
#include "lobby/invite/InviteLinks.h"
#include "platform/services/Http.h"
#include "protocol/Json.h"
#include "protocol/Response.h"

namespace kalvora {

namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Looser than the address test in InviteLinks: spaces and bytes from 0x80 up pass. Empty text
// passes too, so callers test for that themselves.
bool Printable(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace

LinkEntry* LinkEntry::Create(engine::Engine& engine) {
  // The invitation list is made first, so it is in place before a link can be delivered. Its own
  // Create tolerates repeated calls.
  InviteFriendManager::Create(engine);
  if (intance) return intance;
  engine::GameObject* go = engine.CreateObject("LinkEntry");
  engine.DontDestroyOnLoad(go);
  return go->AddComponent<LinkEntry>();
}

void LinkEntry::Awake() {
  if (!intance) intance = this;
}

void LinkEntry::OnDestroy() {
  if (intance == this) intance = nullptr;
}

void LinkEntry::Post(engine::Engine& engine, std::string text) {
  engine.Post([text = std::move(text)] {
    // The instance is looked up when the posted call runs, not when it is queued; without one the
    // text is dropped.
    if (intance) intance->Receive(text);
  });
}

void LinkEntry::Receive(const std::string& raw) {
  // Measured before trimming, so surrounding blanks count towards the limit.
  if (raw.size() > invite::kMaxLinkBytes) {
    ++refused;
    ExtentionMethods::Log("Link refused : longer than " + std::to_string(invite::kMaxLinkBytes) +
                          " bytes");
    return;
  }
  std::string link = Trimmed(raw);
  if (link.empty() || !Printable(link)) {
    ++refused;
    ExtentionMethods::Log("Link refused : not a plain address");
    return;
  }
  // Unwrapped before the short-link test, so an app address may carry a short link as well as a
  // long one.
  if (link.starts_with("kalvora:")) {
    auto inner = invite::LinkFromAppAddress(link);
    if (!inner) {
      ++refused;
      ExtentionMethods::Log("Link refused : not a kalvora://open?link= address");
      return;
    }
    link = std::move(*inner);
  }
  // Counts links that passed these checks. A short link that then fails to resolve is counted in
  // refused too.
  ++received;
  if (invite::IsShortLink(link, invite::LinkServiceSettings::Current())) {
    StartCoroutine(Resolve(link));
    return;
  }
  DeepLinks::Deliver(link);
}

// The link is taken by value, because Receive's local string is gone once it returns while the
// request is still running.
engine::Coroutine LinkEntry::Resolve(std::string shortLink) {
  platform::HttpRequest request;
  request.url = shortLink;
  request.headers = {{"Accept", "application/json"}};
  auto transfer = platform::HttpService::Of(engine()).Send(std::move(request));
  co_await transfer->operation();
  const auto& r = transfer->response();
  std::string link;
  if (r.ok() && r.body.size() <= invite::kMaxLinkBytes * 2)
    if (auto json = protocol::ParseJson(r.body); json && json->is_object())
      if (const auto* f = protocol::Field(*json, "link"); f && f->is_string())
        link = f->get<std::string>();
  if (link.empty() || link.size() > invite::kMaxLinkBytes || !Printable(link)) {
    ++refused;
    ExtentionMethods::Log("Short link not resolved : " + (r.ok() ? "no link" : r.error));
    co_return;
  }
  // Delivered directly and not sent back through Receive, so an answer that is itself a short link
  // is not followed further.
  DeepLinks::Deliver(link);
}

}  // namespace kalvora
