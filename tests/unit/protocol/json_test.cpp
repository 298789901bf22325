// The reader and printer agree with the library's plain parse() and dump()
// on every kind of text, refuse what they should (a NUL byte, nesting past
// the limit), and print what the library would throw on. The reader into a
// value given agrees with the plain reader whatever the value held.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/Json.h"

namespace kalvora::protocol {
namespace {

Json Library(std::string_view text) {
  return Json::parse(text.begin(), text.end(), nullptr, false);
}

// Every text is read three ways, which must agree: ParseJson, ParseJsonInto
// a fresh value, and ParseJsonInto values other texts left (to be written
// over). Gives ParseJson's answer.
std::optional<Json> Read(std::string_view text) {
  const auto once = ParseJson(text);
  const char* const before[] = {
      "null",
      R"({"a":[1,{"b":"x"}],"c":"long enough to live on the heap","d":{}})",
      R"([[1,2,3],{"k0":0,"k1":"one"},"s"])",
      R"("a string")",
  };
  for (const char* b : before) {
    Json value = Json::parse(b);
    const bool ok = ParseJsonInto(text, value);
    EXPECT_EQ(ok, once.has_value()) << text << " over " << b;
    if (ok && once) {
      EXPECT_EQ(value, *once) << text << " over " << b;
      EXPECT_EQ(DumpJson(value), DumpJson(*once)) << text << " over " << b;
    } else {
      EXPECT_TRUE(value.is_null()) << text << " over " << b;
    }
  }
  return once;
}

TEST(JsonTest, ReadsAndPrintsAsTheLibraryDoes) {
  const std::string_view texts[] = {
      R"({"StatusCode":200,"Message":"ok","Content":{"Gold":125000000000,"List":[1,2,3]}})",
      R"(  [ true , false , null , "" , {} , [] ]  )",
      R"([0,-0,7,-7,18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809])",
      R"([0.5,-0.0,1e2,1E-2,2.0,3600.5,1e308,1e-400,123456789012345678901234567890.5])",
      R"(["\" \\ \/ \b \f \n \r \t","\u0041\u00e9\u20b9\ud83c\udccf","\u0000 inside","caf)"
      "\xc3\xa9"
      R"("])",
      "\xef\xbb\xbf{\"bom\":1}",
      R"({"a":1,"b":2,"a":3})",
      R"({"x":{"y":{"z":[[[{"deep":"enough"}]]]}}})",
  };
  for (const std::string_view text : texts) {
    const auto ours = Read(text);
    const Json theirs = Library(text);
    ASSERT_FALSE(theirs.is_discarded()) << text;
    ASSERT_TRUE(ours.has_value()) << text;
    EXPECT_EQ(*ours, theirs) << text;
    EXPECT_EQ(DumpJson(*ours), theirs.dump()) << text;
  }
}

TEST(JsonTest, DuplicateKeysKeepTheFirstPlaceAndTheLastValue) {
  EXPECT_EQ(DumpJson(*Read(R"({"a":1,"b":2,"a":3})")), R"({"a":3,"b":2})");
  // Among many keys: the same answer.
  std::string text = "{";
  for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += R"("k3":"again","k39":"last"})";
  const auto value = Read(text);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, Library(text));
  EXPECT_EQ(DumpJson(*value), Library(text).dump());
  EXPECT_EQ(value->size(), 40u);
}

TEST(JsonTest, RefusesWhatIsNotOneJsonText) {
  const std::string_view texts[] = {
      "",
      " ",
      "{",
      "[1,]",
      R"({"a":1,})",
      R"({"a"})",
      "01",
      "1.",
      ".5",
      "-",
      "1e",
      "+1",
      "tru",
      "nul",
      "[1 2]",
      R"("a)",
      R"("\x")",
      R"("\ud83c")",
      R"("\udccf")",
      "1e999",
      "\"\x01\"",
      "\"\xc3\"",
      "\"\xed\xa0\x80\"",
      "{} {}",
      "\xef\xbb",
      "NaN",
      "[Infinity]",
      "// no\n1",
  };
  for (const std::string_view text : texts) {
    EXPECT_FALSE(Read(text).has_value()) << text;
    EXPECT_TRUE(Library(text).is_discarded()) << text;
  }
  // The library stops at a NUL byte and takes what came before; we do not.
  const std::string withNul("4\0junk", 6);
  EXPECT_FALSE(Read(withNul).has_value());
}

