// Two routines of the practice bench that exercise the rules on random hands:
// a sweep of every variation over one random hand each (logged), and a deal
// of five hands that favours special hands (shown and logged).
#pragma once

#include <random>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Graphics.h"
#include "rules/Card.h"

namespace kalvora {

class Demo : public engine::Component {
 public:
  engine::Text* lbl = nullptr;
  std::vector<rules::Card> deck;
  // Optional controls of the scene: the two buttons and the panel that
  // shows lbl, with its close button.
  engine::GameObject* runBtn = nullptr;
  engine::GameObject* shuffleBtn = nullptr;
  engine::GameObject* panel = nullptr;
  engine::GameObject* closeBtn = nullptr;

  std::mt19937 random{std::random_device{}()};

  // For each variation 0 to 13: three random cards and the next as the
  // joker, evaluated, logged as "<name> : <evaluator as JSON>".
  void Run();
  // Five hands, each completed to a trio, run, pair or colour more often
  // than chance would; each a line of lbl.
  void Shuffle();

  // The lines Run logged last (also shown in lbl).
  const std::vector<std::string>& lastSweep() const { return sweep_; }

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;

 private:
  void FreshDeck();
  int Draw100();  // 0..99
  std::vector<std::string> sweep_;
};

}  // namespace kalvora
