// The one holder of state that outlives scenes: the signed-in player's
// profile and balances, the settings kept on the device, the context of the
// room being entered or played, and a few cross-scene flags.
//
// Stored properties read and write the encrypted preference store at every
// access (nothing is cached, so a data-version wipe or a second writer is
// seen at once):
//
//   GameManager::UserId = "42";
//   std::string id = GameManager::UserId;
//   if (GameManager::isLogin) ...
//
// Balances live only in memory, as cipher text, so that a memory scanner
// finds no plain number to change. Run-time fields are plain statics with
// their initial values; ResetForTests() puts them back.
//
// Main thread only, except socketError, which the socket's error callback
// sets from the socket's own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ui/Assets.h"
#include "protocol/Json.h"
#include "protocol/Response.h"
#include "protocol/SecureEncryptor.h"
#include "protocol/SharedSettings.h"
#include "rules/Card.h"
#include "rules/GameRules.h"
#include "rules/SimpleGame.h"

namespace kalvora {

// --- Stored property types ------------------------------------------------
//
// Each names its slot in the encrypted store and the value an absent slot
// reads as. Copying one would copy the name, not the value, so they are not
// copyable; assign from the value instead (`A = B.get()`).

class StoredString {
 public:
  constexpr StoredString(const char* name, const char* fallback)
      : name_(name), fallback_(fallback) {}
  StoredString(const StoredString&) = delete;
  StoredString& operator=(const StoredString&) = delete;

  std::string get() const;
  void set(std::string_view value) const;
  operator std::string() const { return get(); }
  StoredString& operator=(std::string_view value) {
    set(value);
    return *this;
  }
  friend bool operator==(const StoredString& a, std::string_view b) { return a.get() == b; }

  const char* name() const { return name_; }
  const char* fallback() const { return fallback_; }

 private:
  const char* name_;
  const char* fallback_;
};

class StoredInt {
 public:
  constexpr StoredInt(const char* name, int fallback) : name_(name), fallback_(fallback) {}
  StoredInt(const StoredInt&) = delete;
  StoredInt& operator=(const StoredInt&) = delete;

  int get() const;
  void set(int value) const;
  operator int() const { return get(); }
  StoredInt& operator=(int value) {
    set(value);
    return *this;
  }
  StoredInt& operator+=(int delta) {
    set(get() + delta);
    return *this;
  }
  StoredInt& operator-=(int delta) {
    set(get() - delta);
    return *this;
  }

  const char* name() const { return name_; }
  int fallback() const { return fallback_; }

 private:
  const char* name_;
  int fallback_;
};

// Kept as an integer; true only when the stored integer is exactly 1.
class StoredBool {
 public:
  constexpr StoredBool(const char* name, bool fallback) : name_(name), fallback_(fallback) {}
  StoredBool(const StoredBool&) = delete;
  StoredBool& operator=(const StoredBool&) = delete;

  bool get() const;
  void set(bool value) const;
  operator bool() const { return get(); }
  StoredBool& operator=(bool value) {
    set(value);
    return *this;
  }

  const char* name() const { return name_; }
  bool fallback() const { return fallback_; }

 private:
  const char* name_;
  bool fallback_;
};

// A 64-bit value held as the cipher text of its decimal text and deciphered
// at every read. Empty or damaged cipher text reads as 0. With a label, every
// write logs "<label> : <value>".
class EncipheredLong {
 public:
  constexpr EncipheredLong() = default;
  constexpr explicit EncipheredLong(const char* logLabel) : logLabel_(logLabel) {}
  EncipheredLong(const EncipheredLong&) = delete;
  EncipheredLong& operator=(const EncipheredLong&) = delete;

  std::int64_t get() const;
  void set(std::int64_t value);
  operator std::int64_t() const { return get(); }
  EncipheredLong& operator=(std::int64_t value) {
    set(value);
    return *this;
  }
  EncipheredLong& operator+=(std::int64_t delta) {
    set(get() + delta);
    return *this;
  }
  EncipheredLong& operator-=(std::int64_t delta) {
    set(get() - delta);
    return *this;
  }

  const std::string& cipherText() const { return cipherText_; }
  // Empties it without logging (it then reads 0).
  void clear() { cipherText_.clear(); }
  // For tests that damage the held value.
  void setCipherText(std::string text) { cipherText_ = std::move(text); }

 private:
  std::string cipherText_;
  const char* logLabel_ = nullptr;
};

// The addresses built from the hosts in the configuration resource.
struct WebAddressSettings {
  std::string WebHost;        // the maker's web host, no trailing slash
  std::string StoreURL;       // the store's app-details page
  std::string ApplicationId;  // this application in the store
};

// --- GameManager ------------------------------------------------------------

struct GameManager {
  // Server configuration -------------------------------------------------

