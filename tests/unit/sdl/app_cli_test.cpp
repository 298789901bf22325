// The kalvora program itself, as a script or a person runs it headless.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/Command.h"
#include "support/Files.h"

namespace fs = std::filesystem;

namespace {

std::string Program() {
  return KALVORA_PROGRAM;
}

// Runs the program with arguments we wrote ourselves (no outside text reaches the shell).
kalvora::testing::CommandRun Kalvora(const std::string& args) {
  return kalvora::testing::RunCommand(kalvora::testing::ShellQuote(Program()) + " " + args +
                                      " 2>&1");
}

class AppTest : public ::testing::Test {
 protected:
  const kalvora::testing::TempDir temp;
  const fs::path& dir = temp.path();
};

TEST_F(AppTest, AHeadlessScreenshotNeedsNoDisplay) {
  const fs::path png = dir / "bench.png";
  // No display at all: the offscreen renderer does not ask for one.
  const auto r = Kalvora("--headless --scene Practice --after 0.5 --screenshot '" + png.string() +
                         "' --data-dir '" + (dir / "data").string() + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  SDL_Surface* raw = IMG_Load(png.c_str());
  ASSERT_NE(raw, nullptr) << IMG_GetError();
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 1920);
  EXPECT_EQ(s->h, 1080);
  // The deal button's green in the lower right corner.
  Uint8 red, green, blue;
  SDL_LockSurface(s);
  SDL_GetRGB(static_cast<const Uint32*>(s->pixels)[(1080 - 92) * (s->pitch / 4) + 1726 - 60],
             s->format, &red, &green, &blue);
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  EXPECT_GT(green, red + 40);
  EXPECT_GT(green, blue + 40);
}

TEST_F(AppTest, MistakesAreReportedNotCrashedOn) {
  const auto bad = Kalvora("--after soon");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.output.find("--after"), std::string::npos);
  const auto missing =
      Kalvora("--headless --scene Nowhere --screenshot '" + (dir / "x.png").string() +
              "' --data-dir '" + (dir / "data").string() + "'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("Nowhere"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "x.png"));
  const auto help = Kalvora("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--screenshot"), std::string::npos);
}

TEST_F(AppTest, HeadlessRunsStopAfterTheirTime) {
  const auto r = Kalvora("--headless --scene Practice --after 0.3 --data-dir '" +
                         (dir / "data").string() + "'");
  EXPECT_EQ(r.status, 0) << r.output;
}

}  // namespace
