// The cost of one log entry with the file kept open, as the game writes
// them all the time (every request, push and acknowledgement): the time
// stamp, the redaction scan, one write call and, now and then, the cut of
// the file to its later half, which these runs reach many times over. The
// reference beside it opens, appends and closes the file for each entry.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "platform/services/Files.h"

namespace {

using kalvora::ExtentionMethods;
using kalvora::GameManager;

// A typical request as the game logs it.
const std::string kRequest =
    R"(Client CHANGE_PLAYER_STATUS : {"UserId":"100200301","RoomId":"6412f0c2a1b3","Status":3,)"
    R"("Amount":2560,"SitIndex":2,"IsSeen":true})";
const std::string kLogin =
    R"(Client WEB_LOGIN : {"Email":"player@example.org","Password":"hunter22","DeviceId":"abc"})";

class LogFolder {
 public:
  LogFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kalvora-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    GameManager::logFilePath = (path_ / "logfile.txt").string();
    ExtentionMethods::SetConsoleSwitch([] { return false; });
  }
  ~LogFolder() {
    ExtentionMethods::CloseLog();
    GameManager::logFilePath.clear();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

 private:
  std::filesystem::path path_;
};

void BM_LogEntry(benchmark::State& state, const std::string& text) {
  LogFolder folder;
  for (auto _ : state) ExtentionMethods::Log(text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (text.size() + 16));
}
BENCHMARK_CAPTURE(BM_LogEntry, request, kRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LogEntry, login_with_password, kLogin)->Unit(benchmark::kMicrosecond);

// Two threads writing at once: the main thread and the socket's error handler.
void BM_LogEntryTwoThreads(benchmark::State& state) {
  static LogFolder* folder = nullptr;
  if (state.thread_index() == 0) folder = new LogFolder;
  for (auto _ : state) ExtentionMethods::Log(kRequest);
  if (state.thread_index() == 0) {
    delete folder;
    folder = nullptr;
  }
}
BENCHMARK(BM_LogEntryTwoThreads)->Threads(2)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Reference: the entry written by opening the file, appending and closing it.
void BM_ReferenceOpenAppendClose(benchmark::State& state) {
  LogFolder folder;
  const auto when = std::chrono::system_clock::now();
  std::error_code ec;
  for (auto _ : state) {
    const std::string entry = ExtentionMethods::LogEntry(when, kRequest);
    kalvora::platform::files::Append(GameManager::logFilePath, entry, ec);
  }
}
BENCHMARK(BM_ReferenceOpenAppendClose)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
