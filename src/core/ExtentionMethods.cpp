/*
 * Keeps the log file and holds shared helpers for amounts, texts, pictures and random numbers. A
 * text to be logged is masked, cut, and only then stamped and appended under the one lock that
 * guards the file, the clock and the console switch; platform logging takes the same path once
 * InstallLogSink has run. LogFile follows its own size and, past the cap, replaces itself with its
 * later half, cut at an entry head where one is found.
 */
#include "core/ExtentionMethods.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "core/GameManager.h"
#include "platform/services/DataFolder.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"
#include "protocol/Base64.h"
#include "protocol/SharedSettings.h"

namespace kalvora {

namespace {

using Clock = std::chrono::system_clock;

// --- Log file -------------------------------------------------------------------

bool WriteAll(int fd, std::string_view bytes, std::uint64_t& written) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes written before the failure still count: LogFile::Append passes its running size
      // here, and the file did grow by them.
      written += done;
      return false;
    }
    // A write that takes nothing ends the loop instead of spinning; the result is then false, as
    // bytes remain.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  written += done;
  return done == bytes.size();
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Counts the digits at `at`, between `least` and `most` of them; 0 when the
// count is outside.
std::size_t Digits(std::string_view s, std::size_t at, std::size_t least, std::size_t most) {
  std::size_t n = 0;
  while (at + n < s.size() && n < most && IsDigit(s[at + n])) ++n;
  // The run of digits must also end here: with `most` 2, "123" gives 0, not 2.
  return n >= least && (at + n >= s.size() || !IsDigit(s[at + n])) ? n : 0;
}

// "\n9:05:03 PM-7 \n" at `at`: the head of an entry.
bool IsEntryHead(std::string_view s, std::size_t at) {
  // Mirrors the stamp that Log and LogEntry write. A change to that format must be made here too,
  // or trimming no longer finds where entries begin.
  if (at >= s.size() || s[at] != '\n') return false;
  std::size_t i = at + 1;
  std::size_t n = Digits(s, i, 1, 2);
  if (n == 0) return false;
  i += n;
  for (int part = 0; part < 2; ++part) {
    if (i >= s.size() || s[i] != ':' || Digits(s, i + 1, 2, 2) == 0) return false;
    i += 3;
  }
  if (s.substr(i, 4) != " AM-" && s.substr(i, 4) != " PM-") return false;
  i += 4;
  n = Digits(s, i, 1, 3);
  if (n == 0) return false;
  i += n;
  return s.substr(i, 2) == " \n";
}

// --- Writer state ------------------------------------------------------------------

struct LogState {
  // Held while a whole entry is built and written, so entries from different threads do not mix,
  // and whenever a field below changes.
  std::mutex mutex;
  LogFile file;
  ExtentionMethods::LogClock clock;
  ExtentionMethods::ConsoleSwitch console;
  std::string entry;             // reused, so an entry allocates nothing once warm
  std::time_t stampSecond = -1;  // the second whose clock text is cached
  std::string stampClock;        // "9:05:03 PM"
};

// Never destroyed: objects torn down at exit may still log.
LogState& State() {
  static LogState* state = new LogState;
  return *state;
}

std::string ClockText(const std::tm& local) {
  int hour = local.tm_hour % 12;
  // Midnight and noon both leave 0 and read as 12: hour 0 is "12 AM", hour 13 is "1 PM".
  if (hour == 0) hour = 12;
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%02d %s", hour, local.tm_min, local.tm_sec,
                local.tm_hour < 12 ? "AM" : "PM");
  return text;
}

void SplitTime(Clock::time_point when, std::time_t& seconds, int& milliseconds) {
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(when).time_since_epoch().count();
  std::int64_t whole = ms / 1000;
  std::int64_t rest = ms % 1000;
  // Division rounds toward zero, so a moment before 1970 needs a borrow: -1 ms becomes second -1
  // and 999 ms.
  if (rest < 0) {
    rest += 1000;
    whole -= 1;
  }
  seconds = static_cast<std::time_t>(whole);
  milliseconds = static_cast<int>(rest);
}

std::tm LocalTime(std::time_t seconds) {
  std::tm local{};
  // Writes into the caller's own struct; LogEntry comes here without the log lock, so a shared
  // buffer would not do.
  localtime_r(&seconds, &local);
  return local;
}

// --- Secrets --------------------------------------------------------------------------

