/*
 * Reads, replaces, appends to and flushes files through raw POSIX calls, handing failures back in
 * an error_code. A small owner class closes descriptors on early returns, except where one is
 * released to the caller. Replacing a file has a fixed order: write a temporary file, flush it,
 * rename it over the target, flush the folder. No state is shared in memory, but two replacements
 * of one path use the same temporary name and so must not overlap.
 */
#include "platform/services/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kalvora::platform::files {

namespace {

std::error_code LastError() {
  // Call this straight after the failing call: a later close() or unlink() may overwrite errno.
  return {errno, std::generic_category()};
}

// Closes a descriptor on every early return.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// A bare name such as "a.txt" has an empty parent, and open("") fails, so "." stands in for it.
std::filesystem::path ParentOf(const std::filesystem::path& path) {
  auto parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace

std::filesystem::path TempPathFor(const std::filesystem::path& path) {
  auto temp = path;
  // += extends the file name itself: "d/x" gives "d/x.tmp". Staying in the same folder lets
  // rename() replace the target in one step.
  temp += ".tmp";
  return temp;
}

std::optional<std::string> ReadWhole(const std::filesystem::path& path, std::error_code& ec,
                                     uint64_t maxBytes) {
  ec.clear();
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    ec = LastError();
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    ec = LastError();
    return std::nullopt;
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    ec = std::make_error_code(std::errc::file_too_large);
    return std::nullopt;
  }
  std::string data;
  data.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  // The file may grow or shrink while being read (an appender elsewhere):
  // read what is there, up to the bound.
  for (;;) {
    // A full buffer grows by up to 4096 bytes to look for more. A 100-byte file fills 100, grows
    // to 4196, then read() returns 0 and the result is trimmed to 100.
    if (done == data.size()) {
      if (data.size() >= maxBytes) break;
      data.resize(std::min<uint64_t>(maxBytes, data.size() + 4096));
    }
    ssize_t n = ::read(fd.get(), data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ec = LastError();
      return std::nullopt;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  data.resize(done);
  return data;
}

bool PWriteAll(int fd, std::string_view data, uint64_t offset, std::error_code& ec) {
  ec.clear();
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n =
        ::pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ec = LastError();
      return false;
    }
    if (n == 0) {
      ec = std::make_error_code(std::errc::no_space_on_device);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool SyncDirectory(const std::filesystem::path& dir, std::error_code& ec) {
  ec.clear();
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) {
    ec = LastError();
    return false;
  }
  return true;
}

int WriteAtomicallyAndKeepOpen(const std::filesystem::path& path, std::string_view data,
                               std::error_code& ec) {
  ec.clear();
  const auto temp = TempPathFor(path);
  Fd fd(::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (fd.get() < 0) {
    ec = LastError();
    return -1;
  }
  // The data must be on disk before the rename makes it visible; otherwise a
  // power cut can leave the new name pointing at an empty file.
  if (!PWriteAll(fd.get(), data, 0, ec) || ::fdatasync(fd.get()) != 0) {
    // ec is already set when the write failed, but still clear when only fdatasync() did. errno is
    // taken before unlink() can change it.
    if (!ec) ec = LastError();
    ::unlink(temp.c_str());
    return -1;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ec = LastError();
    ::unlink(temp.c_str());
    return -1;
  }
  // The rename is done; a failure to flush the folder only weakens the
  // guarantee against a power cut, so it is not a failure of the write.
  std::error_code dirError;
  SyncDirectory(ParentOf(path), dirError);
  // rename() changes only the name, so this descriptor now refers to the file at path.
  return fd.release();
}

bool WriteAtomically(const std::filesystem::path& path, std::string_view data,
                     std::error_code& ec) {
  int fd = WriteAtomicallyAndKeepOpen(path, data, ec);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool Append(const std::filesystem::path& path, std::string_view data, std::error_code& ec) {
  ec.clear();
  // Nothing is flushed to disk here, and a failure midway leaves the bytes already written in the
  // file.
  Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (fd.get() < 0) {
    ec = LastError();
    return false;
  }
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ec = LastError();
      return false;
    }
    if (n == 0) {
      ec = std::make_error_code(std::errc::no_space_on_device);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace kalvora::platform::files
