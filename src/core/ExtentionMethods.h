// Helpers used across the program: the one log writer with its capped log
// file, amount and time texts for labels, word wrapping for speech bubbles
// and toasts, the check that a name can be drawn with the Latin font, the
// square crop of profile photos, and random picks from lists.
//
// The log file (GameManager::logFilePath) holds one entry per Log call:
//
//   "\n" + "9:05:03 PM-7" + " \n" + text
//
// a line break, the local time as "h:mm:ss tt" (English), "-", the
// milliseconds of that second without leading zeros, a space and a line
// break, then the text; so the file never ends with a line break. The file
// stays open for appends and its size is tracked, so an entry costs one
// write call. Once it passes 4194304 bytes it is rewritten (atomically) with
// its later half, starting at the first entry that begins in that half, so
// the newest entry is always kept whole. A text longer than 4096 bytes is
// cut to its first part and "... (N characters)" (platform::CutForLog), so
// no server body, however long, costs more than a few kilobytes of log.
//
// Nothing secret reaches the file or the console: values of JSON fields
// whose name contains "password" or "AccountToken" (any case, in plain or
// escaped JSON and in form bodies) and every occurrence of the configured API
// key, cipher passphrase and IV, and of the secrets added while running (the
// account token), become "***".
//
// Entries also go to standard error when the current server's isEncrepted
// is off; with the cipher on, the console stays silent.
//
// Log may be called from any thread (the socket's error handler logs from
// its own); appends are serialised. The other helpers are main-thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/ui/Assets.h"
#include "protocol/Json.h"

namespace kalvora {

// The log file itself, without the lock: ExtentionMethods serialises calls.
class LogFile {
 public:
  static constexpr std::uint64_t kCapBytes = 4194304;

  explicit LogFile(std::uint64_t capBytes = kCapBytes) : cap_(capBytes) {}
  ~LogFile() { Close(); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Opens (creating it and its folder) for appends; false when it cannot.
  bool Open(const std::string& path);
  void Close();
  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  std::uint64_t size() const { return size_; }

  // Writes the bytes in one call, then trims when the file is over the cap.
  bool Append(std::string_view bytes);
  // Rewrites the file with its later half when it is over the cap.
  bool TrimIfOverCap();

 private:
  bool Trim();

  int fd_ = -1;
  std::string path_;
  std::uint64_t size_ = 0;
  std::uint64_t cap_;
};

// Where the kept later half of a log text starts: the first entry that
// begins at or after the middle; without one, the first character boundary
// from the middle on (a UTF-8 sequence is never split).
std::size_t LaterHalfStart(std::string_view content);

class ExtentionMethods {
 public:
  // --- Log ------------------------------------------------------------------

  static void Log(std::string_view text);
  // (Texts would otherwise convert to a JSON value as readily as to a view.)
  static void Log(const std::string& text) { Log(std::string_view(text)); }
  static void Log(const char* text) { Log(std::string_view(text)); }
  // The compact JSON text of the value.
  static void Log(const protocol::Json& json);

  // Routes every subsystem's platform::Log line ("[prefix] text") into the
  // log. Reads the settings first, so their own complaints cannot re-enter.
  static void InstallLogSink();
  // The start-up trim: the log cut to its later half if over the cap.
  static void TrimLogFile();
  // The whole log file (for the upload); none when there is none.
  static std::optional<std::string> ReadLogFile();
  // Deletes the log file; the next entry starts a new one.
  static void DeleteLogFile();
  // Closes the file (it reopens on the next entry).
  static void CloseLog();

  // The persistent data folder: the process's data folder when one is set,
  // else where it would be.
  static std::string DataFolderPath();

  // Secrets replaced by "***" (see above).
  static std::string RedactSecrets(std::string_view text);
  // A secret learnt while running, masked wherever it occurs from now on
  // (texts under 8 characters are ignored). Any thread.
  static void AddSecret(std::string_view text);
  // Values under "...password..." and "...AccountToken..." keys, at any depth.
  static protocol::Json RedactJson(const protocol::Json& json);

  // "9:05:03 PM-7" for 21:05:03 and 7 ms.
  static std::string LogTimeStamp(const std::tm& local, int milliseconds);
  // The whole entry for a moment (in local time) and a text.
  static std::string LogEntry(std::chrono::system_clock::time_point when, std::string_view text);

  // Tests: the clock of the time stamps and the console switch (true: also
  // to the console). Empty restores the system clock and the isEncrepted rule.
  using LogClock = std::function<std::chrono::system_clock::time_point()>;
  using ConsoleSwitch = std::function<bool()>;
  static void SetLogClock(LogClock clock);
  static void SetConsoleSwitch(ConsoleSwitch consoleOn);

  // --- Amounts and texts ---------------------------------------------------

  // The integer with digit grouping, no decimals: "1,234,567", "-1,500".
  static std::string FormatAmount(std::int64_t amount);
  // An amount text: the currency glyph (CurrentCoinSprite) + FormatAmount.
  static std::string AmountText(std::int64_t amount);
  // "99,999", "1.5 L", "2 L", "2.5 Cr".
  static std::string ToShortAmount(std::int64_t amount);

  // "12 seconds ago", "about a minute ago", "about 3 hours ago",
  // "yesterday", "about 1 months ago", "about a year ago" ...
  static std::string TimeAgo(std::chrono::system_clock::time_point when);
  static std::string TimeAgo(std::chrono::system_clock::time_point when,
                             std::chrono::system_clock::time_point now);

  // Lines of words each followed by one space; a line is broken before a
  // word that would take it past columnWidth characters.
  static std::string WrapText(std::string_view sentence, int columnWidth);

  // True when every character is one the Latin font draws:
  // letters, digits, space and . , - / : ; < = + ( ) { } [ ] backslash.
  static bool IsEnglish(std::string_view text);
  static std::string GetEnglish(std::string_view text);    // the text, or ""
  static std::string getShortName(std::string_view name);  // up to the first white space

  // The centred square of a picture, its side the smaller of its sides.
  static std::shared_ptr<engine::Texture> CropCenterSqure(const engine::Texture& picture);

  // --- Random picks -----------------------------------------------------------

  // The random source of GetRandom and Shuffle; seedable for tests.
  static std::mt19937_64& RandomSource();
  static void SeedRandom(std::uint64_t seed);

  template <class T>
  static std::optional<T> GetRandom(const std::vector<T>& list) {
    if (list.empty()) return std::nullopt;
    std::uniform_int_distribution<std::size_t> pick(0, list.size() - 1);
    return list[pick(RandomSource())];
  }
  template <class T>
  static std::optional<T> GetRandom(const std::vector<T>* list) {
    return list == nullptr ? std::nullopt : GetRandom(*list);
  }

  // For each position i from the first, swaps it with a uniformly random
  // position from i to the last.
  template <class T>
  static void Shuffle(std::vector<T>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      std::uniform_int_distribution<std::size_t> pick(i, list.size() - 1);
      using std::swap;
      swap(list[i], list[pick(RandomSource())]);
    }
  }
};

}  // namespace kalvora
