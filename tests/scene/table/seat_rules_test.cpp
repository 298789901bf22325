// The seat's rules without a scene: every player-status code's label and
// bookkeeping on the other seats and on the local seat, the neighbours around
// the table, the pot pile's chip groups, the table player record's reader
// and the chat bubble's text.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "core/ExtentionMethods.h"
#include "protocol/Json.h"
#include "protocol/messages/TablePlayer.h"
#include "table/ChipViewManager.h"
#include "table/PlayerController.h"
#include "table/SeatState.h"
#include "table/TableSeats.h"

using namespace kalvora;
using protocol::Json;

namespace {

// A seat in the middle of a round: blind twice, 40 staked last.
SeatState MidRound() {
  // The stake of 40 differs from the 100 that the table tests pass in, so a row can tell a kept
  // stake from an overwritten one. Status, blind count and wins are likewise set, so that "left
  // alone" is a visible result.
  SeatState s;
  s.active = true;
  s.playerChips = 1000;
  s.playerLastAmount = 40;
  s.playerStatus = PlayerStatus::Blind;
  s.playerBlindCount = 2;
  s.playerWinHand = 1;
  return s;
}

// Rows fill these fields by position, so their order is part of both tables. The defaults of
// blindCount and wins repeat what MidRound sets, so a row that omits them still asserts that they
// did not change. A row that needs a different blind count has to write out tips first, as the
// boot does with 0, 0.
struct Case {
  std::int64_t code;
  // The local table leaves this empty, because its test does not compare labels.
  const char* label;
  // The status the seat holds afterwards, which need not be the code applied: 7 is stored as 3 and
  // 10 as 2.
  std::int64_t stored;
  std::int64_t last;
  bool seen, packed;
  std::int64_t chips, pot;            // with calculate
  std::int64_t chipsPlain, potPlain;  // without
  // It has no twin for the plain case: a tip is expected to be the same with and without
  // calculate.
  std::int64_t tips = 0;
  std::int64_t blindCount = 2;
  std::int64_t wins = 1;
};

// Each code applied with a stake of 100 to the mid-round seat.
const Case kOtherSeat[] = {
    {0, "Starting...", 0, 0, false, true, 1000, 0, 1000, 0},
    {1, "Boot", 1, 100, false, false, 900, 100, 1000, 0, 0, 0},
    {2, "Packed", 2, 40, false, true, 1000, 0, 1000, 0},
    {3, "Chaal", 3, 100, true, false, 900, 100, 1000, 0},
    {4, "Card Seen", 5, 40, true, false, 1000, 0, 1000, 0},
    {5, "Blind", 5, 100, false, false, 900, 100, 1000, 0},
    {6, "Show", 6, 100, true, false, 900, 100, 1000, 0},
    {7, "Sideshow", 3, 100, true, false, 900, 100, 1000, 0},
    {8, "Sideshow Accept", 5, 40, true, false, 1000, 0, 1000, 0},
    {9, "Sideshow Reject", 5, 40, true, false, 1000, 0, 1000, 0},
    {10, "TimeOut", 2, 0, true, true, 1000, 0, 1000, 0},
    {11, "Sideshow Timeout", 5, 40, true, false, 1000, 0, 1000, 0},
    {12, "Sideshow Won", 5, 40, true, false, 1000, 0, 1000, 0},
    {13, "Winner", 5, 100, true, false, 1100, 0, 1100, 0, 0, 2, 2},
    // A loss takes the stored stake, not the amount given.
    {14, "Loss", 5, 40, true, false, 960, 40, 1000, 0},
    {15, "", 5, 40, false, false, 900, 0, 900, 0, 100},
    {16, "", 5, 40, false, false, 960, 40, 1000, 0},
};

// Each row runs twice, and the calculate flag picks which pair of chips and pot columns is
// expected. A chaal of 100 gives 900 and 100 with it, 1000 and 0 without.
TEST(SeatStatusTest, EveryCodeOnAnotherSeat) {
  for (const Case& c : kOtherSeat) {
    for (bool calculate : {true, false}) {
      SCOPED_TRACE(testing::Message() << "code " << c.code << " calculate " << calculate);
      EXPECT_EQ(StatusLabel(c.code), c.label);
      // ApplyStatus changes the seat in place, so each pass needs a fresh one; otherwise the
      // second pass would start from the first one's chips and status.
      SeatState s = MidRound();
      const StatusBooking b = ApplyStatus(s, c.code, 100, calculate);
      EXPECT_EQ(s.playerStatus, c.stored);
      EXPECT_EQ(s.playerLastAmount, c.last);
      EXPECT_EQ(s.isCardSeen, c.seen);
      EXPECT_EQ(s.isPacked, c.packed);
      EXPECT_EQ(s.playerChips, calculate ? c.chips : c.chipsPlain);
      // The pot's share is returned rather than kept in the seat. A win adds 100 to the chips
      // while this delta stays 0, which is why the sum below takes 100 off for code 13: 1100 + 0 +
      // 0 - 100 = 1000. A calculated loss balances by itself: 960 + 40 = 1000.
      EXPECT_EQ(b.potDelta, calculate ? c.pot : c.potPlain);
      EXPECT_EQ(b.tipsDelta, c.tips);
      EXPECT_EQ(s.playerBlindCount, c.blindCount);
      EXPECT_EQ(s.playerWinHand, c.wins);
      // Whatever moves, no chip is made or lost between seat and table.
      EXPECT_EQ(s.playerChips + b.potDelta + b.tipsDelta - (c.code == 13 ? 100 : 0), 1000);
    }
  }
}

// Unlike the other seats, the local one takes the given 100 as its last stake in each row, and a
// chaal, blind or show moves no chips here. Win and loss are stored as 13 and 14 instead of
// leaving the old status. The columns with and without calculate agree throughout.
const Case kLocalSeat[] = {
    {0, "", 0, 100, false, true, 1000, 0, 1000, 0},
    // The boot is paid even when the seat is rebuilt without calculating.
    {1, "", 1, 100, false, false, 900, 100, 900, 100, 0, 0},
    {2, "", 2, 100, false, true, 1000, 0, 1000, 0},
    {3, "", 3, 100, true, false, 1000, 0, 1000, 0},
    {4, "", 5, 100, false, false, 1000, 0, 1000, 0},
    {5, "", 5, 100, false, false, 1000, 0, 1000, 0},
    {6, "", 5, 100, false, false, 1000, 0, 1000, 0},
    {7, "", 3, 100, true, false, 1000, 0, 1000, 0},
    {8, "", 5, 100, true, false, 1000, 0, 1000, 0},
    {9, "", 5, 100, true, false, 1000, 0, 1000, 0},
    {10, "", 2, 100, true, true, 1000, 0, 1000, 0},
    {11, "", 5, 100, true, false, 1000, 0, 1000, 0},
    {12, "", 5, 100, true, false, 1000, 0, 1000, 0},
    {13, "", 13, 100, true, false, 1100, 0, 1100, 0, 0, 2, 2},
    {14, "", 14, 100, false, false, 1000, 0, 1000, 0},
    {15, "", 5, 100, false, false, 1000, 0, 1000, 0},
    {16, "", 5, 100, false, false, 1000, 0, 1000, 0},
};

// The same two passes as for the other seats, through ApplyLocalStatus. The flag must make no
// difference to any row here.
TEST(SeatStatusTest, EveryCodeOnTheLocalSeat) {
  for (const Case& c : kLocalSeat) {
    for (bool calculate : {true, false}) {
      SCOPED_TRACE(testing::Message() << "code " << c.code << " calculate " << calculate);
      SeatState s = MidRound();
      const StatusBooking b = ApplyLocalStatus(s, c.code, 100, calculate);
      EXPECT_EQ(s.playerStatus, c.stored);
      EXPECT_EQ(s.playerLastAmount, c.last);
      EXPECT_EQ(s.isCardSeen, c.seen);
      EXPECT_EQ(s.isPacked, c.packed);
      EXPECT_EQ(s.playerChips, calculate ? c.chips : c.chipsPlain);
      EXPECT_EQ(b.potDelta, calculate ? c.pot : c.potPlain);
      // A literal zero: code 15 takes 100 as a tip from another seat but nothing from the local
      // one.
      EXPECT_EQ(b.tipsDelta, 0);
      EXPECT_EQ(s.playerBlindCount, c.blindCount);
      EXPECT_EQ(s.playerWinHand, c.wins);
    }
  }
}

// Codes 15 and 16 are still booked by ApplyStatus, they just show no text. 1 << 40 has its low 32
// bits all zero, so a label lookup that narrowed the code would answer "Starting..." for it.
TEST(SeatStatusTest, CodesOutsideTheTableHaveNoLabel) {
  for (std::int64_t code : {-1LL, 15LL, 16LL, 1LL << 40}) EXPECT_EQ(StatusLabel(code), "") << code;
}

// In the table above, accepting leaves status 5, which is also what the seat began with. Starting
// from a chaal here shows that the status is kept, not set to blind.
TEST(SeatStatusTest, ASideShowRequestCountsAsAChaalForLaterStakes) {
  SeatState s = MidRound();
  ApplyStatus(s, PlayerStatus::SideShow, 200, true);
  // Accepted or refused, the requester stays a seen player who made a chaal.
  ApplyStatus(s, PlayerStatus::SideShowAccept, 0, true);
  EXPECT_EQ(s.playerStatus, PlayerStatus::Chaal);
  // The acceptance passes an amount of 0, which must not replace the 200 staked with the request.
  EXPECT_EQ(s.playerLastAmount, 200);
  EXPECT_TRUE(s.isCardSeen);
}

// ------------------------------------------------------------ neighbours ---

struct Ring {
  std::array<SeatState, 5> seats;
  // These point into this object's own seats, so a copied Ring would still refer to the seats of
  // its source.
  std::array<SeatState*, 5> list{};
  // Position in the arrays is the screen seat, and sit gives the server seat shown there. In kind,
  // '-' is an empty seat and 'p' a packed one, which still counts as active; any other letter is a
  // player in the round.
  Ring(std::array<std::int64_t, 5> sit, std::array<char, 5> kind) {
    for (size_t i = 0; i < 5; ++i) {
      seats[i].sitIndex = sit[i];
      seats[i].playerId = "U" + std::to_string(sit[i]);
      seats[i].active = kind[i] != '-';
      seats[i].isPacked = kind[i] == 'p';
      list[i] = &seats[i];
    }
  }
  std::span<SeatState* const> span() const { return list; }
  SeatState* at(size_t screen) { return &seats[screen]; }
};

TEST(TableSeatsTest, NeighboursFollowServerSeatsSkippingEmptyAndPackedSeats) {
  // Screen seats numbered from a local server seat of 3: 1, 2, 3, 4, 0.
  Ring r({1, 2, 3, 4, 0}, {'x', 'p', 'x', '-', 'x'});
  // Playing in server order: 0 (screen 4), 1 (screen 0), 3 (screen 2).
  EXPECT_EQ(totalActivePlayers(r.span()), 4u);
  // The packed player on screen 1 is among the four active but not among the three playing.
  EXPECT_EQ(totalPlayingPlayers(r.span()), 3u);
  // Screen 2 holds server seat 3. Going down, seat 2 is packed and is passed over, so the answer
  // is seat 1, on screen 0.
  EXPECT_EQ(PrePlayingPlayer(r.span(), r.at(2)), r.at(0));
  EXPECT_EQ(NextPlayingPlayer(r.span(), r.at(2)), r.at(4));  // wraps from 3 to 0
  EXPECT_EQ(PrePlayingPlayer(r.span(), r.at(4)), r.at(2));   // wraps from 0 to 3
  EXPECT_EQ(NextPlayingPlayer(r.span(), r.at(4)), r.at(0));
  // A packed or empty seat is not among them: it is its own neighbour.
  EXPECT_EQ(PrePlayingPlayer(r.span(), r.at(1)), r.at(1));
  EXPECT_EQ(NextPlayingPlayer(r.span(), r.at(3)), r.at(3));
}

// With no one else to find, the search ends at the seat it was given instead of a null pointer,
// whether that seat is packed, as in the first ring, or the last one playing, as in the second.
TEST(TableSeatsTest, NobodyPlayingOrOnePlayerGivesTheSeatItself) {
  Ring none({0, 1, 2, 3, 4}, {'p', '-', 'p', '-', '-'});
  EXPECT_EQ(PrePlayingPlayer(none.span(), none.at(2)), none.at(2));
  Ring one({0, 1, 2, 3, 4}, {'p', '-', 'x', '-', '-'});
  EXPECT_EQ(PrePlayingPlayer(one.span(), one.at(2)), one.at(2));
  EXPECT_EQ(NextPlayingPlayer(one.span(), one.at(2)), one.at(2));
}

// ---------------------------------------------------------------- pile ---

TEST(PotPileTest, TheLeadingThreePlacesBecomeStacksOfTheirDigits) {
  struct PileCase {
    std::int64_t amount;
    std::vector<ChipGroup> groups;
  };
  // A group is a power of ten and its digit, so 500 is {2, 5}. The three places are counted from
  // the leading digit and a zero among them gives no group: 1050 looks at 1, 0, 5 and yields two.
  // 12345 drops its 45. The largest 64-bit value starts at place 18 with 9, 2, 2.
  const PileCase cases[] = {
      {0, {}},
      {-50, {}},
      {7, {{0, 7}}},
      {500, {{2, 5}}},
      {1050, {{3, 1}, {1, 5}}},
      {12345, {{4, 1}, {3, 2}, {2, 3}}},
      {90009, {{4, 9}}},  // the ones lie beyond the three places shown
      {std::numeric_limits<std::int64_t>::max(), {{18, 9}, {17, 2}, {16, 2}}},
  };
  for (const PileCase& c : cases) {
    SCOPED_TRACE(c.amount);
    const PotPile pile = PileGroups(c.amount);
    // It must stop here on a mismatch, since the loop below indexes the expected groups by the
    // pile's count.
    ASSERT_EQ(pile.count, c.groups.size());
    for (size_t i = 0; i < pile.count; ++i) EXPECT_EQ(pile.groups[i], c.groups[i]) << i;
  }
}

// -------------------------------------------------------------- reader ---

Json Record() {
  return Json::parse(R"({"UserId": "u7", "SitIndex": 3, "PlayerName": "Meera Rao",
    "PlayerChips": 5000000000, "BlindCount": 2, "RoundTotal": 9, "RoundWin": 4,
    "JoiningAmount": 4000, "SocketId": "s-1", "PlayerGender": 0, "PlayerAvatarIndex": 3,
    "ProfileType": 1, "ProfileImage": "", "FacebookId": "", "GiftId": 5, "PlayerStatus": 5,
    "PlayerLastAmount": 40, "Cards": [{"Type": 3, "Value": 14}, {"Type": 1, "Value": 2},
    {"Type": 9, "Value": 2}, {"Type": 4, "Value": 13}, {"Type": 2, "Value": 5}]})");
}

