/*
 * Runs the lobby's spin wheel. A button press spends a local spin or diamonds, startSpinWheel
 * checks the slot, and the coroutine SpinSequence sends the claim and plays the turn, lights,
 * banner and icons in timed steps. Balances live in GameManager: the claim's answer writes them
 * there and UpdateUI reads them when called, so the two never need to meet. stopSpinWheel is the
 * shared reset, run before a spin starts and whenever login data is taken; it restores the idle
 * state that SpinSequence otherwise reaches at its own end. Other code enters through intance and
 * the hooks set in Awake.
 */
#include "lobby/spin/SpinWheel.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <nlohmann/json.hpp>

#include "core/CoreSignals.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "lobby/HomeScene.h"
#include "lobby/spin/RewardsAds.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/SceneFile.h"
#include "protocol/EventName.h"
#include "protocol/Requests.h"
#include "protocol/messages/Wallet.h"
#include "ui/Popup.h"
#include "ui/Properties.h"
#include "ui/SoundSetting.h"
#include "ui/Widgets.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(SpinWheel)

namespace {

constexpr int kSlotDegrees = 30;
constexpr int kRewardIcons = 15;

// Both ends are included, so WholeRandom(0, 9) has ten outcomes.
int WholeRandom(int from, int to) {
  std::uniform_int_distribution<int> pick(from, to);
  return pick(ExtentionMethods::RandomSource());
}

engine::Text* TextOf(engine::GameObject* part) {
  return part->GetComponentInChildren<engine::Text>(true);
}

// Looks at the direct children first, so a part that has an image of its own still gives its icon
// child; the part's own image is the fallback.
engine::Image* ImageOf(engine::GameObject* part) {
  for (const auto& child : part->children())
    if (auto* image = child->GetComponent<engine::Image>()) return image;
  return part->GetComponent<engine::Image>();
}

}  // namespace

void SpinWheel::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("spinWheelPopup", spinWheelPopup);
  b.Bind("chipsLbl", chipsLbl);
  b.Bind("diamondLbl", diamondLbl);
  b.Bind("spinPriceLbl", spinPriceLbl);
  b.Bind("spinLbl", spinLbl);
  b.Bind("rewardLbl", rewardLbl);
  b.Bind("spinBtn1", spinBtn1);
  b.Bind("spinBtn2", spinBtn2);
  b.Bind("backBtn", backBtn);
  b.Bind("bgLightLine", bgLightLine);
  b.Bind("spinParts", spinParts);
  b.Bind("btnLbl", btnLbl);
  b.Bind("spinWheel", spinWheel);
  b.Bind("wheelShine", wheelShine);
  b.Bind("audioSource", audioSource);
  b.Bind("winAnimator", winAnimator);
  b.Bind("rewardAnimRect", rewardAnimRect);
  b.Bind("rewardIconTemplate", rewardIconTemplate);
  b.Bind("rewardAnimParticle", rewardAnimParticle);
  b.Bind("rewardAnimDestination", rewardAnimDestination);
}

void SpinWheel::Configure(const nlohmann::json& p) {
  ui::ReadProperty(p, "oneRoundTime", oneRoundTime);
  ui::ReadProperty(p, "minRound", minRound);
  // Must not exceed bgLightDeltaRange: the two are the bounds of a std::clamp in SpinSequence,
  // which needs them in order.
  ui::ReadProperty(p, "bgLightMinFrameRate", bgLightMinFrameRate);
  ui::ReadProperty(p, "bgLightDeltaRange", bgLightDeltaRange);
  // Has to stay above zero. SpinSequence divides by it and also steps its sampling loop by it, so
  // at zero the loop would never end.
  ui::ReadProperty(p, "bgLightUpdateSpeedOn", bgLightUpdateSpeedOn);
  if (auto it = p.find("animationCurve"); it != p.end() && it->is_string())
    engine::EaseFromName(it->get<std::string>(), animationCurve);
  ui::ReadSprites(p, "cLight", cLight);
  ui::ReadSprites(p, "dLight", dLight);
  ui::ReadSprites(p, "hLight", hLight);
  ui::ReadSprites(p, "sLight", sLight);
  ui::ReadSprite(p, "freeSprit", freeSprit);
  ui::ReadSprite(p, "adSprite", adSprite);
  ui::ReadSprites(p, "rewardIcons", rewardIcons);
}

