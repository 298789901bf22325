// The running program's door for links: a link handed in arrives whole on
// the listener's thread, a second listener on the same socket is refused
// while the first lives, a socket left by a dead program is taken over, a
// link past the limit is dropped unread, and the socket's folder must be the
// user's own.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/services/LinkHandoff.h"
#include "support/Files.h"

using kalvora::platform::LinkHandoff;

namespace {

// Gives each test its own private runtime folder, so sockets do not meet those of a running
// program. The listeners are locals of the test bodies and so are destroyed before the mutex and
// list their callbacks use.
class LinkHandoffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    saved_ = old ? old : "";
    // Tells an unset variable from an empty one, so TearDown can restore either.
    hadRuntime_ = old != nullptr;
    ::chmod(runtime_.path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    path_ = LinkHandoff::SocketPath("/home/someone/.local/share/kalvora");
  }
  void TearDown() override {
    if (hadRuntime_)
      ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
  }
  // Receives links into `got`.
  std::function<void(std::string)> Collect() {
    // Runs on the listener's thread, hence the lock around the list that the test thread reads.
    return [this](std::string text) {
      std::lock_guard lock(mutex_);
      got_.push_back(std::move(text));
      cv_.notify_all();
    };
  }
  std::vector<std::string> WaitFor(std::size_t n) {
    std::unique_lock lock(mutex_);
    // The condition is checked before sleeping, so links that came earlier count. After 5 seconds
    // the list is returned as it is, and a missing link shows as a failed comparison instead of a
    // hang.
    cv_.wait_for(lock, std::chrono::seconds(5), [&] { return got_.size() >= n; });
    return got_;
  }

  kalvora::testing::TempDir runtime_;
  std::string saved_;
  bool hadRuntime_ = false;
  std::string path_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> got_;
};

TEST_F(LinkHandoffTest, ALinkHandedInArrivesWholeAndEachDataFolderHasItsOwnSocket) {
  ASSERT_FALSE(path_.empty());
  // rfind from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(path_.rfind(runtime_.path().string() + "/kalvora/", 0), 0u) << path_;
  EXPECT_NE(LinkHandoff::SocketPath("/other/folder"), path_);
  LinkHandoff door;
  std::string error;
  ASSERT_TRUE(door.Listen(path_, Collect(), &error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // 077 masks the permission bits of group and others.
  EXPECT_EQ(st.st_mode & 077, 0u) << "the socket is open to others";
  const std::string link = "kalvora://open?link=" + std::string(3000, 'A');
  ASSERT_TRUE(LinkHandoff::Send(path_, link, &error)) << error;
  ASSERT_TRUE(LinkHandoff::Send(path_, "http://x/?i=e30=", &error)) << error;
  EXPECT_EQ(WaitFor(2), (std::vector<std::string>{link, "http://x/?i=e30="}));
}

TEST_F(LinkHandoffTest, ASecondListenerIsRefusedWhileTheFirstLivesAndTakesOverAStaleSocket) {
  {
    LinkHandoff first;
    ASSERT_TRUE(first.Listen(path_, Collect()));
    LinkHandoff second;
    std::string error;
    EXPECT_FALSE(second.Listen(path_, Collect(), &error));
    EXPECT_NE(error.find("another instance"), std::string::npos) << error;
  }
  // A program that died leaves its socket file: nobody answers on it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path_.c_str());
  // bind fails on a path that exists, so this also shows that the listeners above left no socket
  // file. Closing the descriptor then leaves the file with nobody behind it.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(fd);
  EXPECT_FALSE(LinkHandoff::Send(path_, "http://x/"));
  LinkHandoff next;
  std::string error;
  ASSERT_TRUE(next.Listen(path_, Collect(), &error)) << error;
  EXPECT_TRUE(LinkHandoff::Send(path_, "http://x/"));
  // One link, not two: the send to the dead socket delivered nothing.
  EXPECT_EQ(WaitFor(1).size(), 1u);
}

TEST_F(LinkHandoffTest, ALinkPastTheLimitIsDroppedUnread) {
  LinkHandoff door;
  ASSERT_TRUE(door.Listen(path_, Collect()));
  EXPECT_FALSE(LinkHandoff::Send(path_, std::string(LinkHandoff::kMaxBytes + 1, 'a')));
  // Sent raw, past the sender's own check: the listener drops it too.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path_.c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const std::string big(LinkHandoff::kMaxBytes + 10, 'b');
  // MSG_NOSIGNAL turns a closed connection into an error return; otherwise SIGPIPE would end the
  // whole test program.
  ASSERT_EQ(::send(fd, big.data(), big.size(), MSG_NOSIGNAL), static_cast<ssize_t>(big.size()));
  ::shutdown(fd, SHUT_WR);
  char reply = 0;
  // 0 is a closed connection and -1 an error such as a reset; a result of 1 would be a reply byte.
  EXPECT_LE(::recv(fd, &reply, 1, 0), 0) << "the listener took it";
  ::close(fd);
  // The listener must survive the drop and go on serving, and this link must be the first one
  // collected.
  EXPECT_TRUE(LinkHandoff::Send(path_, "http://after/"));
  EXPECT_EQ(WaitFor(1), (std::vector<std::string>{"http://after/"}));
}

TEST_F(LinkHandoffTest, ARuntimeFolderOpenToOthersIsNotUsed) {
  ::chmod(runtime_.path().c_str(), 0700);
  // The chmod below needs this folder to exist, which rests on the SocketPath call in SetUp.
  const std::string folder = runtime_.path().string() + "/kalvora";
  ::chmod(folder.c_str(), 0777);
  std::string error;
  EXPECT_EQ(LinkHandoff::SocketPath("/data", &error), "");
  EXPECT_NE(error.find("not a private folder"), std::string::npos) << error;
  ::chmod(folder.c_str(), 0700);
  // A refusal is not remembered: once the folder is private again, the same call succeeds.
  EXPECT_NE(LinkHandoff::SocketPath("/data"), "");
}

}  // namespace
