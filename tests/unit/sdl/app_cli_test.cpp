// The kalvora program itself, as a script or a person runs it headless.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Program() {
  return KALVORA_PROGRAM;
}

struct Outcome {
  int code = -1;
  std::string output;
};

// Runs the program with arguments we wrote ourselves (no outside text reaches the shell).
Outcome Kalvora(const std::string& args) {
  Outcome r;
  std::string cmd = "'" + Program() + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) r.output += buf;
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kalvora-app-" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

TEST_F(AppTest, AHeadlessScreenshotNeedsNoDisplay) {
  const fs::path png = dir / "bench.png";
  // No display at all: the offscreen renderer does not ask for one.
  Outcome r = Kalvora("--headless --scene Practice --after 0.5 --screenshot '" + png.string() +
                      "' --data-dir '" + (dir / "data").string() + "'");
  ASSERT_EQ(r.code, 0) << r.output;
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
  Outcome bad = Kalvora("--after soon");
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.output.find("--after"), std::string::npos);
  Outcome missing = Kalvora("--headless --scene Nowhere --screenshot '" + (dir / "x.png").string() +
                            "' --data-dir '" + (dir / "data").string() + "'");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.output.find("Nowhere"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "x.png"));
  Outcome help = Kalvora("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.output.find("--screenshot"), std::string::npos);
}

TEST_F(AppTest, HeadlessRunsStopAfterTheirTime) {
  Outcome r = Kalvora("--headless --scene Practice --after 0.3 --data-dir '" +
                      (dir / "data").string() + "'");
  EXPECT_EQ(r.code, 0) << r.output;
}

}  // namespace
