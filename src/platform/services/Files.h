// Small POSIX file helpers shared by the data folder and the preference
// store. They never log: the log writer itself writes through them, and a
// failure is the caller's to report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kalvora::platform::files {

// The whole content of a file; nullopt when it is absent, unreadable or
// larger than maxBytes (ec then says why).
std::optional<std::string> ReadWhole(const std::filesystem::path& path, std::error_code& ec,
                                     uint64_t maxBytes = UINT64_MAX);

// Replaces the file's content atomically: the data goes to a temporary file
// beside it ("<name>.tmp"), which is flushed to disk and renamed over the
// target, then the folder is flushed. A reader (or the next start after a
// crash or a power cut) sees either the old content or the new, never a mix.
// Callers writing the same path from several threads must serialise.
bool WriteAtomically(const std::filesystem::path& path, std::string_view data, std::error_code& ec);

// The same, but keeps the renamed file open and returns its descriptor
// (read-write, positioned anywhere; use pwrite); -1 on failure.
int WriteAtomicallyAndKeepOpen(const std::filesystem::path& path, std::string_view data,
                               std::error_code& ec);

// Appends data in one go, creating the file when needed.
bool Append(const std::filesystem::path& path, std::string_view data, std::error_code& ec);

// Writes all of data at offset (retrying short writes and EINTR).
bool PWriteAll(int fd, std::string_view data, uint64_t offset, std::error_code& ec);

// Flushes a folder's entries (a rename or a new file) to disk.
bool SyncDirectory(const std::filesystem::path& dir, std::error_code& ec);

// The temporary name WriteAtomically uses for path.
std::filesystem::path TempPathFor(const std::filesystem::path& path);

}  // namespace kalvora::platform::files
