/*
 * Checks how marked-up text is split into runs of one style and how text is measured. The parser
 * takes the markup and a base font size and returns runs carrying text, style and icon. A Text
 * component is then measured with a fixed width per character, so the expected sizes can be worked
 * out by hand.
 */
#include <gtest/gtest.h>

#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/RichText.h"
#include "platform/headless/TestWorld.h"

using namespace kalvora::engine;

namespace {

TEST(RichTextTest, TagsBecomeStyledRuns) {
  auto runs =
      ParseRichText("Hi <b>big <i>bold</i></b> <size=150%>x</size><color=#FF0000>r</color>", 20);
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[0].text, "Hi ");
  EXPECT_TRUE(runs[1].bold && !runs[1].italic);
  EXPECT_EQ(runs[1].text, "big ");
  EXPECT_TRUE(runs[2].bold && runs[2].italic);
  EXPECT_EQ(runs[3].text, " ");
  // The percentage is taken of the base size passed in: 20 * 1.5 = 30.
  EXPECT_FLOAT_EQ(runs[4].size, 30);
  EXPECT_TRUE(runs[5].hasColor);
  EXPECT_EQ(runs[5].color, (Color{1, 0, 0, 1}));
}

TEST(RichTextTest, GlyphTextsBecomeIconsAndBadTagsStayText) {
  // " 🔴" is the gold coin glyph text that amounts are written with.
  auto runs = ParseRichText("\xF0\x9F\x94\xB4 1,000 \xF0\x9F\x94\xB6<font=Hindi>x</font>", 10);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].icon, GlyphIcon::GoldCoin);
  EXPECT_EQ(runs[1].text, " 1,000 ");
  EXPECT_EQ(runs[2].icon, GlyphIcon::Diamond);
  EXPECT_EQ(runs[3].font, "Hindi");
  // A tag without its matching close, a size that is no number and a cut-off tag are kept letter
  // for letter.
  EXPECT_EQ(StripRichText("<b>a</i> <size=x>b</size> <c"), "a</i> <size=x>b</size> <c");
  EXPECT_EQ(StripRichText("<color=#00FF00>ok</color>"), "ok");
  EXPECT_EQ(ParseRichText("<b>x", 10, /*rich=*/false)[0].text, "<b>x");
}

TEST(RichTextTest, PreferredSizesFollowTheTextWithTheFixedMetric) {
  TestWorld world;
  auto* t = world.engine().CreateObject("L")->AddComponent<Text>();
  t->fontSize = 20;
  t->SetText("abcd");
  EXPECT_FLOAT_EQ(t->preferredWidth(), 40);  // 4 characters, half the size each
  // A line is 1.2 times its font size high: 20 * 1.2 = 24, and the size 40 line further down gives
  // 48.
  EXPECT_FLOAT_EQ(t->preferredHeight(), 24);
  t->SetText("ab\n<size=40>cdef</size>\xF0\x9F\x94\xB5");
  EXPECT_FLOAT_EQ(t->preferredWidth(), 4 * 20 + 20);  // the wider line; the icon one size wide
  EXPECT_FLOAT_EQ(t->preferredHeight(), 24 + 48);
  t->SetText("");
  EXPECT_FLOAT_EQ(t->preferredWidth(), 0);
}

}  // namespace
