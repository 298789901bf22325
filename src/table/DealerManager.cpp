/*
 * Runs the table's dealer: the figure that stands there, the popups for tipping and replacing it,
 * and its remarks on the local player's game. GameManager::RoomDealerId selects the entry of
 * dealerList, so it must be set before setupDealerModel and UpdateDelaerInfo, which both read it
 * through currentDealerInfo. Changes and tips by the local player take the chips first and then
 * send the request. Remarks are drawn from dealerSound, the set of the chosen language, and reach
 * PlayDealer directly or through SayLater. SetAIDealerRoundStart has to run for each round, or the
 * blind and bluff remarks stay used up.
 */
#include "table/DealerManager.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <random>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/services/PreferenceStore.h"
#include "protocol/EventName.h"
#include "protocol/Requests.h"
#include "rules/GameRules.h"
#include "table/ChipViewManager.h"
#include "table/DealerAnimation.h"
#include "table/GameScene.h"
#include "table/MyPlayerController.h"
#include "table/PlayerController.h"
#include "ui/HintManager.h"
#include "ui/Popup.h"
#include "ui/Properties.h"
#include "ui/SoundSetting.h"
#include "ui/ValueNavigator.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(DealerManager)

namespace {

// Both ends are included, so Percent() < 30 holds for the 30 values 0 to 29. A chance of 0 never
// passes and one of 100 always does.
int Percent() {
  return std::uniform_int_distribution<int>(0, 99)(ExtentionMethods::RandomSource());
}

// Null when no table scene is up or when its player is not a MyPlayerController, so callers have
// to test the result.
MyPlayerController* Mine() {
  return GameScene::intance ? dynamic_cast<MyPlayerController*>(GameScene::intance->myPlayer())
                            : nullptr;
}

protocol::request::RoomFields Room() {
  return {GameManager::RoomId, GameManager::CurrencyType.get(), GameManager::RoomType,
          GameManager::RoomVariationType};
}

// Variations that rank hands their own way: only a strong hand is remarked.
bool OwnRanking(std::int64_t variation) {
  return variation == 5 || variation == 6 || variation == 9 || variation == 12;
}

}  // namespace

// All references are optional and may stay null, which is why the methods below test each one
// before use. A new use needs the same test.
void DealerManager::BindReferences(engine::ReferenceBinder& b) {
  // The figure stands on the table, the popups over everything: a manager
  // kept beside its popups finds the figure when it wakes.
  b.BindOptional("dealerModelContainer", dealerModelContainer);
  b.BindOptional("currentDealerObject", currentDealerObject);
  b.BindOptional("dealerTapBtn", dealerTapBtn);
  b.BindOptional("changeBtn", changeBtn);
  b.BindOptional("infoCloseBtn", infoCloseBtn);
  b.BindOptional("changeCloseBtn", changeCloseBtn);
  b.BindOptional("tipBtn1", tipBtn1);
  b.BindOptional("tipBtn2", tipBtn2);
  b.BindOptional("dealerInfoPopup", dealerInfoPopup);
  b.BindOptional("TipContainer", TipContainer);
  b.BindOptional("dealerImage", dealerImage);
  b.BindOptional("tipNavigator", tipNavigator);
  b.BindOptional("dealerNamelbl", dealerNamelbl);
  b.BindOptional("dealerTiplbl", dealerTiplbl);
  b.BindOptional("dealerTimelbl", dealerTimelbl);
  b.BindOptional("dealerChangePopup", dealerChangePopup);
  b.BindOptional("dealerListContainer", dealerListContainer);
  b.BindOptional("dealerLangDropdown", dealerLangDropdown);
}

// A key that is absent leaves the member as it was, while a list that is present replaces the
// whole old one.
void DealerManager::Configure(const nlohmann::json& p) {
  if (auto it = p.find("dealerList"); it != p.end()) dealerList = ReadDealerList(*it);
  if (auto it = p.find("dealerLanguages"); it != p.end())
    dealerLanguages = ReadDealerLanguages(*it);
  if (auto it = p.find("dealerItem"); it != p.end() && it->is_string())
    dealerItem = engine::LoadPrefab(it->get<std::string>());
  ui::ReadProperty(p, "heartPrice", heartPrice);
  ui::ReadProperty(p, "enableAIDelear", enableAIDelear);
  ui::ReadProperty(p, "goodCardMeterRate", goodCardMeterRate);
  ui::ReadProperty(p, "bluffMeterRate", bluffMeterRate);
}

