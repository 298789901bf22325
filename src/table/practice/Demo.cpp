/*
 * Deals random hands from a full deck to exercise the hand rules. Awake wires the optional buttons
 * to two routines, which share the deck and the random generator, rebuild the deck through
 * FreshDeck and write their text to lbl. Run draws a hand for each variation code and has it
 * evaluated; Shuffle evaluates nothing and steers its draws towards special combinations. Cards
 * leave the deck as they are drawn, so no card appears twice within one deck.
 */
#include "table/practice/Demo.h"

#include <algorithm>

#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/Log.h"
#include "rules/CardJson.h"
#include "rules/GameRules.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(Demo)

using rules::Card;
using rules::CardType;
using rules::CardValue;

namespace {

void OnClick(engine::GameObject* go, std::function<void()> fn) {
  if (!go) return;
  if (auto* b = go->GetComponent<engine::Button>()) b->onClick.Add(std::move(fn));
}

// Returns the lowest index holding the value, or -1 if none is left, which callers use to give up
// on a combination.
int FirstOfValue(const std::vector<Card>& deck, int value) {
  for (size_t i = 0; i < deck.size(); ++i)
    if (static_cast<int>(deck[i].Value) == value) return static_cast<int>(i);
  return -1;
}

int CountOfValue(const std::vector<Card>& deck, int value) {
  return static_cast<int>(std::count_if(
      deck.begin(), deck.end(), [&](const Card& c) { return static_cast<int>(c.Value) == value; }));
}

int CountOfSuit(const std::vector<Card>& deck, CardType suit) {
  return static_cast<int>(
      std::count_if(deck.begin(), deck.end(), [&](const Card& c) { return c.Type == suit; }));
}

}  // namespace

void Demo::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("lbl", lbl);
  b.BindOptional("runBtn", runBtn);
  b.BindOptional("shuffleBtn", shuffleBtn);
  b.BindOptional("panel", panel);
  b.BindOptional("closeBtn", closeBtn);
}

void Demo::Awake() {
  // The handlers take a copy of this lambda, since the local one is gone once Awake returns.
  auto show = [this] {
    if (panel) panel->SetActive(true);
  };
  OnClick(runBtn, [this, show] {
    Run();
    show();
  });
  OnClick(shuffleBtn, [this, show] {
    Shuffle();
    show();
  });
  OnClick(closeBtn, [this] {
    if (panel) panel->SetActive(false);
  });
}

void Demo::FreshDeck() {
  deck.clear();
  // Leaves the deck sorted by suit, then value: 4 times 13 makes 52. Searches from the front
  // therefore meet the lower suit numbers first.
  for (int suit = 1; suit <= 4; ++suit)
    for (int value = 2; value <= 14; ++value)
      deck.emplace_back(static_cast<CardType>(suit), static_cast<CardValue>(value));
}

int Demo::Draw100() {
  return std::uniform_int_distribution<int>(0, 99)(random);
}

void Demo::Run() {
  sweep_.clear();
  std::string shown;
  for (int64_t code = 0; code <= 13; ++code) {
    FreshDeck();
    std::array<Card, 3> hand;
    for (Card& c : hand) {
      std::uniform_int_distribution<size_t> pick(0, deck.size() - 1);
      // The bounds include both ends, hence size minus one above. Erasing the drawn card keeps the
      // three different.
      size_t i = pick(random);
      c = deck[i];
      deck.erase(deck.begin() + static_cast<std::ptrdiff_t>(i));
    }
    const Card joker = deck.front();
    // The evaluator works on pointers into hand, so the game must not be used after this pass of
    // the loop.
    std::array<Card*, 3> list{&hand[0], &hand[1], &hand[2]};
    rules::SimpleGame game = rules::GetResult(list, code, &joker);
    std::string line =
        std::string(rules::GetVariationName(code)) + " : " + rules::EvaluatorToJson(game).dump();
    platform::Log("Demo", line);
    sweep_.push_back(line);
    shown += std::string(rules::GetVariationName(code)) + " : ";
    for (const Card* c : game.cards) shown += c->ToString() + " ";
    if (game.result)
      shown +=
          " " + game.result->description.str() + " (" + std::to_string(game.result->point) + ")";
    shown += "\n";
  }
  if (lbl) lbl->SetText(shown);
}

