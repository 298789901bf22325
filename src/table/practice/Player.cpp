/*
 * Keeps one seat's cards and animates them. AddCard gathers them in the middle slot, OpenCard
 * spreads them and turns them up, and getCradList hands out pointers for an evaluator. The caller
 * must store the evaluation in game before calculatePoint, which shows it and starts the
 * alternation of replaced cards.
 */
#include "table/practice/Player.h"

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/Tween.h"
#include "platform/engine/ui/SceneFile.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(Player)

using engine::Coroutine;
using engine::GameObject;

namespace {

// Adds up the local turns from the object to the root.
float WorldRotation(const GameObject* go) {
  float r = 0;
  for (; go; go = go->parent()) r += go->rect.localRotation;
  return r;
}

constexpr float kDealMove = 0.2f;
constexpr float kOpenMove = 0.1f;
constexpr float kFlip = 0.2f;
constexpr double kHold = 2.0;

// The endless show of a replaced wild card: the other of the two cards
// (the evaluated one first) widens in, holds, and narrows out.
Coroutine Alternate(CardObject* view, rules::Card evaluated, rules::Card dealt) {
  GameObject* go = view->gameObject();
  // Read once before any tween, since the width is zero at the end of each turn and could not be
  // recovered then.
  const engine::Vec2 full = go->size();
  const rules::Card shown[2] = {evaluated, dealt};
  // The index flips between 0 and 1 without end. Each face takes 0.2 + 2.0 + 0.2 = 2.4 seconds.
  for (int i = 0;; i ^= 1) {
    view->card = shown[i];
    view->UpdateGUI();
    engine::DOSize(go, full, kFlip).SetEase(engine::Ease::OutQuad);
    co_await engine::Seconds(kFlip + kHold);
    engine::DOSize(go, {0, full.y}, kFlip).SetEase(engine::Ease::InQuad);
    co_await engine::Seconds(kFlip);
  }
}

}  // namespace

// A slot's own picture (a faint outline) shows only while it is empty.
static void ShowSlot(GameObject* slot, bool empty) {
  if (auto* outline = slot->GetComponent<engine::Image>()) outline->SetEnabled(empty);
}

void ReparentInPlace(GameObject* go, GameObject* parent) {
  // Place and turn must be read before the parent changes.
  const engine::Vec2 at = go->position();
  const float turn = WorldRotation(go);
  go->SetParent(parent);
  go->SetPosition(at);
  // Subtracting the new parent's turn keeps the total: an object at 30 under a parent at 90 gets
  // -60.
  go->rect.localRotation = turn - WorldRotation(parent);
}

void Player::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("cardPos", cardPos);
  b.Bind("winParticle", winParticle);
  b.Bind("lblName", lblName);
  b.Bind("lblHandType", lblHandType);
}

void Player::Configure(const nlohmann::json& p) {
  // A missing or non-string name leaves playerName as it was.
  if (auto it = p.find("playerName"); it != p.end() && it->is_string())
    playerName = it->get<std::string>();
}

void Player::Start() {
  if (lblName) lblName->SetText(playerName);
  if (lblHandType) lblHandType->SetText("");
  cards.clear();
}

void Player::AddCard(CardObject* card) {
  // The middle slot is index 1, so at least two slots are needed.
  if (!card || cardPos.size() < 2) return;
  GameObject* go = card->gameObject();
  ReparentInPlace(go, cardPos[1]);
  ShowSlot(cardPos[1], false);
  cards.push_back(card);
  // The target is relative to the slot, so this depends on the reparenting above.
  engine::DOLocalMove(go, {0, 0}, kDealMove).SetEase(engine::Ease::OutQuad);
  engine::DORotate(go, 0, kDealMove).SetEase(engine::Ease::OutQuad);
}

void Player::OpenCard() {
  for (size_t i = 0; i < cards.size() && i < cardPos.size(); ++i) {
    GameObject* go = cards[i]->gameObject();
    ReparentInPlace(go, cardPos[i]);
    ShowSlot(cardPos[i], false);
    engine::DOLocalMove(go, {0, 0}, kOpenMove);
    engine::DORotate(go, 0, kOpenMove);
    cards[i]->SetIsOpen(true);
  }
}

std::span<rules::Card*> Player::getCradList() {
  size_t n = std::min(cards.size(), list_.size());
  // These point into the card views themselves, so they hold only while the views exist; at most
  // three are given.
  for (size_t i = 0; i < n; ++i) list_[i] = &cards[i]->card;
  return {list_.data(), n};
}

void Player::calculatePoint(bool showPoints) {
  if (!game.result) {
    // Fewer than three cards: no hand to show.
    result = rules::HandDetail{};
    if (lblHandType) lblHandType->SetText("");
    return;
  }
  result = *game.result;
  if (lblHandType)
    lblHandType->SetText(showPoints ? std::to_string(result.point)
                                    : std::string(rules::HandTypeName(result.handType)));
  for (size_t i = 0; i < cards.size() && i < game.cards.size(); ++i) {
    // Both cards are copied, because Alternate outlives this call and overwrites the view's card.
    const rules::Card evaluated = *game.cards[i];
    const rules::Card dealt = cards[i]->card;
    if (evaluated.Type != dealt.Type || evaluated.Value != dealt.Value)
      cards[i]->StartCoroutine(Alternate(cards[i], evaluated, dealt));
  }
}

}  // namespace kalvora