struct Secrets {
  std::vector<std::string> texts;  // each replaced wherever it occurs
};

std::string UrlEncoded(std::string_view text) {
  std::string out;
  // Covers the three Base64 characters that percent-encoding changes, so a Base64 secret is also
  // found in a form body or URL: "a+b=" becomes "a%2Bb%3D".
  for (const char c : text) {
    if (c == '+') {
      out += "%2B";
    } else if (c == '/') {
      out += "%2F";
    } else if (c == '=') {
      out += "%3D";
    } else {
      out += c;
    }
  }
  return out;
}

const Secrets& TheSecrets() {
  // Built once, on first use, and read without a lock afterwards because nothing changes it.
  // Settings that are absent at that moment leave the list empty for the rest of the run.
  static const Secrets secrets = [] {
    Secrets s;
    const protocol::SharedSettings* settings = protocol::CurrentSharedSettings();
    if (settings == nullptr) return s;
    const std::string iv(reinterpret_cast<const char*>(settings->secrets.CipherIV.data()),
                         settings->secrets.CipherIV.size());
    for (const std::string& text : {settings->secrets.ApiKey, settings->secrets.CipherPassphrase,
                                    protocol::Base64Encode(iv)}) {
      // An empty text matches at every position, so ReplaceAll would go on inserting without end.
      if (text.empty()) continue;
      s.texts.push_back(text);
      const std::string encoded = UrlEncoded(text);
      if (encoded != text) s.texts.push_back(encoded);
    }
    return s;
  }();
  return secrets;
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  // The search goes on after the replacement, so it ends even when `with` contains `what`.
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

bool IsKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '-';
}

// Field names whose values never reach the log: any name containing one of
// these words, in any case.
constexpr std::string_view kSecretKeyWords[] = {"password", "accounttoken"};

bool ContainsPassword(std::string_view text, std::size_t from = 0);

// Where the next secret key word starts at or after `from`, with its length.
std::size_t FindPassword(std::string_view s, std::size_t from, std::size_t* length = nullptr) {
  for (std::size_t i = from; i < s.size(); ++i) {
    for (const std::string_view word : kSecretKeyWords) {
      // Setting bit 0x20 lowers ASCII letters in the text only, so the words in kSecretKeyWords
      // must be written in lower case to match.
      if (i + word.size() > s.size() || (s[i] | 0x20) != word[0]) continue;
      std::size_t j = 1;
      while (j < word.size() && (s[i + j] | 0x20) == word[j]) ++j;
      if (j == word.size()) {
        if (length) *length = word.size();
        return i;
      }
    }
  }
  return std::string_view::npos;
}

bool ContainsPassword(std::string_view text, std::size_t from) {
  return FindPassword(text, from) != std::string_view::npos;
}

// Secrets learnt while running (the account token), masked like the
// configured ones; any thread may log, so they are read under a lock.
struct RuntimeSecrets {
  std::mutex mutex;
  std::vector<std::string> texts;
};

RuntimeSecrets& TheRuntimeSecrets() {
  static RuntimeSecrets* secrets = new RuntimeSecrets;  // never destroyed: logging at exit
  return *secrets;
}

bool StartsWithAt(std::string_view s, std::size_t at, std::string_view prefix) {
  // The bound comes first because substr throws when `at` lies past the end.
  return at <= s.size() && s.substr(at).starts_with(prefix);
}

std::size_t SkipSpaces(std::string_view s, std::size_t at) {
  while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  return at;
}

// The closing quote of a JSON string whose content starts at `at`.
std::size_t EndOfString(std::string_view s, std::size_t at) {
  while (at < s.size()) {
    if (s[at] == '\\') {
      // Steps over the escaped character too, so \" does not end the string. This may pass the end
      // of the text, which the final return covers.
      at += 2;
    } else if (s[at] == '"') {
      return at;
    } else {
      ++at;
    }
  }
  // A string without a closing quote, as in a text cut short, runs to the end, so all of it is
  // masked.
  return s.size();
}

