/*
 * Fills the gift popup, sends a purchase to the server and plays a gift on the seats once the
 * server reports it. Start ties the seat badges to the popup and builds the buttons; a gift's id
 * is its index in giftList throughout. A badge click stores its player in rIds and rSitIndex, and
 * a gift click sets currentGiftId and goes through a chip check to EmitSendGift, which reads those
 * three fields. OnGiftUpdate later lowers the sender's chips and starts one coroutine per
 * receiving seat, with the seat's isGiftPlaying flag making them wait for each other.
 */
#include "table/GiftManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Tween.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "protocol/EventName.h"
#include "protocol/Requests.h"
#include "protocol/Response.h"
#include "protocol/messages/Wallet.h"
#include "table/GameScene.h"
#include "table/MyPlayerController.h"
#include "table/PlayerController.h"
#include "ui/Popup.h"
#include "ui/Properties.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(GiftManager)

namespace {

// The popup's grid is laid out by hand in OpenGiftPopup from these two: five cells to a row, each
// 210 wide and 240 high.
constexpr int kColumns = 5;
constexpr engine::Vec2 kCell{210, 240};
constexpr float kToastSeconds = 2.5f;
constexpr float kRefusedToastSeconds = 3;

// Read from GameManager at the moment of the call and not kept, so a request names the room as it
// is when the gift is sent.
protocol::request::RoomFields Room() {
  return {GameManager::RoomId, GameManager::CurrencyType.get(), GameManager::RoomType,
          GameManager::RoomVariationType};
}

// Without a GeneralFunction instance the message is dropped silently.
void Toast(const std::string& text, float seconds) {
  if (GeneralFunction::intance) GeneralFunction::intance->showToast(text, seconds);
}

// Searches the direct children only and gives the first with that exact name, or null, so each
// caller tests the result.
engine::GameObject* Child(engine::GameObject* go, const char* name) {
  for (const auto& ch : go->children())
    if (ch->name == name) return ch.get();
  return nullptr;
}

// Null is accepted because the seat's screen image comes from GetComponent and may be missing.
void SetAlpha(engine::Graphic* g, float a) {
  if (g) g->color.a = a;
}

// Unlike SetAlpha this takes no null. Both lambdas keep the bare pointer, so the graphic has to
// exist for as long as the tween runs.
engine::Tween FadeTo(engine::Graphic* g, float alpha, float seconds) {
  return engine::DOFloat(
      g, [g] { return g->color.a; }, [g](float a) { g->color.a = a; }, alpha, seconds);
}

}  // namespace

// ------------------------------------------------------------------ gifts ---

engine::SpriteRef GiftInfo::icon() const {
  return giftIconPath.empty() ? nullptr : engine::Assets::LoadSprite(giftIconPath);
}

engine::SpriteRef GiftInfo::overlay() const {
  // Null means the gift has no overlay; the seat code then hides its screen image through alpha.
  return giftOverlayPath.empty() ? nullptr : engine::Assets::LoadSprite(giftOverlayPath);
}

engine::SpriteRef GiftInfo::videoFrame(int index) const {
  // A path "gifts/rose" with index 2 loads "gifts/rose_2". The index is not checked here;
  // PlayGiftSequence wraps it with videoFrames before calling.
  return giftVideoPath.empty()
             ? nullptr
             : engine::Assets::LoadSprite(giftVideoPath + "_" + std::to_string(index));
}

// ------------------------------------------------------------------ scene ---

void GiftManager::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("giftPopup", giftPopup);
  b.Bind("giftTemplate", giftTemplate);
  b.Bind("giftScroll", giftScroll);
  b.Bind("giftContent", giftContent);
  b.Bind("sendToAll", sendToAll);
  b.Bind("sendToMe", sendToMe);
  b.Bind("closeBtn", closeBtn);
}

