#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Input.h"
#include "platform/headless/TestWorld.h"
#include "platform/sdl/Window.h"

using namespace kalvora;
using namespace kalvora::engine;

namespace {

// The window on SDL's dummy video driver: real SDL events, no display.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<sdl::SdlWindow>(world.engine(),
                                              sdl::WindowOptions{"test", 960, 540, true});
    ASSERT_TRUE(window->ok()) << window->error();
  }
  void TearDown() override { window.reset(); }

  Button* MakeButton(const char* name, Vec2 centre, Vec2 size, int* clicks) {
    GameObject* go = world.engine().CreateObject(name);
    go->rect.anchorMin = go->rect.anchorMax = {0, 0};
    go->rect.anchoredPosition = centre;
    go->rect.sizeDelta = size;
    go->AddComponent<Image>();
    auto* b = go->AddComponent<Button>();
    b->onClick.Add([clicks] { ++*clicks; });
    return b;
  }
  // A press and release of the left button at a point of the window.
  void ClickWindow(int x, int y) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = x;
      e.button.y = y;
      e.button.windowID = SDL_GetWindowID(window->window());
      SDL_PushEvent(&e);
    }
    window->PumpEvents();
    world.Frames(1);
  }

  TestWorld world;
  std::unique_ptr<sdl::SdlWindow> window;
};

TEST_F(WindowTest, ClicksLandWhereTheyAreOnTheCanvas) {
  int bottomLeft = 0, centre = 0;
  MakeButton("BottomLeft", {100, 100}, {200, 200}, &bottomLeft);
  MakeButton("Centre", {960, 540}, {200, 200}, &centre);
  ClickWindow(50, 490);  // half scale, y down: canvas (100, 100)
  EXPECT_EQ(bottomLeft, 1);
  ClickWindow(50, 50);  // canvas (100, 980): nothing there
  EXPECT_EQ(bottomLeft, 1);
  ClickWindow(480, 270);
  EXPECT_EQ(centre, 1);
  EXPECT_EQ(bottomLeft, 1);
}

TEST_F(WindowTest, KeysAndTypedTextReachTheInput) {
  GameObject* go = world.engine().CreateObject("Field");
  auto* field = go->AddComponent<InputField>();
  field->ActivateInputField();
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&key);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "Asha");
  SDL_PushEvent(&text);
  window->PumpEvents();
  world.Frames(1);
  EXPECT_TRUE(InputSystem::Of(world.engine()).GetKeyDown(Key::Escape));
  EXPECT_EQ(field->text(), "Asha");
  SDL_Event back{};
  back.type = SDL_KEYDOWN;
  back.key.keysym.sym = SDLK_BACKSPACE;
  back.key.repeat = 1;  // held: editing keys repeat
  SDL_PushEvent(&back);
  window->PumpEvents();
  world.Frames(1);
  EXPECT_EQ(field->text(), "Ash");
}

TEST_F(WindowTest, AnOpenListTakesThePressFirst) {
  GameObject* go = world.engine().CreateObject("Drop");
  go->rect.anchorMin = go->rect.anchorMax = {0, 0};
  go->rect.anchoredPosition = {960, 900};
  go->rect.sizeDelta = {400, 80};
  go->AddComponent<Image>();
  auto* dd = go->AddComponent<Dropdown>();
  dd->options = {"Simple", "AK47", "Joker"};
  int under = 0;
  MakeButton("Under", {960, 700}, {1900, 200}, &under);  // lies under the list
  ClickWindow(480, 90);                                  // the drop-down itself (canvas y 900)
  ASSERT_TRUE(dd->expanded);
  // Row 2 ("Joker"): canvas y 860 - 2.5 * 80 = 660, window y (1080 - 660) / 2.
  ClickWindow(480, 210);
  EXPECT_EQ(dd->value(), 2);
  EXPECT_FALSE(dd->expanded);
  EXPECT_EQ(under, 0);
  // Open again; a press elsewhere closes the list and goes no further.
  ClickWindow(480, 90);
  ASSERT_TRUE(dd->expanded);
  ClickWindow(100, 180);
  EXPECT_FALSE(dd->expanded);
  EXPECT_EQ(dd->value(), 2);
  EXPECT_EQ(under, 0);
  // And a press on the drop-down closes it too.
  ClickWindow(480, 90);
  ClickWindow(480, 90);
  EXPECT_FALSE(dd->expanded);
}

TEST_F(WindowTest, AnUnchangedFrameIsNotDrawnAgain) {
  GameObject* go = world.engine().CreateObject("Box");
  go->AddComponent<Image>();
  world.Frames(3);
  auto& stats = window->drawer().stats();
  EXPECT_GE(stats.draws, 1u);
  const size_t draws = stats.draws;
  world.Frames(5);
  EXPECT_EQ(stats.draws, draws);
  EXPECT_GE(stats.skipped, 5u);
  EXPECT_FALSE(window->Busy());
  go->rect.anchoredPosition.x = 300;
  world.Frames(1);
  EXPECT_EQ(stats.draws, draws + 1);
}

// The real loop waits on the window's events: a wake-up from another thread
// (the engine's Post and Wake make one) ends a long wait at once.
TEST_F(WindowTest, AWakeUpEndsTheWait) {
  window->PumpEvents();  // the window's own first events
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window->Wake();
  });
  const auto start = std::chrono::steady_clock::now();
  window->Wait(30);
  waker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  // The wait may have ended on the flag before the wake-up's event was
  // queued; that event is taken here, not counted as the move's.
  window->PumpEvents();
  // And an event that matters (a click) ends it too; a pointer that only
  // moves does not make a frame.
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  SDL_PushEvent(&move);
  EXPECT_FALSE(window->PumpEvents());
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  SDL_PushEvent(&down);
  const auto again = std::chrono::steady_clock::now();
  window->Wait(30);
  EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(15));
}

}  // namespace
