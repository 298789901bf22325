/*
 * Provides video ads from built-in frame sequences and plays them in a full-screen overlay.
 * AdProvider falls back on one shared HouseAdProvider as the primary when none is installed, and
 * its Create wraps the next catalogue clip in a HouseVideoAd. Load has to succeed before Show, and
 * Show uses that load up. Show passes the frames and two callbacks to a HouseAdOverlay; the
 * callbacks reach the ad only while its alive_ flag holds. In the overlay the video player is the
 * clock that picks the frame, and closing is reported once, by Close or by OnDestroy.
 */
#include "core/HouseAds.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/ExtentionMethods.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/SceneFile.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(HouseAdOverlay)

namespace {

// Above every root of the scene it is shown over.
constexpr int kOverlaySortingOrder = 1000;

// Borrowed pointers: nothing here deletes them, so an installed provider has to live as long as it
// can be asked for. Null means none is installed.
AdProvider* installedPrimary = nullptr;
AdProvider* installedFallback = nullptr;

// Built on first use and kept for the run, so its count of created ads carries on across all
// callers.
HouseAdProvider& House() {
  static HouseAdProvider house;
  return house;
}

// Frames count from 0: clip ThreeAces with i = 0 gives "Ads/House/ThreeAces/Frame_0", and its 30
// frames end at Frame_29.
std::string FramePath(const HouseAdClip& clip, int i) {
  return "Ads/House/" + clip.name + "/Frame_" + std::to_string(i);
}

class HouseVideoAd : public VideoAd {
 public:
  HouseVideoAd(engine::Engine& engine, AdKind kind, HouseAdClip clip)
      : engine_(engine), kind_(kind), clip_(std::move(clip)) {}
  ~HouseVideoAd() override {
    // The overlay may outlive the ad object (the player still watching when
    // the owner goes): it then closes with nobody to tell.
    *alive_ = false;
  }

  // A call during a load or after a successful one does nothing. After a failed load both flags
  // are false, so Load can be tried again.
  void Load() override {
    if (loading_ || loaded_) return;
    loading_ = true;
    frames_.clear();
    for (int i = 0; i < clip_.frames; ++i) {
      engine::SpriteRef frame = engine::Assets::LoadSprite(FramePath(clip_, i));
      // One missing frame fails the whole ad, so the rest need not be read.
      if (!frame) break;
      frames_.push_back(std::move(frame));
    }
    const bool complete = clip_.frames > 0 && static_cast<int>(frames_.size()) == clip_.frames;
    // Never inside the call: the caller finishes before it hears back.
    engine_.Post([this, alive = std::weak_ptr<bool>(alive_), complete] {
      // The ad may go before the posted call runs; nothing of "this" may be touched until this
      // test has passed.
      if (auto a = alive.lock(); !a || !*a) return;
      // Both flags are settled before the callbacks, so onLoaded can call Show and onFailedToLoad
      // can call Load again.
      loading_ = false;
      loaded_ = complete;
      if (complete) {
        if (onLoaded) onLoaded();
      } else if (onFailedToLoad) {
        onFailedToLoad("house ad " + clip_.name + " has missing frames");
      }
    });
  }

  bool IsLoaded() const override { return loaded_; }

  // False means only that no ad was loaded. If the overlay cannot be built the result is still
  // true and onClosed follows by a posted call, so an owner waiting for the close carries on,
  // without a reward.
  bool Show() override {
    if (!loaded_) return false;
    loaded_ = false;
    std::string error;
    engine::GameObject* go =
        engine::Instantiate(engine_, engine::LoadPrefab("HouseAdOverlay"), nullptr, &error);
    auto* overlay = go ? go->GetComponent<HouseAdOverlay>() : nullptr;
    if (!overlay) {
      ExtentionMethods::Log("House ad not shown : " + error);
      if (go) engine_.Destroy(go);
      engine_.Post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (auto a = alive.lock(); a && *a && onClosed) onClosed();
      });
      return true;
    }
    go->sortingOrder = kOverlaySortingOrder;
    std::weak_ptr<bool> alive = alive_;
    // The overlay receives its own copy of the frame list, so the film can run on after the ad
    // object has gone.
    overlay->Play(
        frames_, clip_.fps, kind_ == AdKind::Rewarded,
        [this, alive] {
          if (auto a = alive.lock(); a && *a && kind_ == AdKind::Rewarded && onRewarded)
            onRewarded();
        },
        [this, alive] {
          if (auto a = alive.lock(); a && *a && onClosed) onClosed();
        });
    return true;
  }

 private:
  engine::Engine& engine_;
  AdKind kind_;
  HouseAdClip clip_;
  std::vector<engine::SpriteRef> frames_;
  bool loading_ = false;
  bool loaded_ = false;
  // The ad holds the only lasting reference; callbacks keep weak ones and check both the pointer
  // and the flag.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

