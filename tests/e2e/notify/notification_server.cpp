// A desktop notification service for tests: owns
// org.freedesktop.Notifications on the session bus named by
// DBUS_SESSION_BUS_ADDRESS and prints one JSON line per call on standard
// output:
//   {"ready": true}
//   {"notify": {"app": ..., "summary": ..., "body": ..., "id": N}}
//   {"close": N}
// It answers GetCapabilities and GetServerInformation as a real one does,
// and waits on the bus between calls (nothing polls).
#include <dbus/dbus.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace {

// Serves both as the bus name to own and as the interface that incoming calls are matched against.
constexpr const char* kName = "org.freedesktop.Notifications";

void Print(const nlohmann::json& line) {
  // Invalid UTF-8 is replaced, since dump would otherwise throw; the indent of -1 keeps the object
  // on one line.
  std::printf("%s\n", line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  // Output to a pipe is buffered in blocks, so without the flush a waiting reader would not see
  // the line yet.
  std::fflush(stdout);
}

// Answers with one basic argument, or with none for DBUS_TYPE_INVALID. The value is passed by
// address, as libdbus expects.
void Reply(DBusConnection* c, DBusMessage* call, int type, const void* value) {
  DBusMessage* reply = dbus_message_new_method_return(call);
  if (type != DBUS_TYPE_INVALID) dbus_message_append_args(reply, type, value, DBUS_TYPE_INVALID);
  dbus_connection_send(c, reply, nullptr);
  // The connection holds its own reference to a queued message, so ours is released here.
  dbus_message_unref(reply);
}

}  // namespace

int main() {
  DBusError err;
  dbus_error_init(&err);
  DBusConnection* c = dbus_bus_get(DBUS_BUS_SESSION, &err);
  if (!c) {
    std::fprintf(stderr, "no session bus: %s\n", err.message ? err.message : "");
    return 1;
  }
  // Without queueing, a name that is already owned fails at once instead of leaving this process
  // waiting behind another service.
  if (dbus_bus_request_name(c, kName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &err) !=
      DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    std::fprintf(stderr, "cannot own %s\n", kName);
    return 1;
  }
  // Printed only once the name is owned, so calls made after this line reach this process.
  Print({{"ready", true}});
  std::uint32_t next = 1;
  while (dbus_connection_read_write(c, -1)) {
    // One read can bring in several messages; all are handled before blocking on the bus again.
    while (DBusMessage* m = dbus_connection_pop_message(c)) {
      if (dbus_message_is_method_call(m, kName, "Notify")) {
        const char *app = "", *icon = "", *summary = "", *body = "";
        dbus_uint32_t replaces = 0;
        DBusMessageIter it;
        dbus_message_iter_init(m, &it);
        // Targets for the first five arguments in order; slot 1 is null because that argument is a
        // number and is read into replaces.
        const char** texts[] = {&app, nullptr, &icon, &summary, &body};
        for (int i = 0; i < 5; ++i, dbus_message_iter_next(&it)) {
          if (i == 1) {
            if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT32)
              dbus_message_iter_get_basic(&it, &replaces);
          } else if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
            // The text stays inside the message, so it must be used before the unref at the end of
            // the loop. An argument of another type leaves the empty default.
            dbus_message_iter_get_basic(&it, texts[i]);
          }
        }
        // A call that replaces notification 7 gets 7 back and uses up no new number; 0 asks for a
        // new one, counted from 1.
        const dbus_uint32_t id = replaces ? replaces : next++;
        Print({{"notify", {{"app", app}, {"summary", summary}, {"body", body}, {"id", id}}}});
        Reply(c, m, DBUS_TYPE_UINT32, &id);
      } else if (dbus_message_is_method_call(m, kName, "CloseNotification")) {
        dbus_uint32_t id = 0;
        dbus_message_get_args(m, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
        Print({{"close", id}});
        // The empty reply tells a waiting caller that the call is done.
        Reply(c, m, DBUS_TYPE_INVALID, nullptr);
      } else if (dbus_message_is_method_call(m, kName, "GetCapabilities")) {
        DBusMessage* reply = dbus_message_new_method_return(m);
        DBusMessageIter a, caps;
        dbus_message_iter_init_append(reply, &a);
        // The reply is an array of strings, which Reply cannot build; the container has to be
        // closed before sending.
        dbus_message_iter_open_container(&a, DBUS_TYPE_ARRAY, "s", &caps);
        const char* body = "body";
        dbus_message_iter_append_basic(&caps, DBUS_TYPE_STRING, &body);
        dbus_message_iter_close_container(&a, &caps);
        dbus_connection_send(c, reply, nullptr);
        dbus_message_unref(reply);
      } else if (dbus_message_is_method_call(m, kName, "GetServerInformation")) {
        DBusMessage* reply = dbus_message_new_method_return(m);
        const char *name = "kalvora-test", *vendor = "kalvora", *version = "1",
                   *protocolVersion = "1.2";
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &vendor,
                                 DBUS_TYPE_STRING, &version, DBUS_TYPE_STRING, &protocolVersion,
                                 DBUS_TYPE_INVALID);
        dbus_connection_send(c, reply, nullptr);
        dbus_message_unref(reply);
      }
      // Each popped message is ours to release, including bus signals such as NameAcquired, which
      // match no branch.
      dbus_message_unref(m);
    }
  }
  return 0;
}