TEST(TablePlayerReaderTest, ReadsEveryFieldAndAtMostThreeGoodCards) {
  auto p = protocol::ReadTablePlayer(Record());
  ASSERT_TRUE(p) << p.error;
  EXPECT_EQ(p->UserId, "u7");
  EXPECT_EQ(p->SitIndex, 3);
  EXPECT_EQ(p->PlayerName, "Meera Rao");
  // More than 32 bits can hold, so the amount must stay 64-bit all the way from the text to the
  // field.
  EXPECT_EQ(p->PlayerChips, 5000000000);
  EXPECT_EQ(p->BlindCount, 2);
  EXPECT_EQ(p->RoundTotal, 9);
  EXPECT_EQ(p->RoundWin, 4);
  EXPECT_EQ(p->JoiningAmount, 4000);
  EXPECT_EQ(p->SocketId, "s-1");
  EXPECT_EQ(p->PlayerAvatarIndex, 3);
  EXPECT_EQ(p->ProfileType, 1);
  EXPECT_EQ(p->GiftId, 5);
  EXPECT_EQ(p->PlayerStatus, 5);
  EXPECT_EQ(p->PlayerLastAmount, 40);
  // The card with suit 9 is skipped; the fourth good one is past the hand.
  ASSERT_EQ(p->Cards.count, 3);
  // Good cards keep their order and close the gap left by the skipped one: the record's fourth
  // card lands at index 2.
  EXPECT_EQ(p->Cards.cards[0], (protocol::WireCard{3, 14}));
  EXPECT_EQ(p->Cards.cards[1], (protocol::WireCard{1, 2}));
  EXPECT_EQ(p->Cards.cards[2], (protocol::WireCard{4, 13}));
}

