/*
 * Puts the engine's canvas in an SDL window: SDL events become calls on the engine's input system,
 * and drawn frames are presented through a GPU renderer or the window's own surface. The
 * constructor registers the window with the engine, whose OnInput then drains the event queue and
 * whose OnDraw paints. Wait drains the same queue between frames and sleeps until an event
 * matters, Wake is called or the time is up. Event handling and drawing meet in redraw_ and
 * surfaceStale_, which events set and the next draw acts on. When construction fails there is no
 * renderer and error_ holds the reason, so check ok() before use.
 */
#include "platform/sdl/Window.h"

#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/services/Log.h"
#include "platform/services/Share.h"

namespace kalvora::sdl {

using engine::InputSystem;
using engine::Key;
using engine::Vec2;

namespace {

Key KeyOf(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return Key::Shift;
    default:
      // Letters by the character they type on the player's layout.
      if (k >= SDLK_a && k <= SDLK_z) return engine::LetterKey(static_cast<char>(k));
      return Key::Unknown;
  }
}

// The left button and any extra ones, such as side buttons, all come out as 0.
int ButtonOf(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

// Each failure returns early with error_ set and leaves the later members at their defaults, which
// the destructor relies on to release only what was made. drawer_ is created only once a renderer
// exists, so a non-null drawer_ also means that the system and clipboard hooks were installed.
SdlWindow::SdlWindow(engine::Engine& engine, const WindowOptions& options) : engine_(engine) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error_ = std::string("video: ") + SDL_GetError();
    return;
  }
  videoInit_ = true;
  int w = options.width, h = options.height;
  if (w <= 0 || h <= 0) {
    SDL_Rect usable{0, 0, 1280, 720};
    SDL_GetDisplayUsableBounds(0, &usable);
    // The smaller of the two ratios is the one that fits both ways, so the window keeps the
    // canvas's shape within 80 percent of the usable area.
    float s = std::min(usable.w * 0.8f / kCanvasWidth, usable.h * 0.8f / kCanvasHeight);
    w = std::max(640, static_cast<int>(kCanvasWidth * s));
    h = std::max(360, static_cast<int>(kCanvasHeight * s));
  }
  // SDL reads this hint when a texture is created, so it has to be set before the drawer makes
  // any.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error_ = std::string("window: ") + SDL_GetError();
    return;
  }
  SDL_SetWindowMinimumSize(window_, 480, 270);
  if (!options.software) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0)
      platform::Log("Window", std::string("renderer: ") + (info.name ? info.name : "?"));
  } else {
    software_ = true;
    // drawer_ does not exist yet, so this call only creates the renderer; the drawer is built on
    // it below.
    if (Resurface()) platform::Log("Window", "renderer: software, onto the window surface");
  }
  if (!renderer_) {
    error_ = std::string("renderer: ") + SDL_GetError();
    return;
  }
  drawer_ = std::make_unique<Renderer>(renderer_);
  drawer_->SetRetained(software_);
  wakeEvent_ = SDL_RegisterEvents(1);
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  eventWaits_ = driver != "dummy" && driver != "offscreen";
  // SDL may switch text input on by itself when video starts. Turning it off makes the real state
  // match textInput_, which starts false and which OnDraw compares against.
  SDL_StopTextInput();
  // What the program shares goes to the desktop's clipboard while a window runs.
  platform::Clipboard::Install(
      [](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; },
      [] {
        // SDL hands over a buffer that the caller must free, so the text is copied out first.
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        SDL_free(text);
        return out;
      });
  // Registered last, so the engine cannot call a window that has no drawer.
  engine_.AddSystem(this);
}

bool SdlWindow::Resurface() {
  // The old renderer's textures go with it; the surface it drew on may be
  // freed by the next SDL_GetWindowSurface.
  if (drawer_) drawer_->ClearCaches();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  surfaceStale_ = false;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface) renderer_ = SDL_CreateSoftwareRenderer(surface);
  if (!renderer_) {
    platform::Log("Window", std::string("window surface: ") + SDL_GetError());
    return false;
  }
  if (drawer_) drawer_->Retarget(renderer_);
  redraw_ = true;
  return true;
}

void SdlWindow::Present() {
  SDL_RenderPresent(renderer_);  // runs what was queued; on a GPU, shows it
  if (!software_) return;
  // Only the areas painted in this frame are copied to the display; the surface still holds the
  // rest from earlier frames.
  const auto& rects = drawer_->drawnRects();
  if (SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size())) != 0) {
    // Resized before the event came: draw the next frame whole on a new surface.
    surfaceStale_ = true;
    redraw_ = true;
  }
}

