/*
 * Checks how the program picks its data folder and how a DataFolder reads and writes files below
 * its root. The rule tests feed the choosing functions tables of input, with the environment
 * touched in just one of them. The fixture tests work on a real folder below a fresh temporary
 * directory, through first creation, plain use, refused names, a folder that cannot be made and
 * several threads at once. The last test covers the process-wide pointer to the folder in use.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/services/DataFolder.h"
#include "support/Files.h"

using kalvora::platform::DataDirArgument;
using kalvora::platform::DataFolder;
using kalvora::platform::ResolveDataFolder;
using kalvora::testing::ReadFile;
using kalvora::testing::TempDir;
using kalvora::testing::WriteFile;

namespace {

// The three sources are passed in, so the real environment plays no part. An empty option counts
// as not given. "/opt/data" is used exactly as it stands, while "/xdg" gets "/kalvora" added; with
// neither a usable XDG folder nor a home, the result is relative to the current directory.
TEST(DataFolderRule, OptionThenXdgThenHome) {
  struct Case {
    const char* what;
    const char* option;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"the option wins", "/opt/data", "/xdg", "/home/u", "/opt/data"},
      {"a relative option is kept as given", "rel/dir", "/xdg", "/home/u", "rel/dir"},
      {"XDG_DATA_HOME", "", "/xdg", "/home/u", "/xdg/kalvora"},
      {"a relative XDG_DATA_HOME is ignored", "", "xdg", "/home/u", "/home/u/.local/share/kalvora"},
      {"an empty XDG_DATA_HOME is ignored", "", "", "/home/u", "/home/u/.local/share/kalvora"},
      {"no XDG_DATA_HOME", "", nullptr, "/home/u", "/home/u/.local/share/kalvora"},
      {"no home either", "", nullptr, nullptr, "./.local/share/kalvora"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveDataFolder(c.option, c.xdg, c.home), std::filesystem::path(c.expected))
        << c.what;
  }
}

TEST(DataFolderRule, ReadsThisProcessEnvironment) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  std::string keep = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", "/some/xdg", 1);
  EXPECT_EQ(ResolveDataFolder(), std::filesystem::path("/some/xdg/kalvora"));
  EXPECT_EQ(ResolveDataFolder("/given"), std::filesystem::path("/given"));
  if (saved) {
    ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

TEST(DataFolderRule, DataDirArgument) {
  struct Case {
    std::vector<const char*> args;
    const char* expected;
  };
  // A repeated option takes its last value, so "/a" then "/b" gives "/b". The last row shows that
  // a longer option name with the same beginning is no match.
  const std::vector<Case> cases = {
      {{"kalvora"}, ""},
      {{"kalvora", "--headless"}, ""},
      {{"kalvora", "--data-dir", "/d"}, "/d"},
      {{"kalvora", "--data-dir=/e", "--headless"}, "/e"},
      {{"kalvora", "--data-dir", "/a", "--data-dir=/b"}, "/b"},
      {{"kalvora", "--data-dir"}, ""},  // no value after it
      {{"kalvora", "--data-directory=/x"}, ""},
  };
  for (const auto& c : cases) {
    // The vector has no closing null pointer as a real argv has, so the function must stop by the
    // count.
    EXPECT_EQ(DataDirArgument(static_cast<int>(c.args.size()), c.args.data()), c.expected)
        << c.args.size();
  }
}

class DataFolderTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // Built from dir_, so it must stay declared after it. Neither "share" nor "kalvora" exists yet,
  // which the first-write test relies on.
  DataFolder folder_{dir_ / "share" / "kalvora"};
};

TEST_F(DataFolderTest, IsCreatedOnFirstWriteOnly) {
  // Reading and asking for a size fail on the missing folder and must not create it; the append
  // below makes both missing levels.
  EXPECT_FALSE(folder_.Read("logfile.txt"));
  EXPECT_FALSE(folder_.Size("logfile.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder_.root()));
  ASSERT_TRUE(folder_.Append("logfile.txt", "one"));
  EXPECT_TRUE(std::filesystem::is_directory(folder_.root()));
}

TEST_F(DataFolderTest, ReadWriteAppendSizeDelete) {
  // The length 7 is given so that the zero byte and the "x" behind it are part of the value; a
  // plain literal would end at "first".
  ASSERT_TRUE(folder_.Write("a.txt", std::string("first\0x", 7)));
  EXPECT_EQ(folder_.Read("a.txt"), std::string("first\0x", 7));
  ASSERT_TRUE(folder_.Write("a.txt", "second"));
  EXPECT_EQ(folder_.Read("a.txt"), "second");
  ASSERT_TRUE(folder_.Append("a.txt", "+more"));
  EXPECT_EQ(folder_.Read("a.txt"), "second+more");
  // "second" is 6 bytes and "+more" is 5.
  EXPECT_EQ(folder_.Size("a.txt"), 11u);
  EXPECT_TRUE(folder_.Exists("a.txt"));
  EXPECT_TRUE(folder_.Delete("a.txt"));
  EXPECT_FALSE(folder_.Exists("a.txt"));
  EXPECT_TRUE(folder_.Delete("a.txt"));  // already gone
  EXPECT_FALSE(folder_.Read("a.txt"));
  // No temporary file is left behind by the atomic writes.
  EXPECT_TRUE(std::filesystem::is_empty(folder_.root()));
}

TEST_F(DataFolderTest, SubfoldersAreMadeOnTheWay) {
  ASSERT_TRUE(folder_.Write("ImageCatch/123.png", "png"));
  ASSERT_TRUE(folder_.Append("logs/deep/x.log", "l"));
  EXPECT_EQ(ReadFile(folder_.root() / "ImageCatch" / "123.png"), "png");
  EXPECT_EQ(folder_.Size("logs/deep/x.log"), 1u);
}

// Names are judged by their form, not by where they lead: "./a" and "ImageCatch/.." stay within
// the folder and are refused all the same.
TEST_F(DataFolderTest, NamesThatLeaveTheFolderAreRefused) {
  WriteFile(dir_ / "outside.txt", "outside");
  const std::vector<std::string> refused = {
      "",
      "/etc/passwd",
      "../outside.txt",
      "a/../../outside.txt",
      "./a",
      "a//b",
      "a/",
      std::string("a\0/../b", 7),
      "..",
      "ImageCatch/..",
  };
  for (const auto& name : refused) {
    std::error_code ec;
    EXPECT_FALSE(folder_.PathOf(name)) << name;
    EXPECT_FALSE(folder_.Write(name, "x", &ec)) << name;
    EXPECT_EQ(ec, std::errc::invalid_argument) << name;
    EXPECT_FALSE(folder_.Append(name, "x")) << name;
    EXPECT_FALSE(folder_.Delete(name)) << name;
    EXPECT_FALSE(folder_.Read(name)) << name;
    EXPECT_FALSE(folder_.Size(name)) << name;
  }
  EXPECT_EQ(ReadFile(dir_ / "outside.txt"), "outside");
  // Dots inside a name are fine.
  EXPECT_TRUE(folder_.PathOf("..hidden"));
  EXPECT_TRUE(folder_.PathOf("a.b/c..d"));
}

TEST_F(DataFolderTest, AFolderThatCannotBeMadeFailsCleanly) {
  WriteFile(dir_ / "blocker", "file");
  // Its parent is a regular file, so making the folder fails even for root, which a test built on
  // permission bits could not promise.
  DataFolder blocked(dir_ / "blocker" / "kalvora");
  std::error_code ec;
  EXPECT_FALSE(blocked.EnsureExists(&ec));
  EXPECT_TRUE(ec);
  EXPECT_FALSE(blocked.Write("a", "b"));
  EXPECT_FALSE(blocked.Append("a", "b"));
}

TEST_F(DataFolderTest, ConcurrentAppendsAndWritesStayWhole) {
  constexpr int kThreads = 4, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value, because the loop changes t while the threads run.
    threads.emplace_back([&, t] {
      const std::string line = std::string(50, static_cast<char>('a' + t)) + "\n";
      const std::string whole(4096, static_cast<char>('A' + t));
      for (int i = 0; i < kLines; ++i) {
        folder_.Append("log.txt", line);
        folder_.Write("whole.bin", whole);
      }
    });
  }
  for (auto& t : threads) t.join();
  const auto log = folder_.Read("log.txt");
  ASSERT_TRUE(log);
  // 4 threads times 200 lines of 51 bytes is 40800; a lost append would make it less.
  ASSERT_EQ(log->size(), size_t{kThreads * kLines * 51});
  for (size_t at = 0; at < log->size(); at += 51) {
    // From the start of a line, the first byte unlike its letter must be the newline 50 places on.
    // A line of another thread mixed in would bring it sooner.
    ASSERT_EQ(log->find_first_not_of((*log)[at], at), at + 50) << "a line was split at " << at;
  }
  const auto whole = folder_.Read("whole.bin");
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->size(), 4096u);
  // Which thread wrote last is open, but the 4096 bytes must be one letter throughout, not a mix
  // of two writes.
  EXPECT_EQ(whole->find_first_not_of(whole->front()), std::string::npos);
}

TEST(AppDataFolder, IsUnsetUntilSet) {
  EXPECT_EQ(kalvora::platform::AppDataFolder(), nullptr);
  DataFolder folder("/tmp/unused-kalvora");
  kalvora::platform::SetAppDataFolder(&folder);
  EXPECT_EQ(kalvora::platform::AppDataFolder(), &folder);
  // The pointer is cleared because folder is a local and dies here; a later test in this process
  // would otherwise find it dangling.
  kalvora::platform::SetAppDataFolder(nullptr);
}

}  // namespace
