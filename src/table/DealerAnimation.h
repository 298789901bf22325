// The dealer on the table: the deck it shuffles and deals from and collects
// packed cards into, its speech bubble, its claps and the flying kiss it
// blows to a player after every few tips.
//
// Dealing runs as one step sequence on the dealer: the deck shuffles, then
// one card to every seat in dealing order, three rounds, from the seat after
// the dealer coin round to the coin's seat. Other table code may end the deal
// early by clearing GameManager::isDealing: the shuffle stops and the
// remaining cards fly out quickly.
//
// References: "dealerAnimator" (the character's animator), "deckAnimator"
// (the deck: its animator, and the point cards fly from and to),
// "chatMessageUI" (the bubble: a canvas group holding one text label).
// Properties: "thnksWords", "flyingLips" (template of the kiss), "shuffleSound",
// "dealSound".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "platform/engine/ui/SceneFile.h"

namespace kalvora {

class PlayerController;

class DealerAnimation : public engine::Component {
 public:
  engine::Animator* dealerAnimator = nullptr;
  std::vector<std::string> thnksWords{"Thank you",         "Bless you",
                                      "You’re too kind",   "Thanks a lot",
                                      "Thank you so much", "Thank you for helping me"};
  engine::PrefabRef flyingLips;
  engine::Animator* deckAnimator = nullptr;
  engine::CanvasGroup* chatMessageUI = nullptr;
  std::vector<PlayerController*> playerList;
  std::int32_t tipsCount = 5;
  engine::AudioClipRef shuffleSound, dealSound;

  // Timings of the deal, in seconds.
  static constexpr double kShuffleLead = 0.8;
  static constexpr double kShuffle = 3.5;
  static constexpr double kShuffleStep = 0.1;
  static constexpr double kAfterShuffle = 0.5;
  static constexpr float kCardTime = 0.4f;
  static constexpr float kQuickCardTime = 0.05f;
  static constexpr double kAfterDeal = 0.2;
  static constexpr float kCollect = 0.8f;
  static constexpr float kBubbleFade = 0.3f;
  static constexpr double kBubbleStay = 3;

  void StartDeailingCards();
  void sendCardToDeck(PlayerController* seat);
  void TipAnimation(PlayerController* seat);
  void ShowMsg(const std::string& message);
  std::string getThanksWord();
  void Claping();

  // For the table and tests: the bubble's text, kisses in the air, the deal
  // sequence while it runs.
  std::string bubbleText() const;
  int flyingKisses() const;
  bool dealingRuns() const { return dealSequence_ != 0; }

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;

 private:
  engine::Coroutine DealSequence();
  engine::Coroutine BubbleSequence();
  void DealOne(engine::GameObject* card, float seconds);

  engine::Text* bubbleText_ = nullptr;
  engine::SequenceId dealSequence_ = 0;
  engine::SequenceId bubbleSequence_ = 0;
  std::vector<engine::Ref<engine::GameObject>> kisses_;
};

// The drawn character's frames: standing, eyes closed, mouth open and
// clapping. The dealer blinks now and then, moves its mouth while its bubble
// shows and claps while its animator is in "Claping". Properties: "frames"
// (the four sprite paths in that order). On the character's own element,
// with an Image; the DealerAnimation is on an ancestor.
class DealerFrames : public engine::Component {
 public:
  std::vector<engine::SpriteRef> frames;
  static constexpr double kBlinkEvery = 3.2;
  static constexpr double kBlink = 0.15;
  static constexpr double kMouth = 0.16;

  enum Frame { Idle = 0, Blink = 1, Talk = 2, Clap = 3 };
  // The frame for this moment (also for tests).
  Frame Current(double now) const;

  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void Update() override;

 private:
  engine::Image* image_ = nullptr;
  DealerAnimation* dealer_ = nullptr;
  int shown_ = -1;
};

}  // namespace kalvora
