/*
 * Draws the pot as stacks of chips and flies chips between the seats, the pot and the dealer. The
 * pile pictures GameManager::RoomPotAmount: UpdadeChipGroup reads it, PileGroups splits it into
 * stacks and ShowPile switches the scene's chips to match, so the amount has to be set before the
 * redraw. A thrown chip is made by MakeChip, carried by a tween and finished by Land, which
 * redraws from the room's amount at that moment and adds nothing itself. The winner gets a copy of
 * the pile, so the original can be redrawn while the copy waits.
 */
#include "table/ChipViewManager.h"

#include <string>

#include <nlohmann/json.hpp>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Tween.h"
#include "platform/services/Log.h"
#include "table/GameScene.h"
#include "table/PlayerController.h"
#include "ui/Properties.h"
#include "ui/SoundSetting.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(ChipViewManager)

namespace {

constexpr const char* kLogPrefix = "ChipViewManager";
// Stacks stand this far apart, centred on the pile.
constexpr float kStackSpacing = 74;

// Sums the turns of the object and all its parents. Subtracting the new parent's sum from the
// origin's gives a chip the local rotation that looks like the origin's: 90 against 30 gives 60.
float WorldRotation(const engine::GameObject* go) {
  float r = 0;
  for (; go; go = go->parent()) r += go->rect.localRotation;
  return r;
}

void PlayChipSound() {
  if (SoundSetting::intance && GameScene::intance)
    SoundSetting::intance->playEffectSound(GameScene::intance->chipThrowSound, 50);
}

}  // namespace

// For 10,305 top is 4 and the digits read are 1, 0 and 3, so the result is places 4 and 2 with
// counts 1 and 3; the last two digits are not shown.
PotPile PileGroups(std::int64_t amount) {
  PotPile pile;
  if (amount <= 0) return pile;
  int top = 0;
  // Counting by division cannot overflow, and it keeps unit at or below the amount even for the
  // largest values.
  for (std::int64_t rest = amount; rest >= 10; rest /= 10) ++top;
  std::int64_t unit = 1;
  for (int i = 0; i < top; ++i) unit *= 10;
  // The cast keeps the bound signed: 47 has top 1 and a bound of -2, which as an unsigned value
  // would be huge and end the loop at once.
  for (int place = top; place >= 0 && place > top - static_cast<int>(PotPile::kStacks);
       --place, unit /= 10) {
    const int digit = static_cast<int>((amount / unit) % 10);
    if (digit > 0) pile.groups[pile.count++] = {place, digit};
  }
  return pile;
}

void ChipViewManager::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("potChipsGroup", potChipsGroup);
  b.Bind("potText", potText);
  b.Bind("chipPrefab", chipPrefab);
  b.Bind("dealerAnchor", dealerAnchor);
}

void ChipViewManager::Configure(const nlohmann::json& p) {
  ui::ReadSprites(p, "chipImages", chipImages);
}

void ChipViewManager::Awake() {
  intance = this;
  flying_.reserve(16);
  stacks_.clear();
  // The stacks are taken in child order, so the scene must list the one for the largest place
  // first. Children with other names, such as the amount plate, are passed over.
  if (potChipsGroup)
    for (const auto& child : potChipsGroup->children())
      if (child->name.rfind("Stack", 0) == 0) stacks_.push_back(child.get());
  UpdadeChipGroup();
}

void ChipViewManager::OnDestroy() {
  if (intance == this) intance = nullptr;
}

size_t ChipViewManager::flyingChips() const {
  size_t n = 0;
  for (const auto& chip : flying_)
    if (chip) ++n;
  return n;
}

void ChipViewManager::ShowPile(std::int64_t amount) {
  const PotPile groups = PileGroups(amount);
  for (size_t i = 0; i < stacks_.size(); ++i) {
    engine::GameObject* stack = stacks_[i];
    if (i >= groups.count) {
      stack->SetActive(false);
      continue;
    }
    const ChipGroup& g = groups.groups[i];
    stack->SetActive(true);
    // Three stacks stand at -74, 0 and 74, two at -37 and 37. The count is at least 1 here, so
    // subtracting 1 cannot wrap.
    stack->rect.anchoredPosition.x =
        (static_cast<float>(i) - static_cast<float>(groups.count - 1) / 2) * kStackSpacing;
    // The colour depends on the place alone: with four images, place 5 takes image 1 wherever its
    // stack stands.
    const engine::SpriteRef sprite =
        chipImages.empty() ? nullptr : chipImages[static_cast<size_t>(g.place) % chipImages.size()];
    for (size_t c = 0; c < stack->childCount(); ++c) {
      engine::GameObject* chip = stack->child(c);
      const bool shown = static_cast<int>(c) < g.count;
      chip->SetActive(shown);
      if (auto* image = chip->GetComponent<engine::Image>(); image && shown && sprite)
        image->sprite = sprite;
    }
  }
}

