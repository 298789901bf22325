// The accessors handlers read server data through: standard response,
// texts, numbers, cards and date-times, all tolerant of what is missing or
// of another type.
#include <chrono>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "protocol/Response.h"

namespace kalvora::protocol {
namespace {

// Many of the texts below are bare scalars or arrays, which are complete JSON documents too, so an
// accessor can be handed any kind of root.
Json J(const char* text) {
  return Json::parse(text);
}

// The number must be integral and fit a signed 64-bit integer, so 200.0 counts as 200 while quoted
// digits, null and true give 0. 18446744073709551615 is 2^64-1 and must give 0, not wrap to -1.
// 1e300 is integral as a double yet far out of range, so it needs a range check before the cast. A
// root that is not an object also gives 0.
TEST(StandardResponseTest, StatusCodeIsZeroUnlessAnIntegralNumber) {
  const std::pair<const char*, std::int64_t> cases[] = {
      {R"({"StatusCode":200})", 200},   {R"({"StatusCode":405,"Message":"x"})", 405},
      {R"({"StatusCode":200.0})", 200}, {R"({})", 0},
      {R"({"StatusCode":"200"})", 0},   {R"({"StatusCode":null})", 0},
      {R"({"StatusCode":true})", 0},    {R"({"StatusCode":18446744073709551615})", 0},
      {R"({"StatusCode":1e300})", 0},   {R"([200])", 0},
      {R"("StatusCode")", 0},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(StatusCode(J(text)), code) << text;
}

TEST(StandardResponseTest, MessageIsMessageNotFoundWhenAbsent) {
  EXPECT_EQ(Message(J(R"({"StatusCode":200})")), "Message Not Found");
  EXPECT_EQ(Message(J(R"([1])")), "Message Not Found");
  EXPECT_EQ(Message(J(R"({"Message":"Server under maintenance"})")), "Server under maintenance");
  // The raw literal holds two backslashes. Parsing the JSON leaves one backslash and an n, and
  // Message then turns that pair into a real line break.
  EXPECT_EQ(Message(J(R"({"Message":"line one\\nline two"})")), "line one\nline two");
  // A number under the key is given as its text; the fallback is for an absent key or a root that
  // is no object.
  EXPECT_EQ(Message(J(R"({"Message":404})")), "404");
}

TEST(StandardResponseTest, ContentIsAnObjectOrAnArrayOrNothing) {
  const Json object = J(R"({"StatusCode":200,"Content":{"Gold":5}})");
  // This has to be an ASSERT, since the next line dereferences the pointer and would crash on
  // null.
  ASSERT_NE(Content(object), nullptr);
  EXPECT_EQ(GetLong(*Content(object), "Gold"), 5);
  ASSERT_NE(Content(J(R"({"Content":[1,2]})")), nullptr);
  // A text or null under Content counts as no content, the same as an absent key or a root that is
  // no object.
  for (const char* text :
       {R"({"StatusCode":500})", R"({"Content":"none"})", R"({"Content":null})", "[]"}) {
    EXPECT_EQ(Content(J(text)), nullptr) << text;
  }
}

TEST(MyStrTest, UnescapesTheServersExtraEscapes) {
  // Two decoders run here: the JSON parser takes off one level of escapes and MyStr the next. For
  // the quoted row the parser leaves a backslash before each quote and MyStr drops it. An escaped
  // carriage return vanishes, so a CRLF pair ends up as one line break. A line break that is real
  // after parsing stays, and so does a backslash before a letter that forms no known escape, as in
  // the last but one row.
  const std::pair<const char*, std::string> cases[] = {
      {R"("plain")", "plain"},
      {R"("two\\nlines")", "two\nlines"},
      {R"("crlf\\r\\nend")", "crlf\nend"},
      {R"("say \\\"hi\\\"")", "say \"hi\""},
      {R"("a\\/b")", "a/b"},
      {R"("real\nbreak")", "real\nbreak"},
      {R"("back\\slash")", "back\\slash"},
      {R"("")", ""},
  };
  for (const auto& [json, text] : cases) EXPECT_EQ(MyStr(J(json)), text) << json;
}

// Ids and amounts above 2^24 keep every digit: a single-precision rendering
// would read 16777217 as 16777216 and 123456789 as 123456792.
TEST(MyStrTest, NumbersKeepEveryDigit) {
  // 9007199254740993 is 2^53+1, which a double cannot hold, so integers must not pass through one.
  // The next two rows are the lowest signed and the highest unsigned 64-bit values. A fraction of
  // zero is dropped, so 2.0 reads as 2, and a small exponent is written with two digits.
  const std::pair<const char*, std::string> cases[] = {
      {"16777217", "16777217"},
      {"123456789", "123456789"},
      {"9007199254740993", "9007199254740993"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"18446744073709551615", "18446744073709551615"},
      {"0", "0"},
      {"-5", "-5"},
      {"1.5", "1.5"},
      {"0.1", "0.1"},
      {"2.0", "2"},
      {"2.5e-7", "2.5e-07"},
  };
  for (const auto& [json, text] : cases) EXPECT_EQ(MyStr(J(json)), text) << json;
}

TEST(MyStrTest, OtherValuesGiveTheirText) {
  EXPECT_EQ(MyStr(J("true")), "True");
  EXPECT_EQ(MyStr(J("false")), "False");
  EXPECT_EQ(MyStr(J("null")), "null");
  EXPECT_EQ(MyStr(J(R"({"a":[1,"x"]})")), R"({"a":[1,"x"]})");
  const Json record = J(R"({"UserId":1001,"PlayerName":"Asha"})");
  EXPECT_EQ(MyStr(record, "UserId"), "1001");
  // A missing key and a record that is no object both give empty text, whereas the null value
  // above gives the word null.
  EXPECT_EQ(MyStr(record, "Missing"), "");
  EXPECT_EQ(MyStr(J("[1]"), "UserId"), "");
}

TEST(FieldsTest, NumbersReadTolerantly) {
  const Json record =
      J(R"({"a":7,"b":-3.9,"c":"7","d":4294967296,"e":9223372036854775808,"f":true,"g":null})");
  EXPECT_EQ(GetLong(record, "a"), 7);
  // The fraction is cut toward zero: -3.9 gives -3, where rounding down would give -4.
  EXPECT_EQ(GetLong(record, "b"), -3);
  // Digits inside a string are not converted; the caller's fallback comes back instead.
  EXPECT_EQ(GetLong(record, "c", -1), -1);
  EXPECT_EQ(GetLong(record, "d"), 4294967296);
  // 9223372036854775808 is 2^63, one more than a signed 64-bit integer can hold, so the fallback
  // is given.
  EXPECT_EQ(GetLong(record, "e", -1), -1);
  EXPECT_EQ(GetLong(record, "f", -1), -1);
  EXPECT_EQ(GetLong(record, "missing", 12), 12);
  EXPECT_EQ(GetInt(record, "a"), 7);
  // 4294967296 is 2^32. It fits GetLong above but not GetInt, and plain truncation would give 0
  // instead of the fallback.
  EXPECT_EQ(GetInt(record, "d", -1), -1);
  EXPECT_DOUBLE_EQ(GetNumber(record, "b"), -3.9);
  EXPECT_DOUBLE_EQ(GetNumber(record, "c", 2.5), 2.5);
  EXPECT_TRUE(GetBool(record, "f"));
  EXPECT_TRUE(GetBool(record, "a", true));
  // Has asks about the key and not its value, so a key holding null is present.
  EXPECT_TRUE(Has(record, "g"));
  EXPECT_FALSE(Has(record, "h"));
  EXPECT_EQ(GetArray(record, "a"), nullptr);
  EXPECT_EQ(GetObject(J(R"({"o":[]})"), "o"), nullptr);
  EXPECT_NE(GetArray(J(R"({"o":[]})"), "o"), nullptr);
}

TEST(CardsTest, ReadsCardsAndRefusesWhatIsNotOne) {
  // A missing or null field reads as 0, and the accepted ranges are 0 to 4 for Type and 0 to 14
  // for Value. Fields must be JSON integers: 14.0 is refused here, though StatusCode takes 200.0.
  const std::pair<const char*, std::optional<WireCard>> cases[] = {
      {R"({"Type":4,"Value":14})", WireCard{4, 14}},
      {R"({"Value":2,"Type":1,"Extra":"x"})", WireCard{1, 2}},
      {R"({"Type":3})", WireCard{3, 0}},
      {R"({})", WireCard{0, 0}},
      {R"({"Type":null,"Value":5})", WireCard{0, 5}},
      {R"({"Type":5,"Value":2})", std::nullopt},
      {R"({"Type":1,"Value":15})", std::nullopt},
      {R"({"Type":-1,"Value":2})", std::nullopt},
      {R"({"Type":"4","Value":14})", std::nullopt},
      {R"({"Type":4,"Value":14.0})", std::nullopt},
      {R"([4,14])", std::nullopt},
      {R"("4_14")", std::nullopt},
  };
  for (const auto& [json, card] : cases) EXPECT_EQ(ReadCard(J(json)), card) << json;
  EXPECT_EQ(CardJson(WireCard{2, 11}), J(R"({"Type":2,"Value":11})"));
  // Bad entries are skipped one by one without failing the list, and the good ones keep their
  // order.
  const auto cards =
      ReadCards(J(R"([{"Type":1,"Value":2},"junk",{"Type":9},{"Type":4,"Value":14}])"));
  EXPECT_EQ(cards, (std::vector<WireCard>{{1, 2}, {4, 14}}));
  EXPECT_TRUE(ReadCards(J(R"({"Type":1})")).empty());
}

TEST(DateTimeTest, ReadsIsoDateTimesAndGivesTheEarliestDateOtherwise) {
  using namespace std::chrono;
  // Counts the calendar date as days since the epoch and adds the time of day, so expected values
  // do not depend on the parser under test.
  const auto at = [](int y, unsigned mo, unsigned d, int h, int mi, int s, int ms) {
    return DateTime(sys_days(year(y) / month(mo) / day(d)).time_since_epoch() + hours(h) +
                    minutes(mi) + seconds(s) + milliseconds(ms));
  };
  // An offset is taken off to reach UTC: 18:30:05 at +05:30 becomes 13:00:05, and at -0100 it
  // becomes 19:30:05. Without an offset the time is kept as it stands. Digits past the
  // milliseconds are cut, a missing time means midnight, and blanks around the text are ignored.
  // Impossible dates, hour 24, an unknown suffix and values that are not text give the earliest
  // date.
  const std::pair<const char*, DateTime> cases[] = {
      {R"("2025-03-01T18:30:05.123Z")", at(2025, 3, 1, 18, 30, 5, 123)},
      {R"("2025-03-01T18:30:05Z")", at(2025, 3, 1, 18, 30, 5, 0)},
      {R"("2025-03-01 18:30")", at(2025, 3, 1, 18, 30, 0, 0)},
      {R"("2025-03-01T18:30:05+05:30")", at(2025, 3, 1, 13, 0, 5, 0)},
      {R"("2025-03-01T18:30:05-0100")", at(2025, 3, 1, 19, 30, 5, 0)},
      {R"("2025-03-01T18:30:05.1234567Z")", at(2025, 3, 1, 18, 30, 5, 123)},
      {R"(" 2024-02-29 ")", at(2024, 2, 29, 0, 0, 0, 0)},
      {R"("2023-02-29")", EarliestDateTime()},
      {R"("2025-13-01")", EarliestDateTime()},
      {R"("2025-03-01T24:00")", EarliestDateTime()},
      {R"("2025-03-01T18:30:05Q")", EarliestDateTime()},
      {R"("yesterday")", EarliestDateTime()},
      {R"("")", EarliestDateTime()},
      {"1740853805", EarliestDateTime()},
      {"null", EarliestDateTime()},
  };
  for (const auto& [json, when] : cases) EXPECT_EQ(ReadDateTime(J(json)), when) << json;
  EXPECT_EQ(EarliestDateTime(), at(1, 1, 1, 0, 0, 0, 0));
  EXPECT_EQ(ReadDateTime(J(R"({"Created":"2025-03-01"})"), "Created"), at(2025, 3, 1, 0, 0, 0, 0));
  EXPECT_EQ(ReadDateTime(J(R"({})"), "Created"), EarliestDateTime());
}

}  // namespace
}  // namespace kalvora::protocol
