/*
 * Plans local reminders, shows them when they fall due, and turns pushes relayed by the game
 * server into banners, desktop notifications or invitations. Awake claims the single working
 * instance, and Start does nothing on a component that did not claim it. Start plans the reminders
 * and enters ShowDue, which sets its own timer for the next entry; setupRewardsAdsNoti adds one
 * more entry and goes through ShowDue again. The ids that the local service returns are kept in
 * the preference store, so a later plan can cancel what an earlier one left.
 */
#include "lobby/news/NotificationManager.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <random>

#include "core/CoreSignals.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/Desktop.h"
#include "platform/services/DesktopNotifications.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/PreferenceStore.h"
#include "protocol/EventName.h"
#include "ui/Popup.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(NotificationManager)

namespace {

constexpr int kDays = 10;
// The longest wait between two looks at the plan: a machine that slept
// through a fire time is caught up within this.
constexpr double kLongestWait = 3600;
constexpr float kBannerSeconds = 3;

// A 32-bit decimal integer and nothing else.
bool ParseInt32(const std::string& text, std::int64_t& out) {
  // from_chars accepts no leading space or plus sign and reports a value too big for 32 bits,
  // while p != end refuses trailing text. So "12x", "+5" and "" all fail, and out is written only
  // on success.
  std::int32_t v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || text.empty()) return false;
  out = v;
  return true;
}

}  // namespace

// PlanReminders draws a title and a text independently, so each title can meet each text. The
// lists may change length, but neither may be empty: the draw would still give index 0.
const std::vector<std::string> NotificationManager::notificationTitle = {
    "We miss you!\U0001F97A",       "Knock!\u270A knock!\u270A",
    "Feeling bored \U0001F61F?",    "\U0001F44B Hey!",
    "how do you do?\U0001F60A",     "high five!!! \U0001F44B ",
    "Let's Play Kalvora \U0001F60D"};

const std::vector<std::string> NotificationManager::notificationWrtieup = {
    "May the Ace be with you! \U0001F64C",
    "Time to show off your playing skills, Let's do it \U0001F4AA",
    "\U0001F3C3\u200D\u200D Hurry up, It's Play o'Clock",
    "Are you looking for fun? Lets play the game \U0001F973",
    "Time to show off your playing skills, Let's do it \U0001F44D",
    "Turn on your gaming mood \U0001F61C, Play Kalvora!",
    "Play Blind\U0001F9D0 or Bluff ON",
    "Do you believe in luck \U0001F91E or you got skills \U0001F4AA? Find out",
    "Just play every hand \U0001F64C, you can't miss them all",
    "If you can't beat \U0001F928 them, bluff them",
    "Patte apne, kismat apni, chaal bhi apni! \U0001F0CF",
    "Blind khelo, dil se khelo! \U0001F60E",
    "Aaj ki raat, teen patti ke saath! \U0001F319",
    "Himmat hai to chaal chalo! \U0001F4AA",
    "Kismat ka khel, patton ka mel! \U0001F340",
    "Jo darr gaya, woh pack kar gaya! \U0001F604",
    "Ek haath aur, shayad trail aa jaye! \U0001F91E",
    "Bluff karo, jeet pakki karo! \U0001F911",
    "You are the biggest player in the game of betting \U0001F911"};

std::time_t NotificationManager::Now() {
  return clock ? clock() : std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

void NotificationManager::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("notificationPopup", notificationPopup);
  b.Bind("title", title);
  b.Bind("body", body);
}

void NotificationManager::Awake() {
  // A later instance leaves with first_ still false, which also keeps Start and OnApplicationPause
  // from acting on it.
  if (intance) return;
  intance = this;
  first_ = true;
  engine().DontDestroyOnLoad(gameObject());
}

void NotificationManager::Start() {
  if (!first_) return;
  auto& local = platform::LocalNotifications::Current();
  local.CancelAllShown();
  // Both channels are registered before PlanReminders sends the first notification on one of them.
  local.RegisterChannel({DailyNews, "Daily News", "Daily News and Offres", 3});
  local.RegisterChannel({RewardsReset, "Reminders", "Free Chips Reminders", 3});
  PlanReminders();
  // The game server relays the pushes once the player is logged in; every
  // login (a reconnection too) listens again, replacing the last listener.
  CoreSignals::loggedIn.Connect(*this,
                                [this](const protocol::LoginContent&) { ListenForPushes(); });
  // Listens at once if the socket already exists, without waiting for the next login; with no
  // socket yet this does nothing.
  ListenForPushes();
  ShowDue();
}

