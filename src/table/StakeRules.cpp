/*
 * Works out what a turn costs and which moves are open, from the seats' flags, stored codes and
 * last stakes. Buttons decides what the panel shows for a Situation, and Offered turns that into
 * the moves the player's chips can cover.
 */
#include "table/StakeRules.h"

namespace kalvora::StakeRules {

std::int64_t StakeFrom(const SeatState& me, const SeatState& ref) {
  const std::int64_t last = ref.playerLastAmount;
  // After a chaal of 5 a blind player owes 5 / 2 = 2; after a blind of 10 a seen player owes 20.
  // The stored code decides, not ref.isCardSeen, so a seat that bet blind and then looked still
  // counts as blind.
  if (!me.isCardSeen) return ref.playerStatus == PlayerStatus::Chaal ? last / 2 : last;
  return ref.playerStatus == PlayerStatus::Boot || ref.playerStatus == PlayerStatus::Blind
             ? 2 * last
             : last;
}

std::int64_t RaiseLimit(bool seen, std::int64_t boot) {
  return (seen ? 128 : 64) * boot;
}

bool CanRaise(std::int64_t stake, bool seen, std::int64_t boot) {
  // With a boot of 10 a seen player may raise from 1279 but not from 1280; the doubled bet itself
  // may pass the limit.
  return stake < RaiseLimit(seen, boot);
}

std::int64_t BetAmount(std::int64_t stake, bool raised) {
  return raised ? 2 * stake : stake;
}

bool MustSee(const SeatState& me) {
  return me.playerBlindCount >= kMaxBlinds && !me.isCardSeen;
}

Offer Buttons(const SeatState& me, const Situation& s) {
  Offer o;
  o.see =
      me.active && !me.isPacked && !me.isCardSeen && !s.dealing && s.variation != kNoSeeVariation;
  if (s.hasTable) {
    o.show = s.playing < 3;
    o.sideShow = me.isCardSeen && s.playing > 2 && s.preSeen;
  }
  if (me.isPacked) return o;
  o.plus = !s.raised && CanRaise(s.stake, me.isCardSeen, s.boot);
  o.minus = s.raised;
  return o;
}

Moves Offered(const SeatState& me, const Situation& s) {
  Moves m;
  auto add = [&m](std::int64_t status, std::int64_t amount) {
    // There is no bounds check: the six add calls below fit the seven slots, so a new kind of move
    // needs the array size checked.
    m.list[m.count++] = Move{status, amount};
  };
  Situation plain = s;
  // With raised cleared, o.plus tells whether doubling is allowed, so the plain and doubled bets
  // are both listed whatever the toggle says.
  plain.raised = false;
  const Offer o = Buttons(me, plain);
  add(PlayerStatus::Packed, 0);
  if (me.isPacked) return m;
  if (o.see) add(PlayerStatus::CardSeen, s.stake);
  if (s.stake <= 0) return m;
  const std::int64_t bet = me.isCardSeen ? PlayerStatus::Chaal : PlayerStatus::Blind;
  if (me.playerChips >= s.stake) add(bet, s.stake);
  if (o.plus && me.playerChips >= 2 * s.stake) add(bet, 2 * s.stake);
  if (o.show && me.playerChips >= s.stake) add(PlayerStatus::Show, s.stake);
  if (o.sideShow && me.playerChips >= s.stake) add(PlayerStatus::SideShow, s.stake);
  return m;
}

}  // namespace kalvora::StakeRules