TEST(JsonTest, NestingStopsAtTheLimit) {
  const auto arrays = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  // Objects, and the innermost level an object in arrays.
  const auto objects = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 1; i < depth; ++i) text += R"({"k":)";
    return text + "{}" + std::string(depth - 1, '}');
  };
  const auto mixed = [](std::size_t depth) {
    return std::string(depth - 1, '[') + R"({"x":1})" + std::string(depth - 1, ']');
  };
  for (const auto& nested : {+arrays, +objects, +mixed}) {
    const auto atLimit = Read(nested(kMaxJsonDepth));
    ASSERT_TRUE(atLimit.has_value()) << nested(kMaxJsonDepth);
    EXPECT_EQ(*atLimit, Library(nested(kMaxJsonDepth)));
    EXPECT_FALSE(Read(nested(kMaxJsonDepth + 1)).has_value()) << nested(kMaxJsonDepth + 1);
    EXPECT_FALSE(Read(nested(100000)).has_value());
  }
  // Deep inside an object's member, after other members.
  const std::string late = R"({"a":1,"b":)" + arrays(kMaxJsonDepth) + "}";
  EXPECT_FALSE(Read(late).has_value());
}

TEST(JsonTest, RefusesAnObjectOfTooManyKeysCountingEachObjectApart) {
  const auto object = [](std::size_t keys, const std::string& prefix = "k") {
    std::string text = "{";
    for (std::size_t i = 0; i < keys; ++i) {
      text += (i ? ",\"" : "\"") + prefix + std::to_string(i) + "\":" + std::to_string(i);
    }
    return text + "}";
  };
  const std::size_t most = kMaxJsonKeys;
  const std::size_t big = most * 3 / 4;  // two of these together pass the limit
  struct Case {
    std::string name;
    std::string text;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"at the limit", object(most), true},
      {"one key past it", object(most + 1), false},
      {"siblings in an array", "[" + object(big) + "," + object(big) + "]", true},
      {"nested in a member", R"({"a":)" + object(big) + R"(,"b":)" + object(big) + "}", true},
      {"the outer object's own keys after a big inner one",
       R"({"inner":)" + object(big) + "," + object(big, "o").substr(1), true},
      {"past it deep inside", R"({"a":[)" + object(most + 1) + "]}", false},
  };
  for (const auto& c : cases) {
    const auto parsed = Read(c.text);
    EXPECT_EQ(parsed.has_value(), c.accepted) << c.name;
    if (parsed) {
      EXPECT_EQ(*parsed, Library(c.text)) << c.name;
    }
  }
}