void GiftManager::Configure(const nlohmann::json& p) {
  // The list is replaced only when the property is an array; otherwise giftList keeps what it
  // held.
  if (auto it = p.find("giftList"); it != p.end() && it->is_array()) {
    giftList.clear();
    for (const auto& g : *it) {
      // The position in the list becomes the gift's id, which the server's catalogue and updates
      // refer to. An element left out here moves the ones after it down by one.
      if (!g.is_object()) continue;
      GiftInfo info;
      ui::ReadProperty(g, "giftName", info.giftName);
      ui::ReadProperty(g, "giftVideoPath", info.giftVideoPath);
      ui::ReadProperty(g, "giftIconPath", info.giftIconPath);
      ui::ReadProperty(g, "giftOverlayPath", info.giftOverlayPath);
      ui::ReadProperty(g, "giftPrice", info.giftPrice);
      ui::ReadProperty(g, "isActive", info.isActive);
      ui::ReadProperty(g, "isNew", info.isNew);
      ui::ReadProperty(g, "stopRotate", info.stopRotate);
      giftList.push_back(std::move(info));
    }
  }
  ui::ReadProperty(p, "videoFrames", videoFrames);
  // Has to be above zero, since PlayGiftSequence divides by it for its first wait.
  ui::ReadProperty(p, "videoFps", videoFps);
  ui::ReadProperty(p, "videoLength", videoLength);
}

void GiftManager::Awake() {
  intance = this;
  // The click handlers hold a Ref and test it, so a click that arrives after the manager is gone
  // does nothing.
  auto self = refAs<GiftManager>();
  closeBtn->onClick.Add([self] {
    if (self) self->giftPopup->Close();
  });
}

void GiftManager::Start() {
  if (GameScene::intance) BindSeatBadges(GameScene::intance->players);
  SetupGifts();
}

void GiftManager::OnDestroy() {
  // Cleared only while it still points here, so a manager that has since taken the place is not
  // wiped out.
  if (intance == this) intance = nullptr;
}

void GiftManager::BindSeatBadges(std::span<PlayerController* const> seats) {
  auto self = refAs<GiftManager>();
  for (PlayerController* seat : seats) {
    if (!seat || !seat->giftBtn) continue;
    engine::GameObject* badge = seat->giftBtn->gameObject();
    auto* button = badge->GetComponent<engine::Button>();
    // A badge may be a bare image, so it gets a button when it has none. Removing the old handlers
    // first lets this method run again for the same seats without a click opening the popup twice.
    if (!button) button = badge->AddComponent<engine::Button>();
    button->onClick.RemoveAll();
    seat->giftBtn->raycastTarget = true;
    button->onClick.Add([self, s = seat->refAs<PlayerController>()] {
      // The player id and seat index are read at the click and not when binding, because the seat
      // may have changed hands since. An empty seat opens nothing.
      if (self && s && s->isActive()) self->OpenGiftPopup(s->playerId, s->sitIndex);
    });
  }
}

// --------------------------------------------------------------- building ---

void GiftManager::ShowPrice(engine::GameObject* button, const GiftInfo& gift) const {
  engine::GameObject* label = Child(button, "Price");
  auto* price = label ? label->GetComponent<engine::Text>() : nullptr;
  if (!price) return;
  // Zero and below read as "Free"; a price of 50 shows as the current coin sprite, a space and 50.
  price->SetText(gift.giftPrice <= 0
                     ? std::string("Free")
                     : GameManager::CurrentCoinSprite() + " " + std::to_string(gift.giftPrice));
}

