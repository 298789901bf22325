/*
 * Fetches a picture over HTTP, keeps it in a cache folder and puts it on an image, raw image or
 * renderer, optionally fading it in. Each request is a component on its own game object: the
 * chained setters fill it, start() runs it, and it destroys itself after Finish. Requests for the
 * same address share one transfer through underProcessDownloader, and each then reads the cached
 * file in LoadFile. TargetOwners lets only the newest request draw on a target, while
 * RestingAlphas remembers the alpha to return to when fades overlap. Caller actions may destroy
 * the request, hence the repeated destroyed() checks.
 */
#include "core/ImageDownloader.h"

#include <SDL.h>
#include <SDL_image.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/ExtentionMethods.h"
#include "core/WebSeviceData.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/services/DataFolder.h"
#include "platform/services/Http.h"

namespace kalvora {

namespace {

// Both limits apply: 4096 x 4096 is exactly 16,777,216 pixels and passes, while 8192 x 8192 passes
// the side limit but fails the pixel limit.
constexpr int kMaxSide = 8192;
constexpr long long kMaxPixels = 16LL * 1024 * 1024;
constexpr const char* kCacheFolder = "ImageCatch";

// Reads four bytes, highest first, whatever the byte order of the machine: 00 00 01 00 gives 256.
std::uint32_t Be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// Needs 24 bytes: the 8-byte signature, the chunk length, the type "IHDR" at 12, the width at 16
// and the height at 20. The outputs are written only on success.
bool PngSize(std::string_view b, int& w, int& h) {
  static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (b.size() < 24 || std::memcmp(b.data(), kSig, 8) != 0 || b.substr(12, 4) != "IHDR")
    return false;
  const auto* p = reinterpret_cast<const unsigned char*>(b.data());
  const std::uint32_t width = Be32(p + 16), height = Be32(p + 20);
  // Larger values would turn negative in the int outputs.
  if (width > INT32_MAX || height > INT32_MAX) return false;
  w = static_cast<int>(width);
  h = static_cast<int>(height);
  return true;
}

// The frame header (SOF0..SOF15, less the table markers) holds the size.
bool JpegSize(std::string_view b, int& w, int& h) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data());
  const std::size_t n = b.size();
  if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
  std::size_t i = 2;
  // Four bytes must be left: two for the marker and two for the segment length.
  while (i + 4 <= n) {
    if (p[i] != 0xFF) return false;
    const unsigned char marker = p[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    // These markers stand alone with no length field, so only their two bytes are skipped.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // no frame header before the data
    const std::size_t length = (std::size_t{p[i + 2]} << 8) | p[i + 3];
    // The length counts its own two bytes, so a smaller value is malformed.
    if (length < 2) return false;
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // After marker and length come one precision byte, the height at i + 5 and the width at i +
      // 7, so nine bytes have to be present.
      if (i + 9 > n || length < 7) return false;
      h = (p[i + 5] << 8) | p[i + 6];
      w = (p[i + 7] << 8) | p[i + 8];
      return true;
    }
    // The length leaves out the two marker bytes: a segment at 2 with length 16 is followed by one
    // at 20.
    i += 2 + length;
  }
  return false;
}