  // The resource is read once per run and kept: it cannot change while the
  // program runs, and reading it on each access would put file I/O into
  // every envelope call. A resource that cannot be read gives one encrypted
  // server with empty addresses (the reason was logged).
  static const protocol::GameSetting& GameSetting();
  static const protocol::ServerSetting& CurrentServer();
  static int CurrentServerIndex();
  static const std::vector<protocol::ServerSetting>& AllServerList();
  static const WebAddressSettings& WebAddresses();

  // The cipher -------------------------------------------------------------

  // The one cipher of the run, from the passphrase and IV settings. Without
  // readable settings it uses a key made up for this run, so nothing stored
  // by an earlier run is read or overwritten (the reason was logged).
  static const protocol::SecureEncryptor& MyEncryptor();
  static const protocol::CipherIv& IV();

  // Constants -----------------------------------------------------------------

  // Rich-text labels turn these into icons: one space, then the glyph.
  // Texts, not views, so that labels can be built with "+".
  static inline const std::string GoldCoinSprite{" \U0001F534"};
  static inline const std::string SilverCoinSprite{" \U0001F535"};
  static inline const std::string DiamondSprite{" \U0001F536"};
  static inline const std::string SpinSprite{" \U0001F537"};

  static std::string privacyPolicy();   // WebHost + "/Privacy_Policy.html"
  static std::string TermsCondition();  // WebHost + "/Terms_&_Conditions.html"
  static std::string inviteURL();       // WebHost + "/?i=", the base of invitation links
  static std::string storeURL();        // StoreURL + "?id=" + ApplicationId

  // Stored preferences --------------------------------------------------------

  static inline StoredString UserId{"UserId", "-1"};
  static inline StoredString PlayerName{"Name", ""};
  static inline StoredString FirstName{"FirstName", ""};
  static inline StoredString LastName{"LastName", ""};
  static inline StoredString Email{"Email", ""};
  static inline StoredString Password{"Password", ""};
  static inline StoredString SocialId{"FBId", ""};
  static inline StoredString SocialPictureUrl{"SocialPictureUrl", ""};
  static inline StoredString DeviceToken{"DeviceToken", ""};
  // The account's token from the last sign-up or sign-in answer: sent with
  // the socket login and with web calls that name the player, never logged.
  // A server that does not issue one leaves it empty, and nothing is sent.
  static inline StoredString AccountToken{"AccountToken", ""};
  static inline StoredString paytmNumber{"PaytmNumber", ""};
  static inline StoredString RecentGiftHistory{"RecentGiftHistory", ""};
  static inline StoredString InviteLink{"InviteLink", ""};
  static inline StoredString FriendInviteCode{"FriendInviteCode", ""};
  static inline StoredBool isLogin{"isLogin", false};
  static inline StoredBool isFBLogin{"isFBLogin", false};
  static inline StoredInt LoginType{"LoginType", 0};  // 0 social account, 1 guest
  static inline StoredBool isDisableAllSound{"isDisableAllSound", false};
  static inline StoredBool isBGSound{"isBGSound", true};
  static inline StoredBool isPlayerTurnSound{"isPlayerTurnSound", true};
  static inline StoredBool isEffectSound{"isEffectSound", true};
  // The four-colour card faces with the large index (the settings' switch).
  static inline StoredBool isHighContrastCards{"isHighContrastCards", false};
  static inline StoredBool isVibrationOn{"isVibrationOn", true};
  static inline StoredBool isTTCEnable{"isTTCEnable", true};
  static inline StoredBool isFirstFamilyClick{"isFirstFamilyClick", true};
  static inline StoredBool isShowHowToPlay{"isHowToPlay", false};
  static inline StoredBool isShowLernVariation{"isShowLernVariationPopup", false};
  static inline StoredBool IsRated{"IsRated", false};
  static inline StoredInt DealerLanguageIndex{"DealerLanguageIndex", 0};
  static inline StoredInt LastNewsId{"LastNewsId", 0};
  static inline StoredInt rateUsCounter{"rateUsCounter", 0};
  // A slot of its own: sharing "rateUsCounter" would let the visit count and
  // the wait after "later" overwrite each other.
  static inline StoredInt rateUsTargetCounter{"rateUsTargetCounter", 3};

  static bool isSocialLogin() { return LoginType == 0; }
  static bool isGuestLogin() { return LoginType == 1; }

  // Balances (memory only, enciphered) -------------------------------------

  static inline EncipheredLong Gold{"Gold"};
  static inline EncipheredLong Silver{"Silver"};
  static inline EncipheredLong Diamonds{};
  static inline EncipheredLong CurrencyType{};  // 0 silver chips, any other value gold chips

  // Gold when CurrencyType is not 0, else Silver.
  static std::int64_t CurrentCurrency();
  static void SetCurrentCurrency(std::int64_t value);
  static const std::string& CurrentCoinSprite();

  // Run-time fields ---------------------------------------------------------