// Teardown runs from user to used: the engine and the clipboard let go of the window first, then
// the drawer goes while its renderer still exists, then the renderer, then the window.
SdlWindow::~SdlWindow() {
  if (drawer_) {
    engine_.RemoveSystem(this);
    platform::Clipboard::Install(nullptr, nullptr);
  }
  drawer_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

double SdlWindow::refreshRate() const {
  SDL_DisplayMode mode{};
  if (window_ && SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
    return mode.refresh_rate;
  return 60;
}

// Mouse events come in window points while the renderer works in output pixels. With a window 1280
// points wide and an output of 2560 pixels, x = 100 becomes pixel 200, which the fitted view then
// turns into a canvas point. The divisors are kept at 1 or more so that an empty window cannot
// divide by zero.
Vec2 SdlWindow::ToCanvas(int x, int y) const {
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  // High-density displays: window points to output pixels.
  float px = x * static_cast<float>(ow) / std::max(1, ww);
  float py = y * static_cast<float>(oh) / std::max(1, wh);
  return CanvasView::Fit(ow, oh).ToCanvas(px, py);
}

// Returns true when the list has used up the event, so Handle must not pass it on. A choice needs
// press and release on the same option: pressing option 2 stores 2 in listOption_, and releasing
// on 2 chooses it, while releasing on 3 chooses nothing but is still used up. A release whose
// press did not start on an option returns false and goes on to the engine.
bool SdlWindow::PickFromOpenList(Vec2 p, bool down) {
  engine::Dropdown* open = OpenDropdown(engine_);
  if (!open) {
    listOption_ = -1;
    return false;
  }
  int i = DropdownOptionAt(*open, p);
  if (down) {
    listOption_ = i;
    if (i >= 0) return true;
    // A press on the drop-down itself goes on to it (it closes its list);
    // one anywhere else closes the list and goes no further.
    if (open->gameObject()->WorldRect().Contains(p)) return false;
    open->expanded = false;
    redraw_ = true;
    return true;
  }
  bool chose = listOption_ >= 0;
  if (chose && i == listOption_) open->Choose(i);
  listOption_ = -1;
  redraw_ = true;
  return chose;
}

// The result says whether the event matters to the program, and it decides whether Wait returns.
// Answering true for events without effect would wake an idle loop for nothing.
bool SdlWindow::Handle(const SDL_Event& e) {
  auto& in = InputSystem::Of(engine_);
  switch (e.type) {
    case SDL_QUIT:
      engine_.ApplicationQuit();
      return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          // Only the software path draws on a surface tied to the window's size; a GPU renderer
          // just needs the full redraw.
          surfaceStale_ = software_;
          redraw_ = true;
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
          redraw_ = true;
          return true;
        case SDL_WINDOWEVENT_MINIMIZED:
          engine_.SetApplicationPause(true);
          return true;
        case SDL_WINDOWEVENT_RESTORED:
          // SDL also sends this event when a maximised window returns to its normal size, so the
          // pause is lifted only if there is one.
          if (engine_.applicationPaused()) engine_.SetApplicationPause(false);
          redraw_ = true;
          return true;
        default:
          return false;
      }
    // After these events the contents of render targets, or all textures, are lost, so cached ones
    // are dropped and the whole frame is drawn again.
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      if (drawer_) drawer_->ClearCaches();
      redraw_ = true;
      return true;
    case SDL_MOUSEBUTTONDOWN: {
      Vec2 p = ToCanvas(e.button.x, e.button.y);
      // Counted before the drop-down gets its chance, so that a press used up by the list still
      // balances the decrement on release.
      ++buttonsDown_;
      if (PickFromOpenList(p, true)) return true;
      in.PointerDown(p, ButtonOf(e.button.button));
      return true;
    }
    case SDL_MOUSEBUTTONUP: {
      Vec2 p = ToCanvas(e.button.x, e.button.y);
      // Held at zero because a release can arrive without its press having been seen here; a
      // negative count would upset the drag test below.
      buttonsDown_ = std::max(0, buttonsDown_ - 1);
      if (PickFromOpenList(p, false)) return true;
      in.PointerUp(p, ButtonOf(e.button.button));
      return true;
    }
    case SDL_MOUSEMOTION:
      // Nothing reacts to a pointer that only hovers: only drags make frames.
      if (buttonsDown_ == 0 && !(e.motion.state & SDL_BUTTON_LMASK)) return false;
      in.PointerMove(ToCanvas(e.motion.x, e.motion.y));
      return true;
    case SDL_MOUSEWHEEL: {
      int mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      float amount = e.wheel.preciseY;
      // A flipped direction means the system has reversed the sign, so it is turned back and the
      // amount keeps one meaning.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
      in.Scroll(ToCanvas(mx, my), amount);
      return true;
    }
    case SDL_KEYDOWN: {
      Key k = KeyOf(e.key.keysym.sym);
      if (k == Key::Unknown) return false;
      // Held keys repeat only for editing.
      if (e.key.repeat && k != Key::Backspace && k != Key::Delete && k != Key::Left &&
          k != Key::Right && k != Key::Up && k != Key::Down && k != Key::Tab)
        return false;
      in.KeyDown(k);
      return true;
    }
    case SDL_KEYUP: {
      Key k = KeyOf(e.key.keysym.sym);
      if (k == Key::Unknown) return false;
      in.KeyUp(k);
      return true;
    }
    case SDL_TEXTINPUT:
      in.TextInput(e.text.text);
      return true;
    default:
      return e.type == wakeEvent_;
  }
}

bool SdlWindow::PumpEvents() {
  // Handle comes first in the loop's "or", so every queued event is handled even after one has
  // already counted as relevant.
  bool relevant = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) relevant = Handle(e) || relevant;
  return relevant;
}