// Writes an SDL stream into a growing string.
struct StringSink {
  // The stream borrows the string, which has to outlive it. Closing frees the SDL_RWops and leaves
  // the string alone. Returns null if SDL cannot allocate the stream.
  static SDL_RWops* Open(std::string* out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = out;
    rw->size = [](SDL_RWops* c) -> Sint64 {
      return static_cast<Sint64>(static_cast<std::string*>(c->hidden.unknown.data1)->size());
    };
    // Offset and origin are ignored: every write appends, so the position is always the end of the
    // string.
    rw->seek = [](SDL_RWops* c, Sint64, int) -> Sint64 {
      return static_cast<Sint64>(static_cast<std::string*>(c->hidden.unknown.data1)->size());
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    // SDL expects the number of items written, not bytes, hence count and not size * count.
    rw->write = [](SDL_RWops* c, const void* data, size_t size, size_t count) -> size_t {
      static_cast<std::string*>(c->hidden.unknown.data1)
          ->append(static_cast<const char*>(data), size * count);
      return count;
    };
    rw->close = [](SDL_RWops* c) -> int {
      SDL_FreeRW(c);
      return 0;
    };
    return rw;
  }
};

// The data folder of the run, or one at its usual place.
template <class Fn>
auto InDataFolder(Fn&& fn) {
  // fn must not keep the reference it is given: without a folder for the run, the one passed lives
  // only until this function returns.
  if (platform::DataFolder* folder = platform::AppDataFolder()) return fn(*folder);
  platform::DataFolder local(ExtentionMethods::DataFolderPath());
  return fn(local);
}

std::string CacheName(const std::string& hash) {
  return std::string(kCacheFolder) + "/" + hash;
}

// The newest request into each target, and the alpha a target rests at while
// fades run on it.
std::unordered_map<const engine::Component*, ImageDownloader*>& TargetOwners() {
  static std::unordered_map<const engine::Component*, ImageDownloader*> owners;
  return owners;
}
// Each pair holds the resting alpha and the number of fades running on that target; the entry goes
// when the count reaches zero.
std::unordered_map<const engine::Component*, std::pair<float, int>>& RestingAlphas() {
  static std::unordered_map<const engine::Component*, std::pair<float, int>> alphas;
  return alphas;
}

}  // namespace

// ------------------------------------------------------------- codec ---

bool PictureSize(std::string_view bytes, int& width, int& height) {
  return PngSize(bytes, width, height) || JpegSize(bytes, width, height);
}

// Returns null for anything but a PNG or JPEG within the size limits. The size is taken from the
// header first, so an oversized picture is turned away before its pixels are decoded.
std::shared_ptr<engine::Texture> DecodePicture(std::string_view bytes) {
  int w = 0, h = 0;
  const bool png = PngSize(bytes, w, h);
  if (!png && !JpegSize(bytes, w, h)) return nullptr;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide ||
      static_cast<long long>(w) * h > kMaxPixels)
    return nullptr;
  // SDL takes the length of a memory stream as an int.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return nullptr;
  // The 1 hands the stream to SDL_image, which closes it on failure too.
  SDL_Surface* loaded = IMG_LoadTyped_RW(rw, 1, png ? "PNG" : "JPG");
  if (!loaded) return nullptr;
  // RGBA32 means the bytes R, G, B, A in memory on any machine, so the rows can be copied as they
  // are.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return nullptr;
  auto texture = std::make_shared<engine::Texture>();
  texture->Resize(rgba->w, rgba->h);
  SDL_LockSurface(rgba);
  const auto* src = static_cast<const unsigned char*>(rgba->pixels);
  const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
  // Copied row by row because SDL may pad its rows: pitch can be larger than width * 4, while the
  // texture's rows are packed.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(texture->rgba.data() + y * row, src + static_cast<std::size_t>(y) * rgba->pitch,
                row);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return texture;
}

// Returns an empty string on any failure. The pixel buffer has to match the size exactly: a 2 x 2
// picture needs 16 bytes.
std::string EncodePng(const engine::Texture& picture) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
    return {};
  // SDL only reads the pixels; the cast does not let it change them.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(picture.rgba.data()), picture.width, picture.height, 32,
      picture.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return {};
  std::string out;
  SDL_RWops* rw = StringSink::Open(&out);
  // The 1 lets SDL_image close the stream, so it is not closed again here.
  const int rc = rw ? IMG_SavePNG_RW(surface, rw, 1) : -1;
  SDL_FreeSurface(surface);
  return rc == 0 ? out : std::string();
}

// -------------------------------------------------------- the request ---

ImageDownloader& ImageDownloader::get() {
  // Needs a current engine.
  return get(*engine::Engine::Current());
}

// Every request gets a game object of its own, which Finish destroys after a short delay, so
// callers should not hold the reference beyond that.
ImageDownloader& ImageDownloader::get(engine::Engine& engine) {
  return *engine.CreateObject("ImageDownloader")->AddComponent<ImageDownloader>();
}

