// The create-table dialog and the rules pages.
#include "lobby/HomeScene.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "lobby/HomeSceneShared.h"
#include "platform/engine/ui/SceneFile.h"
#include "ui/Popup.h"
#include "ui/SoundSetting.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(CreateTableDialoag)
KALVORA_REGISTER_COMPONENT(HowToPlayScene)

using home_detail::kChipsPerBoot;
using home_detail::kNoChips;
using home_detail::kPotLimitPerBoot;
using home_detail::Translated;

// ======================================================= CreateTableDialoag ===

void CreateTableDialoag::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("createTablePopup", createTablePopup);
  b.Bind("CTVariationToggle", CTVariationToggle);
  b.Bind("ChipsLbl", ChipsLbl);
  b.Bind("MinLbl", MinLbl);
  b.Bind("MaxLbl", MaxLbl);
  b.Bind("LeftLbl", LeftLbl);
  b.Bind("RightLbl", RightLbl);
  b.Bind("slider", slider);
  b.Bind("createTableBtn", createTableBtn);
  b.Bind("closeBtn", closeBtn);
}

void CreateTableDialoag::Awake() {
  // The mode handlers find the dialog through this pointer and do nothing while it is null.
  intance = this;
  // The slider's value is an index into bootAmountList, not an amount, so it has to stay a whole
  // number.
  slider->wholeNumbers = true;
  slider->onValueChanged.Add([this](float) { UpdateUI(); });
  closeBtn->onClick.Add([this] {
    if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
    createTablePopup->Close(true);
  });
  // Until a mode opens the dialog, the button has nothing to create.
  createTableBtn->onClick.Add([this] { createTablePopup->Close(true); });
}

void CreateTableDialoag::Start() {
  intance = this;
}

// Turns the slider position into a boot amount. The clamp keeps a stale or out-of-range position
// inside the list: with 5 amounts, a value of 7 reads index 4. The empty check must come first,
// because the upper bound would otherwise be -1, and std::clamp is undefined when its bounds are
// reversed.
int64_t CreateTableDialoag::ChosenBoot() const {
  const auto& list = GameManager::bootAmountList;
  if (list.empty()) return 0;
  const int i = std::clamp(static_cast<int>(slider->value()), 0, static_cast<int>(list.size()) - 1);
  return list[i];
}

void CreateTableDialoag::ShowDialog(std::function<void(bool, int64_t)> onCreateTable) {
  onCreate_ = std::move(onCreateTable);
  const auto& list = GameManager::bootAmountList;
  // The top of the range is the last index, so 5 amounts give positions 0 to 4.
  slider->SetMinMax(0, list.empty() ? 0 : static_cast<float>(list.size() - 1));
  slider->SetValueWithoutNotify(0);
  const std::string& c = GameManager::CurrentCoinSprite();
  std::string chips = Translated("You have %s chips.");
  const std::string amount =
      c + " " + ExtentionMethods::FormatAmount(GameManager::CurrentCurrency());
  // A translation without the placeholder is shown unchanged; the 2 is the length of "%s".
  if (auto at = chips.find("%s"); at != std::string::npos) chips.replace(at, 2, amount);
  ChipsLbl->SetText(chips);
  MinLbl->SetText(c + " " + ExtentionMethods::FormatAmount(list.empty() ? 0 : list.front()));
  MaxLbl->SetText(c + " " + ExtentionMethods::FormatAmount(list.empty() ? 0 : list.back()));
  UpdateUI();
  createTablePopup->Open(true);
  // Drops the listener from Awake or from the previous opening. Without this, listeners would pile
  // up and one click would run the callback several times.
  createTableBtn->onClick.RemoveAll();
  createTableBtn->onClick.Add([this] {
    const int64_t b = ChosenBoot();
    // A boot of 50 needs 128 * 50 = 6400 chips, so 6399 is refused. The dialog stays open then,
    // and the player can pick a smaller boot.
    if (GameManager::CurrentCurrency() < kChipsPerBoot * b) {
      if (GeneralFunction::intance) GeneralFunction::intance->showToast(Translated(kNoChips), 2.5f);
      return;
    }
    // The local copy stays valid even if running it shows the dialog again and replaces onCreate_.
    auto done = onCreate_;
    createTablePopup->Close(true);
    if (done) done(CTVariationToggle->isOn(), b);
  });
}

// Both labels derive from the chosen boot: a boot of 10 gives a pot limit of 10240 and a maximum
// bet of 1280.
void CreateTableDialoag::UpdateUI() {
  const int64_t b = ChosenBoot();
  const std::string& c = GameManager::CurrentCoinSprite();
  LeftLbl->SetText(Translated("Boot amount :") + " " + c + " " + ExtentionMethods::FormatAmount(b) +
                   "\n" + Translated("Pot limit :") + " " + c + " " +
                   ExtentionMethods::FormatAmount(kPotLimitPerBoot * b));
  RightLbl->SetText(Translated("Number of Blinds :") + " 4\n" + Translated("Maximum bet value :") +
                    " " + c + " " + ExtentionMethods::FormatAmount(kChipsPerBoot * b));
}

void CreateTableDialoag::OnDestroy() {
  // A newer dialog may have taken the pointer already, and its registration must survive this
  // one's end.
  if (intance == this) intance = nullptr;
}

// =========================================================== HowToPlayScene ===

void HowToPlayScene::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("pages", pages);
  b.Bind("nextBtn", nextBtn);
  b.Bind("previousBtn", previousBtn);
  b.Bind("backBtn", backBtn);
}

void HowToPlayScene::Awake() {
  nextBtn->onClick.Add([this] { ShowPage(page + 1); });
  previousBtn->onClick.Add([this] { ShowPage(page - 1); });
  backBtn->onClick.Add([] {
    if (auto* gf = GeneralFunction::intance) gf->LoadSceneWithLoadingScreen("HomeScene", 0);
  });
  ShowPage(0);
}

// Takes any index and clamps it, so the buttons can pass page + 1 or page - 1 unchecked. With 3
// pages, ShowPage(3) stays on page 2 and hides the next button.
void HowToPlayScene::ShowPage(int index) {
  if (pages.empty()) return;
  page = std::clamp(index, 0, static_cast<int>(pages.size()) - 1);
  for (size_t i = 0; i < pages.size(); ++i) pages[i]->SetActive(static_cast<int>(i) == page);
  // At an end the button that would leave the pages goes away.
  previousBtn->gameObject()->SetActive(page > 0);
  nextBtn->gameObject()->SetActive(page + 1 < static_cast<int>(pages.size()));
}

}  // namespace kalvora
