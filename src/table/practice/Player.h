// One seat of the practice bench: its name, three card slots, the dealt
// card views, their evaluation and the winner's mark.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Graphics.h"
#include "rules/HandDetail.h"
#include "rules/SimpleGame.h"
#include "table/CardObject.h"

namespace kalvora {

class Player : public engine::Component {
 public:
  std::string playerName;
  std::vector<engine::GameObject*> cardPos;  // three slots, left to right
  engine::GameObject* winParticle = nullptr;
  rules::SimpleGame game;
  engine::Text* lblName = nullptr;
  engine::Text* lblHandType = nullptr;
  std::vector<CardObject*> cards;
  rules::HandDetail result;

  // Takes a card from the deck: into the middle slot, moving there.
  void AddCard(CardObject* card);
  // Spreads the cards into their slots and turns them up.
  void OpenCard();
  // The dealt cards, in dealt order. The list lives in the seat (evaluators
  // keep it and may sort it), and is filled anew on each call.
  std::span<rules::Card*> getCradList();
  // Shows the evaluation: the points (999) or the hand type's name, and
  // starts the alternation of every card the evaluator replaced.
  void calculatePoint(bool showPoints);

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& properties) override;
  void Start() override;

 private:
  std::array<rules::Card*, 3> list_{};
};

// Moves an object under another parent where it stands on the canvas (same
// place, same turn), ready to be tweened into its new slot.
void ReparentInPlace(engine::GameObject* go, engine::GameObject* parent);

}  // namespace kalvora
