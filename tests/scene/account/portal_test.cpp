// The file chooser through the desktop portal, against a bus of the test's
// own (dbus-daemon) and a portal the test plays on it: the question as the
// portal sees it, a picture chosen, a question cancelled.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include "platform/services/Desktop.h"
#include "platform/services/Portal.h"

// POSIX leaves it to the program to declare this variable. It is handed to posix_spawnp so that
// the daemon gets the test's own environment.
extern char** environ;

namespace {

using namespace kalvora;

// dbus-daemon on a socket of its own, for as long as the object lives.
class PrivateBus {
 public:
  // Starts the daemon with its standard output tied to a pipe and reads the bus address it prints
  // there. The constructor blocks until that line is complete. If anything fails the address stays
  // empty, which PortalTest::SetUp checks for.
  PrivateBus() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // --nofork keeps the daemon in the spawned process, so pid_ is the one to signal and wait for.
    // --print-address=1 writes the address to descriptor 1, which is the pipe.
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
    if (::posix_spawnp(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // Ends at the newline, not at end of file, because the daemon keeps its output open while it
    // runs. The parent has closed its own write end above, so a daemon that dies without printing
    // gives end of file instead of a read that hangs.
    char c;
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') address_.push_back(c);
    ::close(fds[0]);
  }
  ~PrivateBus() {
    // The guard is needed because kill() with -1 would signal every process the user may signal.
    // waitpid then collects the child so that no zombie remains.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// The portal's side of FileChooser.OpenFile: answers every question with
// `response` and, for 0, the file `uri`.
class FakePortal {
 public:
  // Returns when the thread has finished trying to take the portal's name, or after ten seconds.
  // `ready_` says that the attempt is over and `owned_` that it succeeded, so tests assert ready()
  // before they ask anything.
  FakePortal(const std::string& address, dbus_uint32_t response, std::string uri)
      : response_(response), uri_(std::move(uri)) {
    thread_ = std::thread([this, address] { Run(address); });
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return ready_; });
  }
  // The thread looks at the flag between reads of at most 50 ms, so the join is short.
  ~FakePortal() {
    stop_ = true;
    thread_.join();
  }
  bool ready() {
    std::lock_guard lock(mutex_);
    return owned_;
  }
  // Written on the portal's thread before it sends its answer. Tests read them after Choose() has
  // returned, when that question is done with.
  std::string title, token;
  bool sawFilters = false;

 private:
  void Run(const std::string& address) {
    DBusError err;
    dbus_error_init(&err);
    // A private connection, because libdbus allows only those to be closed by their user. It also
    // keeps the portal apart from a connection the chooser may hold in this same process.
    DBusConnection* c = dbus_connection_open_private(address.c_str(), &err);
    // Stops at the first step that fails. DO_NOT_QUEUE makes a name that is already taken a plain
    // failure instead of a place in the waiting line.
    bool owned =
        c && dbus_bus_register(c, &err) &&
        dbus_bus_request_name(c, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                              &err) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    dbus_error_free(&err);
    {
      std::lock_guard lock(mutex_);
      owned_ = owned;
      ready_ = true;
    }
    cv_.notify_all();
    // Waits up to 50 ms for traffic and returns false once the bus is gone, which ends the thread
    // without the flag. One read may bring several messages, hence the inner loop.
    while (owned && !stop_ && dbus_connection_read_write(c, 50)) {
      while (DBusMessage* m = dbus_connection_pop_message(c)) {
        if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile"))
          Answer(c, m);
        dbus_message_unref(m);
      }
    }
    if (c) {
      dbus_connection_close(c);
      dbus_connection_unref(c);
    }
  }

  // Reads the title and the options, replies with the handle of the request, then sends the
  // Response signal on that handle. The arguments come in a fixed order: parent window, title,
  // options.
  void Answer(DBusConnection* c, DBusMessage* m) {
    DBusMessageIter it, dict;
    dbus_message_iter_init(m, &it);
    dbus_message_iter_next(&it);  // the parent window
    const char* t = nullptr;
    dbus_message_iter_get_basic(&it, &t);
    title = t ? t : "";
    dbus_message_iter_next(&it);
    for (dbus_message_iter_recurse(&it, &dict);
         dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&dict)) {
      DBusMessageIter entry, value;
      dbus_message_iter_recurse(&dict, &entry);
      const char* key = nullptr;
      dbus_message_iter_get_basic(&entry, &key);
      dbus_message_iter_next(&entry);
      dbus_message_iter_recurse(&entry, &value);
      if (std::string(key) == "handle_token") {
        const char* v = nullptr;
        dbus_message_iter_get_basic(&value, &v);
        token = v ? v : "";
      }
      if (std::string(key) == "filters") sawFilters = true;
    }
    // The portal convention for the request path: the bus name without its colon and with dots as
    // underscores, then the token. Sender ":1.42" gives ".../request/1_42/<token>", so the caller
    // can work out the path and listen on it before the reply arrives.
    std::string sender = dbus_message_get_sender(m) + 1;
    for (char& ch : sender)
      if (ch == '.') ch = '_';
    const std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    DBusMessage* reply = dbus_message_new_method_return(m);
    const char* h = handle.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &h, DBUS_TYPE_INVALID);
    dbus_connection_send(c, reply, nullptr);
    dbus_message_unref(reply);

