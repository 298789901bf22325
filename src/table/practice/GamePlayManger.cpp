/*
 * Plays one practice round, from the choice of variation to the winner. onDeal freezes the choice,
 * builds the deck and starts the Deal coroutine, which shuffles, hands the cards to the seats and
 * turns them up. The result button appears at the end of that coroutine, and onResultPress then
 * evaluates each seat and compares the points. Another round starts by reloading the scene, as
 * nothing here sets dealing_ back.
 */
#include "table/practice/GamePlayManger.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Tween.h"
#include "platform/services/Log.h"
#include "platform/services/PreferenceStore.h"
#include "rules/CardJson.h"
#include "rules/GameRules.h"
#include "rules/HandDetail.h"
#include "rules/Variations.h"
#include "rules/WildCardGame.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(GamePlayManger)

using engine::Coroutine;
using engine::GameObject;
using rules::Card;
using rules::CardType;
using rules::CardValue;

namespace {

constexpr double kShuffleWait = 1.0;
// Shorter than the 0.2 second flight of a card in Player.cpp, so consecutive cards overlap in the
// air.
constexpr double kBetweenCards = 0.15;
constexpr double kBeforeOpen = 1.5;
constexpr double kBeforeResult = 1.5;

void OnClick(GameObject* go, std::function<void()> fn) {
  if (!go) return;
  if (auto* b = go->GetComponent<engine::Button>()) b->onClick.Add(std::move(fn));
}

}  // namespace

void GamePlayManger::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("messageLbl", messageLbl);
  b.Bind("wildcardsLbl", wildcardsLbl);
  b.Bind("dropdown", dropdown);
  b.Bind("dealBtn", dealBtn);
  b.Bind("resultBtn", resultBtn);
  b.Bind("resetBtn", resetBtn);
  b.Bind("cardPrefab", cardPrefab);
  b.Bind("deckContainer", deckContainer);
  b.Bind("players", players);
  b.BindOptional("sound", sound);
}

void GamePlayManger::Awake() {
  OnClick(dealBtn, [this] { onDeal(); });
  OnClick(resultBtn, [this] { onResultPress(); });
  OnClick(resetBtn, [this] { ResetGame(); });
}

void GamePlayManger::Start() {
  // The seats show their names themselves (Player::Start).
  deck.clear();
  wildcards.clear();
  if (resultBtn) resultBtn->SetActive(false);
  if (resetBtn) resetBtn->SetActive(false);
  if (messageLbl) messageLbl->SetText("");
  if (wildcardsLbl) wildcardsLbl->SetText("");
  const auto stored = platform::Preferences().GetInt(kVariationKey, 0);
  // Restores the stored choice without raising a change; the listener that saves later choices is
  // added afterwards.
  dropdown->SetValueWithoutNotify(static_cast<int>(stored));
  dropdown->onValueChanged.Add([](int v) { platform::Preferences().SetInt(kVariationKey, v); });
}

int GamePlayManger::variation() const {
  return dropdown ? dropdown->value() : 0;
}

void GamePlayManger::Play(const char* clip, float volume) {
  if (sound)
    if (auto c = engine::Assets::LoadAudio(clip)) sound->PlayOneShot(c, volume);
}

void GamePlayManger::createDeck() {
  // Face Off keeps five values in four suits, 20 cards, which is still enough for five seats of
  // three.
  const int lowest = variation() == rules::Variation::FaceOff ? 10 : 2;
  for (int suit = 1; suit <= 4; ++suit)
    for (int value = lowest; value <= 14; ++value) {
      GameObject* go = engine::Instantiate(engine(), cardPrefab, deckContainer);
      CardObject* view = go ? go->GetComponent<CardObject>() : nullptr;
      if (!view) {
        platform::Log("GamePlayManger", "the card template has no CardObject");
        return;
      }
      Card card(static_cast<CardType>(suit), static_cast<CardValue>(value));
      go->name = std::string(rules::CardTypeName(card.Type)) + "_" +
                 std::string(rules::CardValueName(card.Value));
      view->card = card;
      view->SetIsOpen(false);
      deck.push_back(view);
      platform::Log("GamePlayManger", rules::CardToJson(card).dump());
    }
}

void GamePlayManger::onDeal() {
  // Once set, the flag turns away further presses, so a second deck is never built over the first.
  if (dealing_ || !dropdown) return;
  dealing_ = true;
  if (dealBtn) dealBtn->SetActive(false);
  // onResultPress reads the drop-down again, so it must still show the variation the deck and wild
  // cards were made for.
  dropdown->locked = true;
  dropdown->expanded = false;
  messageLbl->SetText("");
  const int code = variation();
  // AK47 has four fixed wild values and Joker draws one from 2 to 14. For the other variations the
  // list stays empty and the label is not written.
  wildcards.clear();
  if (code == rules::Variation::AK47) {
    wildcards = {CardValue::Ace, CardValue::King, CardValue::Four, CardValue::Seven};
  } else if (code == rules::Variation::Joker) {
    std::uniform_int_distribution<int> pick(2, 14);
    wildcards = {static_cast<CardValue>(pick(random))};
  }
  createDeck();
  if (!wildcards.empty()) {
    std::string text = "Wild Card : \n ";
    for (CardValue v : wildcards) text += std::string(rules::CardValueName(v)) + " , ";
    wildcardsLbl->SetText(text);
  }
  StartCoroutine(Deal());
}

