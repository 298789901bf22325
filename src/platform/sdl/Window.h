// The desktop window: a resizable SDL window showing the canvas letterboxed,
// its mouse, keyboard and text entry fed to the engine's input system
// (window coordinates turned into canvas points, y up), and the real loop's
// waits spent on the window's event queue, so that a click wakes an idle
// program at once.
//
// Frames: with nothing moving the loop sleeps and nothing is drawn; a frame
// that changes nothing on screen draws nothing either. While something moves
// the loop runs at the display's refresh rate (refreshRate()).
//
// Drawing: on a GPU renderer every drawn frame is drawn whole (its back
// buffer keeps nothing once presented, and the GPU does the pixel work). In
// software the renderer draws onto the window's own surface, which keeps the
// last frame, so only the rectangles that changed are drawn and handed to the
// display (SDL_UpdateWindowSurfaceRects); a new size gets a new surface and a
// whole frame.
//
// A press on an open drop-down's list chooses that option (and one anywhere
// else closes the list) before the engine's routing sees it: the list is
// drawn over everything, so it is hit first.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/ui/Input.h"
#include "platform/sdl/Renderer.h"

namespace kalvora::sdl {

struct WindowOptions {
  std::string title = "Kalvora";
  int width = 0;  // 0: about three quarters of the display, 16:9
  int height = 0;
  bool software = false;  // SDL's software renderer even where a GPU is there
};

class SdlWindow final : public engine::EngineSystem, public engine::LoopWaiter {
 public:
  SdlWindow(engine::Engine& engine, const WindowOptions& options = {});
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  const std::string& error() const { return error_; }
  SDL_Window* window() const { return window_; }
  Renderer& drawer() { return *drawer_; }
  // The display's refresh rate in Hz (60 when it does not say).
  double refreshRate() const;

  // Takes the queued window events; true when one matters to the program.
  bool PumpEvents();
  // The window's current picture as a PNG.
  bool SaveScreenshot(const std::string& file, std::string& error);

  // EngineSystem
  void OnInput(engine::Engine&) override;
  void OnDraw(engine::Engine&) override;
  bool Busy() const override;
  // LoopWaiter
  void Wait(double seconds) override;
  void Wake() override;

 private:
  bool Handle(const SDL_Event& e);
  // The software renderer onto the window's current surface.
  bool Resurface();
  void Present();
  engine::Vec2 ToCanvas(int windowX, int windowY) const;
  bool PickFromOpenList(engine::Vec2 p, bool down);

  engine::Engine& engine_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool software_ = false;      // drawing onto the window surface
  bool surfaceStale_ = false;  // the window's size changed: its surface is gone
  std::unique_ptr<Renderer> drawer_;
  std::string error_;
  Uint32 wakeEvent_ = 0;
  std::atomic<bool> woken_{false};
  // Whether the video driver can sleep until an event comes (X11, Wayland
  // ...). SDL polls every millisecond on the others; with no display (the
  // dummy and offscreen drivers) nothing comes from outside, so the wait
  // sleeps on a condition instead.
  bool eventWaits_ = true;
  std::mutex wakeMutex_;
  std::condition_variable wakeCv_;
  bool redraw_ = true;
  bool textInput_ = false;
  int buttonsDown_ = 0;
  int listOption_ = -1;  // the option pressed in an open list
  bool videoInit_ = false;
};

}  // namespace kalvora::sdl
