// The table's one pot display: the pile of chips in the middle of the table
// with the pot amount, the chips a player throws to the pot or to the
// dealer, and the pot moving to the winner. All movement is on the engine's
// tweens, so every flight dies with the scene: a scene change mid-flight
// leaves no chip, no sound and no end action behind.
//
// The pile shows the pot in chip groups: up to three stacks, one for each of
// the pot's three leading decimal places, a stack holding as many chips as
// that digit (so 12,345 is stacks of 1, 2 and 3 chips, 10,000s, 1,000s and
// 100s), each place in its own chip colour. The stacks' chips are elements
// of the scene, switched on and off: redrawing the pile creates nothing.
//
// References: "potChipsGroup" (the pile: children "Stack0".."Stack2", each
// with chip images, and the plate with the amount), "potText", "chipPrefab" (the thrown chip: an
// element with at least two images, the second the chip face, and one text label), "dealerAnchor"
// (where the dealer stands). Properties: "chipImages" (sprite paths, one per chip colour). The
// manager's own position is the pot.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/SceneFile.h"

namespace kalvora {

class PlayerController;

// One stack of the pile: chips of one decimal place.
struct ChipGroup {
  int place = 0;  // the power of ten (0 ones, 1 tens ...)
  int count = 0;  // 1..9
  friend bool operator==(const ChipGroup&, const ChipGroup&) = default;
};

// The stacks for an amount, largest place first; places whose digit is 0
// are left out. Nothing for 0 or less.
struct PotPile {
  static constexpr size_t kStacks = 3;
  std::array<ChipGroup, kStacks> groups{};
  size_t count = 0;
};
PotPile PileGroups(std::int64_t amount);

class ChipViewManager : public engine::Component {
 public:
  static inline ChipViewManager* intance = nullptr;

  engine::GameObject* potChipsGroup = nullptr;
  engine::Text* potText = nullptr;
  engine::PrefabRef chipPrefab;
  std::vector<engine::SpriteRef> chipImages;
  engine::GameObject* dealerAnchor = nullptr;

  // How far below its origin a thrown chip appears.
  static constexpr float kThrowDrop = 75;
  // The pot waits this long on the table before moving to the winner, and
  // moves for this long.
  static constexpr double kWinnerWait = 3;
  static constexpr float kWinnerMove = 0.8f;

  using EndAction = std::function<void()>;
  // One chip with the amount from the origin to the pot, after delay d over t.
  void addToPotAmount(engine::GameObject* origin, std::int64_t amount, EndAction onEnd, float t,
                      float d);
  // One chip from the origin to the dealer.
  void giveChipToDealer(engine::GameObject* origin, std::int64_t amount, EndAction onEnd, float t,
                        float d);
  void potAmountToWinner(PlayerController* winner, std::int64_t amount);
  // The pile and its text from the room's pot amount.
  void UpdadeChipGroup();

  // Chips in the air, for tests and the table.
  size_t flyingChips() const;

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::GameObject* MakeChip(engine::GameObject* parent, std::int64_t amount);
  void Land(engine::GameObject* chip, EndAction onEnd, bool updatePile);
  engine::Coroutine MovePotTo(engine::Ref<PlayerController> winner);
  void ShowPile(std::int64_t amount);

  std::vector<engine::Ref<engine::GameObject>> flying_;
  std::vector<engine::GameObject*> stacks_;  // the pile's stacks, largest place first
};

}  // namespace kalvora
