// Video ads as the program sees them, whoever serves them: rewarded videos
// and interstitials handed out as one object per ad, created for a
// placement, loaded, shown once and released by destroying it; the object
// reports what happened through its events.
//
//   ad = AdProvider::primary()->Create(engine(), AdKind::Rewarded, placement);
//   ad->onLoaded = [this] { ... };
//   ad->onRewarded = [this] { pay out };   // watched to the end
//   ad->Load();
//   ... ad->Show();
//
// On a phone an ad network's SDK stands behind this; on the desktop the
// house provider (HouseAds.h) shows the game's own short animations. A
// provider is installed for the run (tests install their own); the fallback
// may be none.
//
// Events run on the main thread, never inside the call that caused them
// (a Load or Show returns before its first event), and never after the
// object is destroyed. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kalvora::engine {
class Engine;
}

namespace kalvora {

enum class AdKind { Rewarded, Interstitial };

class VideoAd {
 public:
  virtual ~VideoAd() = default;

  // Starts loading; onLoaded or onFailedToLoad follows.
  virtual void Load() = 0;
  virtual bool IsLoaded() const = 0;
  // Shows a loaded ad once; false (and nothing shown) when it is not loaded.
  virtual bool Show() = 0;

  std::function<void()> onLoaded;
  std::function<void(const std::string& error)> onFailedToLoad;
  // A rewarded video ran to its end: the one event that pays.
  std::function<void()> onRewarded;
  // The player closed the ad, after its end or before.
  std::function<void()> onClosed;
};

class AdProvider {
 public:
  virtual ~AdProvider() = default;
  virtual std::string name() const = 0;
  virtual std::unique_ptr<VideoAd> Create(engine::Engine& engine, AdKind kind,
                                          const std::string& placementId) = 0;

  // The providers of this run: the primary is tried first; the fallback
  // may be null. Without an install the primary is the house provider.
  static AdProvider* primary();
  static AdProvider* fallback();
  // Not owned; null primary restores the house provider.
  static void Install(AdProvider* primary, AdProvider* fallback);
};

}  // namespace kalvora
