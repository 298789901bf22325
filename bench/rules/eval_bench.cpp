// Nanoseconds per hand evaluation for every variation code, next to the plain
// reference of naive_rules.cpp. Before timing anything the program checks
// that both give the same answers on every three-card hand of a deck.
#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "naive_rules.h"
#include "rules/GameRules.h"

namespace {

using kalvora::rules::Card;
using kalvora::rules::CardType;
using kalvora::rules::CardValue;
using kalvora::rules::SimpleGame;

constexpr std::size_t kDeals = 4096;  // a power of two: the index wraps with a mask

struct Deal {
  std::array<Card, 3> cards;
  Card joker;
};

// Builds 52 different cards, suit by suit, with the ace as 14, so three different indices in
// ReferenceAgrees always mean three different cards.
std::vector<Card> Deck() {
  std::vector<Card> deck;
  for (int type = 1; type <= 4; ++type) {
    for (int value = 2; value <= 14; ++value) {
      deck.emplace_back(static_cast<CardType>(type), static_cast<CardValue>(value));
    }
  }
  return deck;
}

// Built once, on the first call, and shared by both benchmarks, so they time the same hands. The
// fixed seed repeats the deals from run to run with a given standard library.
const std::vector<Deal>& Deals() {
  static const std::vector<Deal> deals = [] {
    std::mt19937 random(20240611);
    std::vector<Deal> out;
    std::vector<Card> deck = Deck();
    for (std::size_t i = 0; i < kDeals; ++i) {
      std::shuffle(deck.begin(), deck.end(), random);
      // The joker is the fourth card of the shuffle, so it can match the hand in rank or suit but
      // is never one of its cards.
      out.push_back({{deck[0], deck[1], deck[2]}, deck[3]});
    }
    return out;
  }();
  return deals;
}

void BM_Evaluator(benchmark::State& state) {
  const std::int64_t code = state.range(0);
  const std::vector<Deal>& deals = Deals();
  std::size_t i = 0;
  for (auto _ : state) {
    const Deal& deal = deals[i++ & (kDeals - 1)];
    // Fresh records each time: the evaluators sort the list and Red vs
    // Black recolours the records.
    std::array<Card, 3> records = deal.cards;
    std::array<Card*, 3> list = {&records[0], &records[1], &records[2]};
    SimpleGame game = kalvora::rules::GetResult(list, code, &deal.joker);
    // Read without a test for an empty result: ReferenceAgrees counts one as a difference, and
    // main then stops before any timing.
    benchmark::DoNotOptimize(game.result->point);
    benchmark::DoNotOptimize(game.cards.data());
  }
  state.SetLabel(std::string(kalvora::rules::GetVariationName(code)));
}

void BM_Reference(benchmark::State& state) {
  const std::int64_t code = state.range(0);
  const std::vector<Deal>& deals = Deals();
  std::size_t i = 0;
  for (auto _ : state) {
    const Deal& deal = deals[i++ & (kDeals - 1)];
    std::vector<Card> given(deal.cards.begin(), deal.cards.end());
    auto result = kalvora::bench::NaiveEvaluate(given, code, deal.joker);
    benchmark::DoNotOptimize(result->point);
  }
  state.SetLabel(std::string(kalvora::rules::GetVariationName(code)));
}

// DenseRange includes both ends. Keep it in step with the code loop in ReferenceAgrees, or a code
// is timed without having been checked.
BENCHMARK(BM_Evaluator)->DenseRange(0, 13);
BENCHMARK(BM_Reference)->DenseRange(0, 13);

// Suit breaks ties in rank, so two hands with the same cards in another order compare equal
// element by element.
std::vector<Card> SortedCopy(std::vector<Card> cards) {
  std::sort(cards.begin(), cards.end(), [](const Card& a, const Card& b) {
    return a.Value != b.Value ? a.Value < b.Value : a.Type < b.Type;
  });
  return cards;
}

// Every hand, every code, a joker of each suit: same point, type, luck,
// description and (as a set) the same cards played.
bool ReferenceAgrees() {
  const std::vector<Card> deck = Deck();
  const std::array<Card, 4> jokers = {
      Card(CardType::Club, CardValue::Two), Card(CardType::Diamond, CardValue::Seven),
      Card(CardType::Heart, CardValue::King), Card(CardType::Spade, CardValue::Ace)};
  long checked = 0;
  long wrong = 0;
  // 22,100 hands, 14 codes and 4 jokers make 1,237,600 evaluations.
  for (std::size_t a = 0; a < deck.size(); ++a) {
    for (std::size_t b = a + 1; b < deck.size(); ++b) {
      for (std::size_t c = b + 1; c < deck.size(); ++c) {
        for (std::int64_t code = 0; code <= 13; ++code) {
          for (const Card& joker : jokers) {
            // The highest index goes first, so a hand of one suit never arrives already in
            // ascending order.
            std::array<Card, 3> records = {deck[c], deck[a], deck[b]};
            // Copied before GetResult runs, since that call can recolour the records and the
            // reference needs the hand as dealt.
            const std::vector<Card> given(records.begin(), records.end());
            std::array<Card*, 3> list = {&records[0], &records[1], &records[2]};
            const SimpleGame game = kalvora::rules::GetResult(list, code, &joker);
            const auto naive = kalvora::bench::NaiveEvaluate(given, code, joker);
            std::vector<Card> played;
            for (const Card* card : game.cards) played.push_back(*card);
            ++checked;
            // The empty tests come first because the later terms read through both results. Luck
            // is compared exactly, so both sides must round their float arithmetic alike. For
            // codes 5 and 12 the cards are not compared.
            if (!game.result || !naive || game.result->point != naive->point ||
                static_cast<int>(game.result->handType) != naive->handType ||
                game.result->luck != naive->luck ||
                game.result->description != naive->description ||
                (code != 5 && code != 12 && SortedCopy(played) != SortedCopy(naive->cards))) {
              if (++wrong <= 5) {
                std::fprintf(stderr, "reference differs: code %lld %s %s %s\n",
                             static_cast<long long>(code), given[0].ToString().c_str(),
                             given[1].ToString().c_str(), given[2].ToString().c_str());
              }
            }
          }
        }
      }
    }
  }
  std::fprintf(stderr, "reference check: %ld evaluations, %ld differ\n", checked, wrong);
  return wrong == 0;
}

}  // namespace

// The check runs before the arguments are read, so even a filtered run pays for it, and one
// difference ends the program with status 1.
int main(int argc, char** argv) {
  if (!ReferenceAgrees()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
