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
#include "support/Files.h"
#include "support/LogCapture.h"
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
// the round, for some n (0 to all). Walks the prefixes keeping count of the
// keys on which the two differ, so each step costs one key.
::testing::AssertionResult IsAPrefix(const StoreContent& before, uint32_t round,
                                     const StoreContent& content) {
  StoreContent model = before;
  auto differs = [&](const std::string& key) {
    auto a = model.find(key);
    auto b = content.find(key);
    if (a == model.end() || b == content.end()) return a != model.end() || b != content.end();
    return a->second != b->second;
  };
  auto countAll = [&] {
    size_t n = 0;
    for (const auto& entry : model) n += differs(entry.first);
    for (const auto& entry : content) n += model.count(entry.first) == 0;
    return n;
  };
  size_t mismatches = countAll();
  for (uint32_t i = 0;; ++i) {
    if (mismatches == 0) return ::testing::AssertionSuccess() << "after " << i << " changes";
    if (i == kChanges) break;
    const WriterOp op = MakeWriterOp(round, i);
    if (op.kind == WriterOp::kDeleteAll) {
      ApplyWriterOp(op, model);
      mismatches = countAll();
    } else {
      const size_t was = differs(op.key);
      ApplyWriterOp(op, model);
      mismatches = mismatches - was + differs(op.key);
    }
  }
  return ::testing::AssertionFailure() << "the store (" << content.size()
                                       << " keys) is not what any prefix of the changes leaves";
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
  int killedMidway = 0, repaired = 0;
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
    repaired += state == FilePreferenceStore::OpenState::kRepaired;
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
  RecordProperty("cut_an_unfinished_change", repaired);
}

}  // namespace