void DealerManager::Awake() {
  intance = this;
  entries_.reserve(dealerList.size());
  // The figure has to be found before the next step, because the container for its model is looked
  // up beneath it when none was bound.
  if (!currentDealerObject) currentDealerObject = engine().FindObjectOfType<DealerAnimation>(true);
  if (!dealerModelContainer && currentDealerObject)
    dealerModelContainer = currentDealerObject->gameObject()->Find("Models");
  auto wire = [](engine::Button* button, std::function<void()> action) {
    if (button) button->onClick.Add(std::move(action));
  };
  auto buttonOf = [](engine::GameObject* go) {
    return go ? go->GetComponent<engine::Button>() : nullptr;
  };
  // The tip picker sits in a closed popup and wakes only when it first
  // opens; until then its steps are wired from here.
  if (tipNavigator) {
    wire(tipNavigator->plusBtn, [this] { tipNavigator->OnPlus(); });
    wire(tipNavigator->minusBtn, [this] { tipNavigator->OnMinus(); });
  }
  wire(dealerTapBtn, [this] { ShowDealerInfo(); });
  wire(buttonOf(tipBtn1), [this] { GiveTip(); });
  wire(buttonOf(tipBtn2), [this] { GiveHeart(); });
  // The info popup closes before the change popup opens, so the two are not left open on top of
  // each other.
  wire(changeBtn, [this] {
    if (dealerInfoPopup) dealerInfoPopup->Close();
    if (dealerChangePopup) dealerChangePopup->Open();
  });
  wire(infoCloseBtn, [this] {
    if (dealerInfoPopup) dealerInfoPopup->Close();
  });
  wire(changeCloseBtn, [this] {
    if (dealerChangePopup) dealerChangePopup->Close();
  });
}

void DealerManager::Start() {
  // The language choice, set to the stored one.
  if (dealerLangDropdown) {
    dealerLangDropdown->gameObject()->SetActive(enableAIDelear);
    dealerLangDropdown->options.clear();
    for (const auto& l : dealerLanguages) dealerLangDropdown->options.push_back(l.language);
    // Set without notifying, and the listener is added only afterwards, so filling the dropdown
    // does not count as a choice by the player. The call to OnLanguageChanged below then loads the
    // remarks once, also when there is no dropdown.
    dealerLangDropdown->SetValueWithoutNotify(GameManager::DealerLanguageIndex.get());
    dealerLangDropdown->onValueChanged.Add([this](int v) { OnLanguageChanged(v); });
  }
  OnLanguageChanged(GameManager::DealerLanguageIndex.get());
  setupDealerModel();
}

void DealerManager::OnDestroy() {
  // A newer manager may already have put itself here in its Awake; clearing the pointer without
  // this test would cut that one off.
  if (intance == this) intance = nullptr;
}

RequestChannel DealerManager::Channel() const {
  return GeneralFunction::intance ? GeneralFunction::intance->Channel() : RequestChannel(nullptr);
}

void DealerManager::Toast(const std::string& text, float seconds) {
  if (GeneralFunction::intance) GeneralFunction::intance->showToast(text, seconds);
}

std::int64_t DealerManager::LocalChips() const {
  const MyPlayerController* mine = Mine();
  // Without a local player the balance counts as 0, so a dealer with a price cannot be bought and
  // the tip ranges shrink to their minimum.
  return mine ? mine->playerChips : 0;
}

void DealerManager::OnLanguageChanged(std::int32_t index) {
  if (dealerLanguages.empty()) return;
  const auto last = static_cast<std::int32_t>(dealerLanguages.size()) - 1;
  // A stored index can lie outside the present list. With three languages a stored 7 becomes 2,
  // and the corrected value is written back. With no languages the method has already returned,
  // since the upper bound would be -1.
  index = std::clamp(index, 0, last);
  GameManager::DealerLanguageIndex = index;
  // The whole set is copied, which overwrites the lists that pointers from Random refer to. Such a
  // pointer must not be kept across a language change.
  dealerSound = dealerLanguages[static_cast<std::size_t>(index)].soundList;
}

