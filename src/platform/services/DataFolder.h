// The persistent data folder: where the preference store, the log file and
// the picture cache live across runs.
//
// Where it is: the --data-dir option when given; else $XDG_DATA_HOME/kalvora
// when XDG_DATA_HOME holds an absolute path (the base-directory rule ignores
// a relative one); else ~/.local/share/kalvora. The folder is created on
// first use, not when resolved, so a run that never writes leaves no trace.
//
// Files are named relative to the folder ("logfile.txt",
// "ImageCatch/1234.png"). A name that would reach outside the folder (an
// absolute path, a ".." part, an empty name) is refused: names can come from
// a server (picture ids), and must not choose where we write.
//
// Nothing here logs (the log writer writes through this class); failures are
// false or nullopt, with the reason in the optional error code.
// Safe to use from several threads; whole-file writes to one name are
// serialised.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kalvora::platform {

// The folder rule above, from explicit inputs (null or empty means unset).
std::filesystem::path ResolveDataFolder(std::string_view dataDirOption, const char* xdgDataHome,
                                        const char* home);
// The same, reading XDG_DATA_HOME and HOME (or the password database when
// HOME is unset) from this process.
std::filesystem::path ResolveDataFolder(std::string_view dataDirOption = {});

// The value of "--data-dir DIR" or "--data-dir=DIR" among the arguments (the
// last one wins); empty when absent.
std::string DataDirArgument(int argc, const char* const* argv);

class DataFolder {
 public:
  explicit DataFolder(std::filesystem::path root);
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Creates the folder and its parents if needed; true when it exists.
  bool EnsureExists(std::error_code* error = nullptr);

  // The full path of a file in the folder; nullopt for a refused name.
  std::optional<std::filesystem::path> PathOf(std::string_view name) const;

  std::optional<std::string> Read(std::string_view name, std::error_code* error = nullptr) const;
  // Replaces the whole file atomically (see files::WriteAtomically); creates
  // the folders on the way.
  bool Write(std::string_view name, std::string_view data, std::error_code* error = nullptr);
  bool Append(std::string_view name, std::string_view data, std::error_code* error = nullptr);
  // True when the file is gone afterwards (an absent file counts).
  bool Delete(std::string_view name, std::error_code* error = nullptr);
  std::optional<uint64_t> Size(std::string_view name, std::error_code* error = nullptr) const;
  bool Exists(std::string_view name) const;

 private:
  std::optional<std::filesystem::path> PrepareWrite(std::string_view name, std::error_code& ec);

  std::filesystem::path root_;
  std::atomic<bool> created_{false};
  std::mutex writeMutex_;
};

// The process-wide data folder, set once at start-up (null until then: code
// that needs it and runs without one, as in most tests, keeps to memory).
DataFolder* AppDataFolder();
void SetAppDataFolder(DataFolder* folder);

}  // namespace kalvora::platform
