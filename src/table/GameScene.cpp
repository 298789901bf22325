#include "table/GameScene.h"

#include <span>

#include "core/CoreSignals.h"
#include "core/GameManager.h"
#include "platform/engine/ui/SceneFile.h"
#include "table/PlayerController.h"
#include "table/TableSeats.h"
#include "ui/Properties.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(GameScene)

void GameScene::BindReferences(engine::ReferenceBinder& b) {
  b.BindOptional("statusText", statusText);
  b.Bind("players", players);
}

void GameScene::Configure(const nlohmann::json& p) {
  ui::ReadClip(p, "chipThrowSound", chipThrowSound);
  const std::pair<const char*, engine::SpriteRef*> sprites[] = {
      {"Blind_Img", &Blind_Img},   {"Chaal_Img", &Chaal_Img},   {"Seen_Img", &Seen_Img},
      {"Pack_Img", &Pack_Img},     {"Show_Img", &Show_Img},     {"SShow_Img", &SShow_Img},
      {"Win_Img", &Win_Img},       {"Accept_Img", &Accept_Img}, {"Decline_Img", &Decline_Img},
      {"Blind_Icon", &Blind_Icon}, {"Chaal_Icon", &Chaal_Icon}, {"Seen_Icon", &Seen_Icon},
      {"Pack_Icon", &Pack_Icon},   {"Show_Icon", &Show_Icon},   {"SShow_Icon", &SShow_Icon},
  };
  for (const auto& [key, sprite] : sprites) ui::ReadSprite(p, key, *sprite);
}

void GameScene::Awake() {
  intance = this;
  // The local seat shows the balance of the table's currency.
  auto showChips = [this] { SetMyChips(GameManager::CurrentCurrency()); };
  CoreSignals::balancesChanged.Connect(*this, showChips);
  CoreSignals::playerInfoRefreshed.Connect(
      *this, [showChips](const protocol::PlayerInfoContent&) { showChips(); });
  CoreSignals::tableBackKey.Connect(*this, [this] {
    if (CanToggleBackMenu()) ToggleBackMenu();
  });
}

void GameScene::SetMyChips(int64_t chips) {
  myChips = chips;
  if (statusText)
    statusText->SetText("Table " + GameManager::RoomId + "  chips " + std::to_string(chips));
}

PlayerController* GameScene::myPlayer() const {
  return players.size() > kMySeat ? players[kMySeat] : nullptr;
}

std::size_t GameScene::totalActivePlayers() const {
  return kalvora::totalActivePlayers(std::span<PlayerController* const>(players));
}

std::size_t GameScene::totalPlayingPlayers() const {
  return kalvora::totalPlayingPlayers(std::span<PlayerController* const>(players));
}

PlayerController* GameScene::NextPlayingPlayer(PlayerController* p) const {
  return kalvora::NextPlayingPlayer(std::span<PlayerController* const>(players), p);
}

PlayerController* GameScene::PrePlayingPlayer(PlayerController* p) const {
  return kalvora::PrePlayingPlayer(std::span<PlayerController* const>(players), p);
}

}  // namespace kalvora