void GiftManager::SetupGifts() {
  const protocol::Json& doc = WebSeviceData::inAppDetails;
  // Each step down yields null when the document lacks the expected shape; the loop is then
  // skipped and the scene's own prices and flags stay.
  const protocol::Json* content = doc.is_object() ? protocol::Field(doc, "Content") : nullptr;
  if (content && !content->is_object()) content = nullptr;
  const protocol::Json* list = content ? protocol::Field(*content, "GiftList") : nullptr;
  if (list && list->is_array())
    for (const auto& entry : *list) {
      if (!entry.is_object()) continue;
      // A missing Id reads as -1, which ValidGift rejects, so such an entry cannot overwrite gift
      // 0.
      const std::int64_t id = protocol::GetLong(entry, "Id", -1);
      if (!ValidGift(id)) continue;
      GiftInfo& gift = giftList[static_cast<std::size_t>(id)];
      gift.giftPrice = protocol::GetLong(entry, "Price");
      gift.isActive = protocol::GetLong(entry, "IsActive") == 1;
      gift.isNew = protocol::GetLong(entry, "IsNew") == 1;
    }
  // Family tables pay for nothing, whatever the catalogue (or the scene's
  // defaults when there is none) says.
  if (GameManager::isFamilyRoom())
    for (auto& gift : giftList) gift.giftPrice = 0;

  // The old buttons go before new ones are made, so a repeated call leaves a single set. Prices
  // must be final by now, because ShowPrice writes each label only once, below.
  for (engine::GameObject* old : giftObjecs)
    if (old) engine().Destroy(old);
  giftObjecs.clear();
  auto self = refAs<GiftManager>();
  for (std::size_t i = 0; i < giftList.size(); ++i) {
    const GiftInfo& gift = giftList[i];
    engine::GameObject* go = engine::Instantiate(engine(), giftTemplate, giftContent);
    if (!go) continue;
    go->name = std::to_string(i);
    if (engine::GameObject* iconGo = Child(go, "Icon"))
      if (auto* icon = iconGo->GetComponent<engine::Image>()) icon->sprite = gift.icon();
    ShowPrice(go, gift);
    const auto id = static_cast<std::int32_t>(i);
    go->GetComponent<engine::Button>()->onClick.Add([self, id] {
      if (self) self->OnGift(id);
    });
    // An inactive gift gets a button too and is only hidden: OpenGiftPopup looks buttons up in
    // giftObjecs by gift id, and leaving one out would shift those after it.
    go->SetActive(gift.isActive);
    // The template carries the "New" mark, so it is taken off the gifts that are not new.
    if (!gift.isNew)
      if (engine::GameObject* badge = Child(go, "New")) engine().DestroyImmediate(badge);
    giftObjecs.push_back(go);
  }
  // No receiver is set until a badge is clicked.
  rIds = protocol::Json::array();
  rSitIndex = protocol::Json::array();
}

// ------------------------------------------------------------ recent order ---

std::vector<std::int32_t> GiftManager::GetRecentList() const {
  // Takes the usable ids of the stored history first, then adds the remaining active gifts in
  // catalogue order. With five gifts of which 2 is inactive, "3,2,x,3,0" gives 3, 0, 1, 4.
  std::vector<std::int32_t> out;
  std::stringstream stored(GameManager::RecentGiftHistory.get());
  std::string part;
  auto taken = [&out](std::int32_t id) {
    return std::find(out.begin(), out.end(), id) != out.end();
  };
  while (std::getline(stored, part, ',')) {
    std::int32_t id = 0;
    const char* end = part.data() + part.size();
    auto [ptr, ec] = std::from_chars(part.data(), end, id);
    // The whole part has to be a number: "3a" stops before the end and is dropped, and so is " 3",
    // as from_chars skips no spaces.
    if (ec != std::errc() || ptr != end || part.empty()) continue;
    if (!ValidGift(id) || !giftList[static_cast<std::size_t>(id)].isActive || taken(id)) continue;
    out.push_back(id);
  }
  // This second pass gives each active gift exactly one place, so the popup can order its whole
  // grid from the result.
  for (std::size_t i = 0; i < giftList.size(); ++i) {
    const auto id = static_cast<std::int32_t>(i);
    if (giftList[i].isActive && !taken(id)) out.push_back(id);
  }
  return out;
}

// Writes the form GetRecentList reads, with commas and no spaces. OnGift passes the complete
// order, so the stored text is never longer than one entry per gift.
void GiftManager::SetRecentList(const std::vector<std::int32_t>& ids) const {
  std::string text;
  for (std::int32_t id : ids) {
    if (!text.empty()) text += ",";
    text += std::to_string(id);
  }
  GameManager::RecentGiftHistory = text;
}

// ------------------------------------------------------------------ popup ---

