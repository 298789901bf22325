// The house ad provider: the desktop's stand-in for an ad network. Its ads
// are the game's own short animations (frames drawn at build time by the art
// tools, "Ads/House/<Name>/Frame_<i>"), shown full screen over the current
// scene by the "HouseAdOverlay" template, with a countdown and a close
// button that is there from the first frame.
//
// A rewarded video pays (onRewarded) only when it has run to its end; a
// close before that pays nothing. Interstitials are the same film without a
// reward. Loading checks that every frame of the next ad in turn is there
// and reports on the next frame; an ad whose frames are missing fails to
// load, as a network's would.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AdProvider.h"
#include "platform/engine/Component.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"

namespace kalvora {

// One house ad: its name, frames and pace.
struct HouseAdClip {
  std::string name;
  int frames = 0;
  int fps = 6;
  double seconds() const { return fps > 0 ? static_cast<double>(frames) / fps : 0; }
};

class HouseAdProvider : public AdProvider {
 public:
  // The ads drawn by the art tools, shown in turn.
  static const std::vector<HouseAdClip>& Catalogue();

  std::string name() const override { return "house"; }
  std::unique_ptr<VideoAd> Create(engine::Engine& engine, AdKind kind,
                                  const std::string& placementId) override;

  // How many ads were handed out (the next one's place in the catalogue).
  int created = 0;
};

// The full-screen film: frames on the screen, the countdown, the close
// button. Made by the provider for one showing and destroyed when closed.
// Scene references: "screen" (Image), "countdown" (Text), "caption" (Text),
// "closeBtn" (Button), "video" (VideoPlayer, the film's clock).
class HouseAdOverlay : public engine::Component {
 public:
  engine::Image* screen = nullptr;
  engine::Text* countdown = nullptr;
  engine::Text* caption = nullptr;
  engine::Button* closeBtn = nullptr;
  engine::VideoPlayer* video = nullptr;

  // Starts the film. onEnd runs when it has played to its last frame,
  // onClose once when the overlay goes (the close button, or its scene).
  void Play(std::vector<engine::SpriteRef> frames, int fps, bool rewarded,
            std::function<void()> onEnd, std::function<void()> onClose);
  void Close();
  bool finished() const { return finished_; }

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ShowTime();
  void End();
  std::vector<engine::SpriteRef> frames_;
  int fps_ = 6;
  bool rewarded_ = false;
  bool finished_ = false;
  std::function<void()> onEnd_, onClose_;
};

}  // namespace kalvora