void SpinWheel::Awake() {
  // The first wheel to wake keeps the static pointer; the hooks below look it up at call time
  // instead of capturing this, so they do nothing once it is cleared.
  if (!intance) intance = this;
  spinBtn1->onClick.Add([this] { OnFreeSpin(); });
  spinBtn2->onClick.Add([this] { OnDaimondSpin(); });
  backBtn->onClick.Add([this] {
    if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
    spinWheelPopup->Close(true);
  });
  // The template itself stays hidden; SpinSequence switches on each copy it makes.
  rewardIconTemplate->SetActive(false);
  winAnimator->onClipEnd.Add([this](const std::string& state) {
    if (state == "Win") winAnimator->gameObject()->SetActive(false);
  });
  winAnimator->gameObject()->SetActive(false);
  SetButtons(true);
  wheelShine->SetActive(true);
  for (auto* strip : bgLightLine) strip->playAnimation = false;

  // The lobby's Spin entry, and the refresh after a video reward.
  LobbyRewards::OpenSpinWheel = [] {
    if (intance) intance->ShowSpinWheel();
  };
  WebSeviceData::refreshSpinWheel = [] {
    if (intance) intance->UpdateUI();
  };
  CoreSignals::loggedIn.Connect(*this, [this](const protocol::LoginContent& c) { TakeLogin(c); });
  CoreSignals::playerInfoRefreshed.Connect(
      *this, [this](const protocol::PlayerInfoContent& c) { TakeLogin(c); });
}

void SpinWheel::OnDestroy() {
  // A wheel that is not the registered one must leave the hooks alone, as they still serve the one
  // that is.
  if (intance != this) return;
  intance = nullptr;
  LobbyRewards::OpenSpinWheel = nullptr;
  WebSeviceData::refreshSpinWheel = nullptr;
}

// Stops the spin after the new options are in place, whether or not one is running. Without that
// stop, a running SpinSequence would go on playing a win over the state just received.
void SpinWheel::TakeLogin(const protocol::PlayerState& state) {
  if (state.SpinOptions)
    SetupSpinWheelOption(*state.SpinOptions);
  else
    UpdateUI();
  if (spinWheelPopup->isOpen) spinWheelPopup->CloseForcefully();
  stopSpinWheel();
}

// ------------------------------------------------------------- display ---

void SpinWheel::SetupSpinWheelOption(const std::vector<protocol::SpinOption>& options) {
  currentOption = options;
  // Stops at the shorter of the two lists, so surplus options get no part and surplus parts keep
  // their old look.
  for (std::size_t i = 0; i < options.size() && i < spinParts.size(); ++i) {
    if (auto* text = TextOf(spinParts[i]))
      text->SetText(ExtentionMethods::ToShortAmount(options[i].Value));
    if (auto* image = ImageOf(spinParts[i]); image && !rewardIcons.empty()) {
      // Adding n before the second remainder keeps the index in range for negative types too: with
      // 3 icons, type 4 gives 1, and type -1 gives -1, then 2.
      const auto n = static_cast<int32_t>(rewardIcons.size());
      image->sprite = rewardIcons[static_cast<std::size_t>(((options[i].Type % n) + n) % n)];
    }
  }
  UpdateUI();
}

void SpinWheel::UpdateUI() {
  chipsLbl->SetText(std::to_string(GameManager::Silver.get()));
  diamondLbl->SetText(std::to_string(GameManager::Diamonds.get()));
  spinPriceLbl->SetText(std::to_string(GameManager::SpinPrice) + " \U0001F536");
  spinLbl->SetText(std::to_string(GameManager::SpinCount) + " \U0001F537");
  btnLbl->sprite = GameManager::SpinCount > 0 ? freeSprit : adSprite;
}

void SpinWheel::ShowSpinWheel() {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
  UpdateUI();
  spinWheelPopup->Open(true);
}

void SpinWheel::SetButtons(bool pressable) {
  spinBtn1->interactable = pressable;
  spinBtn2->interactable = pressable;
  backBtn->interactable = pressable;
}

// --------------------------------------------------------------- spins ---