void GiftManager::OpenGiftPopup(const std::string& playerId, std::int64_t sitIndex) {
  // The clicked player is the only receiver for Purchase. PurchaseForAll replaces both lists.
  rIds = protocol::Json::array({playerId});
  rSitIndex = protocol::Json::array({sitIndex});
  giftScroll->SetVerticalNormalizedPosition(1);
  // Every opening starts with sending to everyone; the player has to switch this off to reach only
  // the clicked seat.
  sendToAll->SetIsOn(true);
  const auto order = GetRecentList();
  // The sibling index decides the order in which the layout below visits the children, so the
  // sorting has to come first.
  for (std::size_t i = 0; i < order.size(); ++i) {
    engine::GameObject* go = giftObjecs[static_cast<std::size_t>(order[i])];
    if (go) go->SetSiblingIndex(static_cast<int>(i));
  }
  // The active gifts in a grid, in their order.
  int n = 0;
  for (const auto& child : giftContent->children()) {
    // Only visible children advance n, so hidden gifts leave no gap in the grid.
    if (child->destroyed() || !child->activeSelf()) continue;
    child->rect.anchorMin = child->rect.anchorMax = {0, 1};
    child->rect.pivot = {0.5f, 0.5f};
    // Measured from the top left corner to the cell's middle, with y growing upwards. For n = 7
    // the column is 2 and the row 1, giving x = 210 * 2.5 = 525 and y = -240 * 1.5 = -360.
    child->rect.anchoredPosition = {kCell.x * (static_cast<float>(n % kColumns) + 0.5f),
                                    -kCell.y * (static_cast<float>(n / kColumns) + 0.5f)};
    ++n;
  }
  // Rows are rounded up so that a part-filled one still fits: 11 gifts give (11 + 4) / 5 = 3 rows
  // and a height of 720, and none give 0.
  giftContent->rect.sizeDelta.y = kCell.y * static_cast<float>((n + kColumns - 1) / kColumns);
  giftPopup->Open();
}

// ----------------------------------------------------------------- buying ---

void GiftManager::OnGift(std::int32_t giftId) {
  // ValidGift is tested here once for the purchase path; the methods called below index giftList
  // with currentGiftId unchecked.
  if (!ValidGift(giftId)) return;
  currentGiftId = giftId;
  auto order = GetRecentList();
  // Taken out before being put in front, so the id occurs once: choosing 1 in 3, 0, 1, 4 gives 1,
  // 3, 0, 4. This is stored before the chip check, so a gift the player could not pay for moves up
  // as well.
  order.erase(std::remove(order.begin(), order.end(), giftId), order.end());
  order.insert(order.begin(), giftId);
  SetRecentList(order);
  if (sendToAll->isOn())
    PurchaseForAll();
  else
    Purchase();
  giftPopup->Close();
}

void GiftManager::Purchase() {
  PlayerController* mine = GameScene::intance ? GameScene::intance->myPlayer() : nullptr;
  if (!mine) return;
  // One receiver, so one price. A balance equal to the price passes.
  if (mine->playerChips < giftList[static_cast<std::size_t>(currentGiftId)].giftPrice) {
    Toast("Insufficient Chips", kToastSeconds);
    return;
  }
  EmitSendGift();
}

void GiftManager::PurchaseForAll() {
  GameScene* table = GameScene::intance;
  PlayerController* mine = table ? table->myPlayer() : nullptr;
  if (!mine) return;
  // Every occupied seat is counted, the local one too, even when it will not
  // receive: the check is kept on the safe side.
  const std::int64_t cost = giftList[static_cast<std::size_t>(currentGiftId)].giftPrice *
                            static_cast<std::int64_t>(table->totalActivePlayers());
  // With a price of 50 and four active players this asks for 200 chips, even if sendToMe is off
  // and only three will receive.
  if (mine->playerChips < cost) {
    Toast("Insufficient Chips", kToastSeconds);
    return;
  }
  std::vector<PlayerController*> seated;
  for (PlayerController* s : table->players)
    if (s && s->isActive() && (s != mine || sendToMe->isOn())) seated.push_back(s);
  // Sorted by seat index, so the request lists the receivers in that order and not in that of the
  // players list.
  std::stable_sort(seated.begin(), seated.end(),
                   [](const auto* a, const auto* b) { return a->sitIndex < b->sitIndex; });
  rIds = protocol::Json::array();
  rSitIndex = protocol::Json::array();
  // Both lists grow together: entry i of each belongs to the same seat.
  for (PlayerController* s : seated) {
    rIds.push_back(s->playerId);
    rSitIndex.push_back(s->sitIndex);
  }
  // Nobody is left when the local player sits alone with sendToMe off; no request goes out then.
  if (!rIds.empty()) EmitSendGift();
}

