/*
 * Plays the dealer: the speech bubble, the shuffle and deal, the cards' return to the deck, the
 * kiss after some of the tips, and the picture frames. StartDeailingCards fixes the order of the
 * seats in playerList, then DealSequence shuffles and has DealOne fly each card.
 * GameManager::isDealing is shared with the rest of the game: clearing it during a deal cuts the
 * shuffle short and speeds up the cards. Flights to and from the deck restore the card's layout
 * when they end, so a running flight is finished before a new one reads that layout. DealerFrames
 * only reads the dealer's animator and bubble to pick its picture.
 */
#include "table/DealerAnimation.h"
#include "table/TableNarration.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Tween.h"
#include "table/CardObject.h"
#include "table/DealerManager.h"
#include "table/GameScene.h"
#include "table/PlayerController.h"
#include "ui/Properties.h"
#include "ui/SoundSetting.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(DealerAnimation)
KALVORA_REGISTER_COMPONENT(DealerFrames)

namespace {

// The bubble wraps remarks at this many characters.
constexpr int kBubbleColumns = 26;

int RandomInt(int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(ExtentionMethods::RandomSource());
}

float Distance(engine::Vec2 a, engine::Vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

void DealerAnimation::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("dealerAnimator", dealerAnimator);
  b.Bind("deckAnimator", deckAnimator);
  b.Bind("chatMessageUI", chatMessageUI);
}

void DealerAnimation::Configure(const nlohmann::json& p) {
  ui::ReadProperty(p, "thnksWords", thnksWords);
  if (auto it = p.find("flyingLips"); it != p.end() && it->is_string())
    flyingLips = engine::LoadPrefab(it->get<std::string>());
  ui::ReadClip(p, "shuffleSound", shuffleSound);
  ui::ReadClip(p, "dealSound", dealSound);
}

void DealerAnimation::Awake() {
  if (chatMessageUI) {
    bubbleText_ = chatMessageUI->gameObject()->GetComponentInChildren<engine::Text>(true);
    chatMessageUI->alpha = 0;
  }
  kisses_.reserve(4);
}

// ---------------------------------------------------------------- bubble ---

void DealerAnimation::ShowMsg(const std::string& message) {
  if (!chatMessageUI) return;
  // The old sequence would otherwise fade the bubble out in the middle of the new remark, and a
  // running fade would fight the new one over alpha.
  if (bubbleSequence_) StopCoroutine(bubbleSequence_);
  engine::Tweens().Kill(chatMessageUI);
  if (bubbleText_) bubbleText_->SetText(ExtentionMethods::WrapText(message, kBubbleColumns));
  TableNarration::DealerSays(message);
  bubbleSequence_ = StartCoroutine(BubbleSequence());
}

engine::Coroutine DealerAnimation::BubbleSequence() {
  engine::CanvasGroup* group = chatMessageUI;
  // Each fade starts from the alpha of that moment, so a remark replacing a visible one does not
  // blink.
  auto fade = [group](float to) {
    return engine::DOValue(group, group->alpha, to, kBubbleFade,
                           [group](float a) { group->alpha = a; });
  };
  fade(1);
  // The fade is not awaited, so the stay counts from the start of the fade in.
  co_await engine::Seconds(kBubbleStay);
  fade(0);
  bubbleSequence_ = 0;
}

std::string DealerAnimation::bubbleText() const {
  return bubbleText_ && chatMessageUI && chatMessageUI->alpha > 0 ? bubbleText_->text()
                                                                  : std::string();
}

std::string DealerAnimation::getThanksWord() {
  // Also keeps the random pick below from getting the range 0 to -1.
  if (thnksWords.empty()) return "Thank you";
  return thnksWords[static_cast<std::size_t>(
      RandomInt(0, static_cast<int>(thnksWords.size()) - 1))];
}

void DealerAnimation::Claping() {
  if (dealerAnimator) dealerAnimator->SetTrigger("Claping");
}

// ---------------------------------------------------------------- dealing ---

void DealerAnimation::StartDeailingCards() {
  GameManager::isDealing = true;
  playerList.clear();
  GameScene* table = GameScene::intance;
  if (table)
    for (PlayerController* seat : table->players)
      if (seat->isActive() && !seat->isPacked) playerList.push_back(seat);
  std::sort(playerList.begin(), playerList.end(),
            [](const PlayerController* a, const PlayerController* b) {
              return a->sitIndex < b->sitIndex;
            });
  for (PlayerController* seat : playerList) seat->UpdateBtn();
  // The seats up to the coin's go to the end, in order: the deal starts
  // after the dealer coin and ends on it.
  std::stable_partition(playerList.begin(), playerList.end(), [](const PlayerController* s) {
    // With seats 0, 1, 2 and 4 and the coin at 1, the order becomes 2, 4, 0, 1. The partition
    // keeps each part in its existing order, which is why the list is sorted first.
    return s->sitIndex > GameManager::RoomDealSitIndex;
  });
  if (dealSequence_) StopCoroutine(dealSequence_);
  dealSequence_ = StartCoroutine(DealSequence());
}

engine::Coroutine DealerAnimation::DealSequence() {
  if (deckAnimator) deckAnimator->SetBool("Shuffle", true);
  co_await engine::Seconds(kShuffleLead);
  if (SoundSetting::intance) SoundSetting::intance->playEffectSound(shuffleSound, 50);
  // Waiting in short steps lets other code end the shuffle by clearing isDealing, at most about
  // one step late.
  for (double t = 0; t < kShuffle && GameManager::isDealing; t += kShuffleStep)
    co_await engine::Seconds(kShuffleStep);
  if (deckAnimator) deckAnimator->SetBool("Shuffle", false);
  if (GameManager::isDealing) co_await engine::Seconds(kAfterShuffle);
  const float c = GameManager::isDealing ? kCardTime : kQuickCardTime;
  const std::size_t count = playerList.size();
  for (std::size_t i = 0; count > 0 && i < 3 * count; ++i) {
    // With 4 seats, i = 5 is the second card of the second seat: one card each per round, three
    // rounds. A seat without that card still takes its time and sound.
    PlayerController* seat = playerList[i % count];
    const std::size_t card = i / count;
    if (card < seat->cards2d.size()) DealOne(seat->cards2d[card]->gameObject(), c);
    if (SoundSetting::intance) SoundSetting::intance->playEffectSound(dealSound, 50);
    // Half a flight, so the next card leaves while this one is still on its way.
    co_await engine::Seconds(c / 2);
  }
  co_await engine::Seconds(kAfterDeal);
  GameManager::isDealing = false;
  dealSequence_ = 0;
  if (GameScene::intance)
    if (PlayerController* mine = GameScene::intance->myPlayer()) mine->UpdateBtn();
}

void DealerAnimation::DealOne(engine::GameObject* go, float seconds) {
  auto* card = go->GetComponent<CardObject>();
  // Once dealing has been cut short, a card keeps the side it shows.
  if (card && GameManager::isDealing) {
    card->SetIsOpen(false);
    card->UpdateGUI();
  }
  // Finishes a flight still under way, which puts the card back in its own place. Reading the
  // layout below without this would take a point in mid-flight for the card's home.
  engine::Tweens().Kill(go, true);
  const engine::Vec2 place = go->rect.anchoredPosition;
  const engine::Vec2 size = go->rect.sizeDelta;
  const float rotation = go->rect.localRotation;
  engine::GameObject* deck = deckAnimator ? deckAnimator->gameObject() : gameObject();
  go->SetPosition(deck->position());
  go->SetSize(deck->size());
  // sendCardToDeck leaves its cards inactive, so they are switched on again here.
  go->SetActive(true);
  engine::DOSize(go, size, seconds);
  engine::DOLocalMove(go, place, seconds);
  // Two full turns end at the same angle, and writing back the starting value keeps the 720 from
  // adding up deal after deal.
  engine::DORotate(go, rotation + 720, seconds)
      .OnComplete([ref = go->ref(), place, size, rotation] {
        if (!ref) return;
        ref->rect.anchoredPosition = place;
        ref->rect.sizeDelta = size;
        ref->rect.localRotation = rotation;
        ref->rect.localScale = {1, 1, 1};
      });
}

// ------------------------------------------------------------- collecting ---

void DealerAnimation::sendCardToDeck(PlayerController* seat) {
  if (!seat) return;
  engine::GameObject* deck = deckAnimator ? deckAnimator->gameObject() : gameObject();
  for (CardObject* card : seat->cards2d) {
    engine::GameObject* go = card->gameObject();
    card->SetIsOpen(false);
    card->UpdateGUI();
    engine::Tweens().Kill(go, true);
    // The card flies as a child of the deck, so its parent and its slot among the siblings are
    // remembered along with its layout.
    engine::GameObject* home = go->parent();
    const int index = go->siblingIndex();
    const engine::Vec2 place = go->rect.anchoredPosition;
    const engine::Vec2 size = go->rect.sizeDelta;
    const float rotation = go->rect.localRotation;
    // Read before the change of parent and set again after it, so the card does not jump.
    const engine::Vec2 at = go->position();
    go->SetParent(deck);
    go->rect.localScale = {1, 1, 1};
    go->SetPosition(at);
    engine::DOSize(go, deck->size(), kCollect);
    engine::DOMove(go, deck->position(), kCollect)
        .OnComplete([ref = go->ref(), home = home->ref(), index, place, size, rotation] {
          if (!ref) return;
          if (home) ref->SetParent(home.get(), index);
          ref->rect.anchoredPosition = place;
          ref->rect.sizeDelta = size;
          ref->rect.localRotation = rotation;
          ref->SetActive(false);
        });
  }
}

// ----------------------------------------------------------- flying kiss ---

void DealerAnimation::TipAnimation(PlayerController* seat) {
  if (tipsCount > 0) {
    --tipsCount;
    return;
  }
  // With 5 drawn, the next five tips only count down and the sixth gets its turn. Drawing before
  // the checks below means a turn without lips or a picture is used up too.
  tipsCount = RandomInt(5, 7);
  if (seat && seat->isMyPlayer && DealerManager::intance) DealerManager::intance->ShowTipMessage();
  engine::GameObject* lips = gameObject()->Find("Model/Lips");
  if (!lips && DealerManager::intance && DealerManager::intance->dealerObject)
    lips = DealerManager::intance->dealerObject->Find("Lips");
  if (!lips || !flyingLips || !seat || !seat->profileImage) return;
  engine::GameObject* kiss = engine::Instantiate(engine(), flyingLips, gameObject());
  if (!kiss) return;
  kiss->SetPosition(lips->position());
  kiss->rect.localScale = {0.2f, 0.2f, 1};
  const engine::Vec2 target = seat->profileImage->gameObject()->position();
  // The flight takes longer the farther the picture, scaled by the length
  // of the last frame (a frame of at least 1/60 s, so a kiss never jumps).
  const float frame = std::max(static_cast<float>(engine().time().deltaTime), 1.0f / 60);
  // A distance of 500 at 1/60 s gives 500 * 0.07 / 60, about 0.58 s.
  const float t = Distance(lips->position(), target) * 0.07f * frame;
  engine::Ref<engine::GameObject> ref = kiss->ref();
  kisses_.push_back(ref);
  engine::DOMove(kiss, target, t);
  engine::DOScale(kiss, 1.0f, t).OnComplete([ref] {
    if (!ref) return;
    // Counted from the landing, the squeeze runs from 0.3 to 0.7 s (two loops of 0.2), the growth
    // from 0.7 to 1.2 and the fade from 1.1 to 1.6.
    engine::DOScale(ref.get(), engine::Vec3{0.7f, 1.3f, 1}, 0.2f)
        .SetLoops(2, engine::LoopType::Yoyo)
        .SetDelay(0.3f);
    engine::DOScale(ref.get(), 3.0f, 0.5f).SetDelay(0.3f + 0.4f);
    auto* image = ref->GetComponent<engine::Image>();
    if (image)
      engine::DOValue(image, 1, 0, 0.5f, [image](float a) { image->color.a = a; }).SetDelay(1.1f);
    // An empty tween used as a timer: 1.6 is the fade's delay of 1.1 plus its 0.5, so the kiss is
    // destroyed once it has faded out.
    engine::DOValue(ref.get(), 0, 1, 1.6f, [](float) {}).OnComplete([ref] {
      if (ref) ref->engine().Destroy(ref.get());
    });
  });
}

int DealerAnimation::flyingKisses() const {
  int n = 0;
  for (const auto& k : kisses_) n += k && !k->destroyed();
  return n;
}

// ----------------------------------------------------------------- frames ---

void DealerFrames::Configure(const nlohmann::json& p) {
  ui::ReadSprites(p, "frames", frames);
}

void DealerFrames::Awake() {
  image_ = gameObject()->GetComponent<engine::Image>();
  // The nearest dealer above wins; without one, only Idle and Blink are ever chosen.
  for (engine::GameObject* up = gameObject()->parent(); up && !dealer_; up = up->parent())
    dealer_ = up->GetComponent<DealerAnimation>();
}

// Clapping goes before talking, and talking before blinking. Talk and Idle alternate every kMouth,
// and only while the bubble is more than half visible, so the mouth rests during the faint part of
// a fade.
DealerFrames::Frame DealerFrames::Current(double now) const {
  if (dealer_ && dealer_->dealerAnimator && dealer_->dealerAnimator->IsInState("Claping"))
    return Clap;
  if (dealer_ && dealer_->chatMessageUI && dealer_->chatMessageUI->alpha > 0.5f)
    return std::fmod(now, 2 * kMouth) < kMouth ? Talk : Idle;
  return std::fmod(now, kBlinkEvery) < kBlink ? Blink : Idle;
}

void DealerFrames::Update() {
  if (!image_) return;
  const int f = Current(engine().time().time);
  // A frame the list does not hold leaves the last picture in place and shown_ unchanged.
  if (f == shown_ || static_cast<std::size_t>(f) >= frames.size()) return;
  shown_ = f;
  image_->sprite = frames[static_cast<std::size_t>(f)];
}

}  // namespace kalvora
