// The turn ring with its half-time warning, and the new-round countdown.
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Tween.h"
#include "table/DealerManager.h"
#include "table/GameScene.h"
#include "table/PlayerController.h"
#include "table/TableNarration.h"
#include "ui/Popup.h"
#include "ui/SoundSetting.h"
#include "ui/Vibration.h"
#include "ui/Widgets.h"

namespace kalvora {

namespace {

// Seconds each countdown number takes, in its three steps.
constexpr float kCountGrow = 0.01f;
// With kCountGrow these make 0.01 + 0.74 + 0.25 = 1 second a number, so the six numbers take about
// six seconds. The 0.5 second tweens of the middle step fit inside its 0.74.
constexpr double kCountShow = 0.74;
constexpr double kCountGone = 0.25;

void Fade(engine::Image* image, float alpha, float seconds) {
  engine::DOFade(
      image, [image] { return image->color; }, [image](engine::Color c) { image->color = c; },
      alpha, seconds);
}

}  // namespace

// ------------------------------------------------------------- turn ring ---

void GameScene::ReStartTimer() {
  // Both repeats are cancelled first, since a turn can begin while the last one's are still
  // running and a second UpdateTimer repeat would tick the timer twice as fast.
  CancelInvoke("UpdateTimer");
  CancelInvoke("playClockTick");
  if (timerParticle) timerParticle->Clear();
  timer.Restart();
  // Draws the new turn at once; the repeat below first fires one tick later.
  UpdateTimer();
  InvokeRepeating("UpdateTimer", timer.tick, timer.tick);
  PlayerController* turn = currentTrunPlayer();
  if (turn && turn == myPlayer()) {
    Vibration().Vibrate();
    if (SoundSetting::intance) SoundSetting::intance->playPlayerTurnSound(myTurnSound);
  }
}

// One pass of the ring: Tick advances the time and decides, and this method carries out what the
// step asks for. It runs from the repeat and directly from ReStartTimer and StopTimer.
void GameScene::UpdateTimer() {
  PlayerController* turn = currentTrunPlayer();
  const bool local = turn && turn == myPlayer();
  const table::TurnTimer::Step step = timer.Tick(turn != nullptr, local);
  if (step.timedOut) {
    CancelInvoke("UpdateTimer");
    CancelInvoke("playClockTick");
    CloseSideShowPopup();
    GameManager::LogEvent("TURN_TIMEOUT");
  } else {
    // This branch uses turn without a null test, so it relies on Tick reporting timedOut when told
    // that nobody has the turn.
    if (timerAnimation) timerAnimation->value = step.ring;
    // The ring drawn around the player whose turn it is.
    if (turn->PlayerTimer)
      if (auto* ring = turn->PlayerTimer->GetComponent<engine::Image>())
        ring->fillAmount = step.ring;
  }
  if (step.startWarning) {
    Vibration().Vibrate();
    if (clockTickSound) {
      // Played directly because the repeat waits one interval. The interval is the clip's length,
      // so a 2 second clip starts again every 2 seconds; a length of zero falls back to 1 second.
      playClockTick();
      const double every = clockTickSound->length() > 0 ? clockTickSound->length() : 1.0;
      InvokeRepeating("playClockTick", every, every);
    }
    if (DealerManager::intance) DealerManager::intance->ShowTimeUpMessage();
    TableNarration::TimeRunningOut();
  }
  if (PlayerController* mine = myPlayer()) mine->UpdateBtn();
}

void GameScene::playClockTick() {
  // Checked on every tick, so the sound falls silent once the local player packs or the turn moves
  // on, even before the repeat is cancelled.
  PlayerController* turn = currentTrunPlayer();
  if (!turn || turn != myPlayer() || turn->isPacked) return;
  if (SoundSetting::intance) SoundSetting::intance->playPlayerTurnSound(clockTickSound);
}

void GameScene::StopTimer() {
  CancelInvoke("UpdateTimer");
  CancelInvoke("playClockTick");
  // Set before the final pass below, so that Tick works from the full time and not from what the
  // stopped turn had left.
  timer.current = timer.total;
  if (timerParticle) timerParticle->Clear();
  UpdateTimer();
}

// ------------------------------------------------------- round countdown ---

void GameScene::StartNewRoundMessage() {
  ShowTabelMessage("New round starting ", true);
  // A repeated call renews the message but lets the running numbers go on.
  if (countdownRunning()) return;
  newRoundAnimation = StartCoroutine(CountdownSequence());
}

engine::Coroutine GameScene::CountdownSequence() {
  if (SR_glow) SR_glow->Play();
  for (int i = 6; i >= 1; --i) {
    engine::GameObject* front = SR_img1->gameObject();
    engine::GameObject* back = SR_img2->gameObject();
    // The number itself is the index, so entry 0 is not used; with a shorter list the images keep
    // the sprite they had.
    if (static_cast<std::size_t>(i) < SR_sprites.size()) {
      SR_img1->sprite = SR_sprites[static_cast<std::size_t>(i)];
      SR_img2->sprite = SR_sprites[static_cast<std::size_t>(i)];
    }
    engine::DOScale(front, 2, kCountGrow);
    engine::DOScale(back, 2, kCountGrow);
    Fade(SR_img1, 0, kCountGrow);
    Fade(SR_img2, 0.5f, kCountGrow);
    co_await engine::Seconds(kCountGrow);
    engine::DOScale(front, 1, 0.5f).SetEase(engine::Ease::InOutBounce);
    Fade(SR_img1, 0.5f, 0.5f);
    engine::DOScale(back, 1, 0.15f).SetEase(engine::Ease::InOutBounce);
    Fade(SR_img2, 1, 0.15f);
    if (SoundSetting::intance)
      SoundSetting::intance->playEffectSound(i == 1 ? SR_sound1 : SR_sound, 50);
    co_await engine::Seconds(kCountShow);
    engine::DOScale(front, 0, 0.15f);
    engine::DOScale(back, 0, 0.15f);
    Fade(SR_img1, 0, 0.5f);
    Fade(SR_img2, 0, 0.15f);
    co_await engine::Seconds(kCountGone);
  }
  if (SR_glow) SR_glow->Stop();
  // Makes countdownRunning() false again, so the next round can start a countdown.
  newRoundAnimation = 0;
}

void GameScene::StopNewRoundMessage() {
  HideTableMessage();
  if (newRoundAnimation) StopCoroutine(newRoundAnimation);
  // A stopped sequence does not reach its own last lines, so the id and the glow are reset here.
  newRoundAnimation = 0;
  if (SR_glow) SR_glow->Stop();
  for (engine::Image* image : {SR_img1, SR_img2}) {
    if (!image) continue;
    // Scale tweens belong to the game object and fades to the image, hence two kills. They come
    // before the shrink below, which they would otherwise end too.
    engine::Tweens().Kill(image->gameObject());
    engine::Tweens().Kill(image);
    engine::DOScale(image->gameObject(), 0, 0.1f);
  }
}

}  // namespace kalvora
