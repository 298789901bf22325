// kalvora-tool eval: the hand rules from the outside.
//
//   kalvora-tool eval                 JSON lines on stdin, one result line out each
//   kalvora-tool eval [--variation N] [--joker CARD] CARD CARD CARD
//                                     one readable line for a person
//
// A request line is {"cards": [{"Type": t, "Value": v}, ...], "variation": n,
// "joker": {...}} (joker optional). Every line gets exactly one answer and the
// answer is flushed at once, because the devserver keeps this process as a
// child and waits for each reply in turn. A line that cannot be read gets
// {"error": ...} and the loop goes on.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/Card.h"
#include "rules/CardJson.h"
#include "rules/GameRules.h"
#include "tool/commands.h"

namespace kalvora::tool {

namespace {

using Json = nlohmann::ordered_json;
using rules::Card;

struct Request {
  std::vector<Card> cards;
  std::int64_t variation = 0;
  std::optional<Card> joker;
};

// A displayed card for FindAllJoker that remembers where it was given.
class IndexedView : public rules::CardView {
 public:
  IndexedView(const Card& card, std::size_t index) : card_(card), index_(index) {}
  const Card& GetCard() const override { return card_; }
  std::size_t index() const { return index_; }

 private:
  Card card_;
  std::size_t index_;
};

struct Outcome {
  std::vector<Card*> list;  // the caller's list; the evaluator may point into it
  rules::SimpleGame game;
  std::vector<std::size_t> wild;  // positions, in the order given
};

// Evaluates as the table does: the records are the request's own, passed as
// a list of pointers that the evaluator may sort and whose suits Red vs Black
// may change. Filled in place because the evaluator refers to the list.
void Evaluate(Request& request, Outcome& outcome) {
  // Marks are decided on the cards as dealt, before any evaluator touches them.
  std::vector<IndexedView> views;
  views.reserve(request.cards.size());
  for (std::size_t i = 0; i < request.cards.size(); ++i) views.emplace_back(request.cards[i], i);
  std::optional<IndexedView> jokerView;
  if (request.joker) jokerView.emplace(*request.joker, 0);
  std::vector<rules::CardView*> viewList;
  for (IndexedView& view : views) viewList.push_back(&view);
  for (rules::CardView* marked :
       rules::FindAllJoker(viewList, request.variation, jokerView ? &*jokerView : nullptr)) {
    outcome.wild.push_back(static_cast<const IndexedView*>(marked)->index());
  }
  std::sort(outcome.wild.begin(), outcome.wild.end());

  outcome.list.reserve(request.cards.size());
  for (Card& card : request.cards) outcome.list.push_back(&card);
  const Card* joker = request.joker ? &*request.joker : nullptr;
  outcome.game = rules::GetResult(outcome.list, request.variation, joker);
}

bool ParseRequest(std::string_view line, Request& request, std::string& error) {
  if (line.find_first_not_of(" \t") == std::string_view::npos) {
    error = "empty line";
    return false;
  }
  const Json json = Json::parse(line.begin(), line.end(), nullptr, false);
  if (json.is_discarded()) {
    error = "not a JSON text";
    return false;
  }
  if (!json.is_object()) {
    error = "a request is a JSON object";
    return false;
  }
  const auto cards = json.find("cards");
  if (cards == json.end() || !cards->is_array()) {
    error = "\"cards\" must be an array of cards";
    return false;
  }
  for (const Json& item : *cards) {
    Card card;
    if (!rules::CardFromJson(item, card, error)) return false;
    request.cards.push_back(card);
  }
  const auto variation = json.find("variation");
  if (variation == json.end() || !variation->is_number_integer() ||
      (variation->is_number_unsigned() &&
       variation->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))) {
    error = "\"variation\" must be an integer";
    return false;
  }
  request.variation = variation->get<std::int64_t>();
  const auto joker = json.find("joker");
  if (joker != json.end() && !joker->is_null()) {
    Card card;
    if (!rules::CardFromJson(*joker, card, error)) {
      error = "joker: " + error;
      return false;
    }
    request.joker = card;
  }
  return true;
}

// The float's own shortest decimal form, so 0.1459 reads as 0.14586666 and
// not as the longer double it widens to.
double ShortestLuck(float luck) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, luck);
  if (ec != std::errc()) return luck;
  *end = '\0';
  return std::strtod(buffer, nullptr);
}