  static inline int HomeMenuFocusItem = 0;
  // Data folder + "/logfile.txt"; set at start, before the socket runs.
  static inline std::string logFilePath;
  static inline float lastAppPauseTime = 0;
  static inline bool removeAds = true;
  static inline bool isAdsShowFirstTime = false;
  static inline std::string referCode;
  static inline int PlayerGender = 1;  // 1 male, 0 female
  static inline int ProfileType = 1;   // 0 social picture, 1 built-in avatar, 2 own photo
  static inline std::string ProfileImageURL;
  static inline int AvatarIndex = 0;
  static inline std::string UserLevel;
  static inline std::int64_t DiamondPrice = 5000;
  static inline std::int64_t SpinCount = 1;
  static inline std::int64_t SpinResult = 2;
  static inline std::int64_t SpinPrice = 3;
  static inline std::int64_t SpinDayIndex = 0;
  static inline bool comeFromLogin = false;
  static inline std::shared_ptr<engine::Texture> socialImage;
  static inline std::shared_ptr<engine::Texture> cameraImage;
  static inline protocol::Json rewardAdsData;  // null until the server sends it
  // Set by the socket's error callback on its own thread, read by the
  // network watch on the main thread.
  static inline std::atomic<bool> socketError{false};
  static inline bool isInvited = false;
  static inline std::string InviteCode;
  static inline std::int64_t InviteMembarLimit = 10;
  static inline std::int64_t InviteReward = 400000;
  static inline std::int64_t InvitedReward = 80000;
  static inline bool needLeaderboardUpdate = true;
  static inline std::vector<std::int64_t> bootAmountList;
  static inline protocol::Json FamilyCreatorDetail = protocol::Json::object();
  // The Facebook friends the social sign-in found; sent at socket login.
  static inline std::vector<std::string> facebookFriendIdList;
  // Those ids joined by ",", or "" when there are none.
  static std::string FacebookFriendIds();
  // For the leaderboard: those ids and the own SocialId, without Google or
  // Apple ids; the own UserId when there are no friends.
  static std::string FacebookFriendIdsForLeaderboard();

  // Room context ------------------------------------------------------------

  static inline std::string RoomId;
  static inline std::int64_t RoomType = 0;
  static inline std::int64_t RoomGameStatus = 0;
  static inline std::int64_t RoomBootAmount = 0;
  static inline std::int64_t RoomDealerId = 0;
  static inline protocol::DateTime RoomLastDealerChanged{};
  static inline std::int64_t RoomVariationType = 0;
  static inline std::int64_t RoomPotAmount = 0;
  static inline std::int64_t RoomDealSitIndex = 0;
  static inline std::string RoomDealUserId;
  static inline std::int64_t RoomCurrentPlayerSitIndex = 0;
  static inline std::string RoomCurrentPlayerUserId;
  static inline std::int64_t RoomTotalPlayer = 0;
  static inline std::int64_t RoomTips = 0;
  static inline std::optional<rules::Card> RoomJoker;
  static inline bool isDealing = false;
  static inline bool goToInvitation = false;
  static inline std::string goToInvitationRoomId = "f";

  // Room types and derived values -------------------------------------------

  // "Public Simple" ... "Family Variation" for 0 to 7, "" for any other code.
  static std::string_view GetTableTypeName(std::int64_t code);
  static bool isVariationRoom();  // RoomType 1, 3, 5 or 7
  static bool isFamilyRoom();     // RoomType 6 or 7
  static std::string_view RoomVariationString() { return GetVariationName(RoomVariationType); }

  // 2 when no boot amounts are known; else, with q = CurrentCurrency / 1024,
  // the element before the first element from the second on that exceeds q,
  // or the last element when none does.
  static std::int64_t playbleBootAmount();

  // The picture of the player's profile: the social picture (ProfileType 0),
  // the built-in avatar "Gender\<PlayerGender>\<AvatarIndex>" (1), the own
  // photo (any other). Null when that picture is not there.
  static engine::SpriteRef PlayerProfileTexture();

  // Hand rules --------------------------------------------------------------

  static std::string_view GetVariationName(std::int64_t variationType) {
    return rules::GetVariationName(variationType);
  }
  static rules::SimpleGame GetResult(std::span<rules::Card*> cards, std::int64_t variationType,
                                     const rules::Card* joker) {
    return rules::GetResult(cards, variationType, joker);
  }
  static std::vector<rules::CardView*> FindAllJoker(std::span<rules::CardView*> cardObjects,
                                                    std::int64_t variationType,
                                                    const rules::CardView* jokerObject) {
    return rules::FindAllJoker(cardObjects, variationType, jokerObject);
  }

  // Analytics ---------------------------------------------------------------

  // A custom event to both services; logged as "Event Log : " + name.
  static void LogEvent(std::string_view name);
  // The event with the object's fields as text parameters, to the first
  // service only.
  static void LogEvent(std::string_view name, const protocol::Json& data);
  static void setAnalyticsUserID();
  static void setAnalyticsUserGender();

  // Tests ---------------------------------------------------------------------

  // Every run-time field, balance and room field back to its initial value.
  // Stored preferences are left alone: they belong to the preference store.
  static void ResetForTests();
};

}  // namespace kalvora
