/*
 * Decides where the program's persistent files live and does the file work inside that folder. The
 * folder is resolved from the command-line option, the environment or the password database, and
 * creating it waits until something is written. File operations pass their name through PathOf
 * first, and the writing ones go on through PrepareWrite, which makes the missing folders.
 * Failures come back as false or nullopt, with Report copying the reason to callers that asked for
 * it.
 */
#include "platform/services/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/services/Files.h"

namespace kalvora::platform {

namespace {

constexpr std::string_view kFolderName = "kalvora";
constexpr std::string_view kOption = "--data-dir";

bool Set(const char* value) {
  return value != nullptr && *value != '\0';
}

// sysconf gives -1 when the system names no limit, hence the fallback size. A lookup that finds no
// entry still returns 0, so result has to be tested as well. pw_dir points into the local buffer
// and is copied into the returned string before that buffer goes.
std::string HomeFromPasswordDatabase() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
      Set(result->pw_dir)) {
    return result->pw_dir;
  }
  return {};
}

// Copies success too, so a code left in the caller's variable by an earlier call is cleared.
void Report(std::error_code* out, const std::error_code& ec) {
  if (out) *out = ec;
}

}  // namespace

std::filesystem::path ResolveDataFolder(std::string_view dataDirOption, const char* xdgDataHome,
                                        const char* home) {
  if (!dataDirOption.empty()) return std::filesystem::path(dataDirOption);
  // With XDG_DATA_HOME "/data" the result is /data/kalvora. With "data", which is relative, it is
  // skipped, and a home of "/home/u" gives /home/u/.local/share/kalvora.
  if (Set(xdgDataHome) && xdgDataHome[0] == '/') {
    return std::filesystem::path(xdgDataHome) / kFolderName;
  }
  // With no home at all, a folder under the working directory still keeps
  // the program usable; it is what the last fallback of the rule gives for
  // an empty home.
  std::filesystem::path base = Set(home) ? std::filesystem::path(home) : std::filesystem::path(".");
  return base / ".local" / "share" / kFolderName;
}

std::filesystem::path ResolveDataFolder(std::string_view dataDirOption) {
  const char* home = std::getenv("HOME");
  // Declared outside the branch because home may point into it until the call below has returned.
  std::string fromPasswd;
  if (!Set(home)) {
    fromPasswd = HomeFromPasswordDatabase();
    home = fromPasswd.c_str();
  }
  return ResolveDataFolder(dataDirOption, std::getenv("XDG_DATA_HOME"), home);
}

std::string DataDirArgument(int argc, const char* const* argv) {
  std::string value;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i] ? argv[i] : "";
    // A bare option as the last argument has no value and is ignored. Otherwise the next argument
    // is taken whatever it looks like, and ++i keeps it from being read as an option itself.
    if (arg == kOption && i + 1 < argc && argv[i + 1]) {
      value = argv[++i];
    } else if (arg.size() > kOption.size() && arg.substr(0, kOption.size()) == kOption &&
               arg[kOption.size()] == '=') {
      // Reached only when "=" follows the option's name directly, so "--data-directory" does not
      // match. "--data-dir=" gives an empty value, which also replaces an earlier one.
      value = std::string(arg.substr(kOption.size() + 1));
    }
  }
  return value;
}

DataFolder::DataFolder(std::filesystem::path root) : root_(std::move(root)) {}

bool DataFolder::EnsureExists(std::error_code* error) {
  // Threads may get past this check together; that does no harm, as creating a folder that already
  // exists is not an error.
  if (created_.load(std::memory_order_acquire)) return true;
  std::error_code ec;
  std::filesystem::create_directories(root_, ec);
  if (ec || !std::filesystem::is_directory(root_, ec)) {
    // The path exists but is something other than a folder, which sets no error by itself, so a
    // reason is supplied.
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    Report(error, ec);
    return false;
  }
  created_.store(true, std::memory_order_release);
  return true;
}

