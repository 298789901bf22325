/*
 * Keeps planned notifications as one JSON array in the preference store and shows them when they
 * fall due. No copy of the plan stays in memory: each operation on it loads the array afresh, and
 * those that change it write the whole array back. Channels are different, living only in this
 * object and registered anew in each run. What is due goes through Present, to the replaced
 * presenter if there is one and else to the desktop.
 */
#include "platform/services/LocalNotifications.h"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/services/DesktopNotifications.h"
#include "platform/services/Log.h"
#include "platform/services/PreferenceStore.h"

namespace kalvora::platform {

namespace {

constexpr std::size_t kMaxPlanned = 64;

std::mutex g_mutex;
std::function<void(const PlannedNotification&)> g_presenter;

// These keys must match those read in Load; a new field has to be added in both.
nlohmann::json ToJson(const PlannedNotification& n) {
  return {{"id", n.id},           {"channel", n.channel}, {"title", n.title},
          {"text", n.text},       {"fire", n.fireTime},   {"small", n.smallIcon},
          {"large", n.largeIcon}, {"bigText", n.bigText}};
}

std::vector<PlannedNotification> Load() {
  std::vector<PlannedNotification> plan;
  // With exceptions off, text that does not parse yields a value that is not an array, so a
  // damaged store reads as an empty plan.
  auto doc = nlohmann::json::parse(Preferences().GetString(LocalNotifications::kStoreKey, "[]"),
                                   nullptr, false);
  if (!doc.is_array()) return plan;
  for (const auto& e : doc) {
    if (!e.is_object()) continue;
    PlannedNotification n;
    n.id = e.value("id", std::int64_t{0});
    n.channel = e.value("channel", std::string());
    n.title = e.value("title", std::string());
    n.text = e.value("text", std::string());
    n.fireTime = e.value("fire", std::int64_t{0});
    n.smallIcon = e.value("small", std::string());
    n.largeIcon = e.value("large", std::string());
    n.bigText = e.value("bigText", false);
    // Id 0 stands for a missing id; Send never gives it out.
    if (n.id != 0) plan.push_back(std::move(n));
  }
  return plan;
}

void Present(const PlannedNotification& n) {
  std::function<void(const PlannedNotification&)> presenter;
  {
    // Copies the presenter under the lock and calls it after release, so a presenter may itself
    // call SetPresenter without a deadlock.
    std::lock_guard lock(g_mutex);
    presenter = g_presenter;
  }
  if (presenter) return presenter(n);
  DesktopNotifications::Show({n.title, n.text, n.largeIcon.empty() ? "" : "kalvora", -1});
}

}  // namespace

LocalNotifications& LocalNotifications::Current() {
  static LocalNotifications notifications;
  return notifications;
}

void LocalNotifications::SetPresenter(std::function<void(const PlannedNotification&)> presenter) {
  std::lock_guard lock(g_mutex);
  g_presenter = std::move(presenter);
}

void LocalNotifications::RegisterChannel(NotificationChannel channel) {
  // Registering an id again replaces the earlier channel and moves it to the end of the list.
  auto same = [&](const NotificationChannel& c) { return c.id == channel.id; };
  channels_.erase(std::remove_if(channels_.begin(), channels_.end(), same), channels_.end());
  channels_.push_back(std::move(channel));
}

void LocalNotifications::Store(const std::vector<PlannedNotification>& plan) {
  nlohmann::json doc = nlohmann::json::array();
  for (const auto& n : plan) doc.push_back(ToJson(n));
  Preferences().SetString(kStoreKey, doc.dump());
}

std::int64_t LocalNotifications::Send(PlannedNotification n) {
  std::vector<PlannedNotification> plan = Load();
  // The counter has its own key, so ids are not reused when plan entries go away. Any id the
  // caller set is overwritten: with 7 stored, this notification gets 7 and 8 is kept for the next.
  std::int64_t next = Preferences().GetInt("PlannedNotificationsNextId", 1);
  if (next <= 0) next = 1;
  n.id = next;
  Preferences().SetInt("PlannedNotificationsNextId", next + 1);
  plan.push_back(std::move(n));
  // A plan that only grows (ids lost with a wiped store) is kept bounded:
  // the latest fire times go first.
  std::sort(plan.begin(), plan.end(),
            [](const auto& a, const auto& b) { return a.fireTime < b.fireTime; });
  // After the ascending sort the cut falls on the end: of 65 entries, the one due furthest ahead
  // goes.
  if (plan.size() > kMaxPlanned) plan.resize(kMaxPlanned);
  Store(plan);
  return next;
}

void LocalNotifications::Cancel(std::int64_t id) {
  std::vector<PlannedNotification> plan = Load();
  const auto before = plan.size();
  plan.erase(std::remove_if(plan.begin(), plan.end(), [id](const auto& n) { return n.id == id; }),
             plan.end());
  if (plan.size() != before) Store(plan);
}

void LocalNotifications::CancelAllShown() {
  DesktopNotifications::CloseAllShown();
}

std::vector<PlannedNotification> LocalNotifications::Planned() const {
  std::vector<PlannedNotification> plan = Load();
  std::sort(plan.begin(), plan.end(),
            [](const auto& a, const auto& b) { return a.fireTime < b.fireTime; });
  return plan;
}

std::optional<std::int64_t> LocalNotifications::NextDue() const {
  // An optional rather than a 0, since 0 is itself a valid fire time.
  std::optional<std::int64_t> soonest;
  for (const auto& n : Load())
    if (!soonest || n.fireTime < *soonest) soonest = n.fireTime;
  return soonest;
}

int LocalNotifications::ShowDue(std::int64_t now) {
  std::vector<PlannedNotification> plan = Load();
  std::vector<PlannedNotification> keep;
  int shown = 0;
  for (const auto& n : plan) {
    if (n.fireTime > now) {
      keep.push_back(n);
    } else if (now - n.fireTime <= kStaleSeconds) {
      Present(n);
      ++shown;
    } else {
      Log("Notifications", "dropped, " + std::to_string(now - n.fireTime) + " s late: " + n.title);
    }
  }
  // Shown and dropped entries both leave the plan. keep stems from the plan loaded at the start,
  // so a presenter must not call Send or Cancel: this write would undo the change.
  if (keep.size() != plan.size()) Store(keep);
  return shown;
}

}  // namespace kalvora::platform
