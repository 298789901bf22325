// Notify(app_name s, replaces_id u, app_icon s, summary s, body s,
// actions as, hints a{sv}, expire_timeout i) -> id u: the desktop
// notification service's own method. The bus is the session's own: its
// address from the environment or the runtime folder, never an X11
// autolaunch (which would start a bus nobody listens on).
#include "platform/services/DesktopNotifications.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/services/Log.h"

namespace kalvora::platform {

namespace {

// Serves as both the bus name and the interface name in the calls below.
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// Bounds each call separately, so closing several notifications can take this long for each one.
constexpr int kCallTimeoutMs = 5000;

// Guards g_override and g_shown, which are used from callers' threads and from the sending
// threads.
std::mutex g_mutex;
std::function<void(const DesktopNotification&)> g_override;
std::vector<std::uint32_t> g_shown;  // ids the service gave this run's notifications

std::string BusAddress() {
  // A variable that is set but empty counts as missing.
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // With a runtime folder of /run/user/1000 the result is "unix:path=/run/user/1000/bus", but only
  // if that path exists. An empty result makes Bus report that there is no session bus.
  if (runtime && *runtime && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0)
    return "unix:path=" + std::string(runtime) + "/bus";
  return {};
}

// Owns one private bus connection for the length of a scope. After construction either c is usable
// or error says why not, so users must test c first. Copying is disabled because two owners would
// close the same connection twice.
struct Bus {
  DBusConnection* c = nullptr;
  std::string error;
  Bus() {
    const std::string address = BusAddress();
    if (address.empty()) {
      error = "no session bus";
      return;
    }
    DBusError err;
    dbus_error_init(&err);
    c = dbus_connection_open_private(address.c_str(), &err);
    // The bus accepts no other messages from a connection until it has registered. A failure here
    // is handled like a failed open, with c back to null.
    if (c && !dbus_bus_register(c, &err)) {
      dbus_connection_close(c);
      dbus_connection_unref(c);
      c = nullptr;
    }
    // The message belongs to err, so it is copied before err is freed.
    if (!c)
      error = std::string("cannot reach the session bus: ") + (err.message ? err.message : "");
    dbus_error_free(&err);
    // Keeps libdbus from ending the whole process when the bus goes away.
    if (c) dbus_connection_set_exit_on_disconnect(c, FALSE);
  }
  ~Bus() {
    if (c) {
      // A private connection must be closed explicitly before its last reference is dropped; unref
      // alone is not enough.
      dbus_connection_close(c);
      dbus_connection_unref(c);
    }
  }
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;
};

// Sends one notification and waits for the service's answer (this thread only).
bool Send(const DesktopNotification& n, std::uint32_t& id, std::string& reason) {
  Bus bus;
  if (!bus.c) {
    reason = bus.error;
    return false;
  }
  DBusMessage* call = dbus_message_new_method_call(kService, kPath, kService, "Notify");
  if (!call) {
    reason = "out of memory";
    return false;
  }
  const char* app = DesktopNotifications::kAppName;
  // Zero asks for a new notification instead of replacing an existing one.
  const dbus_uint32_t replaces = 0;
  const char* icon = n.icon.c_str();
  const char* summary = n.title.c_str();
  const char* body = n.body.c_str();
  const dbus_int32_t timeout = n.timeoutMs;
  DBusMessageIter args, actions, hints;
  // The arguments must be appended in exactly the order and types of the method's signature. For
  // strings libdbus takes the address of a char pointer, hence the local variables.
  dbus_message_iter_init_append(call, &args);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &app);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summary);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &body);
  // Actions and hints are empty, but both containers still have to be opened and closed so that
  // their types appear in the message.
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions);
  dbus_message_iter_close_container(&args, &actions);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints);
  dbus_message_iter_close_container(&args, &hints);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &timeout);
  DBusError err;
  dbus_error_init(&err);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus.c, call, kCallTimeoutMs, &err);
  dbus_message_unref(call);
  bool ok = false;
  // An error reply and a timeout both arrive here as a null reply with err filled in. The two
  // names tested below mean that nobody owns the service name, which gets its own wording.
  if (!reply) {
    const bool none = err.name && (std::string(err.name) == DBUS_ERROR_SERVICE_UNKNOWN ||
                                   std::string(err.name) == DBUS_ERROR_NAME_HAS_NO_OWNER);
    reason = none ? "no notification service on the session bus"
                  : std::string("the notification service failed: ") +
                        (err.message ? err.message : "no answer");
  } else {
    dbus_uint32_t got = 0;
    // Checks the reply's type as well as reading it; id is written only when a number really came
    // back.
    if (dbus_message_get_args(reply, &err, DBUS_TYPE_UINT32, &got, DBUS_TYPE_INVALID)) {
      id = got;
      ok = true;
    } else {
      reason = "the notification service answered without an id";
    }
    dbus_message_unref(reply);
  }
  dbus_error_free(&err);
  return ok;
}

}  // namespace