void SdlWindow::OnInput(engine::Engine&) {
  // Events that came while the frame ran: routed in this frame's input step.
  PumpEvents();
}

void SdlWindow::OnDraw(engine::Engine& e) {
  if (!drawer_) return;
  // Text entry (and the on-screen keyboard where there is one) only while a
  // field has the focus.
  bool wantText = InputSystem::Of(e).focused() != nullptr;
  if (wantText != textInput_) {
    textInput_ = wantText;
    if (wantText)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
  }
  if (surfaceStale_ && !Resurface()) return;
  // Read after Resurface, which sets redraw_ for the new surface, and cleared before Present,
  // which may set it again for the next frame.
  bool force = redraw_;
  redraw_ = false;
  if (drawer_->Draw(e, force)) Present();
}

bool SdlWindow::Busy() const {
  return redraw_ || (drawer_ && drawer_->wantsRefine());
}

void SdlWindow::Wait(double seconds) {
  // Rounded up so that a short wait still sleeps: 0.0004 s is 0.4 ms and becomes 1 ms, where
  // rounding down would give 0 and return at once.
  const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(std::ceil(seconds * 1000));
  for (;;) {
    // Events first, so that the wake-up's own event is taken with it.
    const bool relevant = PumpEvents();
    // The exchange stands first so that the flag is cleared even when an event was relevant too;
    // left set, it would end the next Wait at once.
    if (woken_.exchange(false) || relevant) return;
    const Uint64 now = SDL_GetTicks64();
    if (now >= deadline) return;
    if (!eventWaits_) {
      std::unique_lock lock(wakeMutex_);
      // The predicate also covers a Wake that came before the lock was taken. The flag is only
      // looked at here; the top of the loop clears it.
      wakeCv_.wait_for(lock, std::chrono::milliseconds(deadline - now),
                       [this] { return woken_.load(); });
      continue;
    }
    // Returns as soon as an event is queued (a Wake() queues one), leaving it there.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(deadline - now));
  }
}

// Serves both kinds of sleep in Wait: the notify ends the condition wait, the pushed event ends
// SDL's wait. The flag is set under the mutex so that it cannot change between the sleeper's check
// and its sleep, which would lose the notify.
void SdlWindow::Wake() {
  {
    std::lock_guard lock(wakeMutex_);
    woken_ = true;
  }
  wakeCv_.notify_one();
  SDL_Event e{};
  e.type = wakeEvent_;
  SDL_PushEvent(&e);
}

bool SdlWindow::SaveScreenshot(const std::string& file, std::string& error) {
  if (!renderer_) {
    error = error_;
    return false;
  }
  if (surfaceStale_ && !Resurface()) {
    error = error_ = std::string("window surface: ") + SDL_GetError();
    return false;
  }
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    error = SDL_GetError();
    return false;
  }
  // The last drawn frame is the window's back buffer only on some renderers;
  // draw it anew so the picture is the current one.
  drawer_->Draw(engine_, true);
  // Read before Present, because a back buffer's contents are undefined once presented. The format
  // asked for matches the one the surface was created with.
  bool ok =
      SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
  if (!ok) error = std::string("read pixels: ") + SDL_GetError();
  // Done even when reading failed, since the frame has already been drawn and should still reach
  // the display.
  Present();
  if (ok && IMG_SavePNG(s, file.c_str()) != 0) {
    error = "cannot write " + file + ": " + IMG_GetError();
    ok = false;
  }
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace kalvora::sdl
