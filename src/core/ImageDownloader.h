// Pictures from the web into on-screen images, through a file cache on the
// device, with a fade-in.
//
//   ImageDownloader::get().into(rawImage).load(url).setCached(true).setFadeTime(0.25f).start();
//
// Each request is a short-lived carrier object ("ImageDownloader", a root of
// the active scene) configured by chained calls and run by start(). It lives
// until 0.5 s after it finishes (or until its scene goes).
//
// The cache: <data folder>/ImageCatch/<MD5 of the absolute address, 32
// upper-case hexadecimal digits>, holding the bytes exactly as received.
// Files are never evicted; a request with caching off deletes its file when
// it ends. Requests for one file that overlap share one download: the later
// ones wait for the first and then load the same file.
//
// Where this goes beyond the bare recipe, and why:
//   - A failed or abandoned shared download fails the requests waiting for
//     it too (their error callbacks and placeholders run, and they finish),
//     instead of leaving them waiting for ever.
//   - Only the newest request into a target draws on it: a slow download that
//     ends after a newer request (a seat that changed player) does not paint
//     over the newer picture. A fade that starts while another runs on the
//     same target fades to the target's resting alpha, not to a mid-fade one.
//   - A cache file that does not decode is deleted (and the request fails),
//     so one bad download does not fail every later visit.
//   - Only http and https addresses are fetched; PNG and JPEG are decoded,
//     up to 8192 pixels a side and 16 million pixels.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Graphics.h"

namespace kalvora {

namespace platform {
class HttpTransfer;
}

// --- Picture codec -----------------------------------------------------------

// A PNG or JPEG picture as RGBA pixels; null for anything else, a damaged
// picture or one over the size limits.
std::shared_ptr<engine::Texture> DecodePicture(std::string_view bytes);
// The picture as a PNG file's bytes; "" when it cannot be encoded.
std::string EncodePng(const engine::Texture& picture);
// Width and height from a PNG or JPEG header without decoding; false when the
// bytes are neither.
bool PictureSize(std::string_view bytes, int& width, int& height);

// --- A drawn surface with a material (the renderer target) ---------------------

struct Material {
  std::shared_ptr<engine::Texture> mainTexture;
  engine::Color color = engine::Color::White();
};

class Renderer : public engine::Component {
 public:
  Material material;
};

// --- The downloader ------------------------------------------------------------

class ImageDownloader : public engine::Component {
 public:
  enum class ImageType { none = 0, uiImage = 1, uiRawImage = 2, renderer = 3 };

  // A new carrier object with a new request, in the current engine's active
  // scene (or the given engine's).
  static ImageDownloader& get();
  static ImageDownloader& get(engine::Engine& engine);

  // ---- configuration (each returns the request) ----
  ImageDownloader& load(std::string url);
  ImageDownloader& into(engine::Image* image);
  ImageDownloader& into(engine::RawImage* image);
  ImageDownloader& into(Renderer* renderer);
  ImageDownloader& setFadeTime(float seconds);
  ImageDownloader& setCached(bool cached);
  ImageDownloader& setEnableLog(bool enable);
  ImageDownloader& setLoadingPlaceholder(std::shared_ptr<engine::Texture> picture);
  ImageDownloader& setErrorPlaceholder(std::shared_ptr<engine::Texture> picture);
  ImageDownloader& withStartAction(std::function<void()> action);
  ImageDownloader& withDownloadedAction(std::function<void()> action);
  ImageDownloader& withLoadedAction(std::function<void()> action);
  ImageDownloader& withEndAction(std::function<void()> action);
  ImageDownloader& withDownloadProgressChangedAction(std::function<void(std::int32_t)> action);
  ImageDownloader& withErrorAction(std::function<void(const std::string&)> action);
  // Runs the request.
  void start();

  // ---- the request ----
  bool isLog = false;
  float fadeTime = 1;
  bool cached = true;
  ImageType imageType = ImageType::none;
  std::string url;
  std::shared_ptr<engine::Texture> loadingImage;
  std::shared_ptr<engine::Texture> errorImage;
  std::function<void()> onStartAction;
  std::function<void()> onDownloadedAction;
  std::function<void()> OnLoadedAction;
  std::function<void()> onEndAction;
  std::function<void(std::int32_t)> onDownloadProgressChange;
  std::function<void(const std::string&)> onErrorAction;
  std::string uniqueHash;
  std::int32_t progress = 0;

  // ---- shared by all requests ----
  // Cache file name -> the request downloading it.
  static inline std::unordered_map<std::string, ImageDownloader*> underProcessDownloader;
  // The cache folder: the data folder + "/ImageCatch/".
  static std::string filePath();
  // The cache file name of an absolute address.
  static std::string CacheFileName(std::string_view absoluteUrl);

  // Something other than a request now fills this target: no request still
  // running draws on it any more.
  static void ReleaseTarget(const engine::Component* target);

  // The target, while it lives.
  engine::Component* target() const { return target_.get(); }
  bool finished() const { return finished_; }

  void OnDestroy() override;

 private:
  void Log(const std::string& line) const;
  void SetTarget(engine::Component* target, ImageType type);
  void Error(const std::string& message);
  void LoadFile();
  void Show(const std::shared_ptr<engine::Texture>& picture, bool fade);
  void Finish();
  void Attach(ImageDownloader& owner);
  void OnSharedDownload(bool ok, const std::string& error);
  void ReportProgress(std::int32_t value);
  engine::Coroutine Download();
  engine::Coroutine Fade(float alpha);
  float TargetAlpha() const;
  void SetTargetAlpha(float alpha);
  bool OwnsTarget() const;

  engine::Ref<engine::Component> target_;
  std::vector<engine::Ref<ImageDownloader>> waiting_;  // requests attached to this download
  std::shared_ptr<platform::HttpTransfer> transfer_;
  bool running_ = false;
  bool finished_ = false;
  bool fading_ = false;
  int lastReported_ = -1;
};

}  // namespace kalvora
