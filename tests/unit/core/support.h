// Shared pieces of the core tests: a clean GameManager on an in-memory
// preference store, temporary folders and whole-file reads.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "platform/services/PreferenceStore.h"

namespace kalvora::test {

// A fresh folder under the test temp folder, removed with its content.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = ::testing::TempDir() + "kalvora-core-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// GameManager as at program start, on an empty in-memory store, logging into
// a file of its own with the console silent.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetPreferences(&store_);
    GameManager::ResetForTests();
    ExtentionMethods::SetConsoleSwitch([] { return false; });
    GameManager::logFilePath = folder_.File("logfile.txt");
  }
  void TearDown() override {
    ExtentionMethods::CloseLog();
    ExtentionMethods::SetConsoleSwitch({});
    ExtentionMethods::SetLogClock({});
    GameManager::ResetForTests();
    platform::SetPreferences(nullptr);
  }

  std::string LogText() const { return ReadFile(GameManager::logFilePath); }

  platform::MemoryPreferenceStore store_;
  TempFolder folder_;
};

}  // namespace kalvora::test