// The limits are counted on the text before it is read: brackets, colons and
// quotes inside strings (escaped or not) count for nothing, and the limits
// stay exact around them.
TEST(JsonTest, LimitsIgnoreWhatStringsHold) {
  const std::string deep = std::string(kMaxJsonDepth - 1, '[');
  const std::string shut = std::string(kMaxJsonDepth - 1, ']');
  // An object of n keys, each key and value a string full of look-alikes.
  const auto object = [](std::size_t keys) {
    std::string text = "{";
    for (std::size_t i = 0; i < keys; ++i) {
      text += (i ? "," : "") + std::string(R"("k:\":)") + std::to_string(i) + R"(":"{:}[:]\\")";
    }
    return text + "}";
  };
  struct Case {
    std::string name;
    std::string text;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"brackets in a string at the depth limit", deep + R"(["[[[{{{"])" + shut, true},
      {"closing brackets in a string do not lift the limit", deep + R"(["]]]}}}",[[]]])" + shut,
       false},
      {"escaped quote then brackets", deep + R"(["\"[[[","\\\"{"])" + shut, true},
      {"escaped backslash ends the string", deep + R"(["\\",[[]]])" + shut, false},
      {"colons in strings at the key limit", object(kMaxJsonKeys), true},
      {"colons in strings one key past it", object(kMaxJsonKeys + 1), false},
      {"a string of colons is one value", "[\"" + std::string(kMaxJsonKeys * 2, ':') + "\"]", true},
      {"a unicode escape of a quote", R"(["\u0022[[[",":"])", true},
  };
  for (const auto& c : cases) {
    const auto parsed = Read(c.text);
    EXPECT_EQ(parsed.has_value(), c.accepted) << c.name;
    const Json theirs = Library(c.text);
    ASSERT_FALSE(theirs.is_discarded()) << c.name;
    if (parsed) {
      EXPECT_EQ(*parsed, theirs) << c.name;
    }
  }
  // A NUL byte inside a string, after an escape or in an unterminated one.
  for (const std::string& text :
       {std::string("[\"a\0b\"]", 7), std::string("[\"\\\0\"]", 6), std::string("\"open\0", 6)}) {
    EXPECT_FALSE(Read(text).has_value());
  }
}

TEST(JsonTest, PrintsInvalidUtf8AsTheLibraryReplacesIt) {
  for (const std::string& text : {std::string("ok"), std::string("bad \xff byte"),
                                  std::string("cut \xe2\x82"), std::string("\x01\x1f\x7f")}) {
    Json value = Json::object();
    value[text] = text;
    EXPECT_EQ(DumpJson(value), value.dump(-1, ' ', false, Json::error_handler_t::replace)) << text;
  }
}

// One value read over and over, as the socket component reads events: each
// text gives exactly what a fresh read gives, whatever the last one left
// (members gone, added, moved or of another kind, arrays longer or shorter,
// a key given twice), and a refused text leaves null for the next.
TEST(JsonTest, ReadingIntoAValueWritesOverWhatTheLastTextLeft) {
  const std::string_view texts[] = {
      R"(["tick",{"i":1,"UserId":123456,"Message":"CHAAL","List":[1,2,3]}])",
      R"(["tick",{"i":2,"UserId":123456,"Message":"a message too long for a short string","List":[1,2,3]}])",
      R"(["tick",{"i":3,"UserId":7,"Message":"x","List":[4]}])",
      R"(["tick",{"i":4,"UserId":7}])",
      R"(["tick",{"UserId":7,"i":5,"Extra":{"deep":[{"a":1},{"b":2}]}}])",
      R"(["tick",{"UserId":"now a string","i":[5],"Extra":null}])",
      R"(["tock",{"i":6,"i":7,"Message":"first","Message":{"nested":true}},"second argument"])",
      R"(["tock",{"i":8,"Message":"after a duplicate"}])",
      R"(["broken",{"i":9,)",
      R"(["tick",{"i":10,"List":[1,2,3,4,5,6,7,8]}])",
      R"(["tick",{"i":11,"List":[]}])",
      R"({"not":"an array"})",
      R"(["tick"])",
      R"(42)",
      R"(["tick",{"i":12,"UserId":123456,"Message":"CHAAL","List":[1,2,3]}])",
  };
  Json value;
  for (const std::string_view text : texts) {
    const auto fresh = ParseJson(text);
    ASSERT_EQ(ParseJsonInto(text, value), fresh.has_value()) << text;
    if (fresh) {
      EXPECT_EQ(value, *fresh) << text;
      EXPECT_EQ(DumpJson(value), DumpJson(*fresh)) << text;
    } else {
      EXPECT_TRUE(value.is_null()) << text;
    }
  }
}

}  // namespace
}  // namespace kalvora::protocol
