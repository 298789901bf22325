// The five seats of the table scene driven directly, as the table will drive
// them, on the manual clock: seating and re-seating, every status code as
// the seat shows it, the neighbours' side-show answers, the winner, the chat
// bubble, the turn ring and the theme's gift badge.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/ExtentionMethods.h"
#include "scene/table/TableWorld.h"
#include "ui/ThemeUpdater.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::kThrow;
using kalvora::testing::TableWorld;

namespace {

class SeatTest : public TableWorld {
 protected:
  float Scale(Graphic* g) const { return g->gameObject()->rect.localScale.x; }
  std::string SpriteOf(Image* i) const { return i->spriteName(); }
  Color Tint(size_t screen) const { return seat(screen)->profileImage->color; }
};

TEST_F(SeatTest, TheSceneHasFiveSeatsAroundTheTableTheLocalOneInTheMiddle) {
  Load();
  for (size_t c = 0; c < 5; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(seat(c)->ChairNo, static_cast<int>(c));
    EXPECT_EQ(seat(c)->isMyPlayer, c == 2);
    EXPECT_EQ(seat(c)->cards2d.size(), 3u);
    // Five instances of one template: each binds its own parts.
    for (size_t o = 0; o < c; ++o) EXPECT_NE(seat(c)->nameLbl, seat(o)->nameLbl);
    if (c != 2) {
      EXPECT_FALSE(seat(c)->PlayerUI->activeSelf());
    }
  }
  EXPECT_NE(mine(), nullptr);
  EXPECT_EQ(table->myPlayer(), mine());
  // The seats surround the pot: the local one below it, two on each side.
  const Vec2 middle = pot->gameObject()->position();
  EXPECT_LT(seat(2)->gameObject()->position().y, middle.y);
  EXPECT_LT(seat(3)->gameObject()->position().x, middle.x);
  EXPECT_LT(seat(4)->gameObject()->position().x, middle.x);
  EXPECT_GT(seat(0)->gameObject()->position().x, middle.x);
  EXPECT_GT(seat(1)->gameObject()->position().x, middle.x);
}

TEST_F(SeatTest, SeatingShowsThePlayerAndWelcomesOnlyThoseWhoJustCame) {
  Load();
  auto rec = Record("u1", 4, "Meera Rao", 5000, PlayerStatus::Waiting);
  seat(3)->setupPlayer(rec, false);
  EXPECT_TRUE(seat(3)->isActive());
  EXPECT_TRUE(seat(3)->PlayerUI->activeSelf());
  EXPECT_EQ(seat(3)->PlayerNameLbl->text(), "Meera Rao");
  EXPECT_EQ(Label(3), "Starting...");
  EXPECT_EQ(seat(3)->messageLbl->text(), ExtentionMethods::AmountText(5000));
  // The built-in avatar of gender 0, number 4.
  ASSERT_NE(seat(3)->profileImage->texture, nullptr);
  EXPECT_GT(seat(3)->profileImage->texture->width, 0);
  EXPECT_TRUE(speech.spoken.empty());

  seat(1)->setupPlayer(Record("u2", 1, "Rohan", 7000), true);
  world.Frames(1);
  ASSERT_EQ(speech.spoken.size(), 1u);
  EXPECT_EQ(speech.spoken[0], "Welcome Rohan");
  // A name the Latin voice cannot read is welcomed without it.
  seat(0)->setupPlayer(Record("u3", 2, "\u0930\u093E\u092E", 7000), true);
  ASSERT_EQ(speech.spoken.size(), 2u);
  EXPECT_EQ(speech.spoken[1], "Welcome ");
}

TEST_F(SeatTest, ReSeatingTheSameUserRefreshesOnlyNameChipsBlindsTotalsAndSocket) {
  Load();
  auto first = Record("me", 0, "Aarav", 9000, PlayerStatus::Chaal, 200);
  first.Cards = Hand({{3, 14}, {4, 13}, {3, 12}});
  first.BlindCount = 1;
  mine()->setupPlayer(first, true);
  const auto picture = mine()->profileImage->texture;
  ASSERT_EQ(speech.spoken.size(), 1u);
  ASSERT_EQ(mine()->playerStatus, PlayerStatus::Chaal);
  ASSERT_EQ(mine()->cards2d[0]->card.Value, rules::CardValue::Queen);

  auto again = Record("me", 0, "Aarav K", 8000, PlayerStatus::Packed, 0);
  again.Cards = Hand({{1, 2}, {1, 3}, {1, 4}});
  again.BlindCount = 3;
  again.RoundTotal = 12;
  again.RoundWin = 5;
  again.JoiningAmount = 7000;
  again.SocketId = "sock-new";
  again.PlayerAvatarIndex = 4;
  again.PlayerGender = 0;
  mine()->setupPlayer(again, true);

  EXPECT_EQ(mine()->playerName, "Aarav K");
  EXPECT_EQ(mine()->playerChips, 8000);
  EXPECT_EQ(GameManager::CurrentCurrency(), 8000);
  EXPECT_EQ(mine()->playerBlindCount, 3);
  EXPECT_EQ(mine()->playerTotalHand, 12);
  EXPECT_EQ(mine()->playerWinHand, 5);
  EXPECT_EQ(mine()->playerJoinngAmount, 7000);
  EXPECT_EQ(mine()->playerWinAmount(), 1000);
  EXPECT_EQ(mine()->playerSocketId, "sock-new");
  // Status, picture, cards and the welcome stay as they were.
  EXPECT_EQ(mine()->playerStatus, PlayerStatus::Chaal);
  EXPECT_EQ(mine()->playerLastAmount, 200);
  EXPECT_FALSE(mine()->isPacked);
  EXPECT_EQ(mine()->profileImage->texture, picture);
  EXPECT_EQ(mine()->playerAvatarIndex, 0);
  EXPECT_EQ(mine()->cards2d[0]->card.Value, rules::CardValue::Queen);
  EXPECT_TRUE(CardsShown(2));
  EXPECT_EQ(speech.spoken.size(), 1u);
}

TEST_F(SeatTest, TheLocalPlayersCardsAreSortedEvaluatedAndShownOnceSeen) {
  Load();
  auto rec = Record("me", 0, "Aarav", 9000, PlayerStatus::Chaal, 200);
  rec.Cards = Hand({{3, 14}, {3, 12}, {3, 13}});
  mine()->setupPlayer(rec, false);
  EXPECT_EQ(mine()->cards2d[0]->card.Value, rules::CardValue::Queen);
  EXPECT_EQ(mine()->cards2d[1]->card.Value, rules::CardValue::King);
  EXPECT_EQ(mine()->cards2d[2]->card.Value, rules::CardValue::Ace);
  ASSERT_TRUE(mine()->game.result);
  EXPECT_EQ(mine()->game.result->handType, rules::HandType::PureSequence);
  for (auto* c : mine()->cards2d) EXPECT_TRUE(c->isOpen());
  // The local seat's labels read the name and balance, never a status.
  EXPECT_EQ(mine()->nameLbl->text(), "Aarav");
  EXPECT_EQ(mine()->messageLbl->text(), GameManager::CurrentCoinSprite() + " 9,000");

  // Another seat's cards stay closed when its player has seen them.
  seat(3)->setupPlayer(Record("u1", 4, "Meera", 5000, PlayerStatus::Chaal, 100), false);
  EXPECT_TRUE(CardsShown(3));
  for (auto* c : seat(3)->cards2d) EXPECT_FALSE(c->isOpen());
  // A player seated packed has no cards on the table.
  seat(1)->setupPlayer(Record("u2", 1, "Rohan", 5000, PlayerStatus::Packed), false);
  EXPECT_FALSE(CardsShown(1));
}

// What each status shows on another seat that paid a boot of 100, with a
// stake of 50.
struct StatusView {
  std::int64_t code;
  const char* label;
  enum { kStake, kBalance, kStored, kSame } amount;
  const char* badge;  // popped over the seat; "" for none
  const char* icon;   // the small icon that stays; "" when hidden
  bool cards;
  int tint;
};

const StatusView kViews[] = {
    {0, "Starting...", StatusView::kBalance, "", "", false, 0},
    {1, "Boot", StatusView::kStake, "", "Badges/Blind_Icon", true, 0},
    {2, "Packed", StatusView::kBalance, "Badges/Pack", "Badges/Pack_Icon", false, 1},
    {3, "Chaal", StatusView::kStake, "Badges/Chaal", "Badges/Chaal_Icon", true, 0},
    {4, "Card Seen", StatusView::kSame, "Badges/Seen", "Badges/Seen_Icon", true, 0},
    {5, "Blind", StatusView::kStake, "Badges/Blind", "Badges/Blind_Icon", true, 0},
    {6, "Show", StatusView::kStake, "Badges/Show", "Badges/Show_Icon", true, 0},
    {7, "Sideshow", StatusView::kStake, "Badges/SShow", "Badges/SShow_Icon", true, 0},
    {8, "Sideshow Accept", StatusView::kStored, "Badges/Accept", "Badges/Blind_Icon", true, 0},
    {9, "Sideshow Reject", StatusView::kStored, "Badges/Decline", "Badges/Blind_Icon", true, 0},
    {10, "TimeOut", StatusView::kBalance, "Badges/Pack", "Badges/Pack_Icon", false, 1},
    {11, "Sideshow Timeout", StatusView::kBalance, "", "Badges/Blind_Icon", true, 0},
    {12, "Sideshow Won", StatusView::kBalance, "Badges/Win", "Badges/Blind_Icon", true, 0},
    {13, "Winner", StatusView::kBalance, "", "Badges/Blind_Icon", true, 0},
    {14, "Loss", StatusView::kBalance, "", "Badges/Blind_Icon", true, 0},
    {15, "Boot", StatusView::kSame, "", "Badges/Blind_Icon", true, 0},
};

TEST_F(SeatTest, EveryStatusCodeShowsItsLabelBadgeIconAmountCardsAndTint) {
  for (const StatusView& v : kViews) {
    SCOPED_TRACE(v.code);
    Load();
    PlayerController* s = seat(3);
    s->sitIndex = 4;
    s->setupPlayer(Record("u1", 4, "Meera", 1000), false);
    protocol::RoundStart start;
    start.PlayerStatus = PlayerStatus::Boot;
    start.BootAmount = 100;
    s->setRoundStart(start);
    s->PeekCard();
    world.Advance(2.5);
    const std::int64_t pot = GameManager::RoomPotAmount;
    ASSERT_EQ(pot, 100);
    const std::int64_t chips = s->playerChips;

    s->SetPlayerStatus(v.code, 50, true);
    EXPECT_EQ(Label(3), v.label);
    switch (v.amount) {
      case StatusView::kStake:
        EXPECT_EQ(s->messageLbl->text(), ExtentionMethods::AmountText(50));
        break;
      case StatusView::kBalance:
        EXPECT_EQ(s->messageLbl->text(), ExtentionMethods::AmountText(s->playerChips));
        break;
      case StatusView::kStored:
      case StatusView::kSame:
        EXPECT_EQ(s->messageLbl->text(), ExtentionMethods::AmountText(100));
        break;
    }
    // The badge stands at full size, then goes after its second.
    world.Advance(0.6);
    if (*v.badge) {
      EXPECT_EQ(SpriteOf(s->StatusImg), v.badge);
      EXPECT_NEAR(Scale(s->StatusImg), 1, 1e-3);
    } else {
      EXPECT_EQ(Scale(s->StatusImg), 0);
    }
    world.Advance(0.6);
    if (*v.icon) {
      EXPECT_EQ(SpriteOf(s->StatusIcon), v.icon);
      EXPECT_NEAR(Scale(s->StatusIcon), 1, 1e-3);
    } else {
      EXPECT_EQ(Scale(s->StatusIcon), 0);
    }
    world.Advance(1.0);
    EXPECT_EQ(Scale(s->StatusImg), 0);
    EXPECT_EQ(CardsShown(3), v.cards);
    EXPECT_EQ(Tint(3), s->playerColor[static_cast<size_t>(v.tint)]);
    // Chips staked and won move between the seat and the pot.
    const bool staked = v.code == 1 || v.code == 3 || v.code == 5 || v.code == 6 || v.code == 7;
    // (A loss books the stored stake; the table passes no calculate for it.)
    EXPECT_EQ(GameManager::RoomPotAmount, pot + (staked ? 50 : v.code == 14 ? 100 : 0));
    EXPECT_EQ(GameManager::RoomTips, v.code == 15 ? 50 : 0);
    const std::int64_t delta = staked || v.code == 15 ? -50
                               : v.code == 13         ? 50
                               : v.code == 14         ? -100
                                                      : 0;
    EXPECT_EQ(s->playerChips, chips + delta);
  }
}

TEST_F(SeatTest, StatusFourLeavesTheStoredStatusAndTenIsAPackWithNothingStaked) {
  Load();
  seat(3)->setupPlayer(Record("u1", 4, "Meera", 1000, PlayerStatus::Blind, 40), false);
  seat(3)->SetPlayerStatus(PlayerStatus::CardSeen, 0, true);
  EXPECT_EQ(seat(3)->playerStatus, PlayerStatus::Blind);
  EXPECT_TRUE(seat(3)->isCardSeen);
  seat(3)->SetPlayerStatus(PlayerStatus::TimeOut, 75, true);
  EXPECT_EQ(seat(3)->playerStatus, PlayerStatus::Packed);
  EXPECT_EQ(seat(3)->playerLastAmount, 0);
  EXPECT_TRUE(seat(3)->isPacked);
  EXPECT_EQ(seat(3)->playerChips, 1000);
}

TEST_F(SeatTest, ASideShowRequestStoresAChaalAndATimeoutIsTheNeighboursRefusal) {
  Load();
  SeatEveryone(PlayerStatus::Blind);
  // Screen 3 asks the playing seat before it (server seat 0 before 1: the
  // local seat, screen 2).
  seat(3)->SetPlayerStatus(PlayerStatus::SideShow, 300, true);
  EXPECT_EQ(seat(3)->playerStatus, PlayerStatus::Chaal);
  EXPECT_EQ(seat(3)->playerLastAmount, 300);
  ASSERT_EQ(table->PrePlayingPlayer(seat(3)), mine());
  seat(3)->SetPlayerStatus(PlayerStatus::SideShowTimeout, 0, false);
  EXPECT_EQ(Label(3), "Sideshow Timeout");
  ASSERT_FALSE(speech.spoken.empty());
  EXPECT_EQ(speech.spoken.back(), "Aarav Rejected side show");
  // The asked seat took it as a refusal: status stays, nothing staked.
  EXPECT_EQ(mine()->playerStatus, PlayerStatus::Blind);
  EXPECT_TRUE(mine()->isCardSeen);
  EXPECT_EQ(mine()->playerLastAmount, 0);
}

TEST_F(SeatTest, TheWinnerTakesThePotShinesAndPutsTheCardsAwayAfterThreeSeconds) {
  Load();
  SeatEveryone(PlayerStatus::Blind);
  for (size_t c = 0; c < 5; ++c) seat(c)->PeekCard();
  GameManager::RoomPotAmount = 2500;
  pot->UpdadeChipGroup();
  const std::int64_t before = seat(4)->playerChips;
  seat(4)->SetPlayerStatus(PlayerStatus::Winner, 2500, true);
  EXPECT_EQ(Label(4), "Winner");
  EXPECT_EQ(seat(4)->playerChips, before + 2500);
  EXPECT_EQ(seat(4)->playerWinHand, 1);
  EXPECT_TRUE(seat(4)->starParticle->gameObject()->activeSelf());
  EXPECT_FALSE(seat(4)->PlayerTimer->activeSelf());
  world.Advance(2.9);
  EXPECT_TRUE(CardsShown(4));
  EXPECT_TRUE(pot->potChipsGroup->activeSelf());
  world.Advance(0.2);
  // The dealer collects the cards: they fly to the deck and are gone there.
  EXPECT_TRUE(seat(4)->isPacked);
  EXPECT_GT(engine::Tweens().ActiveCount(seat(4)->cards2d[0]->gameObject()), 0);
  // The pile has left the middle for the winner's picture.
  EXPECT_FALSE(pot->potChipsGroup->activeSelf());
  // It arrives at the picture and is gone.
  auto piles = [&] {
    int n = 0;
    for (const auto& child : pot->gameObject()->children()) n += child->name == "Pile";
    return n;
  };
  EXPECT_EQ(piles(), 2);
  world.Advance(0.8);
  EXPECT_EQ(piles(), 1);
  EXPECT_FALSE(CardsShown(4));
  world.Advance(5.5 - 3.9 - 0.1);
  EXPECT_TRUE(seat(4)->starParticle->gameObject()->activeSelf());
  world.Advance(0.2);
  EXPECT_FALSE(seat(4)->starParticle->gameObject()->activeSelf());
}

TEST_F(SeatTest, TheLocalSeatShowsNoBadgesOnlyItsNameBalanceCardsAndTint) {
  Load();
  SeatEveryone();
  // Rebuilt from a record in a round under way, the boot is still booked
  // (the server took it) but no chip is thrown.
  mine()->SetPlayerStatus(PlayerStatus::Boot, 100, false);
  EXPECT_EQ(mine()->playerChips, 12000 - 100);
  EXPECT_EQ(GameManager::RoomPotAmount, 100);
  EXPECT_EQ(GameManager::CurrentCurrency(), 12000 - 100);
  EXPECT_EQ(pot->flyingChips(), 0u);
  EXPECT_EQ(mine()->nameLbl->text(), "Aarav");
  EXPECT_EQ(mine()->messageLbl->text(), GameManager::CurrentCoinSprite() + " 11,900");
  for (std::int64_t code : {PlayerStatus::Blind, PlayerStatus::Show, PlayerStatus::SideShow}) {
    mine()->SetPlayerStatus(code, 100, true);
    world.Advance(0.6);
    EXPECT_EQ(mine()->StatusImg->gameObject()->rect.localScale.x, 0) << code;
    EXPECT_EQ(mine()->nameLbl->text(), "Aarav") << code;
  }
  mine()->SetPlayerStatus(PlayerStatus::Packed, 0, true);
  EXPECT_FALSE(CardsShown(2));
  EXPECT_EQ(Tint(2), mine()->playerColor[1]);
  EXPECT_EQ(mine()->playerStatus, PlayerStatus::Packed);
  // A win is stored on the local seat.
  mine()->SetPlayerStatus(PlayerStatus::Winner, 700, true);
  EXPECT_EQ(mine()->playerStatus, PlayerStatus::Winner);
  EXPECT_EQ(mine()->messageLbl->text(), GameManager::CurrentCoinSprite() + " 12,600");
  EXPECT_EQ(Tint(2), mine()->playerColor[0]);
}

TEST_F(SeatTest, TheTurnRingShowsFromTurnStartToTurnEnd) {
  Load();
  SeatEveryone(PlayerStatus::Blind);
  seat(3)->OnPlayerTurnStart();
  EXPECT_TRUE(seat(3)->PlayerTimer->activeInHierarchy());
  seat(3)->OnPlayerTurnEnd();
  EXPECT_FALSE(seat(3)->PlayerTimer->activeInHierarchy());
  mine()->OnPlayerTurnStart();
  EXPECT_TRUE(mine()->PlayerTimer->activeInHierarchy());
  seat(3)->unsetupPlayer();
  EXPECT_FALSE(seat(3)->PlayerUI->activeSelf());
  EXPECT_EQ(seat(3)->playerId, "");
}

TEST_F(SeatTest, TheChatBubbleFadesInStaysThreeSecondsAndFadesOut) {
  Load();
  SeatEveryone();
  CanvasGroup* bubble = seat(3)->chatMessageUI;
  Text* text = bubble->gameObject()->GetComponentInChildren<Text>(true);
  const std::string thirty = "see you all at the next table!";
  seat(3)->OnMessageReceive(thirty);
  EXPECT_EQ(text->text(), "see you all at the next \ntable! ");
  world.Advance(0.31);
  EXPECT_FLOAT_EQ(bubble->alpha, 1);
  world.Advance(2.9);
  EXPECT_FLOAT_EQ(bubble->alpha, 1);
  // A new message in the middle starts the bubble's time again.
  seat(3)->OnMessageReceive(thirty + "?");
  EXPECT_EQ(text->text(), thirty + " ...");
  world.Advance(3.2);
  EXPECT_FLOAT_EQ(bubble->alpha, 1);
  world.Advance(0.45);
  EXPECT_FLOAT_EQ(bubble->alpha, 0);
  // The local seat wraps a long message at 27 characters.
  mine()->OnMessageReceive("well played everyone, one more round before I go");
  EXPECT_EQ(mine()->chatMessageUI->gameObject()->GetComponentInChildren<Text>(true)->text(),
            ExtentionMethods::WrapText("well played everyone, one more", 27) + "...");
}

TEST_F(SeatTest, TheThemeGivesEverySeatWithoutAGiftItsBadge) {
  Load();
  SeatEveryone();
  seat(0)->PlayerGiftId = 3;
  auto* themeGo = world.engine().CreateObject("Theme");
  auto* theme = themeGo->AddComponent<ThemeObject>();
  theme->giftIcon = Assets::LoadSprite("Icons/Diamond");
  // The theme updater finds the seats through what they offer the theme.
  auto* updater = world.engine().CreateObject("Themes")->AddComponent<ThemeUpdater>();
  updater->UpdateUI(theme);
  EXPECT_EQ(seat(3)->giftBtn->spriteName(), "Icons/Diamond");
  EXPECT_EQ(seat(0)->giftBtn->spriteName(), "UI/GiftBadge");
  EXPECT_EQ(seat(0)->PlayerGiftId, 3);
}

}  // namespace
