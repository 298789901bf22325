// A child process writes the store in a loop and is killed with SIGKILL at a
// random moment, round after round on the same file. After every kill the
// store must open as sound and hold exactly the changes of some prefix of
// what the child wrote: nothing damaged, nothing half written.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/services/FilePreferenceStore.h"
#include "test_support.h"
#include "writer_ops.h"

extern char** environ;

using kalvora::platform::FilePreferenceStore;
using namespace kalvora::testing;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kRounds = 50;
constexpr uint32_t kChanges = 10000;

struct Child {
  pid_t pid = -1;
  int ready = -1;  // read end of the child's standard output
};

Child Spawn(const std::filesystem::path& file, uint32_t round) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const std::string program = KALVORA_PREFS_WRITER;
  const std::string path = file.string(), roundText = std::to_string(round),
                    count = std::to_string(kChanges);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()),
                  const_cast<char*>(roundText.c_str()), const_cast<char*>(count.c_str()), nullptr};
  Child child;
  if (::posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
    child.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  child.ready = fds[0];
  return child;
}

// Waits for the child to end, killing it once the deadline passes.
int Reap(pid_t pid, Clock::time_point deadline) {
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0) return -1;
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the writer did not finish in time";
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// True when content is what `before` becomes after the first n changes of
// the round, for some n. The values name the change that wrote them, so the
// last one present fixes n up to the deletes that follow it.
::testing::AssertionResult IsAPrefix(const StoreContent& before, uint32_t round,
                                     const StoreContent& content) {
  int64_t last = -1;
  for (const auto& [key, value] : content) {
    std::optional<std::pair<uint32_t, uint32_t>> by;
    if (const auto* text = std::get_if<std::string>(&value)) {
      by = WrittenBy(*text);
    } else {
      by = WrittenBy(std::get<int64_t>(value));
    }
    if (!by)
      return ::testing::AssertionFailure()
             << "a value no change wrote, under a key of " << key.size() << " bytes";
    if (by->first == round) last = std::max<int64_t>(last, by->second);
  }
  StoreContent model = before;
  for (int64_t i = 0; i <= last; ++i) ApplyWriterOp(MakeWriterOp(round, uint32_t(i)), model);
  for (int64_t next = last + 1;; ++next) {
    if (model == content) return ::testing::AssertionSuccess() << "after " << next << " changes";
    if (next >= kChanges) break;
    const WriterOp op = MakeWriterOp(round, uint32_t(next));
    if (op.kind != WriterOp::kDelete && op.kind != WriterOp::kDeleteAll) break;
    ApplyWriterOp(op, model);
  }
  return ::testing::AssertionFailure()
         << "the store (" << content.size()
         << " keys) is no prefix of the changes; last change seen " << last;
}

StoreContent ContentOf(const FilePreferenceStore& store) {
  StoreContent content;
  for (const auto& key : store.Keys()) {
    if (auto text = store.GetString(key)) {
      content[key] = *text;
    } else {
      content[key] = *store.GetInt(key);
    }
  }
  return content;
}

TEST(PreferenceStoreCrash, AKilledWriterNeverLeavesADamagedStoreOrAHalfValue) {
  TempDir dir;
  LogCapture log;
  const auto file = dir / "prefs.journal";
  const uint64_t seed = std::random_device{}();
  SCOPED_TRACE("kill-time seed " + std::to_string(seed));
  std::mt19937_64 random(seed);
  const auto deadline = Clock::now() + std::chrono::seconds(60);

  StoreContent before;
  Clock::duration fullRun{};
  int killedMidway = 0;
  for (uint32_t round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Child child = Spawn(file, round);
    ASSERT_GT(child.pid, 0) << "cannot start " << KALVORA_PREFS_WRITER;
    char ready = 0;
    const ssize_t got = ::read(child.ready, &ready, 1);
    ::close(child.ready);
    if (got != 1) {
      const int status = Reap(child.pid, deadline);
      FAIL() << "the writer stopped before writing, status " << status;
    }
    const auto start = Clock::now();
    int status = 0;
    if (round == 0) {
      // The first round runs to the end: it measures how long a whole run
      // takes here (sanitizers make it slower), so later kills land inside.
      status = Reap(child.pid, deadline);
      fullRun = Clock::now() - start;
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      std::uniform_int_distribution<int64_t> moment(
          0, std::chrono::duration_cast<std::chrono::microseconds>(fullRun).count());
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      ::kill(child.pid, SIGKILL);
      status = Reap(child.pid, deadline);
      if (WIFSIGNALED(status)) {
        ++killedMidway;
      } else {
        // Runs got faster than the first one (a cold start): aim earlier.
        fullRun = fullRun * 4 / 5;
      }
    }

    log.Clear();
    FilePreferenceStore store(file);
    const auto state = store.openState();
    ASSERT_TRUE(state == FilePreferenceStore::OpenState::kLoaded ||
                state == FilePreferenceStore::OpenState::kRepaired)
        << static_cast<int>(state);
    ASSERT_FALSE(log.Contains("damaged"));
    StoreContent content = ContentOf(store);
    ASSERT_TRUE(IsAPrefix(before, round, content));
    if (round == 0) {
      StoreContent whole = before;
      for (uint32_t i = 0; i < kChanges; ++i) ApplyWriterOp(MakeWriterOp(round, i), whole);
      ASSERT_EQ(content, whole);
    }
    before = std::move(content);
  }
  // Most kills must have hit a running writer, or the test proves little.
  EXPECT_GE(killedMidway, static_cast<int>(kRounds) / 2)
      << "a whole run took " << std::chrono::duration<double>(fullRun).count() << " s";
  RecordProperty("killed_midway", killedMidway);
}

}  // namespace
