// The table scene with the application controller on the fake game socket:
// the scene joins as it does in the program, the test answers the join with
// a snapshot and pushes the server's events, all on the manual clock.
#pragma once

#include <string>
#include <vector>

#include "core/ExtentionMethods.h"
#include "core/GeneralFunction.h"
#include "platform/engine/ui/SceneFile.h"
#include "scene/table/TableWorld.h"
#include "support/FakeSocket.h"
#include "ui/Popup.h"
#include "ui/Vibration.h"

namespace kalvora::testing {

class CountingVibration final : public VibrationService {
 public:
  void Vibrate() override { ++count; }
  int count = 0;
};

class GameWorld : public TableWorld {
 protected:
  using Json = protocol::Json;

  void SetUp() override {
    TableWorld::SetUp();
    SetVibration(&vibration);
    auto prefab = engine::LoadPrefab("GeneralFunction");
    ASSERT_TRUE(prefab);
    engine::GameObject* root = engine::Instantiate(world.engine(), prefab, nullptr);
    ASSERT_NE(root, nullptr);
    gf = root->GetComponent<GeneralFunction>();
    gf->socketIo = &socket;
    // The controller's start reads the stored profile: the table's player is set after it.
    world.Frames(1);
    GameManager::UserId = "me";
    GameManager::PlayerName = "Aarav Mehta";
    GameManager::RoomId = "T-7";
    GameManager::RoomType = 0;
    GameManager::CurrencyType = 0;
    GameManager::Silver = 500000;
    GameManager::goToInvitation = false;
    GameManager::RoomDealUserId.clear();
    GameManager::RoomCurrentPlayerUserId.clear();
    GameManager::RoomCurrentPlayerSitIndex = 0;
  }
  void TearDown() override {
    // The socket goes before the world: nothing may reach it from the scene's end.
    if (gf) gf->socketIo = nullptr;
    SetVibration(nullptr);
    TableWorld::TearDown();
  }

  static Json Player(const std::string& id, std::int64_t sit, const std::string& name,
                     std::int64_t chips, std::int64_t status = 0, std::int64_t last = 0) {
    return Json{{"UserId", id},         {"SitIndex", sit},        {"PlayerName", name},
                {"PlayerChips", chips}, {"JoiningAmount", chips}, {"ProfileType", 1},
                {"PlayerGender", 1},    {"PlayerStatus", status}, {"PlayerLastAmount", last},
                {"SocketId", "s-" + id}};
  }
  // A table of boot 100 and 30 s turns.
  static Json Snapshot(Json users, std::int64_t status = 0, std::int64_t current = 0) {
    return Json{{"RoomType", GameManager::RoomType},
                {"BootAmount", 100},
                {"CurrencyType", 0},
                {"VariationType", 0},
                {"GameStatus", status},
                {"PotAmount", 0},
                {"CurrentPlayerSitIndex", current},
                {"TotalPlayer", users.size()},
                {"Tips", 0},
                {"LastDealerChangeTime", 12.7},
                {"PlayerTurnTime", 30000},
                {"Timer", 0},
                {"UserData", std::move(users)},
                {"Joker", Json{{"Type", 0}, {"Value", 0}}},
                {"DealerId", 0},
                {"DealSitIndex", current}};
  }
  // Three players: the local one in server seat 3, Kabir in 4, Priya in 1;
  // in a round (status 1, the boot) unless told.
  static Json Three(std::int64_t status = 1) {
    const std::int64_t last = status == 1 ? 100 : 0;
    return Json::array({Player("me", 3, "Aarav Mehta", 50000, status, last),
                        Player("u4", 4, "Kabir Rao", 40000, status, last),
                        Player("u1", 1, "Priya Sen", 30000, status, last)});
  }
  // Loads the scene (which asks to join) and answers the join.
  void Enter(const Json& snapshot, std::int64_t code = 200, const std::string& message = "ok") {
    Open();
    Answer(snapshot, code, message);
  }
  void Open() {
    Load();
    ASSERT_NE(socket.Last("JOIN_TABLE"), nullptr);
  }
  void Answer(const Json& snapshot, std::int64_t code = 200, const std::string& message = "ok") {
    ASSERT_TRUE(socket.Answer(
        "JOIN_TABLE", Json{{"StatusCode", code}, {"Message", message}, {"Content", snapshot}}));
  }
  PlayerController* ByUser(const std::string& id) const { return table->SeatByUserId(id); }
  std::string Scene() { return world.engine().scenes().activeSceneName(); }
  void Turn(const std::string& id, std::int64_t sit, std::int64_t lastStatus = 1,
            std::int64_t lastAmount = 0, const std::string& lastId = "") {
    socket.Push("ON_PLAYER_TURN_CHANGE", Json{{"CurrentPlayerSitIndex", sit},
                                              {"CurrentPlayerId", id},
                                              {"LastPlayerStatus", lastStatus},
                                              {"LastPlayerAmount", lastAmount},
                                              {"LastPlayerId", lastId}});
  }
  static Json ResultUser(const std::string& id, std::int64_t win, std::int64_t point) {
    Json cards = Json::array({Json{{"Type", 1}, {"Value", 12}}, Json{{"Type", 2}, {"Value", 12}},
                              Json{{"Type", 3}, {"Value", 3}}});
    return Json{{"UserId", id},
                {"WinAmount", win},
                {"Result", Json{{"cards", cards}, {"handDetail", Json{{"point", point}}}}}};
  }

  FakeSocket socket;
  GeneralFunction* gf = nullptr;
  CountingVibration vibration;
};

}  // namespace kalvora::testing