void Demo::Shuffle() {
  if (lbl) lbl->SetText("");
  FreshDeck();
  std::string text;
  // Five hands use 15 of the 52 cards. The size test also guarantees two cards for the plain draw
  // after the first is taken.
  for (int player = 1; player <= 5 && deck.size() >= 3; ++player) {
    std::uniform_int_distribution<size_t> pickFirst(0, deck.size() - 1);
    size_t at = pickFirst(random);
    const Card first = deck[at];
    deck.erase(deck.begin() + static_cast<std::ptrdiff_t>(at));
    const int v = static_cast<int>(first.Value);
    const CardType s = first.Type;
    std::string label;
    int a = -1, b = -1;  // positions of the two chosen cards in the deck
    // Draws 0 to 79 pass, so 80 in 100 hands are steered. A trio then needs a further 20 in 100,
    // about 16 in 100 overall, and two more cards of the value; the first card has already left
    // the deck and is not counted.
    if (Draw100() <= 79) {
      if (Draw100() < 20 && CountOfValue(deck, v) >= 2) {
        // The first two cards of that value in deck order.
        a = FirstOfValue(deck, v);
        for (size_t i = static_cast<size_t>(a) + 1; i < deck.size(); ++i)
          if (static_cast<int>(deck[i].Value) == v) {
            b = static_cast<int>(i);
            break;
          }
        label = " Special Card Trio : ";
      } else {
        bool run = false;
        if (Draw100() < 50) {
          // The pairs of values that complete a run around v, tried in order. For 13 the first
          // pair is barred and 14 with 12 is tried; for 14 just 13 with 12 remains. For 2, if 3
          // with 4 fails, the second pair looks for value 1 and finds nothing.
          const std::pair<int, int> tries[3] = {{v + 1, v + 2}, {v + 1, v - 1}, {v - 1, v - 2}};
          const bool allowed[3] = {v <= 12, v <= 13, v > 3};
          for (int t = 0; t < 3 && !run; ++t) {
            if (!allowed[t]) continue;
            int x = FirstOfValue(deck, tries[t].first), y = FirstOfValue(deck, tries[t].second);
            if (x >= 0 && y >= 0) {
              a = x;
              b = y;
              run = true;
              label = " Special Card Run : ";
            }
          }
        }
        // Reached when no run was drawn for, or when none could be completed from the remaining
        // cards.
        if (!run) {
          // A pair is also the fallback when fewer than two cards of the suit are left, so the
          // colour branch can count on finding both.
          if (Draw100() < 30 || CountOfSuit(deck, s) < 2) {
            int x = FirstOfValue(deck, v);
            if (x >= 0) {
              a = x;
              // The third card is simply the neighbour in the deck: the next one, or the previous
              // one when x is the last index.
              b = x + 1 < static_cast<int>(deck.size()) ? x + 1 : x - 1;
              label = " Special Card Double : ";
            }
          } else {
            for (size_t i = 0; i < deck.size(); ++i)
              if (deck[i].Type == s) {
                if (a < 0)
                  a = static_cast<int>(i);
                else {
                  b = static_cast<int>(i);
                  break;
                }
              }
            label = " Special Card Color : ";
          }
        }
      }
    }
    std::vector<Card> hand{first};
    const int n = static_cast<int>(deck.size());
    // Both positions are still -1 for an unsteered hand or a pair without a match; those go to the
    // plain draw.
    if (a >= 0 && b >= 0 && a < n && b < n && a != b) {
      hand.push_back(deck[static_cast<size_t>(a)]);
      hand.push_back(deck[static_cast<size_t>(b)]);
      // The higher index goes first. With 5 and 9, erasing 5 first would move the card at 9 to 8.
      deck.erase(deck.begin() + std::max(a, b));
      deck.erase(deck.begin() + std::min(a, b));
    } else {
      // Plain: two more random cards.
      label.clear();
      for (int k = 0; k < 2; ++k) {
        std::uniform_int_distribution<size_t> pick(0, deck.size() - 1);
        size_t i = pick(random);
        hand.push_back(deck[i]);
        deck.erase(deck.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    std::string line = "Player " + std::to_string(player) + " - " + label;
    for (size_t i = 0; i < hand.size(); ++i) line += (i ? " , " : "") + hand[i].ToString();
    platform::Log("Demo", line);
    text += (text.empty() ? "" : "\n") + line;
    if (lbl) lbl->SetText(text);
  }
}

}  // namespace kalvora