// The same for a JSON text written inside another JSON string, where its
// quotes appear as \" and its backslashes as \\.
std::size_t EndOfEscapedString(std::string_view s, std::size_t at) {
  bool innerEscape = false;
  while (at < s.size()) {
    if (s[at] == '"') return at;  // the outer string ended first
    char inner = s[at];
    std::size_t length = 1;
    if (s[at] == '\\' && at + 1 < s.size()) {
      // Other escapes of the outer string, such as \n, count as one ordinary character.
      inner = s[at + 1] == '"' || s[at + 1] == '\\' ? s[at + 1] : 'x';
      length = 2;
    }
    if (innerEscape) {
      innerEscape = false;
    } else if (inner == '\\') {
      innerEscape = true;
    } else if (inner == '"' && length == 2) {
      return at;
    }
    at += length;
  }
  return s.size();
}

// Where the value of a "...password..." key between [keyStart, keyEnd) lies,
// as [begin, end); false when the word is not a key with a value.
bool PasswordValue(std::string_view s, std::size_t keyStart, std::size_t keyEnd, std::size_t& begin,
                   std::size_t& end) {
  if (keyStart > 0 && s[keyStart - 1] == '"') {
    // A backslash before the key's opening quote means JSON nested in a JSON string, so the key's
    // closing quote and the value's quotes must have the same escaped form.
    const bool escaped = keyStart >= 2 && s[keyStart - 2] == '\\';
    const std::string_view quote = escaped ? "\\\"" : "\"";
    std::size_t at = keyEnd;
    if (!StartsWithAt(s, at, quote)) return false;
    at = SkipSpaces(s, at + quote.size());
    if (at >= s.size() || s[at] != ':') return false;
    at = SkipSpaces(s, at + 1);
    if (StartsWithAt(s, at, quote)) {
      begin = at + quote.size();
      end = escaped ? EndOfEscapedString(s, begin) : EndOfString(s, begin);
      // True for an empty string as well: "password":"" is logged as "password":"***", which does
      // not show that it was empty.
      return true;
    }
    begin = at;
    end = at;
    // A bare value such as a number or null runs to the next delimiter. In nested text a backslash
    // ends it too, since that starts an escape of the outer string.
    while (end < s.size() && std::strchr(",}] \t\r\n\"", s[end]) == nullptr &&
           !(escaped && s[end] == '\\')) {
      ++end;
    }
    return end > begin;
  }
  // A form field: "...&Password=value&..."
  const bool fieldStart = keyStart == 0 || std::strchr("&? \n", s[keyStart - 1]) != nullptr;
  if (!fieldStart || keyEnd >= s.size() || s[keyEnd] != '=') return false;
  begin = keyEnd + 1;
  end = begin;
  while (end < s.size() && std::strchr("& \t\r\n", s[end]) == nullptr) ++end;
  return end > begin;
}

std::string RedactPasswordValues(std::string_view s) {
  std::string out;
  std::size_t copied = 0;
  std::size_t from = 0;
  std::size_t word = 0;
  for (std::size_t hit = FindPassword(s, from, &word); hit != std::string_view::npos;
       hit = FindPassword(s, from, &word)) {
    // Widens the hit to the whole field name: in "oldPassword2" the word is found at "Password",
    // but the name runs from "old" to "2".
    std::size_t keyStart = hit;
    while (keyStart > 0 && IsKeyCharacter(s[keyStart - 1])) --keyStart;
    std::size_t keyEnd = hit + word;
    while (keyEnd < s.size() && IsKeyCharacter(s[keyEnd])) ++keyEnd;
    std::size_t begin = 0;
    std::size_t end = 0;
    // Walking back from a hit can reach into a value that is already masked; such a key is passed
    // over, as the text before `copied` has been dealt with.
    if (keyStart >= copied && PasswordValue(s, keyStart, keyEnd, begin, end)) {
      // In "Password=abc&x=1" the value is [9, 12), so this copies "Password=", adds the stars and
      // goes on at "&x=1".
      out.append(s.substr(copied, begin - copied));
      out += "***";
      copied = end;
      from = std::max(end, keyEnd);
    } else {
      from = keyEnd;
    }
  }
  out.append(s.substr(copied));
  return out;
}

void RedactJsonInPlace(protocol::Json& json) {
  if (json.is_object()) {
    for (auto it = json.begin(); it != json.end(); ++it) {
      // Numbers, booleans and null are masked like strings. An object or array under such a key is
      // walked instead, and its own keys decide.
      if (ContainsPassword(it.key()) && !it->is_object() && !it->is_array()) {
        *it = "***";
      } else {
        RedactJsonInPlace(*it);
      }
    }
  } else if (json.is_array()) {
    for (auto& value : json) RedactJsonInPlace(value);
  }
}

