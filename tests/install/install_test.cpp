// The installed program: what `cmake --install` lays out, and that the
// program runs from wherever the prefix ends up, reading only what was
// installed with it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Command.h"
#include "support/Files.h"

namespace kalvora::testing {
namespace {

namespace fs = std::filesystem;

const char* const kIconSizes[] = {"16", "22", "24", "32", "48", "64", "128", "256", "512"};

std::string BuildDir() {
  const char* dir = std::getenv("KALVORA_BUILD_DIR");
  return dir ? dir : "";
}

// Installs the build into prefix; the output is kept for a failure message.
CommandRun Install(const fs::path& prefix, const std::string& component = "") {
  std::string command = ShellQuote(KALVORA_CMAKE) + " --install " + ShellQuote(BuildDir()) +
                        " --prefix " + ShellQuote(prefix.string());
  if (!component.empty()) command += " --component " + component;
  return RunCommand(command + " 2>&1");
}

// Width and height from a PNG's header; {0, 0} when it is not a PNG.
std::pair<uint32_t, uint32_t> PngSize(const fs::path& file) {
  const std::string bytes = ReadFile(file);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

// The asset folders the program named in its log ("[App] assets A, B").
std::vector<std::string> LoggedAssetRoots(const std::string& log) {
  const std::string mark = "[App] assets ";
  const auto at = log.find(mark);
  if (at == std::string::npos) return {};
  auto end = log.find('\n', at + mark.size());
  std::string list =
      log.substr(at + mark.size(), end == std::string::npos ? end : end - at - mark.size());
  std::vector<std::string> roots;
  for (size_t start = 0; start <= list.size();) {
    const auto comma = list.find(", ", start);
    roots.push_back(list.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 2;
  }
  return roots;
}

TEST(Install, LaysOutTheProgramAssetsAndDesktopFiles) {
  TempDir dir;
  const fs::path prefix = dir / "usr";
  const auto run = Install(prefix, "client");
  ASSERT_EQ(run.status, 0) << run.output;

  for (const char* file : {
           "bin/kalvora",
           "share/kalvora/assets/GameSettingFile.json",
           "share/kalvora/assets/scenes/Practice.json",
           "share/kalvora/generated/manifest.json",
           "share/kalvora/generated/Cards/Heart_Ace.png",
           "share/applications/com.brannoc.kalvora.desktop",
           "share/metainfo/com.brannoc.kalvora.metainfo.xml",
           "share/man/man6/kalvora.6.gz",
           "share/icons/hicolor/scalable/apps/kalvora.svg",
       }) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  }
  for (const char* size : kIconSizes) {
    const fs::path icon =
        prefix / "share/icons/hicolor" / (std::string(size) + "x" + size) / "apps/kalvora.png";
    const auto n = static_cast<uint32_t>(std::stoul(size));
    EXPECT_EQ(PngSize(icon), std::make_pair(n, n)) << icon;
  }
  // The devserver is a component of its own: not part of the client.
  EXPECT_FALSE(fs::exists(prefix / "bin/kalvora-tool"));
  EXPECT_FALSE(fs::exists(prefix / "share/kalvora/devserver"));

  const auto man =
      RunCommand("gzip -dc " + ShellQuote((prefix / "share/man/man6/kalvora.6.gz").string()));
  EXPECT_NE(man.output.find(".TH KALVORA \"6\""), std::string::npos) << man.output;
  // Every option of --help reaches the manual.
  for (const char* option :
       {"scene", "data\\-dir", "fps", "login", "headless", "screenshot", "after"})
    EXPECT_NE(man.output.find(std::string("\\fB\\-\\-") + option + "\\fR"), std::string::npos)
        << option;
}

TEST(Install, DevserverComponentBringsTheToolAndItsLauncher) {
  TempDir dir;
  const fs::path prefix = dir / "usr";
  const auto run = Install(prefix, "devserver");
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* file :
       {"bin/kalvora-tool", "bin/kalvora-devserver", "share/kalvora/devserver/src/main.js",
        "share/kalvora/devserver/package.json", "share/kalvora/devserver/package-lock.json"})
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  EXPECT_FALSE(fs::exists(prefix / "bin/kalvora"));
}

// Installed, then moved: a program that found its assets through a path
// fixed at install time or at build time would fail or name that path.
TEST(Install, RunsFromAMovedPrefixOnItsOwnAssets) {
  TempDir dir;
  const auto run = Install(dir / "first");
  ASSERT_EQ(run.status, 0) << run.output;
  const fs::path prefix = dir / "moved";
  fs::rename(dir / "first", prefix);

  const std::string shot = dir.File("practice.png");
  const std::string data = dir.File("data");
  const std::string clean =
      "env -u KALVORA_ASSETS -u KALVORA_GENERATED_ASSETS -u KALVORA_SETTINGS_FILE ";
  const auto start = RunCommand(clean + ShellQuote((prefix / "bin/kalvora").string()) +
                                " --headless --scene Practice --screenshot " + ShellQuote(shot) +
                                " --data-dir " + ShellQuote(data) + " 2>&1");
  ASSERT_EQ(start.status, 0) << start.output;
  EXPECT_EQ(PngSize(shot), std::make_pair(1920u, 1080u));

  const auto roots = LoggedAssetRoots(ReadFile(fs::path(data) / "logfile.txt"));
  const std::vector<std::string> expected = {(prefix / "share/kalvora/assets").string(),
                                             (prefix / "share/kalvora/generated").string()};
  EXPECT_EQ(roots, expected);

  // The same frame as the program run from its build folder: nothing the
  // scene needs was left out of the install.
  const std::string reference = dir.File("reference.png");
  const auto built = RunCommand(
      clean + ShellQuote(KALVORA_CLIENT_PATH) + " --headless --scene Practice --screenshot " +
      ShellQuote(reference) + " --data-dir " + ShellQuote(dir.File("data-built")) + " 2>&1");
  ASSERT_EQ(built.status, 0) << built.output;
  EXPECT_TRUE(ReadFile(shot) == ReadFile(reference)) << "the installed program drew another frame";
}

TEST(Install, DesktopEntryAndMetadataPassTheirValidators) {
  TempDir dir;
  const fs::path prefix = dir / "usr";
  const auto run = Install(prefix, "client");
  ASSERT_EQ(run.status, 0) << run.output;
  const auto desktop = prefix / "share/applications/com.brannoc.kalvora.desktop";
  const auto metainfo = prefix / "share/metainfo/com.brannoc.kalvora.metainfo.xml";

  const auto entry = RunCommand(ShellQuote(KALVORA_DESKTOP_FILE_VALIDATE) + " " +
                                ShellQuote(desktop.string()) + " 2>&1");
  EXPECT_EQ(entry.status, 0) << entry.output;
  EXPECT_EQ(entry.output, "");
  const auto meta = RunCommand(ShellQuote(KALVORA_APPSTREAMCLI) + " validate --no-net --pedantic " +
                               ShellQuote(metainfo.string()) + " 2>&1");
  EXPECT_EQ(meta.status, 0) << meta.output;

  // The entry starts the installed program, with an icon that was installed;
  // a kalvora:// address it is opened with reaches the program as one
  // argument after "open" (%u: the desktop quotes it, no shell reads it).
  const std::string text = ReadFile(desktop);
  for (const char* line : {"Exec=kalvora open %u\n", "Icon=kalvora\n",
                           "Categories=Game;CardGame;\n", "MimeType=x-scheme-handler/kalvora;\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_NE(ReadFile(metainfo).find("<release version=\"" KALVORA_VERSION "\""), std::string::npos);
}

}  // namespace
}  // namespace kalvora::testing
