// The connection-quality indicator: every 5 seconds, the socket's last ping
// time as a coloured "NNms" label and a bars picture, from the Wi-Fi or the
// mobile-data set by how the device reaches the internet.
#pragma once

#include <vector>

#include "core/GameSocket.h"
#include "platform/engine/Component.h"
#include "platform/engine/ui/Graphics.h"

namespace kalvora {

// A colour gradient: keys at positions 0..1, evaluated linearly.
struct ColorGradient {
  std::vector<std::pair<float, engine::Color>> keys;
  engine::Color Evaluate(float t) const;
};

class ConnectionIndicator : public engine::Component {
 public:
  engine::GameObject* signalObject = nullptr;
  engine::Image* signalImage = nullptr;
  engine::Text* signalLbl = nullptr;
  std::vector<engine::GameObject*> signalWifiSprite;  // best signal first
  std::vector<engine::GameObject*> signalDataSprite;
  float minPing = 100;
  float maxPing = 400;
  ColorGradient colorRange{
      {{0, {0.2f, 0.85f, 0.3f, 1}}, {0.5f, {1, 0.8f, 0.1f, 1}}, {1, {0.9f, 0.2f, 0.2f, 1}}}};

  GameSocket* socket = nullptr;

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Start() override;
  // One refresh, as the 5-second timer does it.
  void Refresh();
};

}  // namespace kalvora
