// The practice bench: a stand-alone deal for trying the hand rules. The
// tester picks a variation, deals three cards to each seat from a deck built
// here, turns them up, and sees every hand, the replaced wild cards and the
// winner. Nothing here talks to a server or touches a balance.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "platform/engine/ui/SceneFile.h"
#include "rules/Card.h"
#include "table/CardObject.h"
#include "table/practice/Player.h"

namespace kalvora {

class GamePlayManger : public engine::Component {
 public:
  engine::Text* messageLbl = nullptr;
  engine::Text* wildcardsLbl = nullptr;
  engine::Dropdown* dropdown = nullptr;  // index = variation code (0 to 6)
  engine::GameObject* dealBtn = nullptr;
  engine::GameObject* resultBtn = nullptr;
  engine::GameObject* resetBtn = nullptr;
  engine::PrefabRef cardPrefab;
  engine::GameObject* deckContainer = nullptr;
  std::vector<Player*> players;
  std::vector<CardObject*> deck;  // undealt, top first
  std::vector<rules::CardValue> wildcards;
  // Optional: the bench's sounds.
  engine::AudioSource* sound = nullptr;

  // The stored choice of variation.
  static constexpr const char* kVariationKey = "Variation";

  // The deal's randomness (a test may seed it).
  std::mt19937 random{std::random_device{}()};

  void onDeal();
  void onResultPress();
  void ResetGame();
  // A new deck under deckContainer, face down: Tens to Aces for Face Off,
  // else all 52, suit by suit.
  void createDeck();
  // The variation picked on the drop-down.
  int variation() const;

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void Start() override;

 private:
  engine::Coroutine Deal();
  void Play(const char* clip, float volume = 1);
  bool dealing_ = false;
};

}  // namespace kalvora
