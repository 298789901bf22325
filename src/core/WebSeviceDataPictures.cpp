// The pictures of the web-service client: the blank picture, avatars, the
// social network's pictures, a picture fetched from an address and the
// player's own profile pictures.
#include "core/WebSeviceData.h"

#include <fstream>
#include <map>
#include <sstream>

#include "core/CoreSignals.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/ImageDownloader.h"
#include "core/WebSeviceDataCall.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace kalvora {

namespace {

// A component that is null or not attached to an object falls back to the current engine, which
// must exist by then because the pointer is dereferenced.
engine::Engine& EngineOf(const engine::Component* c) {
  return c && c->gameObject() ? c->engine() : *engine::Engine::Current();
}

// Avatars decoded once each: they are drawn into texture images.
std::shared_ptr<engine::Texture> AvatarTexture(const std::string& path) {
  // Keyed by the sprite's file, so paths that lead to the same file share one texture. Entries
  // stay for the whole run.
  static std::map<std::string, std::shared_ptr<engine::Texture>> decoded;
  auto sprite = engine::Assets::LoadSprite(path);
  if (!sprite) return nullptr;
  if (sprite->texture) return sprite->texture;
  auto& slot = decoded[sprite->file];
  // A failed decode leaves the slot null, so the next call for that avatar reads the file again.
  if (!slot) {
    std::ifstream in(sprite->file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    slot = DecodePicture(bytes.str());
  }
  return slot;
}

}  // namespace

namespace web_detail {

// Compares pointers, not pixels: a one-colour picture that was really downloaded does not count as
// blank.
bool IsBlank(const std::shared_ptr<engine::Texture>& picture) {
  return !picture || picture == WebSeviceData::BlankPicture();
}

}  // namespace web_detail

using web_detail::CurrentLogOptions;
using web_detail::IsBlank;
using web_detail::LogExchange;
using web_detail::LogOptions;

std::string WebSeviceData::SocialPictureAddress(const std::string& fbId) {
  return socialGraphHost + "/" + platform::PercentEncode(fbId) + "/picture?type=large";
}

// Falls back step by step, from the blank sprite's own texture to one decoded from its file to a
// 1x1 texture, so callers need no null check.
std::shared_ptr<engine::Texture> WebSeviceData::BlankPicture() {
  static std::shared_ptr<engine::Texture> fallback = [] {
    auto t = std::make_shared<engine::Texture>();
    t->Resize(1, 1);
    return t;
  }();
  static engine::SpriteRef decodedFrom;
  static std::shared_ptr<engine::Texture> decoded;
  engine::SpriteRef blank =
      GeneralFunction::intance ? GeneralFunction::intance->blankSprite : nullptr;
  if (!blank) return fallback;
  if (blank->texture) return blank->texture;
  // Remembers the sprite before decoding, so a file that fails to decode is not read again until a
  // different blank sprite is set.
  if (blank != decodedFrom) {
    decodedFrom = blank;
    std::ifstream in(blank->file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    decoded = DecodePicture(bytes.str());
  }
  return decoded ? decoded : fallback;
}

namespace {

using TextureSink = std::function<void(std::shared_ptr<engine::Texture>)>;

// The address, sink and log options are taken by value because the coroutine outlives the call
// that started it. The engine is only referenced and must outlive the sequence.
engine::Coroutine TextureSequence(engine::Engine& e, TextureSink send, std::string url,
                                  LogOptions log) {
  // An empty address ends here without calling the sink, whereas a failed download still delivers
  // the blank picture.
  if (url.empty()) {
    ExtentionMethods::Log("Invalid URL ");
    co_return;
  }
  // Removes escaping left in the address: "a\/b.png" becomes "a/b.png".
  std::erase(url, '\\');
  const double started = e.time().realtimeSinceStartup;
  auto transfer = WebHttp(e).Get(url);
  co_await transfer->operation();
  const double seconds = e.time().realtimeSinceStartup - started;
  const auto& response = transfer->response();
  std::shared_ptr<engine::Texture> picture;
  std::string error = response.error;
  if (response.ok()) {
    picture = DecodePicture(response.body);
    if (!picture) error = "The answer is not a picture";
  }
  LogExchange(log, url, "", seconds, !picture,
              picture ? std::to_string(response.body.size()) + " bytes" : error);
  if (!picture) {
    ExtentionMethods::Log(error + " " + url);
    // Delivering the blank picture lets IsBlank recognise the failure later, so
    // ProfilePicturesSequence tries that slot again on its next run.
    picture = WebSeviceData::BlankPicture();
  }
  if (send) send(std::move(picture));
}

// The slot is written only when the download ends, so it must still exist then; both callers pass
// static GameManager fields.
engine::Coroutine FetchInto(engine::Engine& e, std::string url,
                            std::shared_ptr<engine::Texture>* slot) {
  co_await TextureSequence(
      e, [slot](std::shared_ptr<engine::Texture> picture) { *slot = std::move(picture); },
      std::move(url), CurrentLogOptions());
}

// Fetches only slots that are still blank, one after the other, so a picture already loaded is not
// downloaded again when the lobby restarts.
engine::Coroutine ProfilePicturesSequence(engine::Engine& e) {
  if (GameManager::ProfileType == 2 && IsBlank(GameManager::cameraImage))
    co_await FetchInto(e, GameManager::ProfileImageURL, &GameManager::cameraImage);
  if (GameManager::isSocialLogin() && IsBlank(GameManager::socialImage)) {
    co_await FetchInto(e, GameManager::SocialPictureUrl.get(), &GameManager::socialImage);
    // Sent after the social picture's attempt, whether it succeeded or not. The camera picture
    // alone sends nothing.
    CoreSignals::profilePicturesLoaded.Emit();
  }
}

}  // namespace

engine::Coroutine WebSeviceData::getTextureFromWeb(TextureSink sendTexure, std::string url) {
  return TextureSequence(engine(), std::move(sendTexure), std::move(url), CurrentLogOptions());
}

engine::Coroutine WebSeviceData::downloadProfilePic() {
  return ProfilePicturesSequence(engine());
}

// Type 1 sets a local avatar at once, type 0 builds the address from fbId, and every other type
// loads imageURL.
void WebSeviceData::setProfileImage(engine::RawImage* image, int profileType, int gender,
                                    int avatarIndex, const std::string& fbId,
                                    const std::string& imageURL) {
  if (!image) return;
  if (profileType == 1) {
    // Whatever was still loading into this slot must not paint over the avatar.
    ImageDownloader::ReleaseTarget(image);
    // Gender 1 with avatar 3 loads "Gender\1\3"; a missing sprite leaves the image with a null
    // texture.
    image->texture =
        AvatarTexture("Gender\\" + std::to_string(gender) + "\\" + std::to_string(avatarIndex));
    return;
  }
  const std::string url = profileType == 0 ? SocialPictureAddress(fbId) : imageURL;
  ImageDownloader::get(EngineOf(this))
      .into(image)
      .load(url)
      .setCached(true)
      .setFadeTime(0.25f)
      .start();
}

}  // namespace kalvora
