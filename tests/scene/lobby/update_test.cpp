// The update check, the reminders and the push messages as the program
// runs them from its start: the forced and the optional update against the
// installed version, the reminder windows for a morning, an afternoon and a
// night start, the reward-reset reminder shown when due while the program
// runs, and pushes as the banner and the desktop's notification.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/CoreSignals.h"
#include "lobby/HomeScene.h"
#include "lobby/news/Notices.h"
#include "lobby/news/NotificationManager.h"
#include "lobby/news/UpdateGameManager.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/DesktopNotifications.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/PreferenceStore.h"
#include "platform/services/RemoteSettings.h"
#include "scene/screens/ProgramWorld.h"
#include "ui/Popup.h"

using namespace kalvora;
using namespace kalvora::engine;

namespace {

// Today (of the machine's calendar) at h:m.
std::time_t Today(int h, int m) {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = 0;
  // Negative, so mktime works out by itself whether summer time holds at h:m; the flag copied from
  // the present moment could be wrong for another hour of the same day.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// Whole calendar days from a to b, and b's hour and minute.
struct LocalTime {
  int days, hour, minute;
};
// Both times are moved to noon before they are subtracted, so the hour of day cannot change the
// count, and rounding absorbs the hour that a summer-time change adds or removes. From 9:30 today
// to 20:10 tomorrow gives {1, 20, 10}; were that day only 23 hours long, 0.96 + 0.5 would still be
// cut to 1. The cast cuts towards zero, so a negative difference takes -0.5 instead.
LocalTime Since(std::time_t a, std::time_t b) {
  std::tm ta{}, tb{};
  localtime_r(&a, &ta);
  localtime_r(&b, &tb);
  ta.tm_hour = tb.tm_hour = 12;
  ta.tm_min = tb.tm_min = ta.tm_sec = tb.tm_sec = 0;
  ta.tm_isdst = tb.tm_isdst = -1;
  std::tm keep = tb;
  // tb now stands at noon, so b's own hour and minute are read afresh.
  localtime_r(&b, &keep);
  const double d = std::difftime(std::mktime(&tb), std::mktime(&ta)) / 86400.0;
  return {static_cast<int>(d + (d < 0 ? -0.5 : 0.5)), keep.tm_hour, keep.tm_min};
}

// Runs the whole program with its outlets replaced: the reminders' clock reads `now`, and what
// would reach the desktop or the reminder presenter is collected in `desktop` and `shown`. The
// hooks go in during SetUp, before Begin starts the program, because the start itself already
// plans reminders.
class UpdateTest : public kalvora::testing::ProgramWorld {
 public:
  void SetUp() override {
    ProgramWorld::SetUp();
    // Nothing from a server the test did not start.
    setenv("KALVORA_REMOTE_SETTINGS", (data.path() / "none.json").c_str(), 1);
    // The settings are reached through Current(), not owned by the fixture, so they are reset at
    // both ends to keep one test's values out of the next.
    platform::RemoteSettings::Current().Reset();
    // Reads the member at each call, so a test moves the time simply by changing `now`, even after
    // the program has started.
    NotificationManager::clock = [this] { return now; };
    platform::DesktopNotifications::Override([this](const platform::DesktopNotification& n) {
      desktop.push_back(n.title + "|" + n.body);
    });
    platform::LocalNotifications::SetPresenter(
        [this](const platform::PlannedNotification& n) { shown.push_back(n.title); });
  }
  // The hooks capture this fixture, so they must be gone before it is destroyed.
  void TearDown() override {
    unsetenv("KALVORA_REMOTE_SETTINGS");
    platform::RemoteSettings::Current().Reset();
    NotificationManager::clock = nullptr;
    platform::DesktopNotifications::Override(nullptr);
    platform::LocalNotifications::SetPresenter(nullptr);
    ProgramWorld::TearDown();
  }
  // The socket is marked connected before the start, and two seconds are run before the two
  // managers are looked up. A test that needs another time of day must set `now` before calling
  // this.
  void Begin(const std::string& scene = "HomeScene") {
    socket.connected = true;
    ASSERT_TRUE(Start(scene));
    world.Advance(2);
    ASSERT_NE(QV::UpdateGameManager::intance, nullptr);
    ASSERT_NE(NotificationManager::intance, nullptr);
  }
  QV::UpdateGameManager& update() { return *QV::UpdateGameManager::intance; }
  // False both when the path finds nothing and when the object or one of its parents is inactive;
  // a negative check does not tell these apart.
  bool Shows(const std::string& path) {
    GameObject* go = world.Find(path);
    return go && go->activeInHierarchy();
  }
  // The path must exist and carry a Text, since neither is checked here.
  std::string Label(const std::string& path) {
    return world.Find(path)->GetComponent<Text>()->text();
  }
  // What a click in the middle of the element reaches.
  std::string HitAt(const std::string& path) {
    // The full path is returned so that a test can see which root took the pointer; an empty
    // string means nothing was hit.
    Rect r = world.Find(path)->WorldRect();
    GameObject* hit =
        InputSystem::Of(world.engine()).HitTest({r.x + r.width / 2, r.y + r.height / 2});
    return hit ? hit->Path() : "";
  }

  // A morning time, for which the first reminder falls on the same evening and the plan holds ten.
  std::time_t now = Today(9, 30);
  std::vector<std::string> desktop;  // title|body of each desktop notification
  std::vector<std::string> shown;    // titles of the planned notifications shown
};

// -------------------------------------------------------------- update ---

TEST_F(UpdateTest, BelowTheMinimumTheUpdateIsForcedAndCoversTheLobby) {
  Begin();
  // The installed version can be set only once Begin has made the manager, and must be set before
  // Take, whose settings are compared with it: 10 is below the minimum of 11.
  update().currentVersion = 10;
  ASSERT_TRUE(platform::RemoteSettings::Current().Take(
      R"({"Minimum_Version":11,"Letest_Version":12,"Letest_Android_URL":"http://127.0.0.1/store/kalvora",
          "Update_Need_Msg":"Update Game to move Ahaed"})"));
  world.Frames(1);
  EXPECT_TRUE(Shows("Notices/UpdateDialog"));
  EXPECT_FALSE(Shows("Notices/UpdateDialog/Box/Close"));
  EXPECT_EQ(Label("Notices/UpdateDialog/Box/Text"), "Update Game to move Ahaed");
  // Nothing of the lobby can be reached.
  EXPECT_EQ(HitAt("Canvas/Menu/Content/Simple").rfind("Notices/UpdateDialog", 0), 0u)
      << HitAt("Canvas/Menu/Content/Simple");
  ClickOn("Notices/UpdateDialog/Box/Update");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "http://127.0.0.1/store/kalvora");
  EXPECT_TRUE(Shows("Notices/UpdateDialog"));  // still there
}

// One set of settings and what it must show; closeButton counts only when dialog is true.
struct VersionCase {
  const char* name;
  const char* settings;
  bool dialog;
  bool closeButton;
};

class VersionTest : public UpdateTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, TheInstalledVersionTenAgainstTheSettings) {
  const VersionCase& c = GetParam();
  Begin();
  update().currentVersion = 10;
  ASSERT_TRUE(platform::RemoteSettings::Current().Take(c.settings));
  world.Frames(1);
  EXPECT_EQ(Shows("Notices/UpdateDialog"), c.dialog);
  if (c.dialog) {
    EXPECT_EQ(Shows("Notices/UpdateDialog/Box/Close"), c.closeButton);
  }
}