// ------------------------------------------------------------- the dealer ---

const DealerInfo* DealerManager::currentDealerInfo() const {
  const auto id = GameManager::RoomDealerId;
  // Null stands for an id that is negative or past the end of the list. Otherwise the result
  // points into dealerList and holds only while that list is left unchanged.
  if (id < 0 || static_cast<std::size_t>(id) >= dealerList.size()) return nullptr;
  return &dealerList[static_cast<std::size_t>(id)];
}

void DealerManager::setupDealerModel() {
  // The old figure goes before the new one is looked up, so an unknown id or a missing model
  // leaves the container without one. Clearing the pointer keeps the next call from destroying the
  // same object again.
  if (dealerObject) {
    engine().Destroy(dealerObject);
    dealerObject = nullptr;
  }
  const DealerInfo* info = currentDealerInfo();
  if (!info || !dealerModelContainer) return;
  engine::PrefabRef model = engine::LoadPrefab(info->modelPath);
  if (!model) {
    ExtentionMethods::Log("Dealer model missing: " + info->modelPath);
    return;
  }
  dealerObject = engine::Instantiate(engine(), model, dealerModelContainer);
  if (dealerObject) dealerObject->name = "Model";
}

// Rebuilds the rows from dealerList on each call, so it can be called repeatedly without piling up
// entries. In a family room dealers are free and the tip controls are switched off.
void DealerManager::SetupDealerChangePopup() {
  const bool family = GameManager::isFamilyRoom();
  if (family) {
    if (tipNavigator) tipNavigator->gameObject()->SetActive(false);
    if (tipBtn1) tipBtn1->SetActive(false);
    if (tipBtn2) tipBtn2->SetActive(false);
  }
  for (engine::GameObject* e : entries_) engine().Destroy(e);
  entries_.clear();
  if (dealerListContainer && dealerItem) {
    for (std::size_t i = 0; i < dealerList.size(); ++i) {
      const DealerInfo& d = dealerList[i];
      engine::GameObject* entry = engine::Instantiate(engine(), dealerItem, dealerListContainer);
      if (!entry) continue;
      entries_.push_back(entry);
      // One row, centred in the list.
      const float offset = static_cast<float>(i) - static_cast<float>(dealerList.size() - 1) / 2;
      entry->rect.anchoredPosition = {offset * kEntryWidth, 0};
      std::vector<engine::Image*> images;
      std::vector<engine::Text*> texts;
      entry->GetComponentsInChildren(images, true);
      entry->GetComponentsInChildren(texts, true);
      // The parts of the row are found by their order in the template: the third image takes the
      // picture, the first text the name and the second the price. Reordering the template's
      // children changes what is filled.
      if (images.size() > 2) images[2]->sprite = d.dealerSprite;
      if (!texts.empty()) texts[0]->SetText(d.dealerName);
      if (texts.size() > 1)
        texts[1]->SetText(family ? std::string("Free")
                                 : GameManager::CurrentCoinSprite() + " " +
                                       ExtentionMethods::FormatAmount(d.silverPrice));
      if (auto* button = entry->GetComponentInChildren<engine::Button>(true))
        button->onClick.Add([this, i] { ChangeDealer(static_cast<std::int32_t>(i)); });
    }
  }
  if (tipNavigator) {
    // The upper end is never below the lower one: with 30 chips the range is 50 to 50, and GiveTip
    // then turns the tip down.
    tipNavigator->setupValueNavigator(50, std::max<std::int64_t>(50, LocalChips()), {});
    tipNavigator->SetValue(50);
  }
}