// ------------------------------------------------------------ providers ---

AdProvider* AdProvider::primary() {
  return installedPrimary ? installedPrimary : &House();
}

// Can be null, unlike primary().
AdProvider* AdProvider::fallback() {
  return installedFallback;
}

void AdProvider::Install(AdProvider* primary, AdProvider* fallback) {
  installedPrimary = primary;
  installedFallback = fallback;
}

const std::vector<HouseAdClip>& HouseAdProvider::Catalogue() {
  // As tools/art/kalvora_art/ads.py draws them: 30 frames at 6 a second.
  static const std::vector<HouseAdClip> clips = {{"ThreeAces", 30, 6}, {"DailyWheel", 30, 6}};
  return clips;
}

std::unique_ptr<VideoAd> HouseAdProvider::Create(engine::Engine& engine, AdKind kind,
                                                 const std::string& /*placementId*/) {
  const auto& clips = Catalogue();
  // With two clips, created = 0, 1, 2 gives ThreeAces, DailyWheel, ThreeAces. The turn moves on
  // when an ad is created, whether or not it is shown.
  const HouseAdClip& clip = clips[static_cast<std::size_t>(created++) % clips.size()];
  return std::make_unique<HouseVideoAd>(engine, kind, clip);
}

// -------------------------------------------------------------- overlay ---

void HouseAdOverlay::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("screen", screen);
  b.Bind("countdown", countdown);
  b.Bind("caption", caption);
  b.Bind("closeBtn", closeBtn);
  b.Bind("video", video);
}

void HouseAdOverlay::Awake() {
  closeBtn->onClick.Add([this] { Close(); });
  video->loopPointReached.Add([this] { End(); });
}

void HouseAdOverlay::Play(std::vector<engine::SpriteRef> frames, int fps, bool rewarded,
                          std::function<void()> onEnd, std::function<void()> onClose) {
  frames_ = std::move(frames);
  // Keeps the division for the length below from dividing by zero.
  fps_ = fps > 0 ? fps : 1;
  rewarded_ = rewarded;
  finished_ = false;
  onEnd_ = std::move(onEnd);
  onClose_ = std::move(onClose);
  caption->SetText(rewarded ? "Watch to the end for your reward" : "Advertisement");
  video->clip = "house";
  video->isLooping = false;
  // 30 frames at 6 a second give 5 seconds.
  video->length = static_cast<double>(frames_.size()) / fps_;
  video->Stop();
  video->Play();
  ShowTime();
}

// At 2.4 s of a 5 s film at 6 a second, floor(14.4) picks frame 14 and ceil(2.6) shows 3 seconds
// left. At 5 s the index would be 30, so the clamp holds it at 29.
void HouseAdOverlay::ShowTime() {
  if (frames_.empty()) return;
  const auto last = static_cast<int>(frames_.size()) - 1;
  const int i = std::clamp(static_cast<int>(std::floor(video->time() * fps_)), 0, last);
  screen->sprite = frames_[static_cast<std::size_t>(i)];
  if (finished_) return;
  const auto left = static_cast<int>(std::ceil(video->length - video->time()));
  countdown->SetText(rewarded_ ? "Reward in " + std::to_string(left) + " s"
                               : std::to_string(left) + " s");
}

void HouseAdOverlay::Update() {
  if (video->isPlaying()) ShowTime();
}

void HouseAdOverlay::End() {
  if (finished_) return;
  finished_ = true;
  // With finished_ already set, this updates the picture but leaves the countdown text alone.
  ShowTime();
  countdown->SetText(rewarded_ ? "Reward earned!" : "");
  // The callback is emptied before it runs, so it cannot run a second time.
  if (onEnd_) std::exchange(onEnd_, nullptr)();
}

// Closing before the end never calls onEnd_, so no reward is reported. Emptying onClose_ here
// keeps OnDestroy from reporting the same close again.
void HouseAdOverlay::Close() {
  video->Stop();
  if (onClose_) std::exchange(onClose_, nullptr)();
  // Gone from the screen now; freed once the click that closed it is over.
  gameObject()->SetActive(false);
  engine().Destroy(gameObject(), 0.1);
}

void HouseAdOverlay::OnDestroy() {
  // Gone with its scene before a close: the ad is over all the same.
  if (onClose_) std::exchange(onClose_, nullptr)();
}

}  // namespace kalvora
