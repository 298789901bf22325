// The table scene loaded headless on the manual clock, with the services a
// seat uses (sound and speech, the web service for pictures), records to
// seat players with, and readers of what each seat shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Tween.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/messages/TablePlayer.h"
#include "support/FakeSocket.h"
#include "support/UiWorld.h"
#include "table/ChipViewManager.h"
#include "table/GameScene.h"
#include "table/MyPlayerController.h"
#include "table/PlayerController.h"
#include "ui/Presentation.h"
#include "ui/SoundSetting.h"
#include "ui/Speech.h"

namespace kalvora::testing {

// Seconds of a thrown chip's flight.
inline constexpr double kThrow = 0.8;

class TableWorld : public UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    SetSpeech(&speech);
    // Speech is held back for a while after a return from the background.
    GameManager::lastAppPauseTime = -100;
    GameManager::UserId = "me";
    sound = Presentation::CreateSoundSetting(world.engine());
    ASSERT_NE(sound, nullptr);
    engine::GameObject* services = world.engine().CreateObject("Services");
    world.engine().DontDestroyOnLoad(services);
    services->AddComponent<WebSeviceData>();
  }
  void TearDown() override {
    SetSpeech(nullptr);
    UiWorld::TearDown();
  }

  void Load() {
    GameManager::RoomPotAmount = 0;
    GameManager::RoomTips = 0;
    ASSERT_TRUE(world.LoadScene("GameScene")) << world.engine().scenes().lastError();
    world.Frames(1);
    table = GameScene::intance;
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->players.size(), 5u);
    pot = ChipViewManager::intance;
    ASSERT_NE(pot, nullptr);
    for (auto* seat : table->players) seat->unsetupPlayer();
  }
  PlayerController* seat(size_t screen) const { return table->players[screen]; }
  MyPlayerController* mine() const { return dynamic_cast<MyPlayerController*>(seat(2)); }

  static protocol::TablePlayer Record(const std::string& id, std::int64_t sit,
                                      const std::string& name, std::int64_t chips,
                                      std::int64_t status = 0, std::int64_t last = 0) {
    protocol::TablePlayer p;
    p.UserId = id;
    p.SitIndex = sit;
    p.PlayerName = name;
    p.PlayerChips = chips;
    p.JoiningAmount = chips;
    p.SocketId = "sock-" + id;
    p.PlayerGender = sit % 2;
    p.PlayerAvatarIndex = sit;
    p.ProfileType = 1;
    p.PlayerStatus = status;
    p.PlayerLastAmount = last;
    return p;
  }
  static protocol::HandCards Hand(std::initializer_list<protocol::WireCard> cards) {
    protocol::HandCards h;
    for (const auto& c : cards) h.cards[h.count++] = c;
    return h;
  }
  // Seats five players, server seats numbered from the local player's 0.
  void SeatEveryone(std::int64_t status = 0) {
    const char* names[] = {"Kabir", "Priya", "Aarav", "Meera", "Rohan"};
    for (size_t c = 0; c < 5; ++c) {
      const std::int64_t sit = static_cast<std::int64_t>((c + 3) % 5);
      seat(c)->sitIndex = sit;
      seat(c)->setupPlayer(Record(c == 2 ? "me" : "u" + std::to_string(c), sit, names[c],
                                  10000 + 1000 * static_cast<std::int64_t>(c), status),
                           false);
    }
  }

  std::string Label(size_t screen) const { return seat(screen)->nameLbl->text(); }
  std::string Amount(size_t screen) const { return seat(screen)->messageLbl->plainText(); }
  bool CardsShown(size_t screen) const {
    for (auto* c : seat(screen)->cards2d)
      if (!c->gameObject()->activeInHierarchy()) return false;
    return true;
  }
  int Played(const std::string& clip) const {
    int n = 0;
    for (const auto& p : sink.played) n += p.clip == clip;
    return n;
  }
  // Chip objects anywhere in the scene (thrown chips carry the template's name).
  int ChipsInScene() {
    int n = 0;
    for (const auto& root : world.engine().roots())
      if (!root->destroyed()) CountChips(*root, n);
    return n;
  }

  RecordingTextToSpeech speech;
  SoundSetting* sound = nullptr;
  GameScene* table = nullptr;
  ChipViewManager* pot = nullptr;

 private:
  static void CountChips(const engine::GameObject& go, int& n) {
    if (go.name == "Chip" && !go.destroyed()) ++n;
    for (const auto& ch : go.children()) CountChips(*ch, n);
  }
};

// The table with the application controller on a connected fake socket and
// the local player "me" seated in room `roomId`: what the chat and gift
// tests start from.
class TableWithController : public TableWorld {
 protected:
  void StartController(const std::string& roomId) {
    engine::GameObject* gf =
        engine::Instantiate(world.engine(), engine::LoadPrefab("GeneralFunction"), nullptr);
    ASSERT_NE(gf, nullptr);
    general = gf->GetComponent<GeneralFunction>();
    socket.connected = true;
    general->socketIo = &socket;
    GameManager::UserId = "me";
    GameManager::RoomId = roomId;
    GameManager::RoomType = 0;
  }
  // Loads the table, whose canvas holds the chat, gift and dealer popups.
  void LoadTable() {
    Load();
    world.Frames(2);
  }

  FakeSocket socket;
  GeneralFunction* general = nullptr;
};

}  // namespace kalvora::testing