void DealerManager::ChangeDealer(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= dealerList.size()) return;
  const DealerInfo& d = dealerList[static_cast<std::size_t>(index)];
  // The tap-to-dealer hint has served its purpose (the hint manager's key).
  platform::Preferences().SetInt("hint" + std::string(HintName(HintNames::TapToDealer)), 1);
  const bool family = GameManager::isFamilyRoom();
  const bool gold = GameManager::CurrencyType.get() != 0;
  // Family rooms charge nothing; elsewhere any currency type other than 0 pays the gold price.
  const std::int64_t price = family ? 0 : (gold ? d.goldPrice : d.silverPrice);
  MyPlayerController* mine = Mine();
  if (!family && LocalChips() < price) {
    Toast("You don't have sufficient chips. Please buy chips.", kToastSeconds);
    return;
  }
  // Both refusals come before anything about the dealer or the chips is changed, so a refused
  // attempt leaves the popup open and the balance untouched.
  if (GameManager::isDealing) {
    Toast("You can't change dealer when Dealing cards", kToastSeconds);
    return;
  }
  if (dealerChangePopup) dealerChangePopup->Close();
  // The price is taken locally without waiting for an answer. With 500 chips and a price of 200
  // the player shows 300 before the request is sent.
  if (mine && price > 0) mine->SetPlayerChips(mine->playerChips - price);
  GameManager::RoomDealerId = index;
  setupDealerModel();
  GameManager::RoomLastDealerChanged =
      std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  Channel().Send(
      protocol::EventName::CHANGEDEALER,
      protocol::request::ChangeTableDealer(GameManager::UserId.get(), Room(), index, price));
  if (mine) mine->updateMessageUI();
  // The tip total belongs to the dealer now at the table, so it starts again at 0 and must be
  // reset before the info text is refreshed.
  GameManager::RoomTips = 0;
  UpdateDelaerInfo();
  GameManager::LogEvent("CHANGE_DEALER_TO_" + d.dealerName);
  showDealerChangeMessage(mine);
}

// Applies a change announced by the server. The figure is replaced even if the user has no seat
// here, but the chips, the tip total and the message need the seat. The price comes from the
// event, not from dealerList.
void DealerManager::OnChangeDealer(const protocol::DealerChange& e) {
  GameManager::RoomDealerId = e.DealerId;
  setupDealerModel();
  GameManager::RoomLastDealerChanged =
      std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  PlayerController* seat =
      GameScene::intance ? GameScene::intance->SeatByUserId(e.UserId) : nullptr;
  if (!seat) return;
  seat->SetPlayerChips(seat->playerChips - e.DealerPrice);
  seat->RefreshChips();
  GameManager::RoomTips = 0;
  UpdateDelaerInfo();
  showDealerChangeMessage(seat);
}

void DealerManager::showDealerChangeMessage(PlayerController* seat) {
  GameScene* table = GameScene::intance;
  if (!table || !seat) return;
  table->ShowTabelMessage(seat->playerName + " change dealer. ", true);
  // The table is looked up again when the timer fires instead of being captured, as the scene may
  // have closed in the meantime.
  Invoke("HideDealerChangeMessage", kChangeMessageSeconds, [] {
    if (GameScene::intance) GameScene::intance->HideTableMessage();
  });
}

// ---------------------------------------------------------- info and tips ---

void DealerManager::UpdateDelaerInfo() {
  // With no valid dealer the labels keep their old text. The time is worked out at this call and
  // does not advance until the next one.
  const DealerInfo* d = currentDealerInfo();
  if (!d) return;
  if (dealerNamelbl) dealerNamelbl->SetText(d->dealerName);
  if (dealerTiplbl)
    dealerTiplbl->SetText("\nTips : ₹ " + ExtentionMethods::FormatAmount(GameManager::RoomTips) +
                          " Chips");
  if (dealerTimelbl)
    dealerTimelbl->SetText("\nDealing since " +
                           ExtentionMethods::TimeAgo(GameManager::RoomLastDealerChanged));
  if (dealerImage) dealerImage->sprite = d->dealerSprite;
}

void DealerManager::ShowDealerInfo() {
  if (dealerInfoPopup) dealerInfoPopup->Open();
  UpdateDelaerInfo();
  if (TipContainer) TipContainer->SetActive(true);
  if (tipNavigator) {
    tipNavigator->preFixString = GameManager::CurrentCoinSprite() + " ";
    // The smallest tip is 10 for currency types other than 0 and 50 for type 0. The picker's range
    // is set anew at each opening, so it follows the current chips and also undoes the widening
    // done by GiveHeart.
    const std::int64_t min = GameManager::CurrencyType.get() != 0 ? 10 : 50;
    tipNavigator->setupValueNavigator(min, std::max(min, LocalChips()), {});
    tipNavigator->SetValue(min);
  }
}

