// The desktop's file chooser through xdg-desktop-portal (FileChooser.OpenFile
// on the session bus), the way sandboxed and plain desktop programs alike
// ask for a file. One private bus connection per question, on the chooser's
// thread, blocking there until the portal answers.
#include "platform/services/Portal.h"

#include <dbus/dbus.h>
#include <openssl/rand.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kalvora::platform {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

struct Connection {
  DBusConnection* c = nullptr;
  ~Connection() {
    if (c) {
      dbus_connection_close(c);
      dbus_connection_unref(c);
    }
  }
};

struct Message {
  DBusMessage* m = nullptr;
  ~Message() {
    if (m) dbus_message_unref(m);
  }
};

// The session bus's address: named in the environment, or the usual socket
// in the runtime folder; "" for none. Read each time (the bus of a desktop
// session can change under a long-running program), and never the X11
// autolaunch, which would start a bus of its own.
std::string SessionBusAddress() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0)
    return "unix:path=" + std::string(runtime) + "/bus";
  return {};
}

bool Open(Connection& conn) {
  const std::string address = SessionBusAddress();
  if (address.empty()) return false;
  DBusError err;
  dbus_error_init(&err);
  conn.c = dbus_connection_open_private(address.c_str(), &err);
  if (conn.c && !dbus_bus_register(conn.c, &err)) {
    dbus_connection_close(conn.c);
    dbus_connection_unref(conn.c);
    conn.c = nullptr;
  }
  dbus_error_free(&err);
  if (!conn.c) return false;
  dbus_connection_set_exit_on_disconnect(conn.c, FALSE);
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A variant holding a string / a boolean, appended to an open a{sv} entry.
void AppendEntry(DBusMessageIter* dict, const char* key, int type, const void* value) {
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  const char sig[2] = {static_cast<char>(type), 0};
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, sig, &variant);
  dbus_message_iter_append_basic(&variant, type, value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// filters: a(sa(us)) with one filter of picture patterns (0: a glob).
void AppendFilters(DBusMessageIter* dict) {
  DBusMessageIter entry, variant, filters, filter, patterns, pattern;
  const char* key = "filters";
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa(us))", &variant);
  dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &filters);
  dbus_message_iter_open_container(&filters, DBUS_TYPE_STRUCT, nullptr, &filter);
  const char* name = "Pictures";
  dbus_message_iter_append_basic(&filter, DBUS_TYPE_STRING, &name);
  dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &patterns);
  for (const char* glob : {"*.png", "*.PNG", "*.jpg", "*.JPG", "*.jpeg", "*.JPEG"}) {
    dbus_uint32_t kind = 0;
    dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern);
    dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &kind);
    dbus_message_iter_append_basic(&pattern, DBUS_TYPE_STRING, &glob);
    dbus_message_iter_close_container(&patterns, &pattern);
  }
  dbus_message_iter_close_container(&filter, &patterns);
  dbus_message_iter_close_container(&filters, &filter);
  dbus_message_iter_close_container(&variant, &filters);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// The first of the "uris" in a Response's results (a{sv}), or "".
std::string FirstUri(DBusMessageIter* results) {
  if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY) return {};
  DBusMessageIter dict;
  dbus_message_iter_recurse(results, &dict);
  for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&dict)) {
    DBusMessageIter entry, variant, list;
    dbus_message_iter_recurse(&dict, &entry);
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    if (std::string(key) != "uris" || !dbus_message_iter_next(&entry)) continue;
    dbus_message_iter_recurse(&entry, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) return {};
    dbus_message_iter_recurse(&variant, &list);
    if (dbus_message_iter_get_arg_type(&list) != DBUS_TYPE_STRING) return {};
    const char* uri = nullptr;
    dbus_message_iter_get_basic(&list, &uri);
    return uri ? uri : "";
  }
  return {};
}

}  // namespace

std::string PathOfFileUri(const std::string& uri) {
  const std::string scheme = "file://";
  if (uri.rfind(scheme, 0) != 0) return {};
  std::string rest = uri.substr(scheme.size());
  if (rest.empty() || rest[0] != '/') return {};  // another host's file
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 &&
        HexValue(rest[i + 2]) >= 0) {
      const char c = static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      if (c == '\0') return {};
      out.push_back(c);
      i += 2;
    } else {
      out.push_back(rest[i]);
    }
  }
  return out;
}

