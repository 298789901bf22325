/*
 * Holds the program's shared state and the values derived from it: preferences, balances, room and
 * profile details, web addresses and analytics calls. Stored strings, numbers and flags and the
 * in-memory balances all pass through one cipher, built on first use and kept for the run. The
 * shared settings therefore have to be available before the first stored value or balance is
 * touched, because settings that arrive later do not replace the cipher. Server configuration is
 * looked up again on each call, while the web addresses are read once and cached.
 */
#include "core/GameManager.h"

#include <random>

#include "core/Analytics.h"
#include "core/ExtentionMethods.h"
#include "platform/services/Log.h"

namespace kalvora {

namespace {

constexpr std::string_view kLogPrefix = "GameManager";

// The IV is kept beside the cipher built from it, so IV() and MyEncryptor() always describe the
// same pair.
struct CipherOfTheRun {
  protocol::CipherIv iv;
  protocol::SecureEncryptor cipher;
};

// Without settings there is no shared key; a key made up for this run keeps
// the program working while leaving the values of earlier runs untouched
// (their keys are cipher texts under the real passphrase, so nothing written
// now lands on them).
CipherOfTheRun MakeCipher() {
  if (const protocol::SharedSettings* settings = protocol::CurrentSharedSettings()) {
    return {
        settings->secrets.CipherIV,
        protocol::SecureEncryptor(settings->secrets.CipherPassphrase, settings->secrets.CipherIV)};
  }
  platform::Log(kLogPrefix,
                "no cipher settings: this run keeps its preferences under a key of its own");
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::random_device random;
  // Both bounds of the distribution are inclusive, hence size() - 1: the 64 characters have the
  // indexes 0 to 63.
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string passphrase;
  for (int i = 0; i < 16; ++i) passphrase += kAlphabet[pick(random)];
  protocol::CipherIv iv{};
  for (auto& byte : iv) byte = static_cast<std::uint8_t>(random() & 0xFF);
  return {iv, protocol::SecureEncryptor(passphrase, iv)};
}

// The cipher must be made only once. The fallback in MakeCipher is random, so a second call would
// give another key, and values written earlier in the run could no longer be read back.
const CipherOfTheRun& TheCipher() {
  static const CipherOfTheRun cipher = MakeCipher();
  return cipher;
}

// A missing key and a value that is not a string are treated alike: one log line and an empty
// text, so one bad field does not stop the others from being read.
std::string TextField(const protocol::Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || !it->is_string()) {
    platform::Log(kLogPrefix, std::string("the settings have no text ") + key);
    return {};
  }
  return it->get<std::string>();
}

// When the settings cannot be read, all the fields keep their defaults. WebAddresses() caches
// whatever is returned here, so a failed read is not tried again during the run.
WebAddressSettings ReadWebAddresses() {
  WebAddressSettings out;
  const auto json = protocol::ReadSettingsJson();
  if (!json) {
    platform::Log(kLogPrefix, "cannot read the web addresses from " + protocol::SettingsFilePath());
    return out;
  }
  // Trailing slashes are dropped because the address builders add their own: "host//" becomes
  // "host", and privacyPolicy() then gives "host/Privacy_Policy.html".
  out.WebHost = TextField(*json, "WebHost");
  while (!out.WebHost.empty() && out.WebHost.back() == '/') out.WebHost.pop_back();
  out.StoreURL = TextField(*json, "StoreURL");
  out.ApplicationId = TextField(*json, "ApplicationId");
  return out;
}

// Wraps the picture in a new sprite on each call, with the size copied at that moment. No picture
// gives a null sprite, which callers of PlayerProfileTexture have to expect.
engine::SpriteRef SpriteOf(const std::shared_ptr<engine::Texture>& texture) {
  if (!texture) return nullptr;
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->width = texture->width;
  sprite->height = texture->height;
  sprite->texture = texture;
  return sprite;
}

const protocol::SecureEncryptor& Cipher() {
  return GameManager::MyEncryptor();
}

}  // namespace

// --- Stored property types ----------------------------------------------------

std::string StoredString::get() const {
  return Cipher().GetString(name_, fallback_);
}
void StoredString::set(std::string_view value) const {
  Cipher().SetString(name_, value);
}

int StoredInt::get() const {
  return Cipher().GetInt(name_, fallback_);
}
void StoredInt::set(int value) const {
  Cipher().SetInt(name_, value);
}

// Flags are stored as the integers 1 and 0. Only 1 reads as true; any other stored number, such as
// 2, reads as false.
bool StoredBool::get() const {
  return Cipher().GetInt(name_, fallback_ ? 1 : 0) == 1;
}
void StoredBool::set(bool value) const {
  Cipher().SetInt(name_, value ? 1 : 0);
}