void SpinWheel::OnFreeSpin() {
  // The buttons are disabled during a spin as well, but this check also covers a direct call.
  if (isSpinning) return;
  if (GameManager::SpinCount <= 0) {
    // A video buys the spin; the server raises the count when it pays.
    if (RewardsAds::intance) RewardsAds::intance->ShowSpinRewardVideo();
    return;
  }
  // The count drops locally before the server has answered; SendClaim's answer later overwrites
  // it. SpinType must be set before the start, because the claim reads it.
  GameManager::SpinCount = GameManager::SpinCount - 1;
  SpinType = 0;
  UpdateUI();
  startSpinWheel(GameManager::SpinResult);
}

void SpinWheel::OnDaimondSpin() {
  if (isSpinning) return;
  // A balance equal to the price is enough: 20 diamonds pay for a price of 20 and leave 0.
  if (GameManager::Diamonds < GameManager::SpinPrice) {
    if (auto* gf = GeneralFunction::intance) gf->showToast("You have low Diamonds", 2.5f);
    return;
  }
  GameManager::Diamonds = GameManager::Diamonds - GameManager::SpinPrice;
  SpinType = 1;
  UpdateUI();
  startSpinWheel(GameManager::SpinResult);
}

void SpinWheel::startSpinWheel(int64_t resultIndex) {
  // A slot the wheel does not have cannot be landed on: nothing turns, and
  // the player-info answer puts the local counts right again.
  if (resultIndex < 0 || resultIndex >= static_cast<int64_t>(currentOption.size()) ||
      resultIndex >= static_cast<int64_t>(360 / kSlotDegrees)) {
    ExtentionMethods::Log("Spin result out of the wheel : " + std::to_string(resultIndex));
    return;
  }
  // Clears what an earlier spin may have left, such as its tween or icons, before the new sequence
  // takes over spinCo. That id is not reset when a sequence ends by itself, so isSpinning, not
  // spinCo, tells whether a spin runs.
  stopSpinWheel();
  spinCo = StartCoroutine(SpinSequence(resultIndex));
}

// Reads GameManager::SpinResult and SpinType at the moment of the call, so it must run before
// anything replaces them. With no controller or socket it returns early, no claim is counted, and
// the animation still plays.
void SpinWheel::SendClaim() {
  auto* gf = GeneralFunction::intance;
  if (!gf || !gf->socketIo) return;
  ++claimsSent;
  const protocol::Json body = protocol::request::GetSpinReward(
      GameManager::UserId.get(), GameManager::SpinResult, GameManager::SpinDayIndex, SpinType);
  // The controller owns the answer: it is taken even if the lobby has gone.
  gf->Channel().Ask(protocol::EventName::GET_SPIN_REWARD, body, *gf, protocol::ReadSpinRewardAnswer,
                    [](const Reply<protocol::SpinRewardContent>& reply) {
                      // Any other status is left alone: the local deductions stand until
                      // the next player-info answer.
                      if (!reply.ok()) return;
                      const protocol::SpinRewardContent& c = *reply.value;
                      GameManager::Diamonds = c.Diamonds;
                      GameManager::Silver = c.Silver;
                      GameManager::SpinResult = c.SpinResult;
                      GameManager::SpinCount = c.SpinCount;
                      // Emitted after all four values are stored, so a listener never sees new
                      // diamonds beside an old spin count.
                      CoreSignals::balancesChanged.Emit();
                    });
}