TEST(TablePlayerReaderTest, RefusesWhatCannotBeSeatedAndToleratesTheRest) {
  struct Bad {
    const char* what;
    Json value;
  };
  // Each bad record is a full good one with a single defect, so a refusal can be put down to that
  // defect.
  Json noId = Record();
  noId.erase("UserId");
  Json emptyId = Record();
  emptyId["UserId"] = "";
  Json noSeat = Record();
  noSeat.erase("SitIndex");
  Json textSeat = Record();
  textSeat["SitIndex"] = "3";
  for (const Bad& b :
       {Bad{"array", Json::array()}, Bad{"text", Json("u7")}, Bad{"no id", noId},
        Bad{"empty id", emptyId}, Bad{"no seat", noSeat}, Bad{"seat as text", textSeat}}) {
    auto p = protocol::ReadTablePlayer(b.value);
    EXPECT_FALSE(p) << b.what;
    EXPECT_FALSE(p.error.empty()) << b.what;
  }

  // Wrong types outside the seat number do not refuse the record. Numbers given for the ids become
  // text, while a name that is an object, chips given as text and cards that are not an array fall
  // back to empty or zero.
  Json odd = Json::parse(
      R"({"UserId": 42, "SitIndex": 1, "PlayerName": {"a": 1}, "SocketId": 77, "PlayerChips": "9",
    "GiftId": null, "Cards": {"Type": 1}})");
  auto p = protocol::ReadTablePlayer(odd);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->UserId, "42");
  EXPECT_EQ(p->PlayerName, "");
  EXPECT_EQ(p->SocketId, "77");
  EXPECT_EQ(p->PlayerChips, 0);
  EXPECT_FALSE(p->GiftId);
  EXPECT_EQ(p->Cards.count, 0);
}

