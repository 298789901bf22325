// kalvora-tool eval, run as the built program: as a filter over a file of
// lines, as the long-lived child the devserver keeps, and in its readable form.
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/Command.h"
#include "support/Files.h"

// POSIX leaves it to the program to declare this. It is handed to posix_spawn so that the child
// gets the same environment as the test.
extern char** environ;

namespace {

using kalvora::testing::CommandRun;
using kalvora::testing::RunCommand;
using kalvora::testing::ShellQuote;
using kalvora::testing::SplitLines;
using kalvora::testing::TempFile;

using Json = nlohmann::ordered_json;

// The build tree's tool; the path built in is the fallback for a test run
// that does not pass KALVORA_BUILD_DIR through.
std::string ToolPath() {
  // A variable that is set but empty counts as not set. The path is not checked here; each test
  // checks that the tool can be executed before it runs it.
  if (const char* dir = std::getenv("KALVORA_BUILD_DIR"); dir && *dir) {
    return std::string(dir) + "/src/tool/kalvora-tool";
  }
  return KALVORA_TOOL_PATH;
}

// Type goes in before Value on purpose: ordered_json compares objects in key order, so swapped
// keys would not equal the tool's answer.
Json Cards(std::initializer_list<std::pair<int, int>> cards) {
  Json list = Json::array();
  for (auto [type, value] : cards) list.push_back(Json{{"Type", type}, {"Value", value}});
  return list;
}

// "cards" is the hand as played, and "passed" is the list given as the evaluation leaves it, often
// sorted. "wild" holds positions in the input line, not in "passed": for 10, Q, 7 the wild Seven
// is 2, though it stands first in "passed".
struct Expected {
  int handType;
  const char* handTypeName;
  int point;
  double luck;
  const char* description;
  Json cards;
  Json passed;
  Json wild;
};

void ExpectAnswer(const std::string& line, const Expected& e) {
  SCOPED_TRACE(line);
  // With exceptions turned off, bad text parses to a discarded value, which is not an object and
  // fails the next check. That ASSERT leaves only this helper, so the calling test goes on to its
  // next line.
  const Json answer = Json::parse(line, nullptr, false);
  ASSERT_TRUE(answer.is_object());
  std::vector<std::string> keys;
  for (const auto& item : answer.items()) keys.push_back(item.key());
  // The key list must match exactly, order included, so an added, missing or moved field fails.
  EXPECT_EQ(keys, (std::vector<std::string>{"handType", "handTypeName", "point", "luck",
                                            "description", "cards", "passed", "wild"}));
  EXPECT_EQ(answer["handType"], e.handType);
  EXPECT_EQ(answer["handTypeName"], e.handTypeName);
  EXPECT_EQ(answer["point"], e.point);
  EXPECT_NEAR(answer["luck"].get<double>(), e.luck, 1e-6);
  EXPECT_EQ(answer["description"], e.description);
  EXPECT_EQ(answer["cards"], e.cards);
  EXPECT_EQ(answer["passed"], e.passed);
  EXPECT_EQ(answer["wild"], e.wild);
}

bool IsError(const std::string& line) {
  const Json answer = Json::parse(line, nullptr, false);
  // The checks run left to right and stop at the first failure, so the value is not read unless it
  // is the object's only key and is a text. An extra key next to "error" also counts as wrong.
  return answer.is_object() && answer.size() == 1 && answer.contains("error") &&
         answer["error"].is_string() && !answer["error"].get<std::string>().empty();
}

const char* const kAk47Line =
    R"({"cards":[{"Type":4,"Value":10},{"Type":3,"Value":12},{"Type":1,"Value":7}],"variation":1})";
// The luck is worked out from the points above 3000 times the hand type: 11684 - 9000 = 2684, so
// 0.77 + 0.1 * 2684 / 3000 is about 0.859467. The pure sequence and trail answers below subtract
// 12000 and 15000 in the same way.
const Expected kAk47 = {3,
                        "Sequence",
                        11684,
                        0.77 + 0.1 * 2684 / 3000,
                        "Sequence",
                        Cards({{4, 10}, {3, 12}, {3, 11}}),
                        Cards({{1, 7}, {4, 10}, {3, 12}}),
                        Json::array({2})};

TEST(EvalToolTest, AnswersEveryLineAndGoesOnAfterBadOnes) {
  const std::string tool = ToolPath();
  ASSERT_EQ(access(tool.c_str(), X_OK), 0) << "no tool at " << tool;
  // Covers text that is no JSON, an empty line, roots, fields and cards of the wrong type, a
  // missing variation, values out of range and an object cut off midway. Each must yield one error
  // line, even the empty one, or later answers would shift.
  const std::vector<std::string> bad = {
      "junk",
      "",
      "[1,2]",
      R"({"cards":5,"variation":0})",
      R"({"cards":[],"variation":"1"})",
      R"({"cards":[]})",
      R"({"cards":[],"variation":1.5})",
      R"({"cards":[{"Type":"4","Value":14}],"variation":0})",
      R"({"cards":[{"Type":4,"Value":15}],"variation":0})",
      R"({"cards":[7],"variation":0})",
      R"({"cards":[],"variation":2,"joker":7})",
      R"({"cards":[],"variation":2,"joker":{"Type":9,"Value":7}})",
      R"({"cards":[{"Type":4,"Value":10})",
  };
  std::vector<std::string> input;
  for (const std::string& line : bad) {
    input.push_back(line);
    // The alternation puts the answer to bad line i at 2 * i and the good one at 2 * i + 1. The
    // checks below rely on this.
    input.push_back(kAk47Line);  // every bad line is followed by a good one
  }
  // With 13 bad lines this is 26. The answers from here on are checked in the order the lines are
  // pushed, so a new line needs its check at the same place.
  const std::size_t firstOther = input.size();
  input.push_back(
      R"({"cards":[{"Type":4,"Value":14},{"Type":1,"Value":2},{"Type":4,"Value":3}],"variation":11})");
  input.push_back(
      R"({"cards":[{"Type":3,"Value":9},{"Type":2,"Value":5},{"Type":1,"Value":5}],"variation":3})");
  input.push_back(
      R"({"cards":[{"Type":4,"Value":7},{"Type":1,"Value":3},{"Type":1,"Value":7}],"variation":2,"joker":{"Type":2,"Value":7}})");
  input.push_back(
      R"({"cards":[{"Type":1,"Value":13},{"Type":1,"Value":9},{"Type":2,"Value":2}],"variation":5,"joker":null})");
  // One card is a valid request without a result, so the answer is noResult and not an error.
  input.push_back(R"({"cards":[{"Type":4,"Value":10}],"variation":0})");
  // A line that ends in CRLF, as a Windows client may send it, must be answered like the plain
  // one.
  input.push_back(std::string(kAk47Line) + "\r");

  std::string lines;
  for (const std::string& line : input) lines += line + '\n';
  const TempFile file(lines);
  const CommandRun run = RunCommand(ShellQuote(tool) + " eval < " + ShellQuote(file.path()));
  // Bad lines are answered in the output and do not change the exit status.
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> out = SplitLines(run.output);
  // Fatal, because the loops below index by position and would run past the end if an answer were
  // missing.
  ASSERT_EQ(out.size(), input.size()) << run.output;

  for (std::size_t i = 0; i < bad.size(); ++i) {
    EXPECT_TRUE(IsError(out[2 * i])) << "for '" << bad[i] << "': " << out[2 * i];
    ExpectAnswer(out[2 * i + 1], kAk47);
  }
  // Steps through the remaining answers in push order; each check moves it on by one.
  std::size_t at = firstOther;
  // Red vs Black recolours the records and puts them back in order.
  ExpectAnswer(out[at++],
               {4, "PureSequence", 17968, 0.87 + 0.1 * 5968 / 3000, "Pure Sequence",
                Cards({{4, 14}, {4, 2}, {4, 3}}), Cards({{4, 14}, {4, 2}, {4, 3}}), Json::array()});
  // Lowest Joker: both Fives are wild; the list given is left sorted.
  ExpectAnswer(out[at++], {5, "Trail", 17025, 0.97 + 0.03 * 2025 / 3000, "Trail",
                           Cards({{3, 9}, {1, 9}, {2, 9}}), Cards({{2, 5}, {1, 5}, {3, 9}}),
                           Json::array({1, 2})});
  // Joker 7♦: both Sevens are wild, a trail of Threes.
  ExpectAnswer(out[at++], {5, "Trail", 15675, 0.97 + 0.03 * 675 / 3000, "Trail",
                           Cards({{2, 3}, {1, 3}, {3, 3}}), Cards({{1, 3}, {4, 7}, {1, 7}}),
                           Json::array({0, 2})});
  // 999: cards in the order given, the list given sorted.
  ExpectAnswer(out[at++], {0, "HighCard", 920, 920.0 / 999, "920", Cards({{1, 13}, {1, 9}, {2, 2}}),
                           Cards({{2, 2}, {1, 9}, {1, 13}}), Json::array()});
  EXPECT_EQ(out[at++], R"({"noResult":true})");
  ExpectAnswer(out[at++], kAk47);
}

// The devserver keeps the tool as a child and waits for each answer before
// it writes the next line, so every answer must arrive on its own.
TEST(EvalToolTest, AnswersEachLineAtOnceAsALongLivedChild) {
  const std::string tool = ToolPath();
  ASSERT_EQ(access(tool.c_str(), X_OK), 0) << "no tool at " << tool;
  // In each pair, index 0 is the end to read from and index 1 the end to write to.
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  // The child must not keep a copy of the write end of its own input. With that copy open, it
  // would not see end of input when the test closes its side, and the wait at the end would hang.
  posix_spawn_file_actions_addclose(&actions, toChild[1]);
  posix_spawn_file_actions_addclose(&actions, fromChild[0]);
  // argv takes pointers to writable characters, so the texts are held in strings that stay alive
  // across the spawn.
  std::string arg0 = tool;
  std::string arg1 = "eval";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The test drops its copies of the child's ends. If it kept the write end of the output, a tool
  // that died would not show as end of file and reads could only time out.
  close(toChild[0]);
  close(fromChild[1]);

  // Holds bytes already read but not yet returned, and is kept between calls because one read may
  // bring in more than one line.
  std::string pending;
  // Sends one line and waits for one answer. Failures come back as text in angle brackets, which
  // is not JSON, so the caller's check fails and shows the reason.
  auto ask = [&](const std::string& line) -> std::string {
    const std::string text = line + "\n";
    if (write(toChild[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      return "<write failed>";
    }
    // One deadline covers the whole answer. The time left is worked out again on each pass, so
    // output that trickles in cannot extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      const std::size_t newline = pending.find('\n');
      if (newline != std::string::npos) {
        std::string answer = pending.substr(0, newline);
        pending.erase(0, newline + 1);
        return answer;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return "<no answer in time>";
      pollfd fd{fromChild[0], POLLIN, 0};
      // A timeout or an interrupted poll goes round again, and the check on the remaining time
      // ends the loop.
      if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(fromChild[0], buffer, sizeof buffer);
      if (n <= 0) return "<tool closed its output>";
      pending.append(buffer, static_cast<std::size_t>(n));
    }
  };

  ExpectAnswer(ask(kAk47Line), kAk47);
  // A bad line between two good ones shows that the same child goes on answering.
  EXPECT_TRUE(IsError(ask("{not json")));
  ExpectAnswer(ask(kAk47Line), kAk47);
  EXPECT_EQ(ask(R"({"cards":[],"variation":0})"), R"({"noResult":true})");

  close(toChild[1]);  // end of input: the tool ends by itself
  int status = 0;
  // The input has to be closed before this call, or the child would wait for more lines while the
  // test waits for the child.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(fromChild[0]);
}

// The arguments are put into the shell command unquoted, so that the shell splits them into words.
struct FriendlyCase {
  const char* args;
  const char* line;
};

TEST(EvalToolTest, ReadableFormForPeople) {
  const std::string tool = ToolPath();
  ASSERT_EQ(access(tool.c_str(), X_OK), 0) << "no tool at " << tool;
  // Without --variation the hand is played as SIMPLE. The "plays as" part appears in the rows
  // where the cards played differ from those given, and "wild" where there are wild cards. Luck is
  // not capped at 1: for 17968 points it is 0.87 + 0.1 * 5968 / 3000, about 1.0689.
  const FriendlyCase cases[] = {
      {"--variation 1 10S QH 7C",
       "AK47: \u266010 \u2665Q \u26637 -> Sequence, point 11684, luck 0.8595, plays as \u266010 "
       "\u2665Q \u2665J, wild \u26637"},
      {"2S 3S AS", "SIMPLE: \u26602 \u26603 \u2660A -> PureSequence, point 17968, luck 1.0689"},
      {"--variation 9 KC 9C 2D",
       "Teen pe Teen: \u2663K \u26639 \u26662 -> HighCard \"Trio of K\", point 2858, luck 1.0000"},
      {"--variation 2 --joker 7D 7S 3C 7C",
       "Joker (joker \u26667): \u26607 \u26633 \u26637 -> Trail, point 15675, luck 0.9768, plays "
       "as "
       "\u26663 \u26633 \u26653, wild \u26607 \u26637"},
      {"--variation 11 AS 2C 3S",
       "Red vs Black: \u2660A \u26632 \u26603 -> PureSequence, point 17968, luck 1.0689, plays as "
       "\u2660A \u26602 \u26603"},
      {"--variation 0 AS KD", "SIMPLE: \u2660A \u2666K -> no result (a hand is three cards)"},
  };
  for (const auto& c : cases) {
    const CommandRun run = RunCommand(ShellQuote(tool) + " eval " + c.args);
    // The last row has only two cards and still ends with 0, since a hand without a result is an
    // answer and not a usage error.
    EXPECT_EQ(run.status, 0) << c.args;
    EXPECT_EQ(run.output, std::string(c.line) + "\n") << c.args;
  }
  // A card that cannot be read, a variation that is no number, a bad joker and an option without
  // its value all end with status 2. Standard output stays empty, so a script cannot take the
  // complaint for a result.
  for (const char* args :
       {"10S QH 1C", "--variation x 10S QH 7C", "--joker ZZ 2S 3S 4S", "--variation"}) {
    const CommandRun run = RunCommand(ShellQuote(tool) + " eval " + args + " 2>/dev/null");
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_EQ(run.output, "") << args;
  }
}

}  // namespace
