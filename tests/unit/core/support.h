// The fixture of the core tests: a clean GameManager on an in-memory
// preference store, logging into a folder of its own.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "platform/services/PreferenceStore.h"
#include "support/Files.h"

namespace kalvora::test {

using kalvora::testing::ReadFile;
using kalvora::testing::TempDir;
using kalvora::testing::WriteFile;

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
  TempDir folder_;
};

}  // namespace kalvora::test