Coroutine GamePlayManger::Deal() {
  messageLbl->SetText("Dealing Card to Players...");
  // A Fisher-Yates shuffle: each position swaps with a random one from itself to the end. Testing
  // i + 1 keeps an empty deck from wrapping size() - 1 around.
  for (size_t i = 0; i + 1 < deck.size(); ++i) {
    std::uniform_int_distribution<size_t> pick(i, deck.size() - 1);
    std::swap(deck[i], deck[pick(random)]);
  }
  // The pile as it now lies: the top card drawn last, each a little higher.
  for (size_t i = 0; i < deck.size(); ++i) {
    GameObject* go = deck[i]->gameObject();
    go->SetSiblingIndex(static_cast<int>(deck.size() - 1 - i));
    // With 52 cards the top one has k = 51 and is shifted 17.85 units, while the bottom one stays
    // at zero.
    const float k = static_cast<float>(deck.size() - 1 - i);
    go->rect.anchoredPosition = {-k * 0.35f, k * 0.35f};
  }
  Play("Sounds/Shuffle");
  co_await engine::Seconds(kShuffleWait);
  messageLbl->SetText("");
  // One card to each seat per round, so five seats take 15 cards in 2.25 seconds of waits.
  for (int round = 0; round < 3; ++round)
    for (Player* p : players) {
      if (deck.empty()) break;
      CardObject* top = deck.front();
      p->AddCard(top);
      // Removes just the pointer; the view lives on under the seat that received it.
      deck.erase(deck.begin());
      Play("Sounds/Deal", 0.8f);
      co_await engine::Seconds(kBetweenCards);
    }
  co_await engine::Seconds(kBeforeOpen);
  for (Player* p : players) p->OpenCard();
  Play("Sounds/CardSeen");
  co_await engine::Seconds(kBeforeResult);
  // Shown last, so that the seats are evaluated after their cards are dealt and open.
  if (resultBtn) resultBtn->SetActive(true);
}

void GamePlayManger::onResultPress() {
  // Hidden at once because calculatePoint starts endless animations, which a second press would
  // start again on the same cards.
  if (resultBtn) resultBtn->SetActive(false);
  if (resetBtn) resetBtn->SetActive(true);
  const int code = variation();
  for (Player* p : players) {
    std::span<Card*> list = p->getCradList();
    switch (code) {
      case rules::Variation::AK47:
      case rules::Variation::Joker:
        p->game = rules::WildCardGame(list, wildcards);
        break;
      case rules::Variation::LowestJoker:
        p->game = rules::LowestWildCardGame(list);
        break;
      case rules::Variation::NineNineNine:
        p->game = rules::Game999(list);
        break;
      // Muflis is ranked as an ordinary hand too; it differs below, where the target is the lowest
      // points.
      default:
        p->game = rules::SimpleGame(list);
        break;
    }
    p->calculatePoint(code == rules::Variation::NineNineNine);
  }
  // front() and back() below need at least one seat.
  if (players.empty()) return;
  // Sorting a copy leaves the seat order alone, and the stable sort lists tied winners in that
  // order.
  std::vector<Player*> order = players;
  std::stable_sort(order.begin(), order.end(), [](const Player* a, const Player* b) {
    return a->result.point > b->result.point;
  });
  // Muflis: the lowest hand wins, the last of the order (the fifth of five).
  const int target =
      code == rules::Variation::Muflis ? order.back()->result.point : order.front()->result.point;
  // All seats on the target points win together. With 50, 50 and 20 the first two draw, while
  // under Muflis the 20 wins alone.
  std::vector<Player*> winners;
  for (Player* p : order)
    if (p->result.point == target) winners.push_back(p);
  if (winners.size() == 1) {
    messageLbl->SetText(winners[0]->playerName + " is Winner");
  } else {
    std::string text = " Draw : ";
    for (Player* p : winners) text += p->playerName + " , ";
    messageLbl->SetText(text);
  }
  for (Player* p : winners)
    if (p->winParticle) p->winParticle->SetActive(true);
  Play("Sounds/Win");
}

// The reloaded scene brings a new component with dealing_ false, and Start puts the saved
// variation back.
void GamePlayManger::ResetGame() {
  // Loading the scene again restores everything; on the next frame, so that
  // the click that asked for it finishes first.
  engine().scenes().LoadSceneAsync(engine().scenes().activeSceneName());
}

}  // namespace kalvora