// The precondition is a k inside currentOption, which startSpinWheel has checked. Every co_await
// is a point where stopSpinWheel may end the sequence for good, so whatever is changed here and
// put back at the bottom must be put back there too.
engine::Coroutine SpinWheel::SpinSequence(int64_t k) {
  isSpinning = true;
  samplesTaken = 0;
  const protocol::SpinOption option = currentOption[static_cast<std::size_t>(k)];
  const int32_t r = option.Type;
  // A type without a glyph falls back to kind 0, which then picks the text, the icon and the
  // destination alike.
  const std::size_t kind =
      r >= 0 && static_cast<std::size_t>(r) < types.size() ? static_cast<std::size_t>(r) : 0;
  SetButtons(false);
  wheelShine->SetActive(false);
  RandomLightPattern();
  rewardLbl->SetText("You win " + types[kind] + ExtentionMethods::ToShortAmount(option.Value) +
                     ".");
  SendClaim();

  // Slot 4 with the default tuning gives -3600 - 120 = -3720 degrees, and 0.5 * 3720 / 360 is
  // about 5.17 seconds.
  const float target = -static_cast<float>(minRound * 360) - static_cast<float>(kSlotDegrees * k);
  const float duration = std::abs(oneRoundTime * target / 360.0f);
  if (GameManager::isEffectSound && !GameManager::isDisableAllSound) {
    audioSource->loop = true;
    audioSource->Play();
  }
  // The wheel stands where the last spin left it; counted from the same
  // place within one turn, every spin makes its full ten turns.
  float& angle = spinWheel->rect.localRotation;
  // Brings the angle into the range above -360 up to 0: -3720 becomes -120, and 90 becomes -270.
  // The target lies at or below -3600 with the default ten rounds, so the wheel keeps turning the
  // same way.
  angle = std::fmod(angle, 360.0f);
  if (angle > 0) angle -= 360.0f;
  turn_ = engine::DORotate(spinWheel, target, duration).SetEase(animationCurve);

  const float s = bgLightUpdateSpeedOn;
  float t = 0;
  float last = engine::Evaluate(animationCurve, 0);
  do {
    // d is the eased progress since the last sample, compared with s, the progress an even turn
    // would make. With the defaults the first sample has d = 0, giving 15 frames and pitch 0.7. At
    // t = 0.05 OutCubic gives d of about 0.143, so the frames clamp to 5 and the pitch to 1.5.
    // Lights therefore run quickest while the wheel does.
    const float d = engine::Evaluate(animationCurve, std::min(t, 1.0f)) - last;
    const int frames =
        std::clamp(static_cast<int>((s - d) / s * static_cast<float>(bgLightDeltaRange)),
                   bgLightMinFrameRate, bgLightDeltaRange);
    for (auto* strip : bgLightLine) strip->frameUpdate = frames;
    spinPitch = std::clamp(1 - (s - d) / s, 0.7f, 1.5f);
    last = engine::Evaluate(animationCurve, std::min(t, 1.0f));
    ++samplesTaken;
    // Each wait is one twentieth of the turn at the default step, so the loop ends as the wheel
    // comes to rest or one step later, depending on float rounding.
    co_await engine::Seconds(duration * s);
    t += s;
  } while (t <= 1);

  audioSource->Stop();
  co_await engine::Seconds(1);

  // The win.
  for (auto* strip : bgLightLine) {
    strip->playAnimation = false;
    strip->SetEnabled(false);
  }
  // The banner shows for its state and goes at the state's end.
  winAnimator->gameObject()->SetActive(true);
  winAnimator->gameObject()->rect.localScale = {0.4f, 0.4f, 1};
  engine::DOScale(winAnimator->gameObject(), 1.0f, 0.35f).SetEase(engine::Ease::OutBack);
  winAnimator->Play("Win");
  rewardAnimParticle->Play();
  // Sets only the pace of the flight home, not the number of icons, which is kRewardIcons. From 15
  // to 19, f below runs from 0.2 down to about 0.16 seconds.
  const int n = WholeRandom(15, 19);
  const engine::Vec2 area = rewardAnimRect->rect.sizeDelta;
  const auto iconSprite = rewardIcons.empty() ? nullptr : rewardIcons[kind % rewardIcons.size()];
  for (int i = 0; i < kRewardIcons; ++i) {
    engine::GameObject* icon = engine::Instantiate(engine(), *rewardIconTemplate, rewardAnimRect);
    icon->SetActive(true);
    icon->rect.anchoredPosition = {0, 0};
    icon->rect.localRotation = 0;
    icon->rect.localScale = {0, 0, 1};
    if (auto* image = icon->GetComponent<engine::Image>()) image->sprite = iconSprite;
    std::uniform_real_distribution<float> x(-area.x / 2, area.x / 2), y(-area.y / 2, area.y / 2);
    const engine::Vec2 to{x(ExtentionMethods::RandomSource()), y(ExtentionMethods::RandomSource())};
    engine::DOScale(icon, 1.0f, 0.3f);
    engine::DOLocalMove(icon, to, 0.3f);
  }
  co_await engine::Seconds(2);

  engine::ParticleEffect* destination =
      rewardAnimDestination.empty() ? nullptr
                                    : rewardAnimDestination[kind % rewardAnimDestination.size()];
  if (destination) destination->Play();
  const float f = 3.0f / static_cast<float>(n);
  // Without a destination effect the icons fly back to the centre they burst from.
  const engine::Vec2 home =
      destination ? destination->gameObject()->position() : rewardAnimRect->position();
  // A copy of the list is walked because landed icons are destroyed while the loop is still
  // waiting between launches. Each icon is destroyed only after its own move, so the pointers not
  // yet reached stay valid.
  std::vector<engine::GameObject*> icons;
  for (const auto& child : rewardAnimRect->children()) icons.push_back(child.get());
  for (auto it = icons.rbegin(); it != icons.rend(); ++it) {
    engine::GameObject* icon = *it;
    engine::DOScale(icon, 0.2f, f);
    // Holds a ref rather than the raw pointer, since stopSpinWheel may destroy the icon before its
    // move completes.
    engine::DOMove(icon, home, f).OnComplete([ref = icon->ref()] {
      if (ref) ref->engine().Destroy(ref.get());
    });
    co_await engine::Seconds(f / 2);
  }
  // Launches are half a flight apart, so the last icons are still in the air here. Waiting for
  // them keeps the balances from changing before the icons land.
  co_await engine::Until([this] {
    for (const auto& child : rewardAnimRect->children())
      if (!child->destroyed()) return false;
    return true;
  });

  if (destination) destination->Stop();
  UpdateUI();
  SetButtons(true);
  wheelShine->SetActive(true);
  for (auto* strip : bgLightLine) strip->SetEnabled(true);
  isSpinning = false;
}