// Chooses the part of the day away from the current hour. With the default fields, a start from
// 5:00 to 14:59 plans evenings (20:00 plus 0 to 179 minutes) and other hours plan mornings (from
// 11:00). A start at 16:00 therefore finds today's morning gone and returns nine reminders, for
// days 1 to 9.
std::vector<NotificationManager::Reminder> NotificationManager::ReminderTimes(
    std::time_t now, const std::function<int(int)>& minuteOf) const {
  std::tm local{};
  localtime_r(&now, &local);
  const int h = local.tm_hour;
  const bool evening = morningRange - diffHour <= h && h <= evningRange - diffHour;
  std::vector<Reminder> out;
  for (int d = 0; d < kDays; ++d) {
    std::tm t = local;
    t.tm_hour = evening ? evningRange : morningRange;
    // May exceed 59: mktime carries it into the hour, so 20 h with 150 minutes becomes 22:30. It
    // carries a day past the end of the month in the same way.
    t.tm_min = minuteOf(hourSlot * 60);
    t.tm_sec = 0;
    t.tm_mday += d;
    // -1 lets mktime work out daylight saving for each date, so the reminder keeps its local hour
    // across a clock change.
    t.tm_isdst = -1;
    const std::time_t fire = std::mktime(&t);
    // A day that is dropped does not renumber the others, so each reminder keeps the preference
    // key of its own day.
    if (fire > now) out.push_back({d, fire});
  }
  return out;
}

void NotificationManager::PlanReminders() {
  auto& rng = ExtentionMethods::RandomSource();
  auto pick = [&rng](int limit) {
    // The distribution includes both ends, hence limit - 1. The max keeps the upper bound from
    // falling below 0, which the distribution does not allow.
    return std::uniform_int_distribution<int>(0, std::max(0, limit - 1))(rng);
  };
  auto& store = platform::Preferences();
  auto& local = platform::LocalNotifications::Current();
  for (const Reminder& r : ReminderTimes(Now(), pick)) {
    const std::string key = "Notifaction" + std::to_string(r.day);
    // Cancels the reminder an earlier start stored for this day, before its id is overwritten
    // below; 0 is read when none was stored.
    local.Cancel(store.GetInt(key, 0));
    platform::PlannedNotification n;
    n.channel = DailyNews;
    n.title = notificationTitle[static_cast<std::size_t>(pick(notificationTitle.size()))];
    n.text = notificationWrtieup[static_cast<std::size_t>(pick(notificationWrtieup.size()))];
    n.fireTime = r.fire;
    n.smallIcon = "favicon";
    n.largeIcon = "icon_1";
    n.bigText = true;
    store.SetInt(key, local.Send(std::move(n)));
  }
}

// Keeps a single reward reminder: the one stored under the key is cancelled before the new id
// replaces it. Negative seconds count as 0, so the reminder is due at once.
void NotificationManager::setupRewardsAdsNoti(std::int64_t seconds) {
  auto& store = platform::Preferences();
  auto& local = platform::LocalNotifications::Current();
  local.Cancel(store.GetInt("adresetTime", 0));
  platform::PlannedNotification n;
  n.channel = RewardsReset;
  n.title = "\U0001F381 FREE Chips...\U0001F4B8\U0001F4B8!!!";
  n.text = "Ads are Reset.Watch and Earn.";
  n.fireTime = Now() + std::max<std::int64_t>(0, seconds);
  n.smallIcon = "icon_0";
  store.SetInt("adresetTime", local.Send(std::move(n)));
  // The new entry may be due before the one the timer is waiting for, so the wait is worked out
  // again.
  ShowDue();
}

void NotificationManager::ShowDue() {
  auto& local = platform::LocalNotifications::Current();
  local.ShowDue(Now());
  // This also runs from setupRewardsAdsNoti while a timer is pending; without the cancel, two
  // timers would be running side by side.
  CancelInvoke("ShowDue");
  const auto next = local.NextDue();
  if (!next) return;
  // An entry due in 7200 s is reached in two waits of 3600 s, and one already overdue is looked at
  // again after 0.5 s rather than in a tight loop.
  const double wait = std::clamp<double>(static_cast<double>(*next - Now()), 0.5, kLongestWait);
  InvokeRealtime("ShowDue", wait, [this] { ShowDue(); });
}