void GiftManager::EmitSendGift() {
  const GiftInfo& gift = giftList[static_cast<std::size_t>(currentGiftId)];
  GameManager::LogEvent("SEND_GIFT_" + gift.giftName);
  if (!GeneralFunction::intance) return;
  PlayerController* mine = GameScene::intance ? GameScene::intance->myPlayer() : nullptr;
  std::vector<std::string> ids;
  std::vector<std::int32_t> sits;
  // A non-string id is passed as its JSON text and a non-integer seat as 0, not skipped, so the
  // two lists keep equal lengths and still match by position.
  for (const auto& id : rIds) ids.push_back(id.is_string() ? id.get<std::string>() : id.dump());
  for (const auto& sit : rSitIndex)
    sits.push_back(
        static_cast<std::int32_t>(sit.is_number_integer() ? sit.get<std::int64_t>() : 0));
  // The price sent is that of one gift, not the total; the receivers are in ids and sits.
  const auto body = protocol::request::SendGift(
      GameManager::UserId.get(), mine ? static_cast<std::int32_t>(mine->sitIndex) : 0, Room(),
      currentGiftId, gift.giftPrice, ids, sits);
  // The chips are not taken here: the server's gift update does that.
  GeneralFunction::intance->Channel().Ask(protocol::EventName::SEND_GIFT, body, *this,
                                          protocol::ReadGiftReply,
                                          [](const Reply<protocol::GiftReply>& reply) {
                                            // Only a readable refusal is handled here. A failed
                                            // request ends silently, and an accepted one needs
                                            // nothing more because its effects arrive through
                                            // OnGiftUpdate.
                                            if (!reply.ok() || reply.value->ok()) return;
                                            // A refusal may bring the current balances, which
                                            // replace the local ones before the reason is shown.
                                            if (const auto& b = reply.value->balances) {
                                              GameManager::Silver = b->Silver;
                                              GameManager::Gold = b->Gold;
                                              GameManager::Diamonds = b->Diamonds;
                                            }
                                            Toast(reply.value->Message, kRefusedToastSeconds);
                                          });
}

// ------------------------------------------------------------- the update ---

void GiftManager::OnGiftUpdate(const protocol::GiftUpdate& update,
                               std::span<PlayerController* const> seats) {
  PlayerController* sender = nullptr;
  for (PlayerController* s : seats)
    if (s && s->isActive() && s->sitIndex == update.SitIndex) sender = s;
  if (sender && ValidGift(update.GiftId)) {
    const std::int64_t price = giftList[static_cast<std::size_t>(update.GiftId)].giftPrice;
    // The sender pays once per receiver: a price of 50 and three receivers lower the shown chips
    // by 150.
    sender->SetPlayerChips(sender->playerChips -
                           price * static_cast<std::int64_t>(update.ReceiversSitIndex.size()));
    sender->RefreshChips();
  }
  // Receivers are matched by seat index. This runs even if the sender was not found;
  // PlayGiftSequence makes its own check and ends early.
  for (PlayerController* s : seats)
    if (s && s->isActive() &&
        std::find(update.ReceiversSitIndex.begin(), update.ReceiversSitIndex.end(), s->sitIndex) !=
            update.ReceiversSitIndex.end())
      PlayGift(*s, update.SitIndex, update.GiftId);
}

// ------------------------------------------------------- the seat's gifts ---