std::string ImageDownloader::filePath() {
  return ExtentionMethods::DataFolderPath() + "/" + kCacheFolder + "/";
}

// Names the file by the MD5 of the address: 16 bytes become 32 upper-case hex digits, so a byte
// 0x3F adds "3F". Addresses that differ in any character get separate files.
std::string ImageDownloader::CacheFileName(std::string_view absoluteUrl) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(absoluteUrl.data(), absoluteUrl.size(), md, &length, EVP_md5(), nullptr);
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[md[i] >> 4]);
    out.push_back(kHex[md[i] & 15]);
  }
  return out;
}

// Takes the target away from whichever request owns it. That request then draws no picture there,
// but it still runs on to its end action.
void ImageDownloader::ReleaseTarget(const engine::Component* target) {
  TargetOwners().erase(target);
}

void ImageDownloader::Log(const std::string& line) const {
  if (isLog) ExtentionMethods::Log("[ImageDownloader] " + line);
}

ImageDownloader& ImageDownloader::load(std::string address) {
  Log("Url set : " + address);
  url = std::move(address);
  return *this;
}

// Type and target are set together because TargetAlpha, SetTargetAlpha and Show cast the target by
// imageType. A null target gives the type none, which start() reports as an error.
void ImageDownloader::SetTarget(engine::Component* target, ImageType type) {
  target_ = target ? target->ref() : engine::Ref<engine::Component>();
  imageType = target ? type : ImageType::none;
}

ImageDownloader& ImageDownloader::into(engine::Image* image) {
  Log("Target as Image set");
  SetTarget(image, ImageType::uiImage);
  return *this;
}
ImageDownloader& ImageDownloader::into(engine::RawImage* image) {
  Log("Target as RawImage set");
  SetTarget(image, ImageType::uiRawImage);
  return *this;
}
ImageDownloader& ImageDownloader::into(Renderer* renderer) {
  Log("Target as Renderer set");
  SetTarget(renderer, ImageType::renderer);
  return *this;
}
// Zero or less shows the picture at once, without a fade.
ImageDownloader& ImageDownloader::setFadeTime(float seconds) {
  Log("Fading time set : " + std::to_string(seconds));
  fadeTime = seconds;
  return *this;
}
// False deletes the file in Finish; it does not stop the request from using a file already in the
// cache.
ImageDownloader& ImageDownloader::setCached(bool keep) {
  Log(std::string("Cache enabled : ") + (keep ? "True" : "False"));
  cached = keep;
  return *this;
}
ImageDownloader& ImageDownloader::setEnableLog(bool enable) {
  isLog = enable;
  Log("Logging enabled : True");
  return *this;
}
ImageDownloader& ImageDownloader::setLoadingPlaceholder(std::shared_ptr<engine::Texture> picture) {
  Log("Loading placeholder has been set.");
  loadingImage = std::move(picture);
  return *this;
}
ImageDownloader& ImageDownloader::setErrorPlaceholder(std::shared_ptr<engine::Texture> picture) {
  Log("Error placeholder has been set.");
  errorImage = std::move(picture);
  return *this;
}
ImageDownloader& ImageDownloader::withStartAction(std::function<void()> action) {
  Log("On start action set");
  onStartAction = std::move(action);
  return *this;
}
// Also runs when the file was found in the cache or fetched by another request.
ImageDownloader& ImageDownloader::withDownloadedAction(std::function<void()> action) {
  Log("On downloaded action set");
  onDownloadedAction = std::move(action);
  return *this;
}
// Runs once the picture stands at full strength, after any fade. It runs for the error placeholder
// too, since that goes through the same Show.
ImageDownloader& ImageDownloader::withLoadedAction(std::function<void()> action) {
  Log("On loaded action set");
  OnLoadedAction = std::move(action);
  return *this;
}
// Runs once at the end, after success and after an error.
ImageDownloader& ImageDownloader::withEndAction(std::function<void()> action) {
  Log("On end action set");
  onEndAction = std::move(action);
  return *this;
}
// Receives whole percentages, and only when the value changes.
ImageDownloader& ImageDownloader::withDownloadProgressChangedAction(
    std::function<void(std::int32_t)> action) {
  Log("On download progress changed action set");
  onDownloadProgressChange = std::move(action);
  return *this;
}
ImageDownloader& ImageDownloader::withErrorAction(std::function<void(const std::string&)> action) {
  Log("On error action set");
  onErrorAction = std::move(action);
  return *this;
}

