/*
 * Speaks the table's events and lets the keyboard press the action panel's buttons. The static
 * event methods build a line and hand it to Narrator with a priority, while the instance handles
 * keys in Update and the letter badges on the buttons. Shortcuts is the one list behind both keys
 * and badges, so a letter and its button stay in step. Start must run once the local player and
 * his buttons exist, because the badges are made there and nowhere else. After Start, badgesShown_
 * only goes from false to true.
 */
#include "table/TableNarration.h"

#include <string_view>

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "rules/Card.h"
#include "table/ChatManager.h"
#include "table/GameScene.h"
#include "table/MyPlayerController.h"
#include "table/SeatState.h"
#include "ui/Narration.h"

namespace kalvora {

namespace {

std::string Name(const PlayerController* seat) {
  return seat ? seat->playerName : std::string("Someone");
}

// The null check comes first because Shortcuts may hold null buttons.
bool Usable(const engine::Button* b) {
  return b && b->gameObject()->activeInHierarchy() && b->IsInteractable();
}

// Null when there is no scene, or when its player is absent or not a MyPlayerController, so the
// result must be tested before use.
MyPlayerController* Mine() {
  return GameScene::intance ? dynamic_cast<MyPlayerController*>(GameScene::intance->myPlayer())
                            : nullptr;
}

}  // namespace

void TableNarration::Turn(const PlayerController* seat, bool mine) {
  if (!seat) return;
  if (!mine) {
    Narrator::Say(Name(seat) + "'s turn");
    return;
  }
  std::string line = "Your turn. Pot " + std::to_string(GameManager::RoomPotAmount) + ".";
  // The stake is read from the panel's label, so the label has to be up to date before Turn is
  // called; an empty one leaves the stake out.
  if (auto* me = Mine(); me && me->chaalAmountLbl && !me->chaalAmountLbl->text().empty())
    line += " Stake " + me->chaalAmountLbl->text() + ".";
  Narrator::Say(line, NarrationPriority::Urgent);
}

// Looks the code up among the verbs and picks the form for the player: code 3 with 20 gives "Ann
// chaals 20" or "You chaal 20". The amount is added only to staked verbs and when above zero.
// Codes without an entry, such as Boot or Winner, give an empty string.
std::string TableNarration::MoveLine(const std::string& who, std::int64_t status,
                                     std::int64_t amount, bool mine) {
  // {someone else, oneself}
  struct Verb {
    std::int64_t status;
    const char* other;
    const char* own;
    bool staked;
  };
  static constexpr Verb kVerbs[] = {
      {PlayerStatus::Packed, "packs", "pack", false},
      {PlayerStatus::Chaal, "chaals", "chaal", true},
      {PlayerStatus::CardSeen, "sees the cards", "see your cards", false},
      {PlayerStatus::Blind, "plays blind", "play blind", true},
      {PlayerStatus::Show, "asks for a show", "ask for a show", true},
      {PlayerStatus::SideShow, "asks for a side show", "ask for a side show", true},
      {PlayerStatus::SideShowAccept, "accepts the side show", "accept the side show", false},
      {PlayerStatus::SideShowReject, "declines the side show", "decline the side show", false},
      {PlayerStatus::TimeOut, "ran out of time", "ran out of time", false},
      {PlayerStatus::DealerTip, "tips the dealer", "tip the dealer", false},
  };
  for (const Verb& v : kVerbs)
    if (v.status == status) {
      std::string line = (mine ? std::string("You ") + v.own : who + " " + v.other);
      if (v.staked && amount > 0) line += " " + std::to_string(amount);
      return line;
    }
  return "";
}

void TableNarration::Move(const PlayerController* seat, std::int64_t status, std::int64_t amount,
                          bool mine) {
  if (!seat) return;
  Narrator::Say(MoveLine(Name(seat), status, amount, mine),
                mine ? NarrationPriority::Feedback : NarrationPriority::Game);
}

void TableNarration::Won(const PlayerController* seat, std::int64_t amount, bool mine) {
  if (!seat) return;
  std::string line = mine ? "You win " : Name(seat) + " wins ";
  // The round's end is news no player may miss.
  Narrator::Say(line + (amount > 0 ? std::to_string(amount) : std::string("the round")),
                NarrationPriority::Urgent);
}

void TableNarration::TimeRunningOut() {
  Narrator::Say("Time is running out", NarrationPriority::Urgent);
}

void TableNarration::DealerSays(const std::string& remark) {
  Narrator::Say("Dealer: " + remark, NarrationPriority::Chatter);
}

std::string TableNarration::CardsLine(const PlayerController& mine) {
  // The seen flag alone is not enough: unless exactly three cards are held, the hint is given
  // instead of a partial hand.
  if (!mine.isCardSeen || mine.game.cards.size() != 3)
    return "Your cards are not seen yet. S to see them.";
  std::string line = "Your cards:";
  bool first = true;
  for (const rules::Card* c : mine.game.cards) {
    line += first ? " " : ", ";
    first = false;
    // The plural is made by adding an s, so the suit's name has to be singular.
    std::string suit(rules::CardTypeName(c->Type));
    line += std::string(rules::CardValueName(c->Value)) + " of " + suit + "s";
  }
  line += ".";
  if (mine.game.result) line += " " + std::string(mine.game.result->description.view()) + ".";
  return line;
}

std::string TableNarration::TableLine() const {
  std::string line = "Pot " + std::to_string(GameManager::RoomPotAmount) + ".";
  if (GameScene::intance)
    if (PlayerController* turn = GameScene::intance->currentTrunPlayer())
      line += turn == Mine() ? " Your turn." : " " + turn->playerName + "'s turn.";
  if (auto* me = Mine()) line += " Your chips " + std::to_string(me->playerChips) + ".";
  return line;
}

// Built anew at each call from the current pointers, so a replaced button is picked up. Without a
// local player the list is empty, chat included; single buttons may still be null, which callers
// must check.
std::vector<TableNarration::Shortcut> TableNarration::Shortcuts() const {
  MyPlayerController* me = Mine();
  if (!me) return {};
  using engine::Key;
  return {
      {Key::S, 'S', me->seeBtn},
      {Key::B, 'B', me->chalBtn},
      {Key::R, 'R', me->plusBtn},
      {Key::M, 'M', me->minusBtn},
      {Key::W, 'W', me->showBtn},
      {Key::D, 'D', me->sideShowBtn},
      {Key::P, 'P', me->packBtn},
      {Key::Y, 'Y', me->sideshowAccept},
      {Key::N, 'N', me->sideshowDeclin},
      {Key::C, 'C', ChatManager::intance ? ChatManager::intance->chatBtn : nullptr},
  };
}

// A small letter in each button's top left corner: the key that presses it.
void TableNarration::MarkButtons() {
  for (const Shortcut& s : Shortcuts()) {
    if (!s.button || !s.button->gameObject()) continue;
    engine::GameObject* button = s.button->gameObject();
    // The child's name marks a finished badge: it prevents a second one here and is how ShowBadges
    // finds it.
    if (button->Find("Key")) continue;
    engine::GameObject* badge = engine().CreateObject("Key", button);
    // Anchors and pivot at the same corner place the badge 4 units in from the button's left and
    // top edges.
    badge->rect.anchorMin = badge->rect.anchorMax = {0, 1};
    badge->rect.pivot = {0, 1};
    badge->rect.anchoredPosition = {4, -4};
    badge->rect.sizeDelta = {28, 28};
    // A dark square under the letter: it reads on every button colour.
    auto* back = badge->AddComponent<engine::Image>();
    back->color = {0.04f, 0.04f, 0.1f, 0.8f};
    // Neither the square nor the letter takes the pointer, so a click on the badge is left to the
    // button.
    back->raycastTarget = false;
    engine::GameObject* letter = engine().CreateObject("Letter", badge);
    letter->rect.anchorMin = {0, 0};
    letter->rect.anchorMax = {1, 1};
    letter->rect.sizeDelta = {0, 0};
    auto* text = letter->AddComponent<engine::Text>();
    text->SetText(std::string(1, s.letter));
    text->fontSize = 22;
    text->bold = true;
    text->color = {1.f, 0.86f, 0.35f, 1.f};
    text->alignment = engine::TextAnchor::MiddleCenter;
    text->raycastTarget = false;
    badge->SetActive(badgesShown_);
  }
}

// Shown to a player using the keyboard or the narration, so that the table
// looks as it always did to everyone else.
void TableNarration::ShowBadges(bool shown) {
  if (shown == badgesShown_) return;
  badgesShown_ = shown;
  for (const Shortcut& s : Shortcuts())
    if (s.button && s.button->gameObject())
      if (engine::GameObject* badge = s.button->gameObject()->Find("Key")) badge->SetActive(shown);
}

void TableNarration::Awake() {
  intance = this;
}

void TableNarration::Start() {
  // Set before MarkButtons, which gives each new badge this visibility.
  badgesShown_ = Narrator::enabled();
  MarkButtons();
}

void TableNarration::Update() {
  auto& in = engine::InputSystem::Of(engine());
  // Checked before the early return, so visible focus brings up the badges even in a frame without
  // a key press.
  if (!badgesShown_ && in.focusVisible()) ShowBadges(true);
  // Most frames bring no key: nothing to look up then.
  if (!in.AnyKeyDown()) return;
  if (in.GetKeyDown(engine::Key::H))
    if (MyPlayerController* me = Mine()) Narrator::Say(CardsLine(*me), NarrationPriority::Feedback);
  if (in.GetKeyDown(engine::Key::T)) Narrator::Say(TableLine(), NarrationPriority::Feedback);
  for (const Shortcut& s : Shortcuts()) {
    if (!in.GetKeyDown(s.key)) continue;
    // Any listed letter brings up the badges, even when its button turns out to be unusable and
    // the answer is only spoken.
    ShowBadges(true);
    if (Usable(s.button))
      in.Press(s.button);
    else
      Narrator::Say(std::string(1, s.letter) + " is not available now", NarrationPriority::Focus);
  }
}

void TableNarration::OnDestroy() {
  // Another instance may have set intance in its Awake since; clearing it without this test would
  // drop that one.
  if (intance == this) intance = nullptr;
}

}  // namespace kalvora
