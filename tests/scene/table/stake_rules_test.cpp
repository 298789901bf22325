// The local player's stake rules without a scene: the stake from the player
// before (or the one before him), the raise limit, the chips a move needs,
// the automatic see after the last blind, and which buttons show.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "table/SeatState.h"
#include "table/StakeRules.h"

using namespace kalvora;
using namespace kalvora::StakeRules;

namespace {

// Builds an occupied seat with 100000 chips, so a lack of chips limits nothing unless a test
// lowers playerChips itself. The status is a raw integer, and fields not set here,
// playerBlindCount among them, keep the defaults of SeatState.
SeatState Seat(std::int64_t sit, const char* id, std::int64_t status, std::int64_t last, bool seen,
               bool packed = false) {
  SeatState s;
  s.active = true;
  s.sitIndex = sit;
  s.playerId = id;
  s.playerStatus = status;
  s.playerLastAmount = last;
  s.isCardSeen = seen;
  s.isPacked = packed;
  s.playerChips = 100000;
  return s;
}

// One row for StakeTest. The pre fields describe the player right before the local one, the before
// fields the player ahead of that one, who counts only when the nearer player has packed or staked
// nothing. The stake field is the expected result.
struct StakeCase {
  const char* name;
  bool meSeen;
  std::int64_t preStatus, preLast;
  bool prePacked;
  std::int64_t beforeStatus, beforeLast;
  std::int64_t stake;
};

class StakeTest : public ::testing::TestWithParam<StakeCase> {};

// Both earlier seats are built with isCardSeen true, even where their status is Blind or Boot. The
// expected stakes therefore hold only if the status of the last move, and not the seen flag, tells
// a blind amount from a seen one. For the local seat it is the other way round: its status stays
// Boot and meSeen decides.
TEST_P(StakeTest, ComesFromThePlayerBefore) {
  const StakeCase& c = GetParam();
  // Seats 0, 1 and 2 play; the local player sits at 2, so 1 acted before
  // him and 0 before that.
  std::array<SeatState, 3> s{Seat(0, "a", c.beforeStatus, c.beforeLast, true),
                             Seat(1, "b", c.preStatus, c.preLast, true),
                             Seat(2, "me", PlayerStatus::Boot, 10, c.meSeen)};
  // A packed player stays occupied but leaves the ring of those playing.
  s[1].isPacked = c.prePacked;
  // The span holds pointers, and the local seat is passed as the same pointer that stands in the
  // ring. The order of the array is the order of play, so the search for the player before runs
  // backwards from index 2 to 1 and then to 0.
  std::array<SeatState*, 3> seats{&s[0], &s[1], &s[2]};
  EXPECT_EQ(Stake(std::span<SeatState* const>(seats), &s[2]), c.stake);
}

// A seen player pays twice what a blind one does, so the amount is converted whenever the two
// differ: a chaal of 100 costs a blind player 50, and a blind 50 costs a seen player 100. A boot
// counts as a blind amount, so 10 becomes 20 for a seen player. Halving drops the remainder, 75 /
// 2 = 37. After a packed player the same conversion is applied to the one before him: his blind 40
// is 40 for a blind player and 80 for a seen one, and his chaal of 40 is 20 for a blind player.
INSTANTIATE_TEST_SUITE_P(
    Cases, StakeTest,
    ::testing::Values(
        StakeCase{"BlindAfterSeenChaal100", false, PlayerStatus::Chaal, 100, false, 1, 10, 50},
        StakeCase{"SeenAfterBlind50", true, PlayerStatus::Blind, 50, false, 1, 10, 100},
        StakeCase{"SeenAfterSeen100", true, PlayerStatus::Chaal, 100, false, 1, 10, 100},
        StakeCase{"SeenAfterBoot10", true, PlayerStatus::Boot, 10, false, 1, 10, 20},
        StakeCase{"BlindAfterBoot10", false, PlayerStatus::Boot, 10, false, 1, 10, 10},
        StakeCase{"BlindAfterOddChaal", false, PlayerStatus::Chaal, 75, false, 1, 10, 37},
        StakeCase{"SideShowerCountsAsChaal", false, PlayerStatus::Chaal, 60, false, 1, 10, 30},
        // The player before packed (last amount 0): the one before him counts.
        StakeCase{"BeforePackedBlind", false, PlayerStatus::Packed, 0, true, PlayerStatus::Blind,
                  40, 40},
        StakeCase{"BeforePackedSeen", true, PlayerStatus::Packed, 0, true, PlayerStatus::Blind, 40,
                  80},
        StakeCase{"BeforePackedChaal", false, PlayerStatus::Packed, 0, true, PlayerStatus::Chaal,
                  40, 20},
        // Still in the ring but nothing staked: skipped once.
        StakeCase{"BeforeStakedNothing", true, PlayerStatus::CardSeen, 0, false,
                  PlayerStatus::Chaal, 40, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// One row for RaiseTest. The raisedBet is filled in for rows that may not raise too, because
// BetAmount is checked apart from the limit.
struct RaiseCase {
  std::int64_t stake;
  bool seen;
  bool canRaise;
  std::int64_t raisedBet;
};

class RaiseTest : public ::testing::TestWithParam<RaiseCase> {};

// With a boot of 10 a seen player may raise while the stake is below 1280, a blind one while it is
// below 640. The plus button has to agree with CanRaise, since both are checked against the same
// expected value.
TEST_P(RaiseTest, OnlyBelowTheLimitWithBootTen) {
  const RaiseCase& c = GetParam();
  EXPECT_EQ(CanRaise(c.stake, c.seen, 10), c.canRaise);
  SeatState me = Seat(2, "me", 3, c.stake, c.seen);
  Situation s{.stake = c.stake, .boot = 10, .playing = 3};
  EXPECT_EQ(Buttons(me, s).plus, c.canRaise);
  EXPECT_FALSE(Buttons(me, s).minus);
  // Once raised, the panel swaps its buttons: plus goes away even where the stake is under the
  // limit, and minus appears so that the raise can be taken back. Before that, minus is hidden in
  // each row.
  s.raised = true;
  EXPECT_FALSE(Buttons(me, s).plus);
  EXPECT_TRUE(Buttons(me, s).minus);
  // BetAmount only doubles and does not look at the limit: a stake of 1280 gives 2560 although
  // CanRaise refuses it. A caller has to ask CanRaise first.
  EXPECT_EQ(BetAmount(c.stake, true), c.raisedBet);
  EXPECT_EQ(BetAmount(c.stake, false), c.stake);
}

// The rows stand on both sides of each limit: 1279 passes and 1280 fails for a seen player, 639
// passes and 640 fails for a blind one. The limit itself is thus already too high. The stake of
// 1000 is refused to a blind player although a seen one would still be under his limit.
INSTANTIATE_TEST_SUITE_P(Cases, RaiseTest,
                         ::testing::Values(RaiseCase{1280, true, false, 2560},
                                           RaiseCase{1279, true, true, 2558},
                                           RaiseCase{640, false, false, 1280},
                                           RaiseCase{639, false, true, 1278},
                                           RaiseCase{1000, false, false, 2000}));

// One row for ButtonTest. There are no fields for pack and chaal, because the test expects both in
// every row, even while dealing and for a packed player. The preSeen field tells whether the
// player before has seen his cards.
struct ButtonCase {
  const char* name;
  bool seen, packed, dealing;
  std::int64_t variation;
  std::size_t playing;
  bool preSeen;
  bool see, show, sideShow;
};

class ButtonTest : public ::testing::TestWithParam<ButtonCase> {};

// Stake and boot are both 10, far below the raise limit. In the packed row the missing plus button
// therefore comes from the packing and not from the limit.
TEST_P(ButtonTest, ShowByThePlayersInTheRound) {
  const ButtonCase& c = GetParam();
  SeatState me = Seat(2, "me", 5, 10, c.seen, c.packed);
  Situation s{.stake = 10,
              .boot = 10,
              .variation = c.variation,
              .playing = c.playing,
              .preSeen = c.preSeen,
              .dealing = c.dealing};
  const Offer o = Buttons(me, s);
  EXPECT_EQ(o.see, c.see);
  EXPECT_EQ(o.show, c.show);
  EXPECT_EQ(o.sideShow, c.sideShow);
  EXPECT_TRUE(o.pack);
  EXPECT_TRUE(o.chaal);
  if (c.packed) {
    EXPECT_FALSE(o.plus);
  }
}

// The see button needs unseen cards, and it is hidden while dealing, after packing and in
// variation 13. Show depends on exactly two players being left and is offered to a blind player as
// well. A side show needs a third player in the round, and both the local player and the one
// before him must have seen their cards; SeenThreePreBlind fails on that last point alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonTest,
    ::testing::Values(
        ButtonCase{"BlindThree", false, false, false, 0, 3, true, true, false, false},
        ButtonCase{"SeenTwo", true, false, false, 0, 2, true, false, true, false},
        ButtonCase{"SeenThreePreSeen", true, false, false, 0, 3, true, false, false, true},
        ButtonCase{"SeenThreePreBlind", true, false, false, 0, 3, false, false, false, false},
        ButtonCase{"BlindTwo", false, false, false, 0, 2, true, true, true, false},
        ButtonCase{"Variation13", false, false, false, 13, 3, true, false, false, false},
        ButtonCase{"WhileDealing", false, false, true, 0, 3, true, false, false, false},
        ButtonCase{"Packed", false, true, false, 0, 3, true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The forced see starts when playerBlindCount reaches kMaxBlinds, not one blind later. The count
// stays at the maximum for the last check, so it is isCardSeen alone that ends the obligation.
TEST(StakeRules, TheFourthBlindThenTheCardsAreSeen) {
  SeatState me = Seat(2, "me", 5, 10, false);
  for (std::int64_t blinds = 0; blinds < kMaxBlinds; ++blinds) {
    me.playerBlindCount = blinds;
    EXPECT_FALSE(MustSee(me)) << blinds;
  }
  me.playerBlindCount = kMaxBlinds;
  EXPECT_TRUE(MustSee(me));
  me.isCardSeen = true;
  EXPECT_FALSE(MustSee(me));
}

// One row for MovesTest. A move is a pair of action code and amount. As the rows use them, 2
// packs, 3 is a chaal, 4 sees the cards, 5 plays blind, 6 asks for a show and 7 for a side show.
struct MovesCase {
  const char* name;
  bool seen;
  std::int64_t chips, stake;
  std::size_t playing;
  bool preSeen;
  std::vector<Move> moves;
};

class MovesTest : public ::testing::TestWithParam<MovesCase> {};

// A raise needs twice the stake in chips; a show and a side show never double.
TEST_P(MovesTest, WhatThePanelSends) {
  // The offered moves are copied from view() into a vector and compared as a whole, so their order
  // counts as well as their contents: pack first, then see, then the plain bet, then the raised
  // one, and a show or side show last.
  const MovesCase& c = GetParam();
  SeatState me = Seat(2, "me", 5, 10, c.seen);
  me.playerChips = c.chips;
  const Situation s{.stake = c.stake, .boot = 10, .playing = c.playing, .preSeen = c.preSeen};
  const Moves m = Offered(me, s);
  EXPECT_EQ(std::vector<Move>(m.view().begin(), m.view().end()), c.moves);
}

using PS = std::vector<Move>;
// With a stake of 20, a player holding 40 chips may raise, one with 39 may only bet 20, and a
// blind one with 19 may not bet at all. Seeing the cards is still offered to him, since that move
// does not depend on the chips. AtTheLimit has plenty of chips, so its missing raise comes from
// the 1280 limit at boot 10. Without a stake only the pack remains, even with two players left,
// where a show would otherwise be offered.
INSTANTIATE_TEST_SUITE_P(
    Cases, MovesTest,
    ::testing::Values(
        MovesCase{"BlindRich", false, 1000, 20, 3, true, PS{{2, 0}, {4, 20}, {5, 20}, {5, 40}}},
        MovesCase{"BlindOneStake", false, 39, 20, 3, true, PS{{2, 0}, {4, 20}, {5, 20}}},
        MovesCase{"BlindBroke", false, 19, 20, 3, true, PS{{2, 0}, {4, 20}}},
        MovesCase{"SeenTwoPlayers", true, 40, 20, 2, true, PS{{2, 0}, {3, 20}, {3, 40}, {6, 20}}},
        MovesCase{"ShowWithOneStake", true, 20, 20, 2, true, PS{{2, 0}, {3, 20}, {6, 20}}},
        MovesCase{"SideShow", true, 100, 20, 3, true, PS{{2, 0}, {3, 20}, {3, 40}, {7, 20}}},
        MovesCase{"AtTheLimit", true, 100000, 1280, 3, false, PS{{2, 0}, {3, 1280}}},
        MovesCase{"NoStake", true, 100, 0, 2, true, PS{{2, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#include "table/Autoplay.h"

namespace {

// One row for AutoplayTest. The hand is empty while the cards are unseen. The pick is the random
// number handed in from outside, which makes RandomLegal repeatable. The chaals field comes last
// with a default of 0, so only the rows about a hand's betting limit need to give it.
struct AutoCase {
  const char* name;
  kalvora::AutoplayPolicy policy;
  std::vector<Move> offered;
  bool seen;
  std::optional<kalvora::rules::HandType> hand;
  double pick;
  Move want;
  std::int64_t chaals = 0;
};

class AutoplayTest : public ::testing::TestWithParam<AutoCase> {};

// Decide gets the moves already filtered by the rules and must answer with one of them. The count
// has to rise with each entry written to the list, because it marks how many slots are in use.
TEST_P(AutoplayTest, PressesAnOfferedMove) {
  const AutoCase& c = GetParam();
  Moves m;
  for (const Move& x : c.offered) m.list[m.count++] = x;
  EXPECT_EQ(Autoplay::Decide(c.policy, m, c.seen, c.hand, c.pick, c.chaals), c.want);
}

using kalvora::AutoplayPolicy;
using kalvora::rules::HandType;
using PS2 = std::vector<Move>;
// Cautious sees its cards as soon as that is offered and otherwise plays the lower blind, 10 and
// not 20. A seen high card packs, and it does so even when a show is possible. A pair bets the
// plain stake, but shows when only two are left. After two chaals the pair has reached its limit:
// it asks for a side show if there is one and packs if not. A trail still bets after seven chaals
// and passes over the side show. For RandomLegal a pick of 0 takes the first of three moves and
// 0.99 the last.
INSTANTIATE_TEST_SUITE_P(Cases, AutoplayTest,
                         ::testing::Values(AutoCase{"CautiousSeesFirst",
                                                    AutoplayPolicy::Cautious,
                                                    PS2{{2, 0}, {4, 10}, {5, 10}},
                                                    false,
                                                    std::nullopt,
                                                    0,
                                                    {4, 10}},
                                           AutoCase{"CautiousBlindWithoutSee",
                                                    AutoplayPolicy::Cautious,
                                                    PS2{{2, 0}, {5, 10}, {5, 20}},
                                                    false,
                                                    std::nullopt,
                                                    0,
                                                    {5, 10}},
                                           AutoCase{"CautiousChaalsAPair",
                                                    AutoplayPolicy::Cautious,
                                                    PS2{{2, 0}, {3, 20}, {3, 40}},
                                                    true,
                                                    HandType::Pair,
                                                    0,
                                                    {3, 20}},
                                           AutoCase{"CautiousPacksHighCard",
                                                    AutoplayPolicy::Cautious,
                                                    PS2{{2, 0}, {3, 20}},
                                                    true,
                                                    HandType::HighCard,
                                                    0,
                                                    {2, 0}},
                                           AutoCase{"CautiousPacksWhenBroke",
                                                    AutoplayPolicy::Cautious,
                                                    PS2{{2, 0}},
                                                    true,
                                                    HandType::Trail,
                                                    0,
                                                    {2, 0}},
                                           AutoCase{"CautiousShowsAPairWhenTwoAreLeft",
                                                    AutoplayPolicy::Cautious,
                                                    PS2{{2, 0}, {3, 20}, {3, 40}, {6, 20}},
                                                    true,
                                                    HandType::Pair,
                                                    0,
                                                    {6, 20}},
                                           AutoCase{"CautiousNeverShowsAHighCard",
                                                    AutoplayPolicy::Cautious,
                                                    PS2{{2, 0}, {3, 20}, {6, 20}},
                                                    true,
                                                    HandType::HighCard,
                                                    0,
                                                    {2, 0}},
                                           AutoCase{"CautiousPairAtItsLimitAsksASideShow",
                                                    AutoplayPolicy::Cautious,
                                                    PS2{{2, 0}, {3, 20}, {3, 40}, {7, 20}},
                                                    true,
                                                    HandType::Pair,
                                                    0,
                                                    {7, 20},
                                                    2},
                                           AutoCase{"CautiousPairAtItsLimitPacks",
                                                    AutoplayPolicy::Cautious,
                                                    PS2{{2, 0}, {3, 20}, {3, 40}},
                                                    true,
                                                    HandType::Pair,
                                                    0,
                                                    {2, 0},
                                                    2},
                                           AutoCase{"CautiousTrailGoesOn",
                                                    AutoplayPolicy::Cautious,
                                                    PS2{{2, 0}, {3, 20}, {3, 40}, {7, 20}},
                                                    true,
                                                    HandType::Trail,
                                                    0,
                                                    {3, 20},
                                                    7},
                                           AutoCase{"RandomFirst",
                                                    AutoplayPolicy::RandomLegal,
                                                    PS2{{2, 0}, {4, 10}, {5, 10}},
                                                    false,
                                                    std::nullopt,
                                                    0,
                                                    {2, 0}},
                                           AutoCase{"RandomLast",
                                                    AutoplayPolicy::RandomLegal,
                                                    PS2{{2, 0}, {4, 10}, {5, 10}},
                                                    false,
                                                    std::nullopt,
                                                    0.99,
                                                    {5, 10}}),
                         [](const auto& info) { return std::string(info.param.name); });

// An unknown word gives an empty result instead of a default policy, so the caller can tell a
// misspelt setting from a chosen one.
TEST(Autoplay, ParsesItsPolicies) {
  EXPECT_EQ(Autoplay::Parse("cautious"), AutoplayPolicy::Cautious);
  EXPECT_EQ(Autoplay::Parse("random-legal"), AutoplayPolicy::RandomLegal);
  EXPECT_EQ(Autoplay::Parse("bold"), std::nullopt);
}

}  // namespace