Json CardsJson(std::span<Card* const> cards) {
  Json list = Json::array();
  for (const Card* card : cards) list.push_back(rules::CardToJson<Json>(*card));
  return list;
}

Json Answer(std::string_view line) {
  Request request;
  std::string error;
  if (!ParseRequest(line, request, error)) return Json{{"error", error}};
  Outcome outcome;
  Evaluate(request, outcome);
  const auto& result = outcome.game.result;
  if (!result) return Json{{"noResult", true}};
  Json answer = Json::object();
  answer["handType"] = static_cast<std::int32_t>(result->handType);
  answer["handTypeName"] = rules::HandTypeName(result->handType);
  answer["point"] = result->point;
  answer["luck"] = ShortestLuck(result->luck);
  answer["description"] = result->description.str();
  answer["cards"] = CardsJson(outcome.game.cards);
  answer["passed"] = CardsJson(outcome.list);
  answer["wild"] = outcome.wild;
  return answer;
}

int RunLines() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Invalid UTF-8 in a description cannot happen, but a reply must never
    // throw: replace rather than fail.
    const std::string text = Answer(line).dump(-1, ' ', false, Json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  return 0;
}

void Usage() {
  std::fprintf(stderr,
               "usage: kalvora-tool eval                      (JSON lines on stdin)\n"
               "       kalvora-tool eval [--variation N] [--joker CARD] CARD...\n"
               "cards: rank then suit letter, e.g. 10S QH 7C AD 2c\n");
}

bool ParseInt64(std::string_view text, std::int64_t& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

std::string JoinCards(std::span<Card* const> cards) {
  std::string text;
  for (const Card* card : cards) {
    if (!text.empty()) text += ' ';
    text += card->ToString();
  }
  return text;
}

int RunFriendly(int argc, char** argv) {
  Request request;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    }
    if (arg == "--variation" || arg == "--joker") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kalvora-tool eval: %s needs a value\n", argv[i]);
        return 2;
      }
      const std::string_view value = argv[++i];
      if (arg == "--variation") {
        if (!ParseInt64(value, request.variation)) {
          std::fprintf(stderr, "kalvora-tool eval: bad variation '%s'\n", argv[i]);
          return 2;
        }
      } else {
        Card joker;
        if (!rules::ParseCard(value, joker)) {
          std::fprintf(stderr, "kalvora-tool eval: bad joker '%s'\n", argv[i]);
          return 2;
        }
        request.joker = joker;
      }
      continue;
    }
    Card card;
    if (!rules::ParseCard(arg, card)) {
      std::fprintf(stderr, "kalvora-tool eval: bad card '%s' (try 10S, QH, 7C)\n", argv[i]);
      return 2;
    }
    request.cards.push_back(card);
  }

  std::vector<Card> given = request.cards;
  std::vector<Card*> givenList;
  for (Card& card : given) givenList.push_back(&card);
  Outcome outcome;
  Evaluate(request, outcome);
  std::string line(rules::GetVariationName(request.variation));
  if (request.joker) line += " (joker " + request.joker->ToString() + ")";
  line += ": " + JoinCards(givenList);
  const auto& result = outcome.game.result;
  if (!result) {
    line += " -> no result (a hand is three cards)";
  } else {
    char luck[32];
    std::snprintf(luck, sizeof luck, "%.4f", static_cast<double>(result->luck));
    line += " -> ";
    line += rules::HandTypeName(result->handType);
    if (result->description != rules::HandTypeDescription(result->handType)) {
      line += " \"" + result->description.str() + "\"";
    }
    line += ", point " + std::to_string(result->point) + ", luck " + luck;
    const std::string played = JoinCards(outcome.game.cards);
    if (played != JoinCards(givenList)) line += ", plays as " + played;
    if (!outcome.wild.empty()) {
      line += ", wild";
      for (std::size_t at : outcome.wild) line += " " + given[at].ToString();
    }
  }
  std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace

int RunEval(int argc, char** argv) {
  if (argc <= 1) return RunLines();
  return RunFriendly(argc, argv);
}

}  // namespace kalvora::tool