// Against version 10, a minimum of 11 forces the update and leaves no close button, while a
// minimum of 9 with a latest of 11 offers it with one. A latest version equal to the installed one
// shows nothing. The names become part of the test names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionTest,
    ::testing::Values(
        VersionCase{"Forced", R"({"Minimum_Version":11})", true, false},
        VersionCase{"Optional", R"({"Minimum_Version":9,"Letest_Version":11})", true, true},
        VersionCase{"Current", R"({"Minimum_Version":9,"Letest_Version":10})", false, false},
        // A number sent as a word must not force anything.
        VersionCase{"Garbled", R"({"Minimum_Version":"eleven"})", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, TheOptionalUpdateClosesOrOpensTheStoreAndTheMenuFocusComesAlong) {
  Begin();
  update().currentVersion = 10;
  ASSERT_TRUE(platform::RemoteSettings::Current().Take(
      R"({"Minimum_Version":9,"Letest_Version":11,"Letest_Android_URL":"http://127.0.0.1/store",
          "Update_Avalible_Msg":"New Update is Avalible with more fetures","HomeMenuFocus":3})"));
  world.Frames(1);
  EXPECT_EQ(Label("Notices/UpdateDialog/Box/Text"), "New Update is Avalible with more fetures");
  EXPECT_EQ(GameManager::HomeMenuFocusItem, 3);
  ClickOn("Notices/UpdateDialog/Box/Close");
  EXPECT_FALSE(Shows("Notices/UpdateDialog"));
  EXPECT_TRUE(opened.empty());
  // Taking settings again brings the closed dialog back. No store address is given this time, yet
  // the click below opens the one from the first settings, so an absent key leaves the earlier
  // value in place.
  platform::RemoteSettings::Current().Take(R"({"Minimum_Version":9,"Letest_Version":11})");
  world.Frames(1);
  ClickOn("Notices/UpdateDialog/Box/Update");
  // Unlike the forced dialog, the optional one closes once the store is opened.
  EXPECT_FALSE(Shows("Notices/UpdateDialog"));
  EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.1/store"}));
}

TEST_F(UpdateTest, ALaterInstanceRemovesItselfAndTheFirstStaysAcrossScenes) {
  Begin("Login");
  QV::UpdateGameManager* first = QV::UpdateGameManager::intance;
  gf->LoadSceneByName("HomeScene");
  world.Advance(1);
  EXPECT_EQ(QV::UpdateGameManager::intance, first);
  auto prefab = LoadPrefab("Notices");
  GameObject* copy = Instantiate(world.engine(), prefab, nullptr);
  ASSERT_NE(copy, nullptr);
  // A Ref turns false when its object is destroyed; the plain pointer could not be asked after
  // that.
  Ref<GameObject> later = copy->ref();
  world.Frames(2);
  EXPECT_FALSE(later);
  EXPECT_EQ(QV::UpdateGameManager::intance, first);
  // Both managers sit on the same object, so the surviving one keeps the pair together.
  EXPECT_EQ(NotificationManager::intance, first->GetComponent<NotificationManager>());
  // It reads the settings again now and then, whatever the scene.
  EXPECT_TRUE(first->IsInvoking("RefreshRemoteSettings"));
}

// ----------------------------------------------------------- reminders ---

struct WindowCase {
  const char* name;
  int hour, minute;
  int firstDay, slotHour;
};

class ReminderTest : public UpdateTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(ReminderTest, TheTenDaysFallInTheirWindow) {
  const WindowCase& c = GetParam();
  // Set before Begin, because the start plans from this time.
  now = Today(c.hour, c.minute);
  Begin();
  auto& nm = *NotificationManager::intance;
  // The two ends of the minutes that may be drawn from a limit of 180: with a window from 20:00
  // they give 20:00 and 22:59.
  for (int minute : {0, 179}) {
    SCOPED_TRACE(minute);
    // ReminderTimes takes its source of random minutes as an argument, so a fixed one makes the
    // times exact.
    const auto times = nm.ReminderTimes(now, [minute](int limit) {
      EXPECT_EQ(limit, 180);
      return minute;
    });
    // The days run from firstDay to 9, so a start in the afternoon, with firstDay 1, plans nine
    // reminders instead of ten.
    ASSERT_EQ(times.size(), static_cast<std::size_t>(10 - c.firstDay));
    for (std::size_t i = 0; i < times.size(); ++i) {
      const LocalTime t = Since(now, times[i].fire);
      EXPECT_EQ(times[i].day, c.firstDay + static_cast<int>(i));
      EXPECT_EQ(t.days, times[i].day);
      EXPECT_EQ(t.hour * 60 + t.minute, c.slotHour * 60 + minute);
    }
  }
  // The start planned them, each under its day's key.
  const auto planned = platform::LocalNotifications::Current().Planned();
  ASSERT_EQ(planned.size(), static_cast<std::size_t>(10 - c.firstDay));
  for (const auto& p : planned) {
    const LocalTime t = Since(now, p.fireTime);
    // The start drew its own minutes, so only the window can be checked here, its end excluded.
    EXPECT_GE(t.hour * 60 + t.minute, c.slotHour * 60);
    EXPECT_LT(t.hour * 60 + t.minute, c.slotHour * 60 + 180);
    // The stored number is the planned notification's id, under a key ending in the day's distance
    // from the start. The key's spelling must match the program's.
    EXPECT_EQ(platform::Preferences().GetInt("Notifaction" + std::to_string(t.days), 0), p.id);
    EXPECT_EQ(p.channel, NotificationManager::DailyNews);
    EXPECT_EQ(p.smallIcon, "favicon");
    EXPECT_EQ(p.largeIcon, "icon_1");
  }
}

// A start at 9:30 is reminded the same evening, one at 16:00 from 11:00 the next day, and one at
// 2:00 from 11:00 the same day.
INSTANTIATE_TEST_SUITE_P(Starts, ReminderTest,
                         ::testing::Values(WindowCase{"Morning", 9, 30, 0, 20},
                                           WindowCase{"Afternoon", 16, 0, 1, 11},
                                           WindowCase{"Night", 2, 0, 0, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, ASecondStartReplacesThePlanInsteadOfAddingToIt) {
  Begin();
  const auto first = platform::LocalNotifications::Current().Planned();
  ASSERT_EQ(first.size(), 10u);
  // The program starts again (its store kept): the same ten slots.
  world.engine().Destroy(NotificationManager::intance->gameObject());
  world.Frames(2);
  ASSERT_EQ(NotificationManager::intance, nullptr);
  ASSERT_TRUE(InstallNotices(world.engine()));
  world.Frames(2);
  EXPECT_EQ(platform::LocalNotifications::Current().Planned().size(), 10u);
}

TEST_F(UpdateTest, TheRewardResetReminderShowsWhenDueWhileTheProgramRuns) {
  Begin();
  NotificationManager::intance->setupRewardsAdsNoti(2);
  // Running the world does not move `now`, so the reminder, due two seconds after it, is not yet
  // shown.
  world.Advance(1);
  EXPECT_TRUE(shown.empty());
  // Past the due time, but still far from the evening's daily reminder, so exactly one title is
  // expected. The program then needs some running time to notice it.
  now += 3;
  world.Advance(1.5);
  EXPECT_EQ(shown, (std::vector<std::string>{"\U0001F381 FREE Chips...\U0001F4B8\U0001F4B8!!!"}));
  // Planned again: the earlier one is replaced, not added to.
  NotificationManager::intance->setupRewardsAdsNoti(60);
  NotificationManager::intance->setupRewardsAdsNoti(60);
  // The daily reminders are in the same plan, so only those of the reset channel are counted.
  int resets = 0;
  for (const auto& p : platform::LocalNotifications::Current().Planned())
    resets += p.channel == NotificationManager::RewardsReset;
  EXPECT_EQ(resets, 1);
}

// --------------------------------------------------------------- pushes ---

TEST_F(UpdateTest, AGameTurnPushShowsNothingAndAFriendOnlineOneTheBannerAndAReload) {
  Begin();
  // Without a login the banner would stay away for another reason, as the next test shows.
  GameManager::isLogin = true;
  socket.Push(
      "ON_PUSH_MESSAGE",
      {{"Title", "Your turn"}, {"Body", "Play now"}, {"Data", {{"NotificationType", "GameTurn"}}}});
  world.Frames(2);
  EXPECT_FALSE(Shows("Notices/Banner"));
  EXPECT_TRUE(desktop.empty());
  // Cleared after the first push, so that finding it true below can only come from the second.
  GameManager::needLeaderboardUpdate = false;
  socket.Push("ON_PUSH_MESSAGE", {{"Title", "Ravi is online"},
                                  {"Body", "Join your friend at a table."},
                                  {"Data", {{"NotificationType", "FriendOnline"}}}});
  world.Frames(2);
  EXPECT_TRUE(Shows("Notices/Banner"));
  EXPECT_EQ(Label("Notices/Banner/Box/Title"), "Ravi is online");
  EXPECT_EQ(Label("Notices/Banner/Box/Body"), "Join your friend at a table.");
  EXPECT_TRUE(GameManager::needLeaderboardUpdate);
  EXPECT_EQ(desktop, (std::vector<std::string>{"Ravi is online|Join your friend at a table."}));
  // Bounds the banner's stay from both sides: still there after 2.8 seconds, gone by 3.3.
  world.Advance(2.8);
  EXPECT_TRUE(Shows("Notices/Banner"));
  world.Advance(0.5);
  EXPECT_FALSE(Shows("Notices/Banner"));
}

// The message has no Body, and its address is opened all the same, without a banner.
TEST_F(UpdateTest, NotLoggedInOnlyAnAddressIsOpened) {
  Begin();
  GameManager::isLogin = false;
  socket.Push("ON_PUSH_MESSAGE",
              {{"Title", "Sale"},
               {"Data", {{"NotificationType", "OpenURL"}, {"AppURL", "http://127.0.0.1/sale"}}}});
  world.Frames(2);
  EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.1/sale"}));
  EXPECT_FALSE(Shows("Notices/Banner"));
}

TEST_F(UpdateTest, AnInvitationPushOpenedFromTheTrayBecomesAnInvitationUnlessANumberIsBad) {
  Begin();
  GameManager::isLogin = true;
  std::vector<protocol::Invitation> got;
  CoreSignals::invitationReceived.Connect(*NotificationManager::intance,
                                          [&got](const protocol::Invitation& i, bool fromLink) {
                                            EXPECT_FALSE(fromLink);
                                            got.push_back(i);
                                          });
  // The numbers arrive as text, and the handler must turn them into the invitation's numeric
  // fields.
  protocol::PushMessage m;
  m.Data = {{"NotificationType", "FriendInvite"},
            {"RoomId", "55"},
            {"RoomType", "3"},
            {"RoomBootAmount", "500"},
            {"CurrencyType", "0"},
            {"UserId", "9"},
            {"PlayerName", "Asha"},
            {"PlayerGender", "0"},
            {"PlayerAvatarIndex", "2"},
            {"ProfileType", "1"},
            {"ProfileImage", ""},
            {"FacebookId", ""}};
  // The second argument marks the push as opened from the tray, which leads straight to the
  // invitation signal without a banner.
  NotificationManager::intance->OnPushMessage(m, true);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].RoomId, "55");
  EXPECT_EQ(got[0].RoomType, 3);
  EXPECT_EQ(got[0].RoomBootAmount, 500);
  EXPECT_EQ(got[0].PlayerName, "Asha");
  EXPECT_EQ(got[0].PlayerAvatarIndex, 2);
  // A floating-point reading would make this 500; it must be refused as a whole number.
  m.Data["RoomBootAmount"] = "5e2";
  NotificationManager::intance->OnPushMessage(m, true);
  m.Data["RoomBootAmount"] = "500";
  // The amount is good again, so only the missing key can cause the refusal. The same key with an
  // empty value was accepted in the first message.
  m.Data.erase("FacebookId");
  NotificationManager::intance->OnPushMessage(m, true);
  // Covers both bad messages at once: the count stays at the one good invitation.
  EXPECT_EQ(got.size(), 1u);
  EXPECT_FALSE(Shows("Notices/Banner"));
}

}  // namespace