// Only the cipher text is held in memory, so each read deciphers it again. An empty cipher text
// means no amount has been set and reads as 0 without reaching the cipher.
std::int64_t EncipheredLong::get() const {
  return cipherText_.empty() ? 0 : Cipher().DecryptLong(cipherText_, 0);
}
void EncipheredLong::set(std::int64_t value) {
  cipherText_ = Cipher().Encrypt(value);
  // The label is optional; a balance without one changes without a log line.
  if (logLabel_ != nullptr)
    ExtentionMethods::Log(std::string(logLabel_) + " : " + std::to_string(value));
}

// --- Configuration and cipher -------------------------------------------------

const protocol::GameSetting& GameManager::GameSetting() {
  // The fallback gets one default server entry, so the server list is not empty when there are no
  // settings. It is static because the function returns a reference.
  static const protocol::GameSetting fallback = [] {
    protocol::GameSetting setting;
    setting.ServerList.emplace_back();
    return setting;
  }();
  const protocol::SharedSettings* settings = protocol::CurrentSharedSettings();
  return settings != nullptr ? settings->game : fallback;
}

const protocol::ServerSetting& GameManager::CurrentServer() {
  return GameSetting().CurrentServer();
}
int GameManager::CurrentServerIndex() {
  return GameSetting().CurrentServerIndex();
}
const std::vector<protocol::ServerSetting>& GameManager::AllServerList() {
  return GameSetting().AllServerList();
}

const WebAddressSettings& GameManager::WebAddresses() {
  static const WebAddressSettings addresses = ReadWebAddresses();
  return addresses;
}

const protocol::SecureEncryptor& GameManager::MyEncryptor() {
  return TheCipher().cipher;
}
const protocol::CipherIv& GameManager::IV() {
  return TheCipher().iv;
}

std::string GameManager::privacyPolicy() {
  return WebAddresses().WebHost + "/Privacy_Policy.html";
}
std::string GameManager::TermsCondition() {
  return WebAddresses().WebHost + "/Terms_&_Conditions.html";
}
std::string GameManager::inviteURL() {
  return WebAddresses().WebHost + "/?i=";
}
std::string GameManager::storeURL() {
  return WebAddresses().StoreURL + "?id=" + WebAddresses().ApplicationId;
}

// --- Balances -----------------------------------------------------------------

std::int64_t GameManager::CurrentCurrency() {
  return CurrencyType.get() != 0 ? Gold.get() : Silver.get();
}
// Uses the same test as CurrentCurrency(): any non-zero CurrencyType means gold. Code that reads
// the balance, changes it and writes it back must not let CurrencyType change in between, or the
// amount lands on the other balance.
void GameManager::SetCurrentCurrency(std::int64_t value) {
  if (CurrencyType.get() != 0) {
    Gold = value;
  } else {
    Silver = value;
  }
}
const std::string& GameManager::CurrentCoinSprite() {
  return CurrencyType.get() != 0 ? GoldCoinSprite : SilverCoinSprite;
}

std::string GameManager::FacebookFriendIds() {
  std::string joined;
  for (const std::string& id : facebookFriendIdList) {
    if (!joined.empty()) joined += ',';
    joined += id;
  }
  return joined;
}

// With no friends the result is the player's UserId alone. Otherwise the player's own SocialId is
// added after the friends, on a copy so that the shared list stays as it was. Empty ids and those
// containing "GOOGLE_" or "APPLE_" are skipped: friends "11" and "GOOGLE_5" with SocialId "22"
// give "11,22". If every id is skipped, the result is empty.
std::string GameManager::FacebookFriendIdsForLeaderboard() {
  if (facebookFriendIdList.empty()) return UserId.get();
  std::vector<std::string> ids = facebookFriendIdList;
  ids.push_back(SocialId.get());
  std::string joined;
  for (const std::string& id : ids) {
    if (id.empty() || id.find("GOOGLE_") != std::string::npos ||
        id.find("APPLE_") != std::string::npos)
      continue;
    if (!joined.empty()) joined += ',';
    joined += id;
  }
  return joined;
}

// --- Room types and derived values ---------------------------------------------

std::string_view GameManager::GetTableTypeName(std::int64_t code) {
  static constexpr std::string_view kNames[] = {
      "Public Simple", "Public Variation", "Private Simple", "Private Variation",
      "Kitty Simple",  "Kitty Variation",  "Family Simple",  "Family Variation",
  };
  // A code outside 0 to 7 gives an empty view. The order of the names has to match the RoomType
  // tests below: the odd codes are the variation rooms, and 6 and 7 the family rooms.
  if (code < 0 || code >= static_cast<std::int64_t>(std::size(kNames))) return {};
  return kNames[code];
}

