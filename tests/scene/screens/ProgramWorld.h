// The program as it starts, on the manual clock: the program's own start-up
// (data folder in a temporary folder, the preference store there, the
// application controller with its web client, sounds and languages, then the
// first scene), with the game socket swapped for the fake before the first
// frame, so that nothing reaches for a server the test did not start. The
// browser and the file chooser are the test's: what the program asks of
// them is recorded, and nothing opens on the desktop.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Startup.h"
#include "core/ConnectionIndicator.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Input.h"
#include "platform/headless/TestWorld.h"
#include "platform/services/Desktop.h"
#include "platform/services/Share.h"
#include "support/FakeSocket.h"
#include "support/Files.h"

namespace kalvora::testing {

// Its parts are open to the cases' helpers.
class ProgramWorld : public ::testing::Test {
 public:
  void SetUp() override {
    platform::Browser::Override([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    platform::Mail::Override([this](const std::string& address) {
      mailed.push_back(address);
      return true;
    });
    platform::FileChooser::Override([this](const std::string& title, auto done) {
      chooserTitles.push_back(title);
      done(chosenFile);
      return true;
    });
  }
  void TearDown() override {
    platform::Browser::Override(nullptr);
    platform::FileChooser::Override(nullptr);
    platform::Mail::Override(nullptr);
    platform::Clipboard::SetText("");
    GameManager::ResetForTests();
  }

  // Starts the program on its first scene; false (and a failure naming the
  // reason) when the program cannot start there.
  [[nodiscard]] bool Start(const std::string& firstScene) {
    GameManager::ResetForTests();
    app::Options options;
    options.headless = true;
    options.dataDir = data.path().string();
    options.scene = firstScene;
    std::string error;
    if (!app::StartProgram(world.engine(), options, program, error)) {
      ADD_FAILURE() << "the program does not start on " << firstScene << ": " << error;
      return false;
    }
    gf = GeneralFunction::intance;
    if (!gf) {
      ADD_FAILURE() << "no application controller";
      return false;
    }
    gf->socketIo = &socket;
    if (auto* indicator = gf->GetComponent<ConnectionIndicator>()) indicator->socket = &socket;
    gf->networkCheck = [](auto done) { done(true, ""); };
    world.Frames(2);  // Start of everything, as the first frames run it
    return true;
  }

  std::string Scene() { return world.engine().scenes().activeSceneName(); }

  // The buttons of the loaded scene (not of the persistent objects), shown
  // or not.
  std::vector<engine::Button*> SceneButtons() {
    std::vector<engine::Button*> out;
    for (const auto& root : world.engine().roots())
      if (!root->destroyed() && !root->persistent())
        root->GetComponentsInChildren<engine::Button>(out, true);
    return out;
  }

  // A click where the element stands, as a person makes it: whatever is on
  // top there gets it, and that must be the element itself.
  void ClickOn(const std::string& path) {
    engine::GameObject* go = world.Find(path);
    ASSERT_NE(go, nullptr) << path;
    ClickOn(go);
  }
  // The keyboard's way: Tab until the control is selected (once round all
  // the reachable controls at most), then Return.
  void PressByKeyboard(engine::GameObject* go) {
    ASSERT_TRUE(go->activeInHierarchy()) << go->Path() << " is hidden";
    auto& in = engine::InputSystem::Of(world.engine());
    auto* target = go->GetComponent<engine::PointerHandler>();
    const size_t reachable = in.Navigable().size();
    for (size_t i = 0; i <= reachable && in.selected() != target; ++i) {
      in.KeyDown(engine::Key::Tab);
      in.KeyUp(engine::Key::Tab);
      world.Frames(1);
    }
    ASSERT_EQ(in.selected(), target) << go->Path() << " cannot be reached with Tab";
    in.KeyDown(engine::Key::Return);
    in.KeyUp(engine::Key::Return);
    world.Frames(1);
  }
  void ClickOn(engine::GameObject* go) {
    ASSERT_TRUE(go->activeInHierarchy()) << go->Path() << " is hidden";
    engine::PointerHandler* got = engine::InputSystem::Of(world.engine()).Click(go);
    ASSERT_EQ(got, go->GetComponent<engine::PointerHandler>())
        << go->Path() << ": the click went to "
        << (got ? got->gameObject()->Path() : std::string("nothing"));
    world.Frames(1);
  }

  // In the program's order of lifetimes: the program's services go before
  // the engine; the socket outlives both.
  TempDir data;
  FakeSocket socket;
  engine::TestWorld world;
  app::Program program;
  GeneralFunction* gf = nullptr;
  std::vector<std::string> opened;         // addresses the browser was asked for
  std::vector<std::string> mailed;         // mailto: addresses the mail program was asked for
  std::vector<std::string> chooserTitles;  // file chooser requests
  std::string chosenFile;                  // what the file chooser answers
};

}  // namespace kalvora::testing