    DBusMessage* signal =
        dbus_message_new_signal(handle.c_str(), "org.freedesktop.portal.Request", "Response");
    DBusMessageIter args, results, entry, variant, list;
    dbus_message_iter_init_append(signal, &args);
    // 0 means a choice was made, 1 that the user cancelled. The dictionary follows in both cases
    // and is empty unless a file was chosen.
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &response_);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &results);
    if (response_ == 0) {
      const char* key = "uris";
      const char* uri = uri_.c_str();
      // The nesting is entry, variant, array of strings, even for one file. Containers are closed
      // from the inside out, as libdbus requires.
      dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
      dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
      dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
      dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &list);
      dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &uri);
      dbus_message_iter_close_container(&variant, &list);
      dbus_message_iter_close_container(&entry, &variant);
      dbus_message_iter_close_container(&results, &entry);
    }
    dbus_message_iter_close_container(&args, &results);
    dbus_connection_send(c, signal, nullptr);
    // dbus_connection_send only queues a message; this pushes the reply and the signal out.
    dbus_connection_flush(c);
    dbus_message_unref(signal);
  }

  dbus_uint32_t response_;
  std::string uri_;
  // Started in the constructor's body, not in the initialiser list, because the thread uses the
  // members declared below it.
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool ready_ = false, owned_ = false;
};

// Each test gets a bus of its own, so no portal is there until the test starts one. The chooser is
// led to it through the session bus variable, which is put back afterwards for the tests that
// follow.
class PortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_ = a;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  }
  void TearDown() override {
    if (saved_.empty())
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
      ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_.c_str(), 1);
  }
  // Asks through the desktop chooser and waits for its answer.
  std::string Choose() {
    // Shared with the chooser's thread, which may outlive a failed wait.
    struct Answer {
      std::mutex m;
      std::condition_variable cv;
      // Unset means no answer yet, while an empty string is an answer: the question was cancelled.
      std::optional<std::string> path;
    };
    auto answer = std::make_shared<Answer>();
    EXPECT_TRUE(platform::FileChooser::ChoosePicture("Select a PNG image", [answer](std::string p) {
      std::lock_guard lock(answer->m);
      answer->path = std::move(p);
      answer->cv.notify_all();
    }));
    // The answer may have come before this line. The predicate is checked before the first wait,
    // so an early notification is not lost.
    std::unique_lock lock(answer->m);
    EXPECT_TRUE(answer->cv.wait_for(lock, std::chrono::seconds(20),
                                    [&] { return answer->path.has_value(); }));
    return answer->path.value_or("(no answer)");
  }

  PrivateBus bus;
  std::string saved_;
};

TEST_F(PortalTest, ThePortalChoosesThePicture) {
  EXPECT_NE(platform::FileChooser::Available(), "portal") << "no portal on the bus yet";
  FakePortal portal(bus.address(), 0, "file:///home/asha/My%20Photos/me.png");
  ASSERT_TRUE(portal.ready());
  EXPECT_EQ(platform::FileChooser::Available(), "portal");
  // The chooser hands on a path, not the URI: the scheme is gone and %20 is a blank again.
  EXPECT_EQ(Choose(), "/home/asha/My Photos/me.png");
  EXPECT_EQ(portal.title, "Select a PNG image");
  EXPECT_EQ(portal.token.rfind("kalvora", 0), 0u);
  EXPECT_TRUE(portal.sawFilters);
}

TEST_F(PortalTest, ACancelledQuestionGivesNoFile) {
  FakePortal portal(bus.address(), 1, "");
  ASSERT_TRUE(portal.ready());
  EXPECT_EQ(Choose(), "");
}

// Escapes are decoded byte by byte, so %E0%A4%95 becomes the three bytes of one UTF-8 character.
// Another host, another scheme or an empty text gives no path, and neither does %00, since a zero
// byte would cut the path short in C calls.
TEST(PortalUriTest, OnlyLocalFilesBecomePaths) {
  struct Case {
    const char* uri;
    const char* path;
  } cases[] = {{"file:///a/b%20c.png", "/a/b c.png"},
               {"file:///%E0%A4%95.png", "/\xE0\xA4\x95.png"},
               {"file://otherhost/a.png", ""},
               {"https://x.test/a.png", ""},
               {"file:///a%00b.png", ""},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(platform::PathOfFileUri(c.uri), c.path) << c.uri;
}

}  // namespace
