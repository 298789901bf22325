#include "app/Application.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/Control.h"
#include "app/LinkDoor.h"
#include "app/QuitSignals.h"
#include "app/Startup.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Media.h"
#include "platform/engine/ui/RichText.h"
#include "platform/sdl/Audio.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Microphone.h"
#include "platform/sdl/Offscreen.h"
#include "platform/sdl/Window.h"
#include "platform/services/Log.h"
#include "table/Autoplay.h"
#include "table/voice/VChat.h"
#include "ui/Narration.h"

namespace kalvora::app {

namespace {

constexpr double kScreenshotFrame = 1.0 / 60.0;

int Fail(const std::string& why) {
  std::fprintf(stderr, "kalvora: %s\n", why.c_str());
  return 1;
}

// Measures text with the real fonts for as long as it lives.
struct RealFontMetrics {
  sdl::SdlFontMetrics metrics;
  RealFontMetrics() {
    if (sdl::FontLibrary::Instance().available()) engine::FontMetrics::Install(&metrics);
  }
  ~RealFontMetrics() { engine::FontMetrics::Install(nullptr); }
};

// A simulated clock: every timed step of the scene happens as it would,
// without waiting for it.
int RunScreenshot(const Options& o) {
  auto clock = std::make_unique<engine::ManualClock>();
  engine::ManualClock* manual = clock.get();
  engine::Engine engine(std::move(clock));
  QuitOnSignals signals(engine);
  RealFontMetrics fonts;
  Program program;
  std::string error;
  if (!StartProgram(engine, o, program, error)) return Fail(error);
  const auto frames = static_cast<long long>(std::llround(o.after / kScreenshotFrame));
  for (long long i = 0; i < std::max(1LL, frames) && !engine.quitting(); ++i) {
    manual->Advance(kScreenshotFrame);
    engine.Frame(kScreenshotFrame);
  }
  if (!sdl::DrawToPng(engine, o.screenshot, 1920, 1080, error)) return Fail(error);
  platform::Log("App", "screenshot " + o.screenshot);
  return 0;
}

// The voice chat's microphone: the recording named, else (with a window) the
// capture device; for the engine's lifetime.
class VoiceDevice {
 public:
  VoiceDevice(engine::Engine& engine, const Options& o) {
    if (!o.micFile.empty()) {
      file_ = sdl::FileMicrophone::FromWav(engine, o.micFile);
      if (!file_) error_ = "cannot read the recording " + o.micFile;
      device_ = file_.get();
    } else if (!o.headless) {
      sdl_ = std::make_unique<sdl::SdlMicrophone>(engine);
      device_ = sdl_.get();
    }
    QV::VChatManager::SetDevice(device_);
    if (!o.voiceDump.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(o.voiceDump, ec);
      if (ec) error_ = "cannot make the folder " + o.voiceDump + ": " + ec.message();
      QV::VChatSpeaker::SetDumpFolder(o.voiceDump);
    }
  }
  ~VoiceDevice() {
    if (QV::VChatManager::Device() == device_) QV::VChatManager::SetDevice(nullptr);
    QV::VChatSpeaker::SetDumpFolder("");
  }
  VoiceDevice(const VoiceDevice&) = delete;
  VoiceDevice& operator=(const VoiceDevice&) = delete;
  const std::string& error() const { return error_; }

 private:
  std::unique_ptr<sdl::FileMicrophone> file_;
  std::unique_ptr<sdl::SdlMicrophone> sdl_;
  sdl::Microphone* device_ = nullptr;
  std::string error_;
};

// Headless sound into a file through SDL's disk driver, for bots and tests
// that listen.
std::unique_ptr<sdl::SdlAudioOutput> DiskOutput(engine::Engine& engine, const std::string& file) {
  if (file.empty()) return nullptr;
  // Only this process's choice of driver: nothing outside it reads these.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  auto out = std::make_unique<sdl::SdlAudioOutput>(engine);
  platform::Log("Audio", "sound to " + file + " (" + out->driver() + ", " +
                             std::to_string(out->mixer()->sampleRate()) + " Hz, " +
                             std::to_string(out->mixer()->channels()) + " channels)");
  return out;
}

int RunHeadless(const Options& o) {
  // Nothing is heard unless the sound goes to a file: the clips are read for
  // their lengths only (their samples were most of a table's memory).
  engine::Assets::KeepAudioSamples(!o.audioOut.empty());
  engine::Engine engine;
  QuitOnSignals signals(engine);
  RealFontMetrics fonts;
  VoiceDevice voice(engine, o);
  if (!voice.error().empty()) return Fail(voice.error());
  auto disk = DiskOutput(engine, o.audioOut);
  Program program;
  std::string error;
  if (!StartProgram(engine, o, program, error)) return Fail(error);
  LinkDoor links(engine, o);
  std::unique_ptr<ControlChannel> control;
  if (o.control) control = std::make_unique<ControlChannel>(engine);
  // Nothing to see, and nothing to hear unless the sound goes to a file.
  engine::UiRuntime::Of(engine).loopsNeedFrames = !o.audioOut.empty();
  engine::RunOptions run;
  run.framesPerSecond = o.fps > 0 ? o.fps : 60;
  run.stopAfter = o.afterGiven ? std::max(o.after, 1e-3) : 0;
  engine.Run(run);
  return 0;
}

int RunWindow(const Options& o) {
  // The quit signals are ours (QuitSignals.h), not turned into SDL events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(0) != 0) return Fail(std::string("SDL: ") + SDL_GetError());
  int code = 0;
  {
    engine::Engine engine;
    QuitOnSignals signals(engine);
    RealFontMetrics fonts;
    sdl::SdlWindow window(engine);
    if (!window.ok()) {
      code = Fail(window.error() + " (no display? try --headless)");
    } else {
      sdl::SdlAudioOutput audio(engine);
      VoiceDevice voice(engine, o);
      Program program;
      std::string error;
      if (!voice.error().empty()) {
        code = Fail(voice.error());
      } else if (!StartProgram(engine, o, program, error)) {
        code = Fail(error);
      } else {
        LinkDoor links(engine, o);
        std::unique_ptr<ControlChannel> control;
        if (o.control) control = std::make_unique<ControlChannel>(engine);
        engine::RunOptions run;
        run.framesPerSecond = o.fps > 0 ? o.fps : window.refreshRate();
        run.waiter = &window;
        if (!o.screenshot.empty() || o.afterGiven) run.stopAfter = std::max(o.after, 1e-3);
        engine.Run(run);
        if (!o.screenshot.empty() && !window.SaveScreenshot(o.screenshot, error))
          code = Fail(error);
      }
    }
  }
  SDL_Quit();
  return code;
}

}  // namespace

int RunApplication(const Options& o) {
  if (auto policy = Autoplay::Parse(o.autoplay)) Autoplay::policy = *policy;
  Narrator::forced = o.narrate;
  if (o.autoplayThink > 0) Autoplay::thinkSeconds = o.autoplayThink;
  // A second start with a link hands it over and is done.
  if (o.screenshot.empty() && HandLinkToRunningProgram(o)) return 0;
  if (o.headless && !o.screenshot.empty()) return RunScreenshot(o);
  if (o.headless) return RunHeadless(o);
  return RunWindow(o);
}

}  // namespace kalvora::app
