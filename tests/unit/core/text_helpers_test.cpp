// Amount and time texts, wrapping, the Latin-font check, short names, the
// square crop and the random picks.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace kalvora::test {
namespace {

using EM = ExtentionMethods;

TEST(TextHelpersTest, AmountsWithDigitGrouping) {
  // The last amount is the lowest 64-bit value, written as a subtraction because its magnitude
  // does not fit the type. For the same reason a formatter that simply negates the amount would
  // overflow on it.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {99999, "99,999"},
      {1234567, "1,234,567"},
      {-1500, "-1,500"},
      {-9223372036854775807LL - 1, "-9,223,372,036,854,775,808"},
  };
  for (const auto& [amount, text] : cases) EXPECT_EQ(EM::FormatAmount(amount), text) << amount;
}

TEST(TextHelpersTest, ShortAmounts) {
  // From 100,000 up the amount is divided by 100,000 for "L", and from 10,000,000 up by 10,000,000
  // for "Cr"; below that it is only grouped. A whole quotient has no decimal, any other has one:
  // 1234567 / 100000 = 12.34567 gives "12.3 L". The unit is chosen before rounding, so 9999999
  // reads "100.0 L" and not "1 Cr".
  const std::pair<std::int64_t, const char*> cases[] = {
      {99999, "99,999"},    {150000, "1.5 L"},      {200000, "2 L"},
      {25000000, "2.5 Cr"}, {-250000, "-250,000"},  // negative amounts are never shortened
      {100000, "1 L"},      {125000, "1.3 L"},      // half away from zero
      {1234567, "12.3 L"},  {9999999, "100.0 L"},  // 99.99999 has a fractional part, so one decimal
      {10000000, "1 Cr"},   {123456789, "12.3 Cr"}, {1000000000000, "100,000 Cr"},
  };
  for (const auto& [amount, text] : cases) EXPECT_EQ(EM::ToShortAmount(amount), text) << amount;
}

// Built on CoreTest because the text depends on GameManager's static currency, which the fixture
// resets before and after.
class AmountTextTest : public CoreTest {};

TEST_F(AmountTextTest, TheGlyphOfTheTableCurrencyThenTheAmount) {
  EXPECT_EQ(EM::AmountText(1500), GameManager::SilverCoinSprite + "1,500");
  GameManager::CurrencyType = 1;
  // The amount is grouped but not shortened, although 2,000,000 is well within the range where
  // ToShortAmount would write "L".
  EXPECT_EQ(EM::AmountText(2000000), GameManager::GoldCoinSprite + "2,000,000");
}

TEST(TextHelpersTest, TimeAgo) {
  using namespace std::chrono;
  // A fixed time handed to TimeAgo, so the results do not depend on the machine's clock.
  const system_clock::time_point now = sys_days(year(2024) / 3 / 1) + hours(12);
  // The upper limits are inclusive: 60 seconds, 60 minutes, 24 hours, 30 days and 365 days still
  // use the smaller unit. Beyond them the count is cut, not rounded, with a month of 30 days and a
  // year of 365: 100 / 30 gives 3 months and 800 / 365 gives 2 years. That is also why 40 days
  // read "1 months".
  const std::pair<system_clock::duration, const char*> cases[] = {
      {seconds(0), "0 seconds ago"},
      {seconds(42), "42 seconds ago"},
      {seconds(60), "60 seconds ago"},
      {seconds(90), "about a minute ago"},
      {seconds(119), "about a minute ago"},
      {seconds(150), "about 2 minutes ago"},
      {minutes(60), "about 60 minutes ago"},
      {minutes(61), "about an hour ago"},
      {hours(3), "about 3 hours ago"},
      {hours(24), "about 24 hours ago"},
      {hours(25), "yesterday"},
      {hours(24 * 3), "about 3 days ago"},
      {hours(24 * 30), "about 30 days ago"},
      {hours(24 * 30 + 1), "about a month ago"},
      {hours(24 * 40), "about 1 months ago"},
      {hours(24 * 100), "about 3 months ago"},
      {hours(24 * 365), "about 12 months ago"},
      {hours(24 * 365 + 1), "about a year ago"},
      {hours(24 * 366), "about 1 years ago"},
      {hours(24 * 800), "about 2 years ago"},
      {seconds(-30), "0 seconds ago"},  // a clock ahead of ours
  };
  for (const auto& [ago, text] : cases) {
    EXPECT_EQ(EM::TimeAgo(now - ago, now), text) << duration_cast<seconds>(ago).count() << " s";
  }
}

TEST(TextHelpersTest, WrapText) {
  struct Case {
    const char* sentence;
    int width;
    const char* wrapped;
  };
  // Each word is followed by a space, and that last space does not count against the width: "aaa
  // bbb" is 7 wide, so it fits 7 and breaks at 6. A word longer than the width stays whole, with
  // no empty line before it. The accented case is 7 characters but 10 bytes.
  const Case cases[] = {
      {"aaa bbb ccc", 7, "aaa bbb \nccc "},
      {"aaa bbb ccc", 6, "aaa \nbbb \nccc "},
      {"aaa bbb ccc", 100, "aaa bbb ccc "},
      {"", 10, " "},
      {"longerthanthewidth x", 5, "longerthanthewidth \nx "},
      {"a  b", 3, "a  \nb "},  // single spaces split: an empty word between
      {"\xC3\xA9\xC3\xA9\xC3\xA9 bbb", 7,
       "\xC3\xA9\xC3\xA9\xC3\xA9 bbb "},  // characters, not bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EM::WrapText(c.sentence, c.width), c.wrapped) << c.sentence << " @" << c.width;
  }
}