// ---------------------------------------------------------------- run ---

void ImageDownloader::start() {
  // running_ stays set, so a second start() does nothing; a new picture needs a new request.
  if (running_ || destroyed()) return;
  running_ = true;
  // Claimed before the address is checked, so an error placeholder can still be drawn, and an
  // older request for this target stops drawing even if this one fails.
  if (target_) TargetOwners()[target_.get()] = this;
  if (url.empty()) return Error("Url has not been set. Use 'load' funtion to set image url.");
  auto absolute = platform::AbsoluteHttpUrl(url);
  if (!absolute) return Error("Url is not correct.");
  // The absolute form is what gets hashed and fetched.
  url = *absolute;
  if (!target_) {
    imageType = ImageType::none;
    return Error("Target has not been set. Use 'into' function to set target component.");
  }
  if (loadingImage) {
    Log("Loading placeholder has been set.");
    // No fade, so Show returns without finishing the request.
    Show(loadingImage, false);
  }
  if (onStartAction) onStartAction();
  // The action may have destroyed this request.
  if (destroyed()) return;

  InDataFolder([](platform::DataFolder& f) { return f.EnsureExists(); });
  uniqueHash = CacheFileName(url);
  Log("Unique hash : " + uniqueHash);

  // A transfer already under way for the same file is joined rather than repeated. An entry whose
  // request has been destroyed is passed over and replaced below.
  if (auto it = underProcessDownloader.find(uniqueHash);
      it != underProcessDownloader.end() && it->second != this && !it->second->destroyed()) {
    Log("Image is already downloading by another downloader; waiting for it.");
    Attach(*it->second);
    return;
  }
  const bool present =
      InDataFolder([this](platform::DataFolder& f) { return f.Exists(CacheName(uniqueHash)); });
  if (present) {
    Log("Found image in cache.");
    if (onDownloadedAction) onDownloadedAction();
    if (!destroyed()) LoadFile();
    return;
  }
  underProcessDownloader[uniqueHash] = this;
  StartCoroutine(Download());
}

// Stored as a reference that can be tested, so a waiting request destroyed in the meantime is
// skipped when the transfer ends.
void ImageDownloader::Attach(ImageDownloader& owner) {
  owner.waiting_.push_back(refAs<ImageDownloader>());
}

// Called by the request that did the transfer. On success the waiting request reads and decodes
// the file itself, for its own target.
void ImageDownloader::OnSharedDownload(bool ok, const std::string& error) {
  if (destroyed() || finished_) return;
  if (!ok) return Error("Error while downloading the image : " + error);
  if (onDownloadedAction) onDownloadedAction();
  if (!destroyed()) LoadFile();
}

void ImageDownloader::ReportProgress(std::int32_t value) {
  progress = value;
  if (value == lastReported_) return;
  lastReported_ = value;
  if (onDownloadProgressChange) onDownloadProgressChange(value);
}