void DealerManager::GiveTip() {
  MyPlayerController* mine = Mine();
  if (!mine || !tipNavigator) return;
  const std::int64_t tip = tipNavigator->Value();
  // The balance is tested again here because chips may have been spent since the range was set. A
  // tip that fails is dropped without a message. A tip of 50 from 200 chips leaves 150 and adds 50
  // to RoomTips.
  if (tip <= 0 || mine->playerChips < tip) return;
  mine->SetPlayerChips(mine->playerChips - tip);
  GameManager::RoomTips += tip;
  mine->updateMessageUI();
  Channel().Send(protocol::EventName::PLAYERSTATUSUPDATE,
                 protocol::request::DealerTip(GameManager::UserId.get(), tip, Room()));
  if (dealerInfoPopup) dealerInfoPopup->Close();
  // The chips flying to the dealer are only for show and start at the player's picture; the amount
  // has already been taken above.
  if (ChipViewManager::intance && mine->profileImage)
    ChipViewManager::intance->giveChipToDealer(mine->profileImage->gameObject(), tip, {}, 1.0f, 0);
  if (currentDealerObject) {
    currentDealerObject->TipAnimation(mine);
    currentDealerObject->ShowMsg(currentDealerObject->getThanksWord() + " " +
                                 ExtentionMethods::GetEnglish(mine->playerName) + "!");
  }
  UpdateDelaerInfo();
}

void DealerManager::GiveHeart() {
  if (!tipNavigator) return;
  // A heart is always heartPrice, whatever range the picker was last given
  // (none before the first join answer or the info popup).
  tipNavigator->SetMin(std::min<std::int64_t>(tipNavigator->Min(), heartPrice));
  // Both ends are widened before the value is set. With a heartPrice of 25 and a range of 50 to
  // 200, the range becomes 25 to 200 and the value 25. GiveTip reads its amount from the picker,
  // so this order matters.
  tipNavigator->SetMax(std::max<std::int64_t>(tipNavigator->Max(), heartPrice));
  tipNavigator->SetValue(heartPrice);
  GiveTip();
  GameManager::LogEvent("GiveTipByHeart");
}

// ---------------------------------------------------------------- remarks ---

void DealerManager::SetAIDealerRoundStart() {
  // These flags limit the blind and the bluff remark to one each until the next reset.
  isBlindMessage = false;
  isBluffMessage = false;
}

const DealerMessage* DealerManager::Random(const std::vector<DealerMessage>& list) const {
  // An empty list has no last index, and size() - 1 would wrap to a huge number. The null returned
  // instead is accepted by PlayDealer and SayLater.
  if (list.empty()) return nullptr;
  const auto i = std::uniform_int_distribution<std::size_t>(
      0, list.size() - 1)(ExtentionMethods::RandomSource());
  return &list[i];
}

void DealerManager::PlayDealer(const DealerMessage* message) {
  if (!message) {
    ExtentionMethods::Log("Dealer Speak Message Null !");
    return;
  }
  // Null is logged before this test, so a missing remark shows in the log even while remarks are
  // switched off. When they are off, lastRemark stays unchanged as well.
  if (!enableAIDelear) return;
  if (SoundSetting::intance && message->audioClip)
    SoundSetting::intance->playTextSound(message->audioClip);
  lastRemark = message->message;
  if (currentDealerObject) currentDealerObject->ShowMsg(message->message);
}

void DealerManager::SayLater(const DealerMessage* message, float delay) {
  if (delay <= 0) {
    PlayDealer(message);
    return;
  }
  // The remark is copied: a language change in the meantime must not leave
  // the timer holding a line of a list that was replaced.
  std::optional<DealerMessage> copy;
  if (message) copy = *message;
  // The timer's function owns the copy, so the pointer it passes on is good for the whole call. An
  // empty copy stands for a null message and is logged when the timer fires.
  Invoke("DealerRemark", delay, [this, copy] { PlayDealer(copy ? &*copy : nullptr); });
}

