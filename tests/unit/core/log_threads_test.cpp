// Two threads logging flat out (the main thread and the socket's error
// handler do so in the program): the file never passes the cap by more than
// one entry, no two entries mix, and what is kept is the newest run of
// entries. A writer that stops early may have been cut away whole by the
// other one's later trims; the last writer's final entry is always kept.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace kalvora::test {
namespace {

constexpr std::size_t kPadding = 180;
constexpr int kThreads = 2;

std::string EntryText(int thread, int sequence) {
  char head[32];
  std::snprintf(head, sizeof head, "T%d %08d ", thread, sequence);
  return head + std::string(kPadding, 'x');
}

// Reads "h:mm:ss tt-ms \n" after an entry's first line break; the position
// after it, or npos.
std::size_t SkipHead(const std::string& s, std::size_t at) {
  auto digits = [&](std::size_t least, std::size_t most) {
    std::size_t n = 0;
    while (at < s.size() && n < most && s[at] >= '0' && s[at] <= '9') ++at, ++n;
    return n >= least;
  };
  if (!digits(1, 2)) return std::string::npos;
  for (int part = 0; part < 2; ++part) {
    if (at >= s.size() || s[at++] != ':' || !digits(2, 2)) return std::string::npos;
  }
  const std::string tail = s.substr(at, 4);
  if (tail != " AM-" && tail != " PM-") return std::string::npos;
  at += 4;
  if (!digits(1, 3) || s.compare(at, 2, " \n") != 0) return std::string::npos;
  return at + 2;
}

using LogThreadsTest = CoreTest;

TEST_F(LogThreadsTest, TwoWritersNeverPassTheCapByMoreThanAnEntryNorMixEntries) {
  // A bound on time for a very slow machine; the byte count ends it first.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Three cuts or more, unless the machine is very slow.
  constexpr std::uint64_t kBytesPerThread = 6 * LogFile::kCapBytes / 2;
  const std::size_t longestEntry =
      std::string("\n12:59:59 PM-999 \n").size() + EntryText(0, 0).size();

  std::atomic<int> running{kThreads};
  std::atomic<std::uint64_t> largestSeen{0};
  std::vector<int> written(kThreads, 0);
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      std::uint64_t bytes = 0;
      while (bytes < kBytesPerThread && std::chrono::steady_clock::now() < deadline) {
        const std::string text = EntryText(t, written[t]);
        ExtentionMethods::Log(text);
        bytes += text.size() + 16;
        ++written[t];
      }
      --running;
    });
  }
  // Watches the file from outside, as a reader of it would.
  std::thread watcher([&] {
    struct stat st {};
    while (running > 0) {
      if (::stat(GameManager::logFilePath.c_str(), &st) == 0) {
        const auto size = static_cast<std::uint64_t>(st.st_size);
        if (size > largestSeen) largestSeen = size;
      }
    }
  });
  for (auto& w : writers) w.join();
  watcher.join();

  EXPECT_LE(largestSeen, LogFile::kCapBytes + longestEntry);
  const std::uint64_t total = (written[0] + written[1]) * (EntryText(0, 0).size() + 15);
  EXPECT_GT(total, LogFile::kCapBytes) << "too few entries to reach the cap";

  // Every entry in the file is whole, and each writer's entries run on
  // without a gap. The file is a tail of the writes: a writer seen in it is
  // seen up to its last entry, and the file ends on some writer's last one.
  const std::string log = LogText();
  ASSERT_LE(log.size(), LogFile::kCapBytes + longestEntry);
  std::vector<int> next(kThreads, -1);
  std::size_t at = 0;
  int entries = 0;
  int lastThread = -1;
  while (at < log.size()) {
    ASSERT_EQ(log[at], '\n') << "at " << at;
    const std::size_t textStart = SkipHead(log, at + 1);
    ASSERT_NE(textStart, std::string::npos) << "bad head at " << at;
    const std::size_t end = std::min(log.find('\n', textStart), log.size());
    const std::string text = log.substr(textStart, end - textStart);
    ASSERT_EQ(text.size(), EntryText(0, 0).size()) << "mixed entry at " << at;
    const int thread = text[1] - '0';
    ASSERT_TRUE(thread >= 0 && thread < kThreads) << text;
    const int sequence = std::stoi(text.substr(3, 8));
    ASSERT_EQ(text, EntryText(thread, sequence));
    if (next[thread] >= 0) {
      ASSERT_EQ(sequence, next[thread]) << "gap in thread " << thread;
    }
    next[thread] = sequence + 1;
    lastThread = thread;
    at = end;
    ++entries;
  }
  ASSERT_GT(entries, 0);
  EXPECT_EQ(next[lastThread], written[lastThread]) << "the newest entry is missing";
  for (int t = 0; t < kThreads; ++t) {
    if (next[t] >= 0) {
      EXPECT_EQ(next[t], written[t]) << "thread " << t << " lost its newest entries";
    }
  }
}

}  // namespace
}  // namespace kalvora::test
