/*
 * Lists the player's family tables and runs the flow that rents a new one. OpenFamilyPopup asks
 * the server, and OnTables rebuilds both the rental options and the table rows from that one
 * answer. Choosing an option leads to OnCreate, which keeps its price and hours for onCreateTable
 * to send; OnCreated then adds the new row on the spot and takes over the balances in the answer.
 * Each row holds its own copy of its table's record and uses it to enter the table, open its
 * leaderboard or build its share link.
 */
#include "lobby/family/FamilyManager.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "lobby/HomeScene.h"
#include "lobby/family/FamilyLeaderboard.h"
#include "lobby/family/FamilyTutorial.h"
#include "lobby/invite/InviteLinks.h"
#include "lobby/invite/Rows.h"
#include "lobby/invite/ShareDialoagManager.h"
#include "platform/services/PreferenceStore.h"
#include "protocol/EventName.h"
#include "protocol/Requests.h"
#include "ui/Popup.h"
#include "ui/Properties.h"
#include "ui/SoundSetting.h"
#include "ui/Widgets.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(FamilyTableItem)
KALVORA_REGISTER_COMPONENT(FamilyManager)

namespace {

constexpr float kRowGap = 12;
// A table counts as full from this many players on. The row's count text spells the same number
// out as "/5", so the two change together.
constexpr std::int64_t kSeats = 5;

void Toast(const std::string& text) {
  if (GeneralFunction::intance) GeneralFunction::intance->showToast(text, 2.5f);
}

void Click() {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
}

void SmallLoading(bool on) {
  if (auto* gf = GeneralFunction::intance; gf && gf->loadingView2) gf->loadingView2->SetActive(on);
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  // A text of nothing but blanks has no first character to cut from and gives an empty result.
  // Otherwise both ends are cut: "  ab " has its first letter at 2 and its last at 3, so two
  // characters are kept.
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Characters, not bytes: a name in any script counts as it reads.
std::size_t Letters(const std::string& s) {
  std::size_t n = 0;
  // In UTF-8 every byte after a character's first starts with the bits 10, and those are left out:
  // "né" is three bytes and counts as 2.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

engine::Text* TextIn(engine::GameObject* go, const std::string& name) {
  return invite::FindChildComponent<engine::Text>(go, name);
}

}  // namespace

std::string FamilyValidityText(std::int64_t hours) {
  if (hours > 24 && hours % 24 == 0) return std::to_string(hours / 24) + " Day";
  return std::to_string(hours) + " Hours";
}

std::string FamilyDateText(const protocol::DateTime& when) {
  // A date that could not be read shows as nothing rather than as year 1.
  if (when == protocol::EarliestDateTime()) return {};
  const auto t = static_cast<std::time_t>(
      std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count());
  std::tm tm{};
  // gmtime_r applies no local offset, so the server's clock time reads the same on every device. A
  // text such as "05-Mar-24 03:07 PM" takes 18 characters, well within the buffer.
  gmtime_r(&t, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%d-%b-%y %I:%M %p", &tm);
  return out;
}

// ------------------------------------------------------------------- row ---

void FamilyTableItem::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("creatorImage", creatorImage);
  b.Bind("creatorNameLbl", creatorNameLbl);
  b.Bind("tableNameLbl", tableNameLbl);
  b.Bind("tableDetailLbl", tableDetailLbl);
  b.Bind("playBtn", playBtn);
  b.Bind("leaderBtn", leaderBtn);
  b.Bind("sharBtn", sharBtn);
  b.Bind("currentPlayingplayer", currentPlayingplayer);
}

void FamilyTableItem::Configure(const nlohmann::json& p) {
  ui::ReadSprite(p, "normalTableSprite", normalTableSprite);
  ui::ReadSprite(p, "fullTableSprite", fullTableSprite);
}

// The handlers read `data` when clicked, not now, so they can be attached before SetupUI has
// filled the row.
void FamilyTableItem::Awake() {
  OnClick(playBtn, [this] { onPlay(); });
  OnClick(leaderBtn, [this] { onLeaderBoard(); });
  OnClick(sharBtn, [this] { onShare(); });
}

void FamilyTableItem::SetupUI(const protocol::FamilyTableRecord& record) {
  // Copied because the buttons and the link's callback use it long after the caller's record is
  // gone.
  data = record;
  // An expired table keeps its row and leaderboard button but loses play, share and the player
  // count.
  const bool live = record.IsExpire == 0;
  if (creatorNameLbl) creatorNameLbl->SetText(record.Name);
  if (tableNameLbl) tableNameLbl->SetText(record.RoomName);
  if (tableDetailLbl)
    tableDetailLbl->SetText(std::string(record.RoomType == 6 ? "Simple" : "Variation") +
                            " Boot Amount : " + ExtentionMethods::ToShortAmount(record.BootAmount) +
                            GameManager::CurrentCoinSprite() +
                            "\nTime : " + FamilyDateText(record.created) + " to " +
                            FamilyDateText(record.expire));
  // Sharing is for the table's creator, and only while the table is live.
  const bool mine = record.CreaterId == GameManager::UserId.get();
  if (sharBtn) sharBtn->gameObject()->SetActive(mine && live);
  if (playBtn) playBtn->gameObject()->SetActive(live);
  if (currentPlayingplayer) currentPlayingplayer->SetActive(live);
  if (WebSeviceData::intance && creatorImage)
    WebSeviceData::intance->setProfileImage(
        creatorImage, static_cast<int>(record.ProfileType), static_cast<int>(record.Gender),
        static_cast<int>(record.AvatarIndex), record.FacebookId, record.ProfileImage);
  // Being full changes the colours and the play button's sprite; the button itself stays usable.
  const bool full = record.TotalPlayer >= kSeats;
  if (currentPlayingplayer) {
    std::vector<engine::Text*> texts;
    currentPlayingplayer->GetComponentsInChildren<engine::Text>(texts, true);
    // The count goes into the second text found under the object, so the order of texts in the
    // row's prefab matters. The colour goes to all of them.
    if (texts.size() >= 2) texts[1]->SetText(std::to_string(record.TotalPlayer) + "/5");
    for (auto* t : texts) t->color = full ? fullTableColor : normalTableColor;
  }
  if (playBtn)
    if (auto* image = playBtn->gameObject()->GetComponent<engine::Image>())
      image->sprite = full ? fullTableSprite : normalTableSprite;
  // Rows of other players' tables have no share button, so no link is fetched for them.
  if (!mine) return;
  // The share link, cached per room: the short link once it came.
  const std::string cached = platform::Preferences().GetString(record.RoomId, "");
  if (!cached.empty()) {
    // The stored text already carries its leading line breaks and is used as it is; it is trimmed
    // for the log alone.
    deepLink = cached;
    ExtentionMethods::Log("Family Link : " + Trim(cached));
    return;
  }
  const auto payload = invite::TablePayload(record.RoomId, record.RoomType, record.BootAmount,
                                            GameManager::CurrencyType);
  // May answer after SetupUI has returned, so the callback goes by the member `data` and not by
  // `record`. Only a short link is stored; a long one serves this row, and the next SetupUI for
  // the room asks again.
  invite::RequestShortLink(*this, payload, [this](bool isShort, std::string link) {
    ExtentionMethods::Log("Family Link : " + link);
    if (isShort) {
      deepLink = "\n\n" + link;
      platform::Preferences().SetString(data.RoomId, deepLink);
    } else {
      deepLink = "\n\n\n" + link;
    }
  });
}

void FamilyTableItem::onPlay() {
  Click();
  // A player needs 128 boots to sit down, the same multiple UpdateUI shows as the maximum bet: at
  // a boot of 100 that is 12800 chips, and 12799 is refused.
  if (GameManager::CurrentCurrency() < 128 * data.BootAmount) {
    Toast("You don't have sufficient chips. Please buy chips.");
    return;
  }
  // Set before the scene loads, because the family leaderboard at the table takes its room type
  // and boot from here.
  GameManager::RoomId = data.RoomId;
  GameManager::RoomType = data.RoomType;
  GameManager::RoomBootAmount = data.BootAmount;
  auto* gf = GeneralFunction::intance;
  if (!gf) return;
  if (gf->loadingView1) gf->loadingView1->SetActive(true);
  gf->LoadSceneWithLoadingScreen("GameScene", 0);
}

void FamilyTableItem::onLeaderBoard() {
  Click();
  if (FamilyLeaderboard::intance) FamilyLeaderboard::intance->ShowLeaderboardHomeScene(data);
}

std::string FamilyTableItem::ShareText() const {
  // deepLink brings its own line breaks, which put the link below the sentence.
  return "Hey! Let's Play Kalvora By Brannoc,\nJoin with following Link : " + deepLink;
}

void FamilyTableItem::onShare() {
  GameManager::LogEvent("SHARE_TABLE_CODE");
  DesktopShare::ToClipboard(ShareText());
  GameManager::LogEvent("FAMILY_LINK_SHARE");
}

// ----------------------------------------------------------------- list ---

void FamilyManager::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("popup", popup);
  b.Bind("content", content);
  b.Bind("rowTemplate", rowTemplate);
  b.Bind("noRecordText", noRecordText);
  b.Bind("createTablePopup", createTablePopup);
  b.Bind("CTOption", CTOption);
  b.Bind("CTCreate", CTCreate);
  b.Bind("CTVariationToggle", CTVariationToggle);
  b.Bind("CTOptionContent", CTOptionContent);
  b.Bind("optionTemplate", optionTemplate);
  b.Bind("MinLbl", MinLbl);
  b.Bind("MaxLbl", MaxLbl);
  b.Bind("RightLbl", RightLbl);
  b.Bind("LeftLbl", LeftLbl);
  b.Bind("PriceLbl", PriceLbl);
  b.Bind("ValidityLbl", ValidityLbl);
  b.Bind("BalanceLbl1", BalanceLbl1);
  b.Bind("BalanceLbl2", BalanceLbl2);
  b.Bind("TableName", TableName);
  b.Bind("slider", slider);
  b.Bind("openCreateBtn", buttons.openCreate);
  b.Bind("createBtn", buttons.create);
  b.Bind("closeBtns", buttons.closes);
}

void FamilyManager::Awake() {
  // The first instance keeps the pointer, and a later one does not replace it.
  if (!intance) intance = this;
  OnClick(buttons.openCreate, [this] { OpenCreateTable(); });
  OnClick(buttons.create, [this] { onCreateTable(); });
  for (engine::Button* close : buttons.closes)
    OnClick(close, [close] {
      Click();
      // One handler serves the close buttons of several popups: it climbs from the button through
      // its parents and closes the nearest Popup it meets.
      for (auto* go = close->gameObject(); go; go = go->parent())
        if (auto* p = go->GetComponent<Popup>()) return invite::CloseNow(p);
    });
  // Each move of the slider rewrites the boot, pot limit and maximum bet labels.
  if (slider) slider->onValueChanged.Add([this](float) { UpdateUI(); });
  if (CTVariationToggle)
    CTVariationToggle->onValueChanged.Add([this](bool on) {
      if (auto* check = invite::FindChild(CTVariationToggle->gameObject(), "Check"))
        check->SetActive(on);
    });
}

void FamilyManager::OnDestroy() {
  if (intance == this) intance = nullptr;
}

void FamilyManager::OpenFamilyPopup() {
  Click();
  // The first tap is spent on the tutorial: no list opens and nothing is asked. The flag drops
  // first, so the next tap goes on to the list.
  if (GameManager::isFirstFamilyClick) {
    GameManager::isFirstFamilyClick = false;
    if (FamilyTutorial::intance) FamilyTutorial::intance->showTutorail();
    return;
  }
  // When the list is open already, the call just asks for fresh tables.
  if (popup && !popup->isOpen) popup->Open(true);
  SmallLoading(true);
  if (GeneralFunction::intance)
    GeneralFunction::intance->Channel().Ask(
        protocol::EventName::GET_FAMILY_TABLE,
        protocol::request::GetFamilyTable(GameManager::UserId.get()), *this,
        protocol::ReadFamilyTablesAnswer, [this](const Reply<protocol::FamilyTablesAnswer>& reply) {
          // Hidden on failure too; the rows shown before then stay as they were.
          SmallLoading(false);
          if (reply.ok()) OnTables(*reply.value);
        });
  GameManager::LogEvent("PLAY_FAMILY_CLICK");
}

void FamilyManager::OnTables(const protocol::FamilyTablesAnswer& answer) {
  // Options and tables are both rebuilt from nothing, so a repeated answer does not double the
  // rows.
  if (CTOptionContent)
    for (const auto& child : CTOptionContent->children())
      if (!child->destroyed()) engine().Destroy(child.get());
  for (const auto& option : answer.TableOption) {
    engine::GameObject* go = engine::Instantiate(engine(), optionTemplate, CTOptionContent);
    if (!go) continue;
    if (auto* t = TextIn(go, "Validity"))
      t->SetText("Validity : " + FamilyValidityText(option.TableValidity));
    if (auto* t = TextIn(go, "Price"))
      t->SetText("Price :  \U0001F536" + std::to_string(option.PriceDiamond));
    // `option` is captured by value because the answer is gone by the time the button is clicked.
    if (auto* b = go->GetComponentInChildren<engine::Button>(true))
      b->onClick.Add([this, option] { OnCreate(option.TableValidity, option.PriceDiamond); });
  }
  invite::StackRows(CTOptionContent, kRowGap);
  if (content)
    for (const auto& child : content->children())
      if (!child->destroyed()) engine().Destroy(child.get());
  // Sorted in a copy, as the answer is const. The table that expires last comes first, and the
  // stable sort leaves tables with equal expiry in the server's order.
  std::vector<protocol::FamilyTableRecord> tables = answer.FamilyTabels;
  std::stable_sort(tables.begin(), tables.end(),
                   [](const auto& a, const auto& b) { return a.expire > b.expire; });
  for (const auto& record : tables) {
    engine::GameObject* go = engine::Instantiate(engine(), rowTemplate, content);
    // A row that could not be made, or whose prefab lacks the component, is passed over and the
    // rest still show.
    if (auto* row = go ? go->GetComponent<FamilyTableItem>() : nullptr) row->SetupUI(record);
  }
  if (noRecordText)
    noRecordText->SetText(tables.empty() ? "Create New one to play with your Friends and Family"
                                         : "");
  Relayout();
}

// Follows the order of the children, which Relayout turns into the order on screen.
std::vector<FamilyTableItem*> FamilyManager::Rows() const {
  std::vector<FamilyTableItem*> out;
  if (!content) return out;
  for (const auto& child : content->children())
    if (!child->destroyed())
      if (auto* row = child->GetComponent<FamilyTableItem>()) out.push_back(row);
  return out;
}

void FamilyManager::Relayout() {
  // Rows destroyed this frame still sit among the children: lay out the live ones.
  float y = 0;
  for (auto* row : Rows()) {
    engine::GameObject* go = row->gameObject();
    go->rect.anchorMin = go->rect.anchorMax = {0.5f, 1};
    go->rect.pivot = {0.5f, 1};
    go->rect.anchoredPosition = {0, -y};
    y += go->rect.sizeDelta.y + kRowGap;
  }
  // The gap after the last row is taken off again: two rows 100 high sit at 0 and -112 and give
  // 212. With no rows the sum would be -12, hence the floor at 0.
  if (content) content->rect.sizeDelta.y = std::max(0.f, y - kRowGap);
}

void FamilyManager::ShowBalances() {
  const std::string text =
      "You have  \U0001F536" + std::to_string(GameManager::Diamonds.get()) + ".";
  if (BalanceLbl1) BalanceLbl1->SetText(text);
  if (BalanceLbl2) BalanceLbl2->SetText(text);
}

void FamilyManager::OpenCreateTable() {
  Click();
  // Always starts at the choice of option, undoing the switch to the form that OnCreate made the
  // last time.
  if (CTCreate) CTCreate->SetActive(false);
  if (CTOption) CTOption->SetActive(true);
  ShowBalances();
  if (createTablePopup) createTablePopup->Open(true);
}

// Second step of the flow: an option was picked and the form opens for it. A balance equal to the
// price is enough. Nothing is paid yet; price and hours are only kept for onCreateTable.
void FamilyManager::OnCreate(std::int64_t hours, std::int64_t price) {
  Click();
  if (GameManager::Diamonds.get() < price) {
    Toast("You don't have sufficient diamond.");
    return;
  }
  priceDiamond = price;
  validityHours = hours;
  if (CTCreate) CTCreate->SetActive(true);
  if (CTOption) CTOption->SetActive(false);
  const auto& boots = GameManager::bootAmountList;
  if (slider) {
    slider->wholeNumbers = true;
    // The slider's value is an index into the boot list, so six amounts give 0 to 5. The check for
    // an empty list keeps size() - 1 from wrapping round to a huge number.
    slider->SetMinMax(0, boots.empty() ? 0 : static_cast<float>(boots.size() - 1));
  }
  if (PriceLbl) PriceLbl->SetText("Price :  \U0001F536" + std::to_string(price));
  if (ValidityLbl) ValidityLbl->SetText("Validity : " + FamilyValidityText(hours));
  const std::string& c = GameManager::CurrentCoinSprite();
  // front() and back() must not be called on an empty list. The first and last amounts stand as
  // minimum and maximum, which relies on the list being in ascending order.
  if (MinLbl && !boots.empty())
    MinLbl->SetText(c + " " + ExtentionMethods::FormatAmount(boots.front()));
  if (MaxLbl && !boots.empty())
    MaxLbl->SetText(c + " " + ExtentionMethods::FormatAmount(boots.back()));
  if (TableName) TableName->SetText("");
  ShowBalances();
  if (slider) slider->SetValue(0);
  // Called directly so that the labels are filled even if the slider stood at 0 already and
  // reports no change.
  UpdateUI();
}

std::int64_t FamilyManager::ChosenBoot() const {
  const auto& boots = GameManager::bootAmountList;
  if (boots.empty()) return 0;
  // A fraction is cut off, so 2.7 picks index 2. Negative values are raised to 0 before the cast,
  // which is undefined for them, and the next line holds the index within the list. Without a
  // slider the first amount is taken.
  const auto i = slider ? static_cast<std::size_t>(std::max(0.f, slider->value())) : 0;
  return boots[std::min(i, boots.size() - 1)];
}

// The limits are fixed multiples of the boot: a boot of 100 shows a pot limit of 102400 and a
// maximum bet of 12800.
void FamilyManager::UpdateUI() {
  const std::int64_t b = ChosenBoot();
  const std::string& c = GameManager::CurrentCoinSprite();
  if (LeftLbl)
    LeftLbl->SetText("Boot amount : " + c + " " + ExtentionMethods::FormatAmount(b) +
                     "\nPot limit : " + c + " " + ExtentionMethods::FormatAmount(1024 * b));
  if (RightLbl)
    RightLbl->SetText("Number of Blinds : 4\nMaximum bet value : " + c + " " +
                      ExtentionMethods::FormatAmount(128 * b));
}

void FamilyManager::onCreateTable() {
  Click();
  // Checked again because the balance can have changed since the option was picked.
  if (GameManager::Diamonds.get() < priceDiamond) {
    Toast("You don't have sufficient diamond.");
    return;
  }
  const std::string name = TableName ? TableName->text() : "";
  // At least four characters must remain once the blanks around them are gone: " abc " counts 3
  // and is refused.
  if (Letters(Trim(name)) <= 3) {
    Toast("Enter valid Table Name");
    return;
  }
  // The request goes out: the form must not stay over the list its row joins.
  invite::CloseNow(createTablePopup);
  // Type and boot are read once, sent, and captured for the callback, so the new row shows what
  // was asked for even if the form changes before the answer.
  const bool variation = CTVariationToggle && CTVariationToggle->isOn();
  const std::int64_t boot = ChosenBoot();
  const std::int64_t roomType = variation ? 7 : 6;
  if (GeneralFunction::intance)
    GeneralFunction::intance->Channel().Ask(
        protocol::EventName::CREATE_FAMILY_TABLE,
        protocol::request::CreateFamilyTable(GameManager::UserId.get(), name, variation,
                                             validityHours, priceDiamond, boot,
                                             GameManager::CurrencyType),
        *this, protocol::ReadCreateFamilyAnswer,
        [this, name, roomType, boot](const Reply<protocol::CreateFamilyAnswer>& reply) {
          // reply.ok() tells that an answer arrived and could be read; whether the server agreed
          // to the table is answer.ok(), checked in OnCreated.
          if (reply.ok()) OnCreated(*reply.value, name, roomType, boot);
        });
  GameManager::LogEvent("CREATE_FAMILY_TABLE");
}

void FamilyManager::OnCreated(const protocol::CreateFamilyAnswer& answer, const std::string& name,
                              std::int64_t roomType, std::int64_t boot) {
  // A refused creation made no table: its message, and the balances as they are.
  if (!answer.ok()) {
    Toast(answer.Message);
    return;
  }
  // The answer brings just the room id, dates and balances, so the rest of the record is put
  // together from the form and the player's own profile.
  protocol::FamilyTableRecord r;
  r.RoomId = answer.RoomId;
  r.Created = answer.Created;
  r.Expire = answer.Expire;
  // A date that does not parse leaves the record's default in place.
  if (auto t = protocol::ParseDateTime(answer.Created)) r.created = *t;
  if (auto t = protocol::ParseDateTime(answer.Expire)) r.expire = *t;
  // The player's own id marks the table as theirs, so SetupUI shows the share button and fetches a
  // link.
  r.CreaterId = GameManager::UserId.get();
  r.RoomName = name;
  r.RoomType = roomType;
  r.BootAmount = boot;
  r.Name = GameManager::PlayerName.get();
  r.ProfileType = GameManager::ProfileType;
  r.Gender = GameManager::PlayerGender;
  r.AvatarIndex = GameManager::AvatarIndex;
  r.FacebookId = GameManager::SocialId.get();
  r.TotalPlayer = 0;
  r.ProfileImage = GameManager::ProfileImageURL;
  r.IsExpire = 0;
  engine::GameObject* go = engine::Instantiate(engine(), rowTemplate, content);
  if (auto* row = go ? go->GetComponent<FamilyTableItem>() : nullptr) {
    // Relayout places rows by child order, so the move to the front has to come before it. The new
    // table stays on top until the next list from the server is sorted by expiry.
    go->SetSiblingIndex(0);
    row->SetupUI(r);
  }
  Relayout();
  // The balances are taken from the answer, not worked out by subtracting the price, and are set
  // before the home screen updates.
  GameManager::Silver = answer.Silver;
  GameManager::Diamonds = answer.Diamonds;
  if (HomeScene::intance) HomeScene::intance->UpdateGUI();
  if (noRecordText) noRecordText->SetText("");
  GameManager::LogEvent(std::string("CREATE_FAMILY_") + (roomType == 7 ? "Variation" : "Simple"));
}

}  // namespace kalvora