engine::Coroutine ImageDownloader::Download() {
  Log("Downloading : " + url);
  transfer_ = WebHttp(engine()).Get(url);
  while (!transfer_->isDone()) {
    co_await engine::NextFrame{};
    // The transfer may have finished during the frame. The 100 is then left to LoadFile, which
    // reports it on the cache route as well. The cast cuts off fractions: 0.456 gives 45.
    if (!transfer_->isDone())
      ReportProgress(static_cast<std::int32_t>(transfer_->progress() * 100));
  }
  const platform::HttpResponse response = transfer_->response();
  transfer_.reset();
  // Moved out so that OnDestroy cannot tell the same requests again if an action destroys this
  // one.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  // Removed before any action runs, so an action that starts the same address again does not join
  // a transfer that is over.
  if (underProcessDownloader.count(uniqueHash) && underProcessDownloader[uniqueHash] == this)
    underProcessDownloader.erase(uniqueHash);
  if (!response.ok()) {
    Error("Error while downloading the image : " + response.error);
    for (auto& w : waiting)
      if (w) w->OnSharedDownload(false, response.error);
    co_return;
  }
  // A failed write is only logged: the requests go on to LoadFile and end in Error there if no
  // file can be read.
  std::error_code ec;
  if (!InDataFolder([&](platform::DataFolder& f) {
        return f.Write(CacheName(uniqueHash), response.body, &ec);
      }))
    Log("Cannot write the cache file : " + ec.message());
  Log("Image has been downloaded.");
  if (onDownloadedAction) onDownloadedAction();
  // The waiting requests read the file before this one does, because this one's Finish may delete
  // it.
  for (auto& w : waiting)
    if (w) w->OnSharedDownload(true, {});
  if (!destroyed()) LoadFile();
}

// Cached, downloaded and shared pictures all come through here, and the picture is always read
// back from the cache file.
void ImageDownloader::LoadFile() {
  ReportProgress(100);
  if (destroyed()) return;
  const std::string name = CacheName(uniqueHash);
  auto bytes = InDataFolder([&](platform::DataFolder& f) { return f.Read(name); });
  if (!bytes) return Error("Loading image file has been failed.");
  auto picture = DecodePicture(*bytes);
  // A file that cannot be decoded is deleted, or each later request for this address would find it
  // and fail again.
  if (!picture) {
    InDataFolder([&](platform::DataFolder& f) { return f.Delete(name); });
    return Error("Loading image file has been failed.");
  }
  Log("Image has been loaded.");
  Show(picture, true);
}

// Without a live target the answer is 1. Image and RawImage both keep their colour in Graphic, so
// one cast serves both.
float ImageDownloader::TargetAlpha() const {
  engine::Component* t = target_.get();
  if (!t) return 1;
  if (imageType == ImageType::renderer) return static_cast<Renderer*>(t)->material.color.a;
  return static_cast<engine::Graphic*>(t)->color.a;
}

void ImageDownloader::SetTargetAlpha(float alpha) {
  engine::Component* t = target_.get();
  if (!t) return;
  if (imageType == ImageType::renderer)
    static_cast<Renderer*>(t)->material.color.a = alpha;
  else
    static_cast<engine::Graphic*>(t)->color.a = alpha;
}

// False once the target has gone, a newer request has claimed it, or ReleaseTarget was called.
bool ImageDownloader::OwnsTarget() const {
  engine::Component* t = target_.get();
  if (!t) return false;
  auto it = TargetOwners().find(t);
  return it != TargetOwners().end() && it->second == this;
}

// Draws only if this request still owns the target. With fade set it also brings the request to
// its end, even when nothing was drawn, so the actions still run. Without fade it just places the
// picture.
void ImageDownloader::Show(const std::shared_ptr<engine::Texture>& picture, bool fade) {
  if (OwnsTarget()) {
    engine::Component* t = target_.get();
    switch (imageType) {
      case ImageType::uiImage: {
        auto sprite = std::make_shared<engine::Sprite>();
        sprite->width = picture->width;
        sprite->height = picture->height;
        sprite->texture = picture;
        static_cast<engine::Image*>(t)->sprite = std::move(sprite);
        break;
      }
      case ImageType::uiRawImage:
        static_cast<engine::RawImage*>(t)->texture = picture;
        break;
      case ImageType::renderer:
        static_cast<Renderer*>(t)->material.mainTexture = picture;
        break;
      case ImageType::none:
        break;
    }
  }
  if (!fade) return;
  if (fadeTime > 0 && OwnsTarget()) {
    auto& resting = RestingAlphas();
    auto it = resting.find(target_.get());
    // If a fade is already running, the colour holds a passing value, say 0.4 on the way to 1.
    // Taking the remembered 1 keeps the target from staying dim.
    float alpha = it != resting.end() ? it->second.first : TargetAlpha();
    if (it == resting.end())
      resting.emplace(target_.get(), std::make_pair(alpha, 1));
    else
      ++it->second.second;
    // Tells OnDestroy that this request holds one count in RestingAlphas.
    fading_ = true;
    StartCoroutine(Fade(alpha));
    return;
  }
  if (OnLoadedAction) OnLoadedAction();
  if (!destroyed()) Finish();
}