void GiftManager::setGiftFinalTexture(PlayerController& seat, std::int32_t giftId) {
  // Puts the gift on the seat at once, without flight or animation, in the look PlayGiftSequence
  // ends with. An id outside the list clears the seat's gift.
  if (!ValidGift(giftId)) {
    seat.ResetGift();
    return;
  }
  seat.PlayerGiftId = giftId;
  const GiftInfo& gift = giftList[static_cast<std::size_t>(giftId)];
  if (seat.giftBtn) seat.giftBtn->sprite = gift.icon();
  if (seat.rawImage) seat.rawImage->gameObject()->SetActive(false);
  if (!seat.videoPlayer) return;
  auto* image = seat.videoPlayer->GetComponent<engine::Image>();
  if (!image) return;
  if (auto overlay = gift.overlay()) {
    image->sprite = overlay;
    image->color.a = 1;
    // A scale of -1 mirrors the picture for chairs numbered below 2, unless the gift has
    // stopRotate: chair 1 gives -1, chair 2 gives 1.
    const float x = seat.ChairNo < 2 && !gift.stopRotate ? -1.f : 1.f;
    seat.videoPlayer->gameObject()->rect.localScale = {x, 1, 1};
  } else {
    image->color.a = 0;
  }
}

void GiftManager::PlayGift(PlayerController& seat, std::int64_t senderSitIndex,
                           std::int64_t giftId) {
  // Checked before the start, because the coroutine indexes giftList with this id and does not
  // test it again.
  if (!ValidGift(giftId)) {
    ExtentionMethods::Log("Gift Not Found : " + std::to_string(giftId));
    seat.ResetGift();
    return;
  }
  StartCoroutine(PlayGiftSequence(seat.refAs<PlayerController>(), senderSitIndex, giftId));
}

