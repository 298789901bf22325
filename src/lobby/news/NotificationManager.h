// Notifications: the reminders planned for the next ten days, the one for
// when the video-ad rewards reset, and the push messages that reach the
// running game (the game server relays them on its socket, the desktop's
// stand-in for a phone's push service).
//
// Reminders go on the local notification service (see LocalNotifications:
// kept in the preference store and shown on the desktop when due while the
// program runs; each start plans again, replacing by the ids stored under
// "Notifaction" + day). A push message shows as the in-app banner for 3 s and
// on the desktop's notification area; "GameTurn" shows nothing while the game
// is open; "FriendOnline" also marks the leaderboard for reloading; "OpenURL"
// opens its address. An invitation push opened from the tray becomes an
// invitation (CoreSignals::invitationReceived).
//
// One instance works: the first, which lives above every scene; later ones
// do nothing. Scene references: "notificationPopup" (Popup), "title", "body".
//
// Main thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Graphics.h"
#include "protocol/messages/Notices.h"

namespace kalvora {

class Popup;

class NotificationManager : public engine::Component {
 public:
  static inline NotificationManager* intance = nullptr;
  // The wall clock (seconds since 1970); tests set their own.
  static inline std::function<std::time_t()> clock;

  static constexpr const char* DailyNews = "mobileNotificationDailyNews";
  static constexpr const char* RewardsReset = "mobileNotificationRewardsReset";
  std::int32_t morningRange = 11;
  std::int32_t evningRange = 20;
  std::int32_t hourSlot = 3;
  std::int32_t diffHour = 6;
  static const std::vector<std::string> notificationTitle;
  static const std::vector<std::string> notificationWrtieup;

  Popup* notificationPopup = nullptr;
  engine::Text* title = nullptr;
  engine::Text* body = nullptr;

  // Banners and desktop notifications raised for pushes, for tests and the log.
  int bannersShown = 0;
  int pushesOnDesktop = 0;

  struct Reminder {
    int day;
    std::time_t fire;
  };
  // The reminder times from `now` on: one per day 0..9 that is still ahead,
  // `minuteOf(limit)` drawing the minute in the slot (0..limit-1).
  std::vector<Reminder> ReminderTimes(std::time_t now,
                                      const std::function<int(int limit)>& minuteOf) const;

  void setupRewardsAdsNoti(std::int64_t seconds);
  void showNotification(const std::string& titleText, const std::string& bodyText, float showTime);
  void OnPushMessage(const protocol::PushMessage& message, bool openedFromTray);

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  static std::time_t Now();
  void PlanReminders();
  void ListenForPushes();
  // Shows what is due and waits for the next one.
  void ShowDue();
  engine::Coroutine Banner(std::string titleText, std::string bodyText, float showTime);
  bool first_ = false;
  engine::SequenceId banner_ = 0;
};

}  // namespace kalvora
