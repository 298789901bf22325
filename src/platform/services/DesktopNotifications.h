// The desktop's notification area: freedesktop notifications
// (org.freedesktop.Notifications.Notify on the session bus), the desktop's
// stand-in for a phone's notification tray.
//
// Show never blocks its caller: each notification is sent from a thread of
// its own over a private bus connection, and `done` (when given) runs on that
// thread with the outcome. Where no session bus or no notification service
// runs, nothing is shown and one log line says why; the program goes on.
//
// Tests replace the service with Override (the replacement runs on the
// caller's thread at once).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kalvora::platform {

struct DesktopNotification {
  std::string title;
  std::string body;
  // An icon name of the desktop's theme or a file path; "" for none.
  std::string icon;
  // How long the desktop keeps it, -1 for the desktop's own choice.
  std::int32_t timeoutMs = -1;
};

class DesktopNotifications {
 public:
  // shown: the service took it (id is its number); otherwise reason says why.
  using Done = std::function<void(bool shown, std::uint32_t id, const std::string& reason)>;

  static void Show(DesktopNotification notification, Done done = {});
  // Takes every notification this run has shown off the desktop (from a
  // thread of its own, as Show sends them).
  static void CloseAllShown();
  // Blocks for a bus round trip: is a notification service on the session bus?
  static bool ServiceRunning();
  // Tests: receive the notifications instead of the desktop; nullptr restores.
  static void Override(std::function<void(const DesktopNotification&)> receiver);

  // The name the notifications are sent under.
  static constexpr const char* kAppName = "Kalvora";
};

}  // namespace kalvora::platform