bool GameManager::isVariationRoom() {
  return RoomType == 1 || RoomType == 3 || RoomType == 5 || RoomType == 7;
}
bool GameManager::isFamilyRoom() {
  return RoomType == 6 || RoomType == 7;
}

// Picks the largest boot amount that is at most 1/1024 of the current balance; the list must be in
// ascending order. With {2, 10, 50} and a balance of 20480, q is 20; 10 is not above it but 50 is,
// so the result is 10. The first entry is returned even when it exceeds q, the last when no later
// entry does, and 2 when the list is empty.
std::int64_t GameManager::playbleBootAmount() {
  if (bootAmountList.empty()) return 2;
  const std::int64_t q = CurrentCurrency() / 1024;
  for (std::size_t i = 1; i < bootAmountList.size(); ++i) {
    if (bootAmountList[i] > q) return bootAmountList[i - 1];
  }
  return bootAmountList.back();
}

// ProfileType 0 shows the social picture, 1 a bundled avatar and any other value the camera
// picture. The avatar path is built from gender and index, for example "Gender\1\0". The social
// and camera choices give null until their picture is set.
engine::SpriteRef GameManager::PlayerProfileTexture() {
  if (ProfileType == 0) return SpriteOf(socialImage);
  if (ProfileType == 1) {
    return engine::Assets::LoadSprite("Gender\\" + std::to_string(PlayerGender) + "\\" +
                                      std::to_string(AvatarIndex));
  }
  return SpriteOf(cameraImage);
}

// --- Analytics ------------------------------------------------------------------

void GameManager::LogEvent(std::string_view name) {
  Analytics::First().CustomEvent(name, {});
  Analytics::Second().CustomEvent(name, {});
  ExtentionMethods::Log("Event Log : " + std::string(name));
}

void GameManager::LogEvent(std::string_view name, const protocol::Json& data) {
  AnalyticsParams params;
  if (data.is_object()) {
    for (const auto& [key, value] : data.items()) {
      // Strings are taken as they are and other values go through MyStr, since the parameters are
      // texts. Data that is not an object sends the event without parameters.
      params[key] = value.is_string() ? value.get<std::string>() : protocol::MyStr(value);
    }
  }
  Analytics::First().CustomEvent(name, params);
}

void GameManager::setAnalyticsUserID() {
  const std::string id = UserId;
  Analytics::First().SetUserId(id);
  Analytics::Second().SetUserId(id);
}

void GameManager::setAnalyticsUserGender() {
  const bool male = PlayerGender == 1;
  Analytics::First().SetUserGender(male ? AnalyticsGender::Male : AnalyticsGender::Female);
  Analytics::Second().SetUserProperty("Gender", male ? "Male" : "Female");
}

// --- Tests ----------------------------------------------------------------------

void GameManager::ResetForTests() {
  // The balances are cleared rather than set to 0, because setting one would encipher the number
  // and could write a log line. The cipher and the cached web addresses are function statics, so
  // they survive this reset and carry over from one test to the next.
  Gold.clear();
  Silver.clear();
  Diamonds.clear();
  CurrencyType.clear();

  HomeMenuFocusItem = 0;
  logFilePath.clear();
  lastAppPauseTime = 0;
  removeAds = true;
  isAdsShowFirstTime = false;
  referCode.clear();
  PlayerGender = 1;
  ProfileType = 1;
  ProfileImageURL.clear();
  AvatarIndex = 0;
  UserLevel.clear();
  DiamondPrice = 5000;
  SpinCount = 1;
  SpinResult = 2;
  SpinPrice = 3;
  SpinDayIndex = 0;
  comeFromLogin = false;
  socialImage.reset();
  cameraImage.reset();
  rewardAdsData = nullptr;
  socketError = false;
  isInvited = false;
  InviteCode.clear();
  InviteMembarLimit = 10;
  InviteReward = 400000;
  InvitedReward = 80000;
  needLeaderboardUpdate = true;
  bootAmountList.clear();
  FamilyCreatorDetail = protocol::Json::object();
  facebookFriendIdList.clear();

  RoomId.clear();
  RoomType = 0;
  RoomGameStatus = 0;
  RoomBootAmount = 0;
  RoomDealerId = 0;
  RoomLastDealerChanged = {};
  RoomVariationType = 0;
  RoomPotAmount = 0;
  RoomDealSitIndex = 0;
  RoomDealUserId.clear();
  RoomCurrentPlayerSitIndex = 0;
  RoomCurrentPlayerUserId.clear();
  RoomTotalPlayer = 0;
  RoomTips = 0;
  RoomJoker.reset();
  isDealing = false;
  goToInvitation = false;
  goToInvitationRoomId.assign(1, 'f');
}

}  // namespace kalvora