// --- Numbers ---------------------------------------------------------------------------

std::string GroupDigits(std::string_view digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits remains: "1234567" gets one before the 2 (six
    // left) and one before the 5 (three left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// A single-precision number with `decimals` decimals and digit grouping,
// rounded half away from zero on its exact value.
std::string FixedText(float value, int decimals) {
  char exact[128];
  // A float of 1 or more has at most 23 decimals, so 40 show it exactly and the digit test below
  // rounds the stored value: 1.25 gives "1.3", but 1.15, stored just below that, gives "1.1".
  std::snprintf(exact, sizeof exact, "%.40f", static_cast<double>(value));
  std::string_view text = exact;
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  std::string digits(text.substr(0, point));
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  for (int i = 0; i < decimals; ++i) {
    digits += static_cast<std::size_t>(i) < fraction.size() ? fraction[i] : '0';
  }
  if (static_cast<std::size_t>(decimals) < fraction.size() && fraction[decimals] >= '5') {
    // Carries through trailing nines: 9.96 with one decimal starts as "99", turns to "00" and
    // gains a leading 1. The whole part is measured after this, so "100" splits into "10.0".
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i - 1];
    }
  }
  const std::size_t whole = digits.size() - static_cast<std::size_t>(decimals);
  std::string out = negative ? "-" : "";
  out += GroupDigits(std::string_view(digits).substr(0, whole));
  if (decimals > 0) {
    out += '.';
    out.append(digits, whole);
  }
  return out;
}