// Waits its turn, hides the seat's graphics, flies a copy of the badge across, runs the frames and
// brings up the final badge. The seat may vanish during a wait, so its Ref is tested before the
// seat is used again.
engine::Coroutine GiftManager::PlayGiftSequence(engine::Ref<PlayerController> seat,
                                                std::int64_t senderSitIndex, std::int64_t giftId) {
  PlayerController* sender = nullptr;
  if (GameScene::intance)
    for (PlayerController* s : GameScene::intance->players)
      if (s && s->sitIndex == senderSitIndex) sender = s;
  // Ends before the seat is claimed, so a missing sender does not hold up other gifts.
  if (!sender || !sender->isActive()) {
    ExtentionMethods::Log("Sender not Actiive Sit Index : " + std::to_string(senderSitIndex) +
                          " user " + (sender ? sender->playerId : std::string()) + " chair " +
                          (sender ? std::to_string(sender->ChairNo) : std::string("-")));
    co_return;
  }
  while (seat && seat->isGiftPlaying) co_await engine::Seconds(kQueuePoll);
  if (!seat || !seat->giftBtn || !seat->videoPlayer || !seat->rawImage) co_return;

  // A copy, as giftList can be rebuilt while the coroutine waits.
  const GiftInfo gift = giftList[static_cast<std::size_t>(giftId)];
  // Claims the seat; other gifts for it stay in the loop above until the last line clears the
  // flag. The exits from here on are taken only when the seat itself is gone.
  seat->isGiftPlaying = true;
  seat->PlayerGiftId = giftId;
  const float x = seat->ChairNo < 2 && !gift.stopRotate ? -1.f : 1.f;
  const engine::Vec3 giftScale{x, 1, 1};
  engine::VideoPlayer* video = seat->videoPlayer;
  auto* screen = video->GetComponent<engine::Image>();
  engine::Image* badge = seat->giftBtn;
  engine::RawImage* raw = seat->rawImage;
  // The receiver's graphics are made as good as invisible before their pictures change, so the
  // gift does not show there while it is still on its way.
  SetAlpha(badge, 0.01f);
  SetAlpha(screen, 0);
  video->gameObject()->rect.localScale = giftScale;
  raw->gameObject()->rect.localScale = giftScale;
  badge->sprite = gift.icon();
  raw->color = engine::Color::White();
  raw->color.a = 0;
  raw->gameObject()->SetActive(true);
  video->targetTexture.reset();
  video->clip = gift.giftVideoPath;
  video->length = videoLength;
  video->isLooping = false;
  video->Stop();
  video->Play();
  co_await engine::Seconds(1.0 / videoFps);
  if (!seat) co_return;

  // The gift sets off from the sender's picture, small, and lands on the
  // receiver's, full size.
  video->Pause();
  engine::GameObject* from = sender->profileImage ? sender->profileImage->gameObject() : nullptr;
  // Cloned from the badge after its sprite was set, so the copy already shows the icon. It also
  // inherits the low alpha and the button, hence full alpha and no input below.
  engine::GameObject* flying = engine::Instantiate(engine(), *badge->gameObject(), gameObject());
  if (auto* b = flying->GetComponent<engine::Button>()) b->interactable = false;
  auto* flyingImage = flying->GetComponent<engine::Image>();
  flyingImage->raycastTarget = false;
  flyingImage->color.a = 1;
  if (from) {
    flying->SetPosition(from->position());
    flying->rect.localRotation = from->rect.localRotation;
  }
  flying->rect.localScale = {0.2f * x, 0.2f, 1};
  const engine::Vec2 target = raw->gameObject()->position();
  const engine::Vec2 d = target - flying->position();
  // A zero frame time, as when time stands still, would make the flight last no time at all, so
  // 1/60 s is used instead.
  const double frame = engine::Time::deltaTime() > 0 ? engine::Time::deltaTime() : 1.0 / 60.0;
  // The flight lasts longer over a longer way: 600 units at 1/60 s per frame take 600 * 0.06 / 60
  // = 0.6 s.
  const auto t = static_cast<float>(std::sqrt(d.x * d.x + d.y * d.y) * 0.06 * frame);
  engine::DOMove(flying, target, t).SetEase(engine::Ease::OutQuad);
  engine::DOScale(flying, giftScale, t);
  co_await engine::Seconds(t);
  if (!seat) co_return;

  FadeTo(flyingImage, 0, 0.3f);
  FadeTo(raw, 1, 0.3f);
  if (screen) {
    screen->sprite = gift.videoFrame(0);
    FadeTo(screen, 1, 0.3f);
  }
  // A little longer than the 0.3 s fades, so they are over before the flying picture they write to
  // is destroyed.
  co_await engine::Seconds(0.35);
  engine().Destroy(flying);
  if (!seat) co_return;

  // The gift's animation: its frames over the clip's length.
  video->Play();
  const double start = engine::Time::time();
  while (seat && engine::Time::time() - start < videoLength) {
    // The frame comes from the time passed, so a slow display skips pictures and does not stretch
    // the animation. By default 0.7 s gives step 5 and picture 5 % 4 = 1, and the whole 1.5 s
    // covers 12 steps, three rounds of four.
    const auto n = static_cast<int>((engine::Time::time() - start) * videoFps);
    if (screen && videoFrames > 0) screen->sprite = gift.videoFrame(n % videoFrames);
    co_await engine::NextFrame{};
  }
  if (!seat) co_return;
  video->Stop();
  co_await engine::Seconds(0.1);
  if (!seat) co_return;

  // Switched off only after the fade. The callback holds its own Ref because the seat may be gone
  // by then.
  FadeTo(raw, 0, 0.3f).OnComplete([r = raw->gameObject()->ref()] {
    if (r) r->SetActive(false);
  });
  badge->gameObject()->rect.localScale = {0, 0, 1};
  FadeTo(badge, 1, 0.1f);
  engine::DOScale(badge->gameObject(), giftScale, 0.3f);
  if (screen) {
    if (auto overlay = gift.overlay()) {
      screen->sprite = overlay;
      screen->color.a = 1;
    } else {
      screen->color.a = 0;
    }
  }
  // The finished badge stands for two seconds before the next gift may start; as waiting gifts
  // look every kQueuePoll seconds, that one may begin up to half a second later.
  co_await engine::Seconds(2);
  if (seat) seat->isGiftPlaying = false;
}

}  // namespace kalvora