bool PortalAvailable() {
  Connection conn;
  if (!Open(conn)) return false;
  DBusError err;
  dbus_error_init(&err);
  const bool owned = dbus_bus_name_has_owner(conn.c, kPortal, &err);
  dbus_error_free(&err);
  if (owned) return true;
  // Or started on demand by the bus.
  Message call{dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "ListActivatableNames")};
  if (!call.m) return false;
  Message reply{dbus_connection_send_with_reply_and_block(conn.c, call.m, 2000, &err)};
  dbus_error_free(&err);
  if (!reply.m) return false;
  DBusMessageIter it, names;
  if (!dbus_message_iter_init(reply.m, &it) ||
      dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
    return false;
  for (dbus_message_iter_recurse(&it, &names);
       dbus_message_iter_get_arg_type(&names) == DBUS_TYPE_STRING; dbus_message_iter_next(&names)) {
    const char* name = nullptr;
    dbus_message_iter_get_basic(&names, &name);
    if (name && std::string(name) == kPortal) return true;
  }
  return false;
}

bool PortalChoosePicture(const std::string& title, std::string& path) {
  path.clear();
  Connection conn;
  if (!Open(conn)) return false;
  // The request object the portal will make, known before the call so that
  // its answer cannot slip past (the portal's handle_token convention).
  unsigned char bytes[8];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
  std::string token = "kalvora";
  for (unsigned char b : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", b);
    token += hex;
  }
  std::string sender = dbus_bus_get_unique_name(conn.c);
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  std::string handle = std::string(kPortalPath) + "/request/" + sender + "/" + token;
  DBusError err;
  dbus_error_init(&err);
  auto watch = [&](const std::string& objectPath) {
    const std::string rule =
        "type='signal',interface='org.freedesktop.portal.Request',member='Response',path='" +
        objectPath + "'";
    dbus_bus_add_match(conn.c, rule.c_str(), &err);
    dbus_error_free(&err);
  };
  watch(handle);

  Message call{dbus_message_new_method_call(kPortal, kPortalPath,
                                            "org.freedesktop.portal.FileChooser", "OpenFile")};
  if (!call.m) return false;
  DBusMessageIter args, dict;
  dbus_message_iter_init_append(call.m, &args);
  const char* parent = "";
  const char* titleText = title.c_str();
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &titleText);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  const char* tokenText = token.c_str();
  AppendEntry(&dict, "handle_token", DBUS_TYPE_STRING, &tokenText);
  dbus_bool_t modal = TRUE;
  AppendEntry(&dict, "modal", DBUS_TYPE_BOOLEAN, &modal);
  AppendFilters(&dict);
  dbus_message_iter_close_container(&args, &dict);

  Message reply{dbus_connection_send_with_reply_and_block(conn.c, call.m, 30000, &err)};
  dbus_error_free(&err);
  if (!reply.m) return false;
  const char* made = nullptr;
  if (dbus_message_get_args(reply.m, &err, DBUS_TYPE_OBJECT_PATH, &made, DBUS_TYPE_INVALID) &&
      made && handle != made) {
    // An older portal names the request its own way.
    handle = made;
    watch(handle);
  }
  dbus_error_free(&err);

  // The person takes the time they need; the answer is the Response signal
  // (which may have come in with the reply already).
  do {
    for (;;) {
      Message m{dbus_connection_pop_message(conn.c)};
      if (!m.m) break;
      if (!dbus_message_is_signal(m.m, "org.freedesktop.portal.Request", "Response") ||
          !dbus_message_get_path(m.m) || handle != dbus_message_get_path(m.m))
        continue;
      DBusMessageIter it;
      dbus_uint32_t response = 2;
      if (dbus_message_iter_init(m.m, &it) &&
          dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT32) {
        dbus_message_iter_get_basic(&it, &response);
        if (response == 0 && dbus_message_iter_next(&it)) path = PathOfFileUri(FirstUri(&it));
      }
      return true;  // answered: a file, or cancelled ("")
    }
  } while (dbus_connection_read_write(conn.c, -1));
  return false;
}

}  // namespace kalvora::platform
