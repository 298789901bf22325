/*
 * Checks how command lines become an Options value, by passing argument lists to the parser and
 * reading back the fields or the error text. The cases cover the "open" command with its optional
 * link, the ordinary options in both their spaced and "=" forms, and input that must be refused.
 * Several tests reuse one Options object across calls, so they also rely on each parse starting
 * again from the defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"

using kalvora::app::Options;
using kalvora::app::ParseOptions;

namespace {

// Puts the program name in front, since the parser expects an argv whose first entry is not an
// option.
bool Parse(std::vector<const char*> args, Options& o, std::string& error) {
  args.insert(args.begin(), "kalvora");
  return ParseOptions(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(OptionsTest, OpenTakesOneLinkAsDataAndTheOptionsAfterIt) {
  Options o;
  std::string error;
  ASSERT_TRUE(Parse({"open", "kalvora://open?link=x;rm -rf ~", "--data-dir", "/tmp/k"}, o, error))
      << error;
  EXPECT_TRUE(o.open);
  // The spaces, semicolon and tilde come through untouched: the link is kept as one string and not
  // split or interpreted.
  EXPECT_EQ(o.openLink, "kalvora://open?link=x;rm -rf ~");
  EXPECT_EQ(o.dataDir, "/tmp/k");
  // The desktop starts "kalvora open %u" without an address from its menu.
  ASSERT_TRUE(Parse({"open"}, o, error)) << error;
  EXPECT_TRUE(o.open);
  EXPECT_TRUE(o.openLink.empty());
  // A word starting with dashes after "open" is read as an option, not as the link.
  ASSERT_TRUE(Parse({"open", "--headless"}, o, error)) << error;
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.openLink.empty());
  // One byte over the limit, the shortest length that must be refused.
  const std::string tooLong(kalvora::app::kMaxOpenLinkBytes + 1, 'a');
  EXPECT_FALSE(Parse({"open", tooLong.c_str()}, o, error));
  // A line break inside the link is refused, so a link can't carry a second line; the error has to
  // name the control character.
  EXPECT_FALSE(Parse({"open", "http://x/\n--login=1"}, o, error));
  EXPECT_NE(error.find("control"), std::string::npos) << error;
  // Only as the first word.
  EXPECT_FALSE(Parse({"--headless", "open", "http://x/"}, o, error));
}

TEST(OptionsTest, ReadsEveryOption) {
  Options o;
  std::string error;
  ASSERT_TRUE(Parse({"--headless", "--screenshot", "out.png", "--after", "2.5", "--scene",
                     "Practice", "--data-dir", "/tmp/k", "--fps", "30"},
                    o, error))
      << error;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.screenshot, "out.png");
  EXPECT_DOUBLE_EQ(o.after, 2.5);
  EXPECT_TRUE(o.afterGiven);
  EXPECT_EQ(o.scene, "Practice");
  EXPECT_EQ(o.dataDir, "/tmp/k");
  EXPECT_DOUBLE_EQ(o.fps, 30);
  ASSERT_TRUE(Parse({"--mic-file", "hello.wav", "--audio-out=heard.raw", "--voice-dump", "seats"},
                    o, error))
      << error;
  EXPECT_EQ(o.micFile, "hello.wav");
  EXPECT_EQ(o.audioOut, "heard.raw");
  EXPECT_EQ(o.voiceDump, "seats");
  ASSERT_TRUE(Parse({"--scene=Login", "--after=0"}, o, error)) << error;
  EXPECT_EQ(o.scene, "Login");
  // The earlier parse set headless to true, so false here shows that it was reset.
  EXPECT_FALSE(o.headless);
  // An explicit zero still counts as given, which the value of after alone might not reveal.
  EXPECT_TRUE(o.afterGiven);
  ASSERT_TRUE(Parse({}, o, error));
  EXPECT_TRUE(o.scene.empty());
  EXPECT_FALSE(o.afterGiven);
  ASSERT_TRUE(Parse({"--autoplay", "cautious", "--autoplay-think", "0.25"}, o, error)) << error;
  EXPECT_EQ(o.autoplay, "cautious");
  EXPECT_DOUBLE_EQ(o.autoplayThink, 0.25);
  ASSERT_TRUE(Parse({"--help"}, o, error));
  EXPECT_TRUE(o.help);
}

// Numbers must be complete, finite and in range: "12x" has trailing text, "nan" is no usable time,
// and a think time of 0 or 31 lies outside the accepted range. Scene names may not contain path
// parts, and a flag such as --headless takes no value.
TEST(OptionsTest, RefusesWhatItDoesNotUnderstand) {
  const std::vector<std::vector<const char*>> bad = {
      {"--frobnicate"},
      {"--after"},
      {"--after", "soon"},
      {"--after", "-1"},
      {"--after", "nan"},
      {"--fps", "0"},
      {"--fps", "12x"},
      {"--scene", ""},
      {"--scene", "../etc"},
      {"--scene", "a/b"},
      {"--screenshot", ""},
      {"--data-dir"},
      {"--headless=yes"},
      {"stray"},
      {"--mic-file"},
      {"--audio-out="},
      {"--voice-dump"},
      {"--voice-dump="},
      {"--autoplay", "x"},
      {"--autoplay-think", "0"},
      {"--autoplay-think", "31"},
  };
  for (const auto& args : bad) {
    // A fresh object and an empty error for each case, so a message left by the previous one can't
    // satisfy the check below.
    Options o;
    std::string error;
    EXPECT_FALSE(Parse(args, o, error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

}  // namespace
