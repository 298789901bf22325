/*
 * Runs the timed choice of a variation on the table. Offer picks either the selectable list or the
 * waiting banner, and both start one shared countdown that writes the seconds to two labels. Awake
 * fills the parallel lists of codes and buttons that the autoplay press looks up later. A pick, a
 * timeout and an outside Stop all end in StopTimer, which cancels the pending calls and hides both
 * views.
 */
#include "table/VariationPopupManager.h"

#include <charconv>
#include <cmath>
#include <random>
#include <string_view>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/EventName.h"
#include "protocol/Requests.h"
#include "table/Autoplay.h"
#include "table/PlayerController.h"
#include "ui/Popup.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(VariationPopupManager)

namespace {
constexpr std::string_view kTick = "UpdateTimer";
constexpr std::string_view kAutoplay = "AutoplayVariation";
}  // namespace

void VariationPopupManager::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("variationSelectionPopup", variationSelectionPopup);
  b.Bind("variationScroll", variationScroll);
  b.Bind("timerText", timerText);
  b.Bind("variationPopup", variationPopup);
  b.Bind("otherTimerText", otherTimerText);
  b.Bind("playerDetailText", playerDetailText);
  b.Bind("playerImage", playerImage);
}

void VariationPopupManager::Awake() {
  intance = this;
  if (variationScroll && variationScroll->content)
    for (const auto& child : variationScroll->content->children()) {
      const std::string& name = child->name;
      std::int64_t code = -1;
      if (name.size() < 2 || name[0] != 'V') continue;
      // The number must reach the end of the name: "V12" gives 12, while "V12b" leaves end short
      // and is skipped.
      const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), code);
      auto* button = child->GetComponent<engine::Button>();
      if (ec != std::errc() || end != name.data() + name.size() || !button) continue;
      // Code and button are pushed together because ButtonFor pairs them by index.
      codes_.push_back(code);
      buttons_.push_back(button);
      button->onClick.Add([this, code] { OnSelectVariation(code); });
    }
  if (variationPopup) variationPopup->SetActive(false);
}

void VariationPopupManager::OnDestroy() {
  // If a newer instance has already taken the pointer, it must keep it.
  if (intance == this) intance = nullptr;
}

engine::Button* VariationPopupManager::ButtonFor(std::int64_t code) const {
  for (std::size_t i = 0; i < codes_.size(); ++i)
    if (codes_[i] == code) return buttons_[i];
  return nullptr;
}

void VariationPopupManager::showVariationSelection(float time) {
  // Written as a negation so that NaN is turned away along with zero and negative times.
  if (!(time > 0)) return;
  if (variationSelectionPopup) variationSelectionPopup->OpenForcefully();
  // A time of 0.5 truncates to 0, so StartTimer closes the list again before it returns. That is
  // why isOpen is tested below before an autoplay press is scheduled.
  StartTimer(time);
  // The autoplay policy presses one of the list's buttons after a moment's
  // thought, well inside the countdown, as a person would.
  if (Autoplay::policy != AutoplayPolicy::None && variationSelectionPopup &&
      variationSelectionPopup->isOpen)
    Invoke(kAutoplay, Autoplay::thinkSeconds, [this] { AutoplayPress(); });
}

void VariationPopupManager::AutoplayPress() {
  const auto code = Autoplay::ChooseVariation(
      Autoplay::policy, codes_,
      std::uniform_real_distribution<double>(0, 1)(ExtentionMethods::RandomSource()));
  if (!code) return;
  // Pressing the button itself takes the choice through the handler added in Awake, with its
  // open-list check.
  if (engine::Button* button = ButtonFor(*code)) button->Click();
}

void VariationPopupManager::showVariation(float time, PlayerController* dealer) {
  if (!(time > 0)) return;
  if (variationPopup) variationPopup->SetActive(true);
  StartTimer(time);
  // Without a dealer the banner still counts down, but keeps its previous picture and text.
  if (dealer) {
    if (playerImage && dealer->profileImage) playerImage->texture = dealer->profileImage->texture;
    if (playerDetailText)
      playerDetailText->SetText(dealer->playerName + " is selecting variation.");
  }
}

void VariationPopupManager::Offer(float time, PlayerController* dealer, PlayerController* local) {
  if (dealer && dealer == local)
    showVariationSelection(time);
  else
    showVariation(time, dealer);
}

void VariationPopupManager::StartTimer(float seconds) {
  timeLeft = static_cast<std::int32_t>(std::trunc(seconds));
  // Drops the tick of an earlier countdown, so that two never lower timeLeft together.
  CancelInvoke(kTick);
  UpdateTimer();
  // The countdown may have ended at once (a second or less left).
  if (timeLeft >= 1) InvokeRepeating(kTick, 1, 1, [this] { UpdateTimer(); });
}

void VariationPopupManager::UpdateTimer() {
  const std::int32_t shown = timeLeft;
  if (timerText) timerText->SetText(std::to_string(shown));
  if (otherTimerText) otherTimerText->SetText(std::to_string(shown));
  // Lowered before the end test, because StartTimer reads it to decide whether to repeat. From 3.9
  // the labels show 3, 2, 1 a second apart, and the tick that shows 1 also closes the views.
  timeLeft -= 1;
  if (shown <= 1) {
    GameManager::LogEvent("VARIATION_TIMEOUT");
    StopTimer();
  }
}

void VariationPopupManager::StopTimer() {
  CancelInvoke(kTick);
  // A press still waiting must not land on a list opened later.
  CancelInvoke(kAutoplay);
  if (variationSelectionPopup && variationSelectionPopup->isOpen)
    variationSelectionPopup->CloseForcefully();
  if (variationPopup) variationPopup->SetActive(false);
  if (variationScroll) variationScroll->SetVerticalNormalizedPosition(1);
}

void VariationPopupManager::OnSelectVariation(std::int64_t code) {
  // Only from the open list: a press after the list closed sends nothing.
  if (!variationSelectionPopup || !variationSelectionPopup->isOpen) return;
  // Closing comes before sending, so a second press fails the isOpen test above.
  StopTimer();
  const protocol::Json request = protocol::request::SelectTableVariation(
      GameManager::UserId.get(), GameManager::RoomId, GameManager::CurrencyType.get(),
      GameManager::RoomType, static_cast<std::int32_t>(GameManager::RoomDealSitIndex),
      GameManager::RoomDealUserId, GameManager::RoomBootAmount, code);
  GameManager::LogEvent("VARIATION_SELECT_" + std::string(GameManager::GetVariationName(code)));
  ExtentionMethods::Log("SELECT_TABLE_VARIATION " + request.dump());
  if (GeneralFunction::intance)
    GeneralFunction::intance->Channel().Send(protocol::EventName::SELECTVARIATION, request);
}

}  // namespace kalvora