bool DealerManager::isBluffPlay() const {
  const MyPlayerController* mine = Mine();
  // A bluff needs seen cards, at least two chals and a weak hand. Without a result luck counts as
  // 0, which is a bluff for any rate above 0.
  if (!mine || !mine->isCardSeen || mine->playerChalCount < 2) return false;
  const float luck = mine->game.result ? mine->game.result->luck : 0.0f;
  return luck < bluffMeterRate;
}

void DealerManager::ShowCardSeenMessage() {
  const MyPlayerController* mine = Mine();
  if (!mine) return;
  const auto variation = GameManager::RoomVariationType;
  // In variation 13 a player who has packed gets no remark on the cards.
  if (mine->isPacked && variation == 13) return;
  const float luck = mine->game.result ? mine->game.result->luck : 0.0f;
  const bool strong = luck >= goodCardMeterRate;
  // These variations stop here whatever the hand, so the remarks by hand type below are not used
  // for them.
  if (OwnRanking(variation)) {
    if (strong) PlayDealer(Random(dealerSound.goodCardMessage));
    return;
  }
  const rules::HandType type =
      mine->game.result ? mine->game.result->handType : rules::HandType::HighCard;
  const std::vector<DealerMessage>* byType = nullptr;
  switch (type) {
    case rules::HandType::HighCard:
      byType = &dealerSound.highCardMessage;
      break;
    case rules::HandType::Pair:
      byType = &dealerSound.pairCardMessage;
      break;
    case rules::HandType::Color:
      byType = &dealerSound.colorCardMessage;
      break;
    case rules::HandType::Sequence:
      byType = &dealerSound.sequenceCardMessage;
      break;
    case rules::HandType::PureSequence:
      byType = &dealerSound.pureSequenceCardMessage;
      break;
    case rules::HandType::Trail:
      byType = &dealerSound.trioCardMessage;
      break;
  }
  // An empty list for the hand type falls back to the general praise, but only for a strong hand.
  // With a goodCardMeterRate of 60, a pair with luck 70 and no pair remarks gets a good card line,
  // and one with luck 40 gets none.
  if (byType && !byType->empty())
    PlayDealer(Random(*byType));
  else if (strong)
    PlayDealer(Random(dealerSound.goodCardMessage));
}

void DealerManager::ShowActionMessage(float delay) {
  const MyPlayerController* mine = Mine();
  if (!mine) return;
  // The roll comes last, so it is made only when the other conditions hold. A failed roll goes on
  // to the bluff test, but that one needs seen cards while this one needs unseen ones, so a single
  // call gives at most one remark.
  if (!isBlindMessage && !mine->isCardSeen && mine->playerBlindCount > 1 &&
      Percent() < kActionChance) {
    // Set when the remark is scheduled, not when it is spoken, so another action during the delay
    // cannot queue a second one.
    isBlindMessage = true;
    SayLater(Random(dealerSound.blindMessage), delay);
  } else if (enableAIDelear && !isBluffMessage && isBluffPlay() && Percent() < kActionChance) {
    isBluffMessage = true;
    SayLater(Random(dealerSound.bluffMessage), delay);
  }
}

void DealerManager::ShowWinMessage(float delay) {
  const bool bluff =
      isBluffPlay() && !dealerSound.winBluffMessage.empty() && Percent() < kBluffResultChance;
  SayLater(Random(bluff ? dealerSound.winBluffMessage : dealerSound.winMessage), delay);
}

void DealerManager::ShowLossMessage(float delay) {
  if (isBluffPlay() && !dealerSound.lossBluffMessage.empty() && Percent() < kBluffResultChance)
    SayLater(Random(dealerSound.lossBluffMessage), delay);
  else
    PlayDealer(Random(dealerSound.lossMessage));
}

void DealerManager::ShowTimeUpMessage() {
  PlayDealer(Random(dealerSound.timeupMessage));
}

void DealerManager::ShowTipMessage() {
  PlayDealer(Random(dealerSound.tipMessage));
}

}  // namespace kalvora
