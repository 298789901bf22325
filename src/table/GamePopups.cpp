// The side-show request put to the local player, and the comparison popup
// that plays when two hands are compared (side show, show, two-hand result).
#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "table/CardObject.h"
#include "table/GameScene.h"
#include "table/MyPlayerController.h"
#include "table/PlayerController.h"
#include "ui/Popup.h"
#include "ui/SoundSetting.h"

namespace kalvora {

namespace {

// Seconds from the popup's opening to its effects, and from the win state to
// the second burst.
constexpr double kOpenWait = 0.33;
constexpr double kWinWait = 0.25;
// The length of the closing state, after which the panel goes.
constexpr double kCloseWait = 0.25;

// With the target, the seat or its image missing, the target keeps the picture it had.
void ShowPicture(engine::RawImage* target, const PlayerController* seat) {
  if (target && seat && seat->profileImage) target->texture = seat->profileImage->texture;
}

}  // namespace

// Records who asked on the local player, opens the popup, then tells the local player. Without a
// requester nothing changes.
void GameScene::ShowSideShowPopup(PlayerController* requester) {
  if (!requester) return;
  ShowPicture(SS_playerImage, requester);
  if (SS_detaile) SS_detaile->SetText(requester->playerName + " request you for sideshow.");
  auto* mine = dynamic_cast<MyPlayerController*>(myPlayer());
  if (mine) {
    // Set before OnSideShowAsked below, so the requester is already known when it runs.
    mine->sideShowUserId = requester->playerId;
    mine->sideShowUserSitIndex = requester->sitIndex;
  }
  if (sideShowPopup) sideShowPopup->OpenForcefully();
  if (mine) mine->OnSideShowAsked();
}

void GameScene::CloseSideShowPopup() {
  if (sideShowPopup && sideShowPopup->isOpen) sideShowPopup->CloseForcefully();
}

// First of three steps: this names the pair, setupSideshowResultCards turns up their cards,
// showSideShowResultPopup plays the result. If either seat is null, the stored null makes the
// other two steps return at once.
void GameScene::setupSideshowResult(PlayerController* p1, PlayerController* p2) {
  ssrP1 = p1;
  ssrP2 = p2;
  if (!ssrP1 || !ssrP2) return;
  ShowPicture(SSRPlayerImage1, ssrP1);
  ShowPicture(SSRPlayerImage2, ssrP2);
  if (SSRPlayerName1) SSRPlayerName1->SetText(ssrP1->playerName);
  if (SSRPlayerName2) SSRPlayerName2->SetText(ssrP2->playerName);
  for (auto* list : {&SSRPlayerCard1, &SSRPlayerCard2})
    for (CardObject* card : *list) {
      card->SetIsOpen(false);
      card->UpdateGUI();
    }
}

// Copies the hands from the seats' own cards, so the seats must have received theirs first. The
// shorter of the two lists sets how many are copied.
void GameScene::setupSideshowResultCards() {
  if (!ssrP1 || !ssrP2) return;
  const std::pair<std::vector<CardObject*>*, PlayerController*> pairs[] = {
      {&SSRPlayerCard1, ssrP1}, {&SSRPlayerCard2, ssrP2}};
  for (const auto& [list, seat] : pairs)
    for (std::size_t i = 0; i < list->size() && i < seat->cards2d.size(); ++i) {
      (*list)[i]->card = seat->cards2d[i]->card;
      (*list)[i]->SetIsOpen(true);
      (*list)[i]->UpdateGUI();
    }
}

void GameScene::showSideShowResultPopup(PlayerController* winner, float delay) {
  if (!ssrP1 || !ssrP2) return;
  // Worked out before the pair is cleared below, since the comparison needs ssrP1.
  const std::string state = winner == ssrP1 ? "SSRWin1" : "SSRWin2";
  // Clearing makes the pair good for one showing: a further call does nothing until
  // setupSideshowResult names a new pair.
  ssrP1 = nullptr;
  ssrP2 = nullptr;
  // A sequence still running would drive the same animator and box, and could hide the box in the
  // middle of the new one.
  if (sideShowResultSequence) StopCoroutine(sideShowResultSequence);
  sideShowResultSequence = StartCoroutine(SideShowResultSequence(state, delay));
}

// winState is taken by value because the caller's string is gone after the first wait. With a
// delay of 3.5 the waits are 0.33, 0.875, 0.25, 2.975 and 0.25, about 4.7 s in all.
engine::Coroutine GameScene::SideShowResultSequence(std::string winState, float delay) {
  if (SSRBox) SSRBox->SetActive(true);
  if (SSRWinMark1) SSRWinMark1->SetActive(false);
  if (SSRWinMark2) SSRWinMark2->SetActive(false);
  sideShowResultAnimator->Play("SSROpen");
  co_await engine::Seconds(kOpenWait);
  if (SSRParticle) SSRParticle->Play();
  if (SoundSetting::intance) SoundSetting::intance->playEffectSound(SSRSound, 50);
  co_await engine::Seconds(delay * 0.25);
  sideShowResultAnimator->Play(winState);
  if (engine::GameObject* mark = winState == "SSRWin1" ? SSRWinMark1 : SSRWinMark2)
    mark->SetActive(true);
  co_await engine::Seconds(kWinWait);
  if (SSRParticle) SSRParticle->Play();
  co_await engine::Seconds(delay * 0.85);
  sideShowResultAnimator->Play("SSRClose");
  co_await engine::Seconds(kCloseWait);
  if (SSRBox) SSRBox->SetActive(false);
  // Zero means nothing is running, so the next showing has no finished coroutine to stop.
  sideShowResultSequence = 0;
}

}  // namespace kalvora