void NotificationManager::ListenForPushes() {
  auto* gf = GeneralFunction::intance;
  if (!gf || !gf->socketIo) return;
  gf->Channel().Listen(
      protocol::EventName::ONPUSHMESSAGE, *this, protocol::ReadPushMessage,
      [this](const protocol::PushMessage& m) { OnPushMessage(m, false); }, {}, true);
}

void NotificationManager::OnPushMessage(const protocol::PushMessage& m, bool openedFromTray) {
  const std::string type = m.Value("NotificationType");
  if (type == "OpenURL") platform::Browser::Open(m.Value("AppURL"));
  // What follows needs a logged-in player; the "OpenURL" case above is handled before this test.
  if (!GameManager::isLogin) return;
  if (!openedFromTray) {
    if (type == "FriendOnline") GameManager::needLeaderboardUpdate = true;
    // Comes after the login test and before the banner, so a turn push leaves no trace on screen
    // or desktop.
    if (type == "GameTurn") return;
    showNotification(m.Title, m.Body, kBannerSeconds);
    // The desktop keeps it in its notification area for a player who looks
    // away from the window.
    ++pushesOnDesktop;
    platform::DesktopNotifications::Show({m.Title, m.Body, "kalvora", -1});
    return;
  }
  if (type != "FriendInvite") return;
  for (const char* key : {"RoomId", "RoomBootAmount", "CurrencyType", "PlayerName", "PlayerGender",
                          "PlayerAvatarIndex", "ProfileType", "ProfileImage", "FacebookId"})
    if (!m.Has(key)) return;
  protocol::Invitation inv;
  inv.RoomId = m.Value("RoomId");
  inv.UserId = m.Value("UserId");
  inv.PlayerName = m.Value("PlayerName");
  inv.ProfileImage = m.Value("ProfileImage");
  inv.FacebookId = m.Value("FacebookId");
  // Parsing stops at the first number that fails. inv may then be half filled, but it is discarded
  // and not emitted.
  const bool numbers = ParseInt32(m.Value("RoomType"), inv.RoomType) &&
                       ParseInt32(m.Value("RoomBootAmount"), inv.RoomBootAmount) &&
                       ParseInt32(m.Value("CurrencyType"), inv.CurrencyType) &&
                       ParseInt32(m.Value("PlayerGender"), inv.PlayerGender) &&
                       ParseInt32(m.Value("PlayerAvatarIndex"), inv.PlayerAvatarIndex) &&
                       ParseInt32(m.Value("ProfileType"), inv.ProfileType);
  if (!numbers) {
    ExtentionMethods::Log("Invitation push with a malformed number: not added");
    return;
  }
  CoreSignals::invitationReceived.Emit(inv, false);
}

void NotificationManager::showNotification(const std::string& titleText,
                                           const std::string& bodyText, float showTime) {
  ++bannersShown;
  // Ends the earlier banner's coroutine, whose pending Close would otherwise shut the new banner
  // too soon. A banner_ of 0 means none is running.
  if (banner_) StopCoroutine(banner_);
  banner_ = StartCoroutine(Banner(titleText, bodyText, showTime));
}

// Takes the strings by value: the coroutine is suspended for showTime and outlives the references
// its caller was given.
engine::Coroutine NotificationManager::Banner(std::string titleText, std::string bodyText,
                                              float showTime) {
  title->SetText(titleText);
  body->SetText(bodyText);
  notificationPopup->OpenForcefully();
  // Real time: a fast-forward after a return from the background must not
  // cut it short.
  co_await engine::RealSeconds(showTime);
  notificationPopup->Close(true);
  // Marks the banner as finished, so the next showNotification does not try to stop an ended
  // coroutine.
  banner_ = 0;
}

void NotificationManager::OnApplicationPause(bool paused) {
  if (first_ && paused) platform::LocalNotifications::Current().CancelAllShown();
}

void NotificationManager::OnDestroy() {
  // The destruction of a later instance must not clear the pointer to the first.
  if (intance == this) intance = nullptr;
}

}  // namespace kalvora
