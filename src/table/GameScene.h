// PLACEHOLDER for the table scene controller: the real table arrives with its
// own issue. It publishes itself and holds what the application controller
// touches now (the local seat's chips, the back menu).
#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Graphics.h"

namespace kalvora {

class GameScene : public engine::Component {
 public:
  static inline GameScene* intance = nullptr;

  engine::Text* statusText = nullptr;  // optional
  int64_t myChips = 0;
  bool backMenuOpen = false;
  // Whether the local player holds the turn and no other popup is open.
  bool localTurn = true;

  void SetMyChips(int64_t chips);
  bool CanToggleBackMenu() const { return localTurn; }
  void ToggleBackMenu() { backMenuOpen = !backMenuOpen; }

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override { intance = this; }
  void OnDestroy() override {
    if (intance == this) intance = nullptr;
  }
};

}  // namespace kalvora