// A hand shorter than three cards is accepted with its own count; a message that is not an object
// is refused.
TEST(TablePlayerReaderTest, RoundStart) {
  auto r = protocol::ReadRoundStart(Json::parse(
      R"({"PlayerStatus": 1, "BootAmount": 20, "PlayerCards": [{"Type": 2, "Value": 9}]})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->PlayerStatus, 1);
  EXPECT_EQ(r->BootAmount, 20);
  EXPECT_EQ(r->PlayerCards.count, 1);
  EXPECT_FALSE(protocol::ReadRoundStart(Json(3)));
}

// ---------------------------------------------------------- chat bubble ---

TEST(ChatBubbleTest, ThirtyCharactersShowWholeAndThirtyOneAreCut) {
  // The name is one ahead of the text, which reaches thirty only with the "!" added below.
  const std::string thirty = "see you all at the next table";  // 29
  const std::string exactly = thirty + "!";
  ASSERT_EQ(exactly.size(), 30u);
  EXPECT_EQ(PlayerController::ChatBubbleText(exactly, false),
            ExtentionMethods::WrapText(exactly, 26));
  // Spelled out because the check above has WrapText on both sides. "see you all at the next "
  // takes 24 characters and "table!" would make 30, past the width of 26, so it moves to a new
  // line. Each word keeps a space after it, the last one too.
  EXPECT_EQ(PlayerController::ChatBubbleText(exactly, false), "see you all at the next \ntable! ");
  const std::string longer = exactly + "?";
  // With the flag off, the cut text is not wrapped and gets a space before the dots. With it on,
  // the thirty characters are wrapped at 27 and the dots follow directly.
  EXPECT_EQ(PlayerController::ChatBubbleText(longer, false), exactly + " ...");
  EXPECT_EQ(PlayerController::ChatBubbleText(longer, true),
            ExtentionMethods::WrapText(exactly, 27) + "...");
}

// Thirty of these letters take 90 bytes in UTF-8, so a cut at thirty bytes would leave ten of
// them.
TEST(ChatBubbleTest, CharactersAreCountedNotBytes) {
  // Thirty-one Devanagari letters (three bytes each): cut after thirty.
  std::string text;
  for (int i = 0; i < 31; ++i) text += "\u0915";
  const std::string bubble = PlayerController::ChatBubbleText(text, false);
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += "\u0915";
  EXPECT_EQ(bubble, thirty + " ...");
}

}  // namespace