TEST(TextHelpersTest, IsEnglishAndGetEnglish) {
  // The range from comma to equals also takes in the digits, dot, slash, colon, semicolon and
  // less-than. The greater-than sign is the first character past it, hence "a>b" fails.
  const std::pair<const char*, bool> cases[] = {
      {"Asha/7", true},
      {"Asha!", false},
      {"", true},
      {"Ravi Kumar", true},
      {"a.b,c-d=e+f", true},
      {"x:y;z<w", true},  // the comma-to-equals range
      {"(a)[b]{c}\\", true},
      {"a>b", false},
      {"a_b", false},
      {"a*b", false},
      {"O'Neil", false},
      {"Jos\xC3\xA9", false},
      {"\xE0\xA4\xB0\xE0\xA4\xB5\xE0\xA4\xBF", false},
  };
  for (const auto& [text, english] : cases) {
    EXPECT_EQ(EM::IsEnglish(text), english) << text;
    // All or nothing: one character outside the set empties the whole text instead of being left
    // out of it.
    EXPECT_EQ(EM::GetEnglish(text), english ? text : "") << text;
  }
}

TEST(TextHelpersTest, ShortNameIsThePartBeforeTheFirstWhiteSpace) {
  const std::pair<const char*, const char*> cases[] = {
      {"Ravi Kumar", "Ravi"}, {"Ravi", "Ravi"}, {"Ravi\tKumar", "Ravi"},
      {" Ravi", ""},          {"", ""},         {"A B C", "A"},
  };
  // The name is not trimmed first, so a leading space leaves an empty short name.
  for (const auto& [name, shortName] : cases) EXPECT_EQ(EM::getShortName(name), shortName) << name;
}

// Writes each pixel's column into red and its row into green, so that a cropped pixel tells where
// it came from. Both are single bytes, so the sides must stay within 256.
engine::Texture Numbered(int width, int height) {
  engine::Texture t;
  t.Resize(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &t.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = 7;
      p[3] = 255;
    }
  }
  return t;
}

TEST(TextHelpersTest, CropCenterSquareTakesTheMiddleSquare) {
  struct Case {
    int width, height, side, left, top;
  };
  // The offset is half of what is left over, rounded down: 7 wide with a side of 2 leaves 5, so
  // the square starts at column 2.
  const Case cases[] = {
      {6, 2, 2, 2, 0}, {7, 2, 2, 2, 0}, {2, 5, 2, 0, 1}, {3, 3, 3, 0, 0}, {1, 9, 1, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const auto square = EM::CropCenterSqure(Numbered(c.width, c.height));
    ASSERT_EQ(square->width, c.side);
    ASSERT_EQ(square->height, c.side);
    for (int y = 0; y < c.side; ++y) {
      for (int x = 0; x < c.side; ++x) {
        const std::uint8_t* p = &square->rgba[(static_cast<std::size_t>(y) * c.side + x) * 4];
        EXPECT_EQ(p[0], c.left + x);
        EXPECT_EQ(p[1], c.top + y);
        EXPECT_EQ(p[2], 7);
        EXPECT_EQ(p[3], 255);
      }
    }
  }
  // The size promises 16 pixels but the buffer is empty, so a crop that trusted the size would
  // read past it. The result is an empty texture.
  engine::Texture broken;
  broken.width = 4;
  broken.height = 4;  // no pixels
  EXPECT_EQ(EM::CropCenterSqure(broken)->width, 0);
  EXPECT_EQ(EM::CropCenterSqure(engine::Texture{})->width, 0);
}

TEST(TextHelpersTest, GetRandomPicksEveryElementAboutEquallyAndNoneFromNothing) {
  // A fixed seed makes the draws repeat, so the count check below cannot fail by chance from run
  // to run.
  EM::SeedRandom(7);
  EXPECT_FALSE(EM::GetRandom(std::vector<int>{}).has_value());
  EXPECT_FALSE(EM::GetRandom(static_cast<const std::vector<int>*>(nullptr)).has_value());
  const std::vector<int> list = {10, 20, 30};
  EXPECT_EQ(EM::GetRandom(&list).value_or(0) % 10, 0);
  std::map<int, int> seen;
  for (int i = 0; i < 9000; ++i) ++seen[EM::GetRandom(list).value()];
  ASSERT_EQ(seen.size(), 3u);
  // 9000 draws over 3 values give 3000 each, with a standard deviation of about 45, so 300 leaves
  // ample room.
  for (const auto& [value, count] : seen) EXPECT_NEAR(count, 3000, 300) << value;
}

TEST(TextHelpersTest, ShuffleIsAUniformPermutationAndRepeatsUnderASeed) {
  // Swapping each position with one from itself to the end gives each of the
  // six orders of three elements equally often; a swap with any position
  // would favour some orders (5/27 against 4/27).
  EM::SeedRandom(11);
  std::map<std::vector<int>, int> orders;
  for (int i = 0; i < 27000; ++i) {
    std::vector<int> list = {1, 2, 3};
    EM::Shuffle(list);
    ++orders[list];
  }
  ASSERT_EQ(orders.size(), 6u);
  // 27000 / 6 = 4500. The biased shuffle would give about 4000 or 5000 per order, both outside the
  // margin of 300.
  for (const auto& [order, count] : orders) EXPECT_NEAR(count, 4500, 300);

  std::vector<int> a(20), b(20);
  for (int i = 0; i < 20; ++i) a[i] = b[i] = i;
  EM::SeedRandom(99);
  EM::Shuffle(a);
  EM::SeedRandom(99);
  EM::Shuffle(b);
  EXPECT_EQ(a, b);
  // Equal results alone could both be wrong; sorted back to 0 to 19, the list shows that nothing
  // was lost or doubled.
  std::vector<int> sorted = a;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(sorted[i], i);
  std::vector<int> empty;
  EM::Shuffle(empty);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace kalvora::test