engine::Coroutine ImageDownloader::Fade(float alpha) {
  Log("Fading in.");
  SetTargetAlpha(0);
  double elapsed = 0;
  while (elapsed < fadeTime) {
    co_await engine::NextFrame{};
    // With a resting alpha of 0.8 and a fade of 0.5 s, 0.25 s gives 0.8 * 0.5 = 0.4. Only the
    // owner writes here, so an older fade does not disturb a newer one.
    elapsed += engine().time().deltaTime;
    if (OwnsTarget()) SetTargetAlpha(alpha * static_cast<float>(std::min(1.0, elapsed / fadeTime)));
  }
  // Restores the resting alpha even when a newer request took the target.
  SetTargetAlpha(alpha);
  auto& resting = RestingAlphas();
  // The pointer serves only as a map key and is not followed. The entry goes with the last fade on
  // this target.
  if (auto it = resting.find(target_.get_unchecked());
      it != resting.end() && --it->second.second <= 0)
    resting.erase(it);
  fading_ = false;
  if (OnLoadedAction) OnLoadedAction();
  if (!destroyed()) Finish();
}

// Reached from every failing step. With an error placeholder set, Show finishes the request, after
// the fade if there is one; otherwise it finishes here.
void ImageDownloader::Error(const std::string& message) {
  Log("Error : " + message);
  if (onErrorAction) onErrorAction(message);
  if (destroyed()) return;
  if (errorImage) {
    Show(errorImage, true);
    return;
  }
  Finish();
}

void ImageDownloader::Finish() {
  // Keeps the end action and the delayed destruction from happening twice.
  if (finished_) return;
  finished_ = true;
  // The hash is still empty if start() failed before naming a file; then there is nothing to
  // delete.
  if (!cached && !uniqueHash.empty()) {
    Log("Deleting the cache file.");
    InDataFolder([this](platform::DataFolder& f) { return f.Delete(CacheName(uniqueHash)); });
  }
  if (onEndAction) onEndAction();
  Log("Download finished.");
  if (!destroyed()) engine().Destroy(gameObject(), 0.5);
}

// Undoes whatever the request still holds in the shared maps, whether it finished or was destroyed
// midway.
void ImageDownloader::OnDestroy() {
  // The entry may by now belong to a newer request for the same file, which has to keep it.
  if (auto it = underProcessDownloader.find(uniqueHash);
      it != underProcessDownloader.end() && it->second == this)
    underProcessDownloader.erase(it);
  const std::string reason = "Aborted";
  if (transfer_) transfer_->Abort();
  transfer_.reset();
  auto waiting = std::move(waiting_);
  waiting_.clear();
  // Requests that waited for this transfer get an error, as they would otherwise wait forever.
  for (auto& w : waiting)
    if (w) w->OnSharedDownload(false, reason);
  auto& owners = TargetOwners();
  // Searches by request and not by target, so the entry is found even when the target has gone.
  for (auto it = owners.begin(); it != owners.end();)
    it = it->second == this ? owners.erase(it) : std::next(it);
  if (fading_) {
    // The fade was cut short: the target goes back to its resting alpha.
    auto& resting = RestingAlphas();
    // Does what the end of Fade would have done: restores the alpha if the target still exists and
    // gives back this fade's count.
    if (auto it = resting.find(target_.get_unchecked()); it != resting.end()) {
      if (target_) SetTargetAlpha(it->second.first);
      if (--it->second.second <= 0) resting.erase(it);
    }
  }
}

}  // namespace kalvora
