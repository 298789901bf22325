/*
 * Shows the socket's last ping as a colour, a label and one bars picture. Start sets up the
 * repeating call to Refresh, which hides the indicator unless the socket is connected and has a
 * positive ping. Otherwise the ping becomes a position from 0 to 1 between minPing and maxPing,
 * and that position picks both the colour and the picture.
 */
#include "core/ConnectionIndicator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "core/DeviceServices.h"
#include "platform/engine/ui/SceneFile.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(ConnectionIndicator)

engine::Color ColorGradient::Evaluate(float t) const {
  if (keys.empty()) return engine::Color::White();
  if (t <= keys.front().first) return keys.front().second;
  // Needs the keys in ascending order: the first key at or past t ends the segment. With the
  // default keys, t = 0.25 lies halfway between the first two, so u = 0.5.
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].first) {
      auto [t0, c0] = keys[i - 1];
      auto [t1, c1] = keys[i];
      float u = t1 > t0 ? (t - t0) / (t1 - t0) : 1;
      return {engine::Lerp(c0.r, c1.r, u), engine::Lerp(c0.g, c1.g, u), engine::Lerp(c0.b, c1.b, u),
              engine::Lerp(c0.a, c1.a, u)};
    }
  }
  return keys.back().second;
}

void ConnectionIndicator::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("signalObject", signalObject);
  b.Bind("signalImage", signalImage);
  b.Bind("signalLbl", signalLbl);
  b.Bind("signalWifiSprite", signalWifiSprite);
  b.Bind("signalDataSprite", signalDataSprite);
}

void ConnectionIndicator::Configure(const nlohmann::json& p) {
  if (auto it = p.find("minPing"); it != p.end() && it->is_number()) minPing = it->get<float>();
  if (auto it = p.find("maxPing"); it != p.end() && it->is_number()) maxPing = it->get<float>();
  if (auto it = p.find("colorRange"); it != p.end() && it->is_array()) {
    ColorGradient g;
    for (const auto& k : *it) {
      engine::Color c;
      if (k.is_object() && k.contains("t") && k["t"].is_number() && k.contains("color") &&
          engine::ColorFromJson(k["color"], c))
        g.keys.emplace_back(k["t"].get<float>(), c);
    }
    // Entries without a number "t" and a readable colour are skipped; if none is left, the
    // gradient in place stays.
    if (!g.keys.empty()) colorRange = g;
  }
}

void ConnectionIndicator::Start() {
  InvokeRepeating("UpdateSignal", 0, 5, [this] { Refresh(); });
}

void ConnectionIndicator::Refresh() {
  double p = socket ? socket->lastPingMs() : 0;
  if (!socket || !socket->IsConnected() || p <= 0) {
    if (signalObject) signalObject->SetActive(false);
    if (socket) socket->ResetPingTime();
    return;
  }
  if (signalObject) signalObject->SetActive(true);
  float range = maxPing - minPing;
  // With the default limits, 250 ms gives (250 - 100) / 300 = 0.5. An empty or reversed range
  // gives 0 instead of dividing by it.
  float t = range > 0 ? std::clamp(static_cast<float>((p - minPing) / range), 0.f, 1.f) : 0.f;
  engine::Color c = colorRange.Evaluate(t);
  if (signalLbl) {
    signalLbl->color = c;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02.0fms", std::round(p));
    signalLbl->SetText(buf);
  }
  if (signalImage) signalImage->color = c;
  auto& bars = Reachability::Current() == NetworkReachability::ReachableViaCarrierDataNetwork
                   ? signalDataSprite
                   : signalWifiSprite;
  auto& other = &bars == &signalDataSprite ? signalWifiSprite : signalDataSprite;
  for (auto* g : other)
    if (g) g->SetActive(false);
  if (bars.empty()) return;
  // Rounds up, so only t = 0 shows the first picture: with four, t = 0.5 gives ceil(1.5) = 2. The
  // return above keeps size() - 1 from wrapping round on an empty list.
  size_t index = static_cast<size_t>(std::ceil(t * static_cast<float>(bars.size() - 1)));
  for (size_t i = 0; i < bars.size(); ++i)
    if (bars[i]) bars[i]->SetActive(i == index);
}

}  // namespace kalvora
