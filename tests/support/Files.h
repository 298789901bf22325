// Temporary folders and files for tests, and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kalvora::testing {

// A fresh folder under the test temp folder, removed with its content. Throws
// std::runtime_error when no folder can be made, so that a test never writes
// where it should not.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  // The path of a file in the folder, as text.
  std::string File(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A file holding content, removed on destruction.
class TempFile {
 public:
  explicit TempFile(std::string_view content);
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
};

// The bytes of a file; "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Replaces the file's content with these bytes.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kalvora::testing
