// PLACEHOLDER for the table scene controller: the real table arrives with its
// own issue. It publishes itself and holds what the application controller
// touches now (the local seat's chips, the back menu), and what the seats ask
// of their table: the five seats with their neighbour lookups, the status
// badge pictures and the chip sound.
//
// Properties: the badge sprites "Blind_Img" ... "Decline_Img", the icons
// "Blind_Icon" ... "SShow_Icon" and "chipThrowSound" (asset paths).
// References: "statusText" (optional), "players" (the five seats in screen
// order; entry 2 is the local player's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Graphics.h"

namespace kalvora {

class PlayerController;

class GameScene : public engine::Component {
 public:
  static inline GameScene* intance = nullptr;
  // The screen seat of the local player.
  static constexpr std::size_t kMySeat = 2;

  engine::Text* statusText = nullptr;  // optional
  int64_t myChips = 0;
  bool backMenuOpen = false;
  // Whether the local player holds the turn and no other popup is open.
  bool localTurn = true;

  std::vector<PlayerController*> players;
  engine::AudioClipRef chipThrowSound;
  engine::SpriteRef Blind_Img, Chaal_Img, Seen_Img, Pack_Img, Show_Img, SShow_Img, Win_Img,
      Accept_Img, Decline_Img;
  engine::SpriteRef Blind_Icon, Chaal_Icon, Seen_Icon, Pack_Icon, Show_Icon, SShow_Icon;

  void SetMyChips(int64_t chips);
  bool CanToggleBackMenu() const { return localTurn; }
  void ToggleBackMenu() { backMenuOpen = !backMenuOpen; }

  // Seat helpers: the local seat, and the playing seats (occupied, not
  // packed) around the table in server seat order.
  PlayerController* myPlayer() const;
  std::size_t totalActivePlayers() const;
  std::size_t totalPlayingPlayers() const;
  PlayerController* NextPlayingPlayer(PlayerController* p) const;
  PlayerController* PrePlayingPlayer(PlayerController* p) const;

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void OnDestroy() override {
    if (intance == this) intance = nullptr;
  }
};

}  // namespace kalvora
