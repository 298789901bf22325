// Local notifications, as a phone's notification service plans them: sent
// with a fire time on a channel, cancelled by id, and shown when due. On the
// desktop the plan is kept in the preference store ("PlannedNotifications")
// and shown through the desktop's notification area when due while the
// program runs; one that fell due while it was not running is shown at the
// next start if it is at most kStaleSeconds late, and dropped otherwise (a
// reminder for last week's evening says nothing useful). A desktop has no
// system service that would wake a closed program at a set time for us.
//
// The owner calls ShowDue when NextDue says so; nothing here keeps a timer.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalvora::platform {

struct NotificationChannel {
  std::string id, name, description;
  int importance = 3;  // default
};

struct PlannedNotification {
  std::int64_t id = 0;
  std::string channel;
  std::string title;
  std::string text;
  std::int64_t fireTime = 0;  // seconds since 1970
  std::string smallIcon, largeIcon;
  bool bigText = false;
};

class LocalNotifications {
 public:
  static constexpr const char* kStoreKey = "PlannedNotifications";
  static constexpr std::int64_t kStaleSeconds = 6 * 3600;

  // The notifications of this run (the store is the program's).
  static LocalNotifications& Current();

  void RegisterChannel(NotificationChannel channel);
  const std::vector<NotificationChannel>& channels() const { return channels_; }
  // Plans it; its id (never 0).
  std::int64_t Send(PlannedNotification n);
  void Cancel(std::int64_t id);
  // Takes what this run has shown off the desktop (the plan keeps the rest).
  void CancelAllShown();
  // The plan, soonest first.
  std::vector<PlannedNotification> Planned() const;
  // The soonest fire time, none with nothing planned.
  std::optional<std::int64_t> NextDue() const;
  // Shows (and removes from the plan) everything due at `now`; what was too
  // late is dropped. The number shown.
  int ShowDue(std::int64_t now);

  // Where a notification goes when shown; the desktop's by default. Tests
  // replace it (nullptr restores).
  static void SetPresenter(std::function<void(const PlannedNotification&)> presenter);

 private:
  void Store(const std::vector<PlannedNotification>& plan);
  std::vector<NotificationChannel> channels_;
};

}  // namespace kalvora::platform