void SpinWheel::RandomLightPattern() {
  const int a = WholeRandom(0, 9);
  const std::vector<engine::SpriteRef>* lists[4] = {&cLight, &dLight, &hLight, &sLight};
  for (std::size_t j = 0; j < bgLightLine.size(); ++j) {
    LightLine* strip = bgLightLine[j];
    const std::size_t m = j % 4;
    const std::vector<engine::SpriteRef>& L = *lists[m];
    const engine::SpriteRef D = strip->defultSprite;
    // A list with fewer than three sprites yields null for the missing ones instead of reading
    // past its end.
    auto l = [&L](std::size_t i) { return i < L.size() ? L[i] : nullptr; };
    // The same four frames, shifted by strip: the default sprite is at place 0, 3, 2 and 1 for
    // strips 0 to 3, so it travels around the wheel.
    if (a == 2 || a == 3) {
      const engine::SpriteRef seq[4][4] = {{D, l(0), l(1), l(2)},
                                           {l(0), l(1), l(2), D},
                                           {l(1), l(2), D, l(0)},
                                           {l(2), D, l(0), l(1)}};
      strip->spriteList.assign(std::begin(seq[m]), std::end(seq[m]));
      strip->reverse = a % 2 == 0;
    } else if (a == 6 || a == 7) {
      if (m % 2 == 0)
        strip->spriteList = {l(0), D, l(1), D, l(2), D};
      else
        strip->spriteList = {D, l(0), D, l(1), D, l(2)};
      strip->reverse = a % 2 == 0;
    } else if (a == 8 || a == 9) {
      const engine::SpriteRef lit[4] = {l(0), l(1), l(2), l(0)};
      strip->spriteList.assign(8, D);
      strip->spriteList[m] = lit[m];
      strip->spriteList[7 - m] = lit[m];
      strip->reverse = a % 2 == 0;
    } else if (a == 0 || a == 1 || a == 5) {
      strip->spriteList = L;
      // Value 5 sends neighbouring strips in opposite directions.
      strip->reverse = a == 0 || (a == 5 && j % 2 == 0);
    }
    strip->playAnimation = true;
  }
}

void SpinWheel::stopSpinWheel() {
  // Comes first, so that the sequence cannot resume and use the icons destroyed below.
  if (spinCo) StopCoroutine(spinCo);
  spinCo = 0;
  turn_.Kill();
  audioSource->Stop();
  for (auto* strip : bgLightLine) {
    // A stop during the win would otherwise leave the strips disabled, as SpinSequence turns them
    // off there.
    strip->SetEnabled(true);
    strip->playAnimation = false;
  }
  for (auto* effect : rewardAnimDestination) effect->Stop();
  winAnimator->gameObject()->SetActive(false);
  // Destroys every child of the rect, so the scene must keep the icon template somewhere else.
  for (const auto& child : rewardAnimRect->children()) engine().Destroy(child.get());
  SetButtons(true);
  wheelShine->SetActive(true);
  isSpinning = false;
}

}  // namespace kalvora