std::optional<std::filesystem::path> DataFolder::PathOf(std::string_view name) const {
  // A NUL would end the path early in system calls, so the file opened would not be the one
  // checked.
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  size_t start = 0;
  // The "<=" lets a trailing slash be seen: for "a/" the second round starts at 2, the name's
  // length, finds an empty part and refuses the name. For "a" start becomes 2, past the length of
  // 1, and the loop ends.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    start = end + 1;
  }
  return root_ / std::filesystem::path(name);
}

std::optional<std::filesystem::path> DataFolder::PrepareWrite(std::string_view name,
                                                              std::error_code& ec) {
  auto path = PathOf(name);
  if (!path) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  if (!EnsureExists(&ec)) return std::nullopt;
  auto parent = path->parent_path();
  // Names without a slash sit directly in the root, which EnsureExists has just dealt with.
  if (parent != root_) {
    std::filesystem::create_directories(parent, ec);
    if (ec) return std::nullopt;
  }
  return path;
}

std::optional<std::string> DataFolder::Read(std::string_view name, std::error_code* error) const {
  auto path = PathOf(name);
  if (!path) {
    Report(error, std::make_error_code(std::errc::invalid_argument));
    return std::nullopt;
  }
  std::error_code ec;
  auto data = files::ReadWhole(*path, ec);
  Report(error, ec);
  return data;
}

bool DataFolder::Write(std::string_view name, std::string_view data, std::error_code* error) {
  std::error_code ec;
  auto path = PrepareWrite(name, ec);
  bool ok = false;
  if (path) {
    // One temporary name per target: two threads writing the same file at
    // once would otherwise share it.
    std::lock_guard lock(writeMutex_);
    ok = files::WriteAtomically(*path, data, ec);
  }
  Report(error, ec);
  return ok;
}

bool DataFolder::Append(std::string_view name, std::string_view data, std::error_code* error) {
  std::error_code ec;
  auto path = PrepareWrite(name, ec);
  // When PrepareWrite fails, the append is skipped and ec keeps its reason.
  bool ok = path && files::Append(*path, data, ec);
  Report(error, ec);
  return ok;
}

bool DataFolder::Delete(std::string_view name, std::error_code* error) {
  auto path = PathOf(name);
  if (!path) {
    Report(error, std::make_error_code(std::errc::invalid_argument));
    return false;
  }
  std::error_code ec;
  std::filesystem::remove(*path, ec);
  Report(error, ec);
  // remove returns false for an absent file without setting an error, so the code decides rather
  // than the return value.
  return !ec;
}

std::optional<uint64_t> DataFolder::Size(std::string_view name, std::error_code* error) const {
  auto path = PathOf(name);
  if (!path) {
    Report(error, std::make_error_code(std::errc::invalid_argument));
    return std::nullopt;
  }
  std::error_code ec;
  auto size = std::filesystem::file_size(*path, ec);
  Report(error, ec);
  // On failure file_size returns the largest possible value, which must not pass for a size.
  if (ec) return std::nullopt;
  return static_cast<uint64_t>(size);
}

bool DataFolder::Exists(std::string_view name) const {
  auto path = PathOf(name);
  std::error_code ec;
  // A failed lookup counts as absent, and so does a folder of that name.
  return path && std::filesystem::is_regular_file(*path, ec);
}

namespace {
std::atomic<DataFolder*> g_folder{nullptr};
}  // namespace

DataFolder* AppDataFolder() {
  return g_folder.load(std::memory_order_acquire);
}
// Stores the pointer without taking ownership, so the caller keeps the folder alive while others
// may use it. The release here pairs with the acquire in AppDataFolder: a thread that sees the
// pointer also sees the folder fully built.
void SetAppDataFolder(DataFolder* folder) {
  g_folder.store(folder, std::memory_order_release);
}

}  // namespace kalvora::platform