void DesktopNotifications::Override(std::function<void(const DesktopNotification&)> receiver) {
  std::lock_guard lock(g_mutex);
  g_override = std::move(receiver);
}

void DesktopNotifications::Show(DesktopNotification notification, Done done) {
  std::function<void(const DesktopNotification&)> receiver;
  {
    std::lock_guard lock(g_mutex);
    receiver = g_override;
  }
  if (receiver) {
    receiver(notification);
    // Reports success with id 0 and records nothing in g_shown, since the desktop never saw this
    // notification.
    if (done) done(true, 0, {});
    return;
  }
  std::thread([n = std::move(notification), done = std::move(done)] {
    std::uint32_t id = 0;
    std::string reason;
    const bool shown = Send(n, id, reason);
    // The id is recorded before done runs and the lock is released again, so a done that calls
    // CloseAllShown includes this notification and does not deadlock.
    if (shown) {
      {
        std::lock_guard lock(g_mutex);
        g_shown.push_back(id);
      }
      Log("Notifications", "shown on the desktop (" + std::to_string(id) + "): " + n.title);
    } else
      Log("Notifications", "not shown (" + reason + "): " + n.title);
    if (done) done(shown, id, reason);
  }).detach();
}

void DesktopNotifications::CloseAllShown() {
  std::vector<std::uint32_t> ids;
  {
    std::lock_guard lock(g_mutex);
    // Under an override the desktop is left alone and the recorded ids are kept for a later call.
    if (g_override) return;
    // Taking the list and emptying it happen under one lock, so two calls never close the same
    // entry. A notification still being sent is recorded afterwards and waits for the next call.
    ids.swap(g_shown);
  }
  if (ids.empty()) return;
  std::thread([ids = std::move(ids)] {
    Bus bus;
    if (!bus.c) return;
    for (dbus_uint32_t id : ids) {
      DBusMessage* call =
          dbus_message_new_method_call(kService, kPath, kService, "CloseNotification");
      if (!call) return;
      dbus_message_append_args(call, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
      DBusError err;
      dbus_error_init(&err);
      DBusMessage* reply =
          dbus_connection_send_with_reply_and_block(bus.c, call, kCallTimeoutMs, &err);
      dbus_message_unref(call);
      // The answer is dropped whatever it was: a notification the person has already dismissed may
      // give an error, and the loop simply goes on.
      if (reply) dbus_message_unref(reply);
      dbus_error_free(&err);
    }
  }).detach();
}

bool DesktopNotifications::ServiceRunning() {
  Bus bus;
  if (!bus.c) return false;
  DBusError err;
  dbus_error_init(&err);
  // A failed query also yields false, so an error reads the same as no service.
  const bool owned = dbus_bus_name_has_owner(bus.c, kService, &err);
  dbus_error_free(&err);
  return owned;
}

}  // namespace kalvora::platform