void ChipViewManager::UpdadeChipGroup() {
  const std::int64_t pot = GameManager::RoomPotAmount;
  if (potChipsGroup) {
    potChipsGroup->SetActive(pot > 0);
    ShowPile(pot);
  }
  if (potText) potText->SetText(ExtentionMethods::ToShortAmount(pot));
}

engine::GameObject* ChipViewManager::MakeChip(engine::GameObject* parent, std::int64_t amount) {
  std::string error;
  engine::GameObject* chip = engine::Instantiate(engine(), chipPrefab, parent, &error);
  if (!chip) {
    platform::Log(kLogPrefix, "no chip: " + error);
    return nullptr;
  }
  std::vector<engine::Image*> images;
  chip->GetComponentsInChildren<engine::Image>(images, true);
  if (images.size() > 1)
    if (auto sprite = ExtentionMethods::GetRandom(chipImages)) images[1]->sprite = *sprite;
  if (auto* label = chip->GetComponentInChildren<engine::Text>(true))
    label->SetText(ExtentionMethods::ToShortAmount(amount));
  // Forget the chips that have landed before remembering this one.
  std::erase_if(flying_, [](const engine::Ref<engine::GameObject>& c) { return !c; });
  flying_.push_back(chip->ref());
  return chip;
}

void ChipViewManager::Land(engine::GameObject* chip, EndAction onEnd, bool updatePile) {
  if (updatePile) UpdadeChipGroup();
  PlayChipSound();
  engine().Destroy(chip);
  // Comes last, so the end action finds the pile and its text already redrawn.
  if (onEnd) onEnd();
}

void ChipViewManager::addToPotAmount(engine::GameObject* origin, std::int64_t amount,
                                     EndAction onEnd, float t, float d) {
  // Without an origin or a chip nothing flies and onEnd is not called.
  if (!origin) return;
  engine::GameObject* chip = MakeChip(gameObject(), amount);
  if (!chip) return;
  chip->SetPosition(origin->position() - engine::Vec2{0, kThrowDrop});
  chip->rect.localRotation = WorldRotation(origin) - WorldRotation(gameObject());
  engine::DOMove(chip, gameObject()->position(), t)
      .SetDelay(d)
      .OnComplete([self = refAs<ChipViewManager>(), chip, end = std::move(onEnd)]() mutable {
        if (self) self->Land(chip, std::move(end), true);
      });
}

void ChipViewManager::giveChipToDealer(engine::GameObject* origin, std::int64_t amount,
                                       EndAction onEnd, float t, float d) {
  if (!origin || !dealerAnchor) return;
  engine::GameObject* parent = dealerAnchor->parent() ? dealerAnchor->parent() : gameObject();
  engine::GameObject* chip = MakeChip(parent, amount);
  if (!chip) return;
  chip->SetPosition(origin->position());
  chip->rect.localRotation = WorldRotation(origin) - WorldRotation(parent);
  engine::DOMove(chip, dealerAnchor->position(), t)
      .SetDelay(d)
      .SetEase(engine::Ease::OutQuad)
      .OnComplete([self = refAs<ChipViewManager>(), chip, end = std::move(onEnd)]() mutable {
        if (self) self->Land(chip, std::move(end), true);
      });
}

void ChipViewManager::potAmountToWinner(PlayerController* winner, std::int64_t amount) {
  // Shows the amount won rather than the room's pot, until the next UpdadeChipGroup overwrites it.
  if (potText) potText->SetText(ExtentionMethods::ToShortAmount(amount));
  if (!potChipsGroup || !winner) return;
  StartCoroutine(MovePotTo(winner->refAs<PlayerController>()));
}

engine::Coroutine ChipViewManager::MovePotTo(engine::Ref<PlayerController> winner) {
  // The copy is made now, hidden, so that the pile that moves is the pot as
  // it stood when the round was won.
  engine::GameObject* copy = engine::Instantiate(engine(), *potChipsGroup, gameObject());
  if (!copy) co_return;
  copy->SetActive(false);
  copy->rect.anchoredPosition = {0, 0};
  copy->rect.localRotation = 0;
  copy->SetPosition(gameObject()->position());
  engine::Ref<engine::GameObject> moving = copy->ref();
  co_await engine::Seconds(kWinnerWait);
  if (!moving) co_return;
  // The seat can disappear during the wait; the copy is then removed and the pile stays as it is.
  if (!winner || !winner->profileImage) {
    engine().Destroy(moving.get());
    co_return;
  }
  // Hidden as the copy comes on, so the pot is not seen twice. UpdadeChipGroup shows the pile
  // again once the room's pot is above zero.
  potChipsGroup->SetActive(false);
  moving->SetActive(true);
  engine::DOMove(moving.get(), winner->profileImage->gameObject()->position(), kWinnerMove)
      .OnComplete([moving] {
        if (moving) moving->engine().Destroy(moving.get());
      });
}

}  // namespace kalvora