std::size_t CodePoints(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx; counting the others counts characters, so
    // "é" (two bytes) is 1.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

// --- LogFile ---------------------------------------------------------------------------

bool LogFile::Open(const std::string& path) {
  Close();
  path_ = path;
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // O_APPEND puts every write at the current end of the file, and 0600 lets only the owner read a
  // newly made log.
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return false;
  struct stat st {};
  // Starts from what the file already holds, so the cap counts entries of earlier runs as well.
  size_ = ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return true;
}

void LogFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

bool LogFile::Append(std::string_view bytes) {
  if (fd_ < 0) return false;
  const bool ok = WriteAll(fd_, bytes, size_);
  // WriteAll has kept size_ current, so no stat is needed per entry. A failed trim does not change
  // the result: the entry itself was written.
  if (size_ > cap_) Trim();
  return ok;
}

bool LogFile::TrimIfOverCap() {
  if (fd_ < 0) return false;
  struct stat st {};
  // Asks the file itself, since something other than this object may have changed its length.
  if (::fstat(fd_, &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
  return size_ > cap_ ? Trim() : true;
}

bool LogFile::Trim() {
  std::error_code ec;
  const auto content = platform::files::ReadWhole(path_, ec);
  if (!content) {
    // Gone or unreadable: start again on whatever is at the path now.
    const std::string path = path_;
    return Open(path);
  }
  const std::string_view kept = std::string_view(*content).substr(LaterHalfStart(*content));
  // Beside the log, then renamed over it: a reader (the upload, a person)
  // sees the old file or the new one, never half of each. No flush to disk:
  // this runs under the log lock, and a log may lose its last moments to a
  // power cut but must not stall the game.
  const std::string temp = path_ + ".tmp";
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return false;
  std::uint64_t written = 0;
  const bool ok = WriteAll(out, kept, written);
  ::close(out);
  if (!ok || ::rename(temp.c_str(), path_.c_str()) != 0) {
    ::unlink(temp.c_str());
    // The old file and its descriptor stay in use. It is still over the cap, so the next Append
    // tries again.
    return false;
  }
  // The open descriptor still belongs to the replaced file, and entries written to it would be
  // lost, hence the reopening. Open closes and assigns path_, so it is given a copy.
  const std::string path = path_;
  return Open(path);
}

std::size_t LaterHalfStart(std::string_view content) {
  // Searching from the middle keeps at most half. A line break inside an entry's text is no
  // boundary unless a full entry head follows it.
  const std::size_t middle = content.size() / 2;
  for (std::size_t at = content.find('\n', middle); at != std::string_view::npos;
       at = content.find('\n', at + 1)) {
    if (IsEntryHead(content, at)) return at;
  }
  // No entry head in the later half: cut at the middle, moved past UTF-8 continuation bytes so
  // that the kept text does not begin inside a character.
  std::size_t at = middle;
  while (at < content.size() && (static_cast<unsigned char>(content[at]) & 0xC0) == 0x80) ++at;
  return at;
}

// --- Log ------------------------------------------------------------------------------------

void ExtentionMethods::Log(std::string_view text) {
  // Secrets out first, then the cut: a secret across the cut could otherwise
  // leave its first part behind.
  const std::string clean = platform::CutForLog(RedactSecrets(text));
  LogState& st = State();
  // Taken only after the masking, which uses no log state, so searching a long text does not hold
  // up other threads' entries.
  std::lock_guard lock(st.mutex);

  std::time_t seconds = 0;
  int milliseconds = 0;
  SplitTime(st.clock ? st.clock() : Clock::now(), seconds, milliseconds);
  // Entries within the same second reuse the clock text, which saves the local-time conversion.
  if (seconds != st.stampSecond) {
    st.stampClock = ClockText(LocalTime(seconds));
    st.stampSecond = seconds;
  }
  // The longest text, "-999 \n", takes six characters and the closing zero.
  char ms[8];
  std::snprintf(ms, sizeof ms, "-%d \n", milliseconds);
  st.entry.clear();
  st.entry += '\n';
  st.entry += st.stampClock;
  st.entry += ms;
  st.entry += clean;

  const std::string& path = GameManager::logFilePath;
  if (path.empty()) {
    st.file.Close();
  } else {
    // Compared on every entry, so a new GameManager::logFilePath takes effect with the next one;
    // an empty path stops the file but not the console.
    if (!st.file.isOpen() || st.file.path() != path) st.file.Open(path);
    st.file.Append(st.entry);
  }

  const bool console = st.console ? st.console() : !protocol::CurrentServerEncrypted();
  if (console) {
    std::fwrite(clean.data(), 1, clean.size(), stderr);
    std::fputc('\n', stderr);
  }
}

void ExtentionMethods::Log(const protocol::Json& json) {
  // Masks by field name while the structure is still known; the text overload then masks known
  // secrets wherever they stand.
  Log(protocol::DumpJson(RedactJson(json)));
}

void ExtentionMethods::InstallLogSink() {
  // Load the settings (and their complaints) before the sink is in place: a
  // complaint logged while they load must not come back here to read them.
  (void)protocol::CurrentSharedSettings();
  (void)TheSecrets();
  (void)protocol::CurrentServerEncrypted();
  platform::SetLogSink([](std::string_view prefix, std::string_view text) {
    std::string line;
    line.reserve(prefix.size() + text.size() + 3);
    line += '[';
    line += prefix;
    line += "] ";
    line += text;
    Log(line);
  });
}

void ExtentionMethods::TrimLogFile() {
  LogState& st = State();
  std::lock_guard lock(st.mutex);
  const std::string& path = GameManager::logFilePath;
  if (path.empty()) return;
  if (!st.file.isOpen() || st.file.path() != path) st.file.Open(path);
  st.file.TrimIfOverCap();
}

std::optional<std::string> ExtentionMethods::ReadLogFile() {
  LogState& st = State();
  // Keeps appends and trims out during the read, so the result does not end in half an entry.
  std::lock_guard lock(st.mutex);
  if (GameManager::logFilePath.empty()) return std::nullopt;
  std::error_code ec;
  return platform::files::ReadWhole(GameManager::logFilePath, ec);
}

void ExtentionMethods::DeleteLogFile() {
  LogState& st = State();
  std::lock_guard lock(st.mutex);
  // Closed before the removal, because an open descriptor would go on writing to a file that no
  // longer has a name. The next entry creates a new file.
  st.file.Close();
  if (GameManager::logFilePath.empty()) return;
  std::error_code ec;
  std::filesystem::remove(GameManager::logFilePath, ec);
}

void ExtentionMethods::CloseLog() {
  LogState& st = State();
  std::lock_guard lock(st.mutex);
  st.file.Close();
}

std::string ExtentionMethods::DataFolderPath() {
  if (const platform::DataFolder* folder = platform::AppDataFolder())
    return folder->root().string();
  return platform::ResolveDataFolder().string();
}

std::string ExtentionMethods::RedactSecrets(std::string_view text) {
  // Two steps: first values recognised by their field name, whatever they hold, then the known
  // secrets anywhere in the text, such as inside a URL.
  std::string out = ContainsPassword(text) ? RedactPasswordValues(text) : std::string(text);
  for (const std::string& secret : TheSecrets().texts) {
    if (out.find(secret) != std::string::npos) ReplaceAll(out, secret, "***");
  }
  RuntimeSecrets& runtime = TheRuntimeSecrets();
  std::lock_guard lock(runtime.mutex);
  for (const std::string& secret : runtime.texts) {
    if (out.find(secret) != std::string::npos) ReplaceAll(out, secret, "***");
  }
  return out;
}

void ExtentionMethods::AddSecret(std::string_view text) {
  // Short texts would mask ordinary words; the secrets meant here are long.
  if (text.size() < 8) return;
  RuntimeSecrets& runtime = TheRuntimeSecrets();
  std::lock_guard lock(runtime.mutex);
  for (const std::string& known : runtime.texts)
    if (known == text) return;
  runtime.texts.emplace_back(text);
  const std::string encoded = UrlEncoded(text);
  if (encoded != text) runtime.texts.push_back(encoded);
}

protocol::Json ExtentionMethods::RedactJson(const protocol::Json& json) {
  // Only the copy is masked; the caller's document keeps its values and can still be used.
  protocol::Json copy = json;
  RedactJsonInPlace(copy);
  return copy;
}

std::string ExtentionMethods::LogTimeStamp(const std::tm& local, int milliseconds) {
  std::string stamp = ClockText(local);
  stamp += '-';
  stamp += std::to_string(milliseconds);
  return stamp;
}

std::string ExtentionMethods::LogEntry(Clock::time_point when, std::string_view text) {
  std::time_t seconds = 0;
  int milliseconds = 0;
  SplitTime(when, seconds, milliseconds);
  std::string entry(1, '\n');
  entry += LogTimeStamp(LocalTime(seconds), milliseconds);
  entry += " \n";
  entry += text;
  return entry;
}

void ExtentionMethods::SetLogClock(LogClock clock) {
  LogState& st = State();
  std::lock_guard lock(st.mutex);
  st.clock = std::move(clock);
  // Makes the next entry format its clock text anew instead of using the cached one.
  st.stampSecond = -1;
}

void ExtentionMethods::SetConsoleSwitch(ConsoleSwitch consoleOn) {
  LogState& st = State();
  std::lock_guard lock(st.mutex);
  st.console = std::move(consoleOn);
}

// --- Amounts and texts ----------------------------------------------------------------

std::string ExtentionMethods::FormatAmount(std::int64_t amount) {
  const bool negative = amount < 0;
  // Negated as unsigned, since the lowest int64 has no positive counterpart: its magnitude comes
  // out as 9223372036854775808.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  std::string text;
  if (negative) text += '-';
  text += GroupDigits(std::to_string(magnitude));
  return text;
}

std::string ExtentionMethods::AmountText(std::int64_t amount) {
  return GameManager::CurrentCoinSprite() + FormatAmount(amount);
}

std::string ExtentionMethods::ToShortAmount(std::int64_t amount) {
  if (amount < 100000) return FormatAmount(amount);
  // From 100,000 up the unit is L, from 10,000,000 up it is Cr: 150,000 gives "1.5 L" and
  // 20,000,000 gives "2 Cr". Negative amounts have left above and are written in full.
  const bool lakh = amount < 10000000;
  const float value = static_cast<float>(amount) / (lakh ? 100000.0f : 10000000.0f);
  // Decided before rounding, so 9,999,999 (99.99999) keeps its decimal and reads "100.0 L".
  const bool fractional = value != std::floor(value);
  return FixedText(value, fractional ? 1 : 0) + (lakh ? " L" : " Cr");
}

std::string ExtentionMethods::TimeAgo(Clock::time_point when) {
  return TimeAgo(when, Clock::now());
}

// Whole units of the elapsed time. (A moment in the future, as a skewed
// clock gives, counts as now rather than as negative seconds.)
std::string ExtentionMethods::TimeAgo(Clock::time_point when, Clock::time_point now) {
  using namespace std::chrono;
  const auto elapsed = now - when;
  const std::int64_t secs = std::max<std::int64_t>(0, duration_cast<seconds>(elapsed).count());
  // The limits include their end and use the unrounded time, while the count drops fractions:
  // exactly 60 s is "60 seconds ago", 90 s is "about a minute ago" and 150 s is "about 2 minutes
  // ago".
  if (elapsed <= seconds(60)) return std::to_string(secs) + " seconds ago";
  if (elapsed <= minutes(60)) {
    const std::int64_t m = secs / 60;
    return m < 2 ? "about a minute ago" : "about " + std::to_string(m) + " minutes ago";
  }
  if (elapsed <= hours(24)) {
    const std::int64_t h = secs / 3600;
    return h < 2 ? "about an hour ago" : "about " + std::to_string(h) + " hours ago";
  }
  // Whole days of 24 hours, not calendar days: 47 hours is still "yesterday". Months count as 30
  // days, so 75 days gives 2 months.
  const std::int64_t days = secs / 86400;
  if (elapsed <= hours(24 * 30)) {
    return days < 2 ? "yesterday" : "about " + std::to_string(days) + " days ago";
  }
  if (elapsed <= hours(24 * 365)) {
    return days <= 30 ? "about a month ago" : "about " + std::to_string(days / 30) + " months ago";
  }
  return days < 366 ? "about a year ago" : "about " + std::to_string(days / 365) + " years ago";
}

std::string ExtentionMethods::WrapText(std::string_view sentence, int columnWidth) {
  const std::size_t width = columnWidth < 0 ? 0 : static_cast<std::size_t>(columnWidth);
  std::string result;
  std::string line;
  std::size_t lineLength = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = sentence.find(' ', start);
    // After the last space, `space` is npos and the count is larger than what is left; substr then
    // takes the rest.
    const std::string_view word = sentence.substr(start, space - start);
    const std::size_t wordLength = CodePoints(word);
    // A first word longer than the width still starts the first line: a
    // break before it would only give an empty line.
    if (lineLength > 0 && lineLength + wordLength > width) {
      result += line;
      result += '\n';
      line.clear();
      lineLength = 0;
    }
    // Each word brings its trailing space, which counts toward the width. At width 10, "one two
    // three" reaches 8 after "two "; "three" would make 13, so the result is "one two \nthree ".
    line += word;
    line += ' ';
    lineLength += wordLength + 1;
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  result += line;
  return result;
}

bool ExtentionMethods::IsEnglish(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    // In ASCII the range from ',' to '=' holds the digits and , - . / : ; < =. Bytes of non-ASCII
    // characters fail, and an empty text passes.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= ',' && c <= '=') ||
           std::strchr(" .+(){}[]\\", c) != nullptr;
  });
}

std::string ExtentionMethods::GetEnglish(std::string_view text) {
  return IsEnglish(text) ? std::string(text) : std::string();
}

std::string ExtentionMethods::getShortName(std::string_view name) {
  const std::size_t end = name.find_first_of(" \t\n\r\v\f");
  // A name without white space comes back whole; one that begins with white space gives an empty
  // text.
  return std::string(name.substr(0, end));
}

std::shared_ptr<engine::Texture> ExtentionMethods::CropCenterSqure(const engine::Texture& picture) {
  auto square = std::make_shared<engine::Texture>();
  const std::size_t expected =
      static_cast<std::size_t>(std::max(picture.width, 0)) * std::max(picture.height, 0) * 4;
  // Sizes that are not positive, or a buffer shorter than they promise, give an empty texture, not
  // null, so the copy below stays inside the source.
  if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() < expected) return square;
  const int side = std::min(picture.width, picture.height);
  // Only the longer side is cut: 300 x 200 gives side 200, left 50 and top 0.
  const int left = picture.width > picture.height ? (picture.width - side) / 2 : 0;
  const int top = picture.height > picture.width ? (picture.height - side) / 2 : 0;
  square->Resize(side, side);
  const std::size_t rowBytes = static_cast<std::size_t>(side) * 4;
  for (int y = 0; y < side; ++y) {
    const std::size_t from =
        (static_cast<std::size_t>(top + y) * picture.width + static_cast<std::size_t>(left)) * 4;
    std::memcpy(square->rgba.data() + static_cast<std::size_t>(y) * rowBytes,
                picture.rgba.data() + from, rowBytes);
  }
  return square;
}

std::mt19937_64& ExtentionMethods::RandomSource() {
  // One generator shared by all callers, with no lock around its use, so two threads must not draw
  // from it at once.
  static std::mt19937_64 source{std::random_device{}()};
  return source;
}

void ExtentionMethods::SeedRandom(std::uint64_t seed) {
  // Restarts that shared generator, so the same seed followed by the same draws repeats the
  // sequence.
  RandomSource().seed(seed);
}

}  // namespace kalvora
