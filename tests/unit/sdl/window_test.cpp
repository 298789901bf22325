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

// In software the window's own surface keeps the last frame: a box that
// moves is drawn again with what lay under it, the rest is left alone, and
// the window shows the new frame. A new size is drawn whole.
TEST_F(WindowTest, OnlyWhatChangedIsDrawnAndShown) {
  auto pixel = [&](int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(window->window());
    SDL_LockSurface(s);
    const uint32_t raw = static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
    SDL_UnlockSurface(s);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(raw, s->format, &r, &g, &b);
    return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
  };
  GameObject* back = world.engine().CreateObject("Back");
  back->rect.anchorMin = {0, 0};
  back->rect.anchorMax = {1, 1};
  back->AddComponent<Image>()->color = {0, 0, 1, 1};
  GameObject* box = world.engine().CreateObject("Box");
  box->rect.anchorMin = box->rect.anchorMax = {0, 0};
  box->rect.anchoredPosition = {200, 200};
  box->rect.sizeDelta = {100, 100};
  box->AddComponent<Image>()->color = {1, 0, 0, 1};
  world.Frames(1);
  const auto& rects = window->drawer().drawnRects();
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].w, 960);
  box->rect.anchoredPosition = {1400, 600};
  world.Frames(1);
  ASSERT_FALSE(rects.empty());
  long area = 0;
  for (const SDL_Rect& r : rects) area += static_cast<long>(r.w) * r.h;
  EXPECT_LT(area, 960L * 540 / 10);
  // Canvas (200, 200) is window (100, 440); (1400, 600) is (700, 240).
  EXPECT_EQ(pixel(100, 440) & 0xffffff, 0x0000ffu);
  EXPECT_EQ(pixel(700, 240) & 0xffffff, 0xff0000u);

  SDL_SetWindowSize(window->window(), 640, 360);
  window->PumpEvents();
  world.Frames(1);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].w, 640);
  EXPECT_EQ(rects[0].h, 360);
  EXPECT_EQ(pixel(20, 20) & 0xffffff, 0x0000ffu);
  EXPECT_EQ(pixel(1400 / 3, 360 - 600 / 3) & 0xffffff, 0xff0000u);
}

}  // namespace
