/*
 * Turns a player-status code into changes on one seat and into the amounts to book for the room.
 * ApplyStatus serves the other seats and ApplyLocalStatus the player's own; both may change the
 * seat's chips but only report the pot and tips through StatusBooking, which the caller has to add
 * up. The isPacked flag set here decides who counts as playing in TableSeats.h, and the stored
 * code and last stake feed StakeRules::StakeFrom.
 */
#include "table/SeatState.h"

#include <array>

namespace kalvora {

namespace {

// Indexed by status code, so the order must follow PlayerStatus: entry 7 is "Sideshow" and entry
// 14 "Loss".
constexpr std::array<std::string_view, 15> kLabels = {
    "Starting...",
    "Boot",
    "Packed",
    "Chaal",
    "Card Seen",
    "Blind",
    "Show",
    "Sideshow",
    "Sideshow Accept",
    "Sideshow Reject",
    "TimeOut",
    "Sideshow Timeout",
    "Sideshow Won",
    "Winner",
    "Loss",
};

// The new stake moves from the seat to the pot.
StatusBooking Stake(SeatState& seat, bool calculate) {
  // Charges the amount the seat holds, so a case must store the new stake before calling this.
  // With 20 stored, 1000 chips become 980 and potDelta is 20; without calculate neither side
  // moves.
  if (!calculate) return {};
  seat.playerChips -= seat.playerLastAmount;
  return {seat.playerLastAmount, 0};
}

void Seen(SeatState& seat) {
  seat.isCardSeen = true;
  seat.isPacked = false;
}

}  // namespace

std::string_view StatusLabel(std::int64_t status) {
  if (status < 0 || status >= static_cast<std::int64_t>(kLabels.size())) return {};
  return kLabels[static_cast<size_t>(status)];
}

StatusBooking ApplyStatus(SeatState& seat, std::int64_t status, std::int64_t lastAmount,
                          bool calculate) {
  using namespace PlayerStatus;
  switch (status) {
    case Waiting:
      seat.isCardSeen = false;
      seat.playerStatus = Waiting;
      seat.playerLastAmount = 0;
      // Keeps an occupied but waiting seat out of the playing ring until a code such as Boot
      // clears the flag.
      seat.isPacked = true;
      return {};
    case Boot:
      // MustSee compares this count with kMaxBlinds, so it starts again at the boot.
      seat.playerBlindCount = 0;
      seat.isCardSeen = seat.isPacked = false;
      seat.playerStatus = Boot;
      seat.playerLastAmount = lastAmount;
      return Stake(seat, calculate);
    case Packed:
      seat.playerStatus = Packed;
      seat.isCardSeen = false;
      seat.isPacked = true;
      return {};
    case Chaal:
    case SideShow:
      // A side-show request is a seen bet: stored as a chaal.
      Seen(seat);
      seat.playerStatus = Chaal;
      seat.playerLastAmount = lastAmount;
      return Stake(seat, calculate);
    case CardSeen:
    case SideShowAccept:
    case SideShowReject:
    case SideShowTimeout:
    case SideShowWon:
      Seen(seat);
      return {};
    case Blind:
      seat.isCardSeen = seat.isPacked = false;
      seat.playerStatus = Blind;
      seat.playerLastAmount = lastAmount;
      return Stake(seat, calculate);
    case Show:
      seat.isCardSeen = true;
      seat.playerStatus = Show;
      seat.playerLastAmount = lastAmount;
      return Stake(seat, calculate);
    case TimeOut:
      // A turn that ran out counts as a pack with nothing staked.
      seat.isCardSeen = true;
      seat.playerStatus = Packed;
      seat.playerLastAmount = 0;
      seat.isPacked = true;
      return {};
    case Winner:
      Seen(seat);
      seat.playerLastAmount = lastAmount;
      // The win is credited whatever calculate says, and the booking stays zero, so it does not
      // report the pot being emptied.
      seat.playerChips += lastAmount;
      seat.playerWinHand += 1;
      return {};
    case Loss:
      Seen(seat);
      return Stake(seat, calculate);
    case DealerTip:
      seat.playerChips -= lastAmount;
      // The tip leaves playerLastAmount alone, so the next player's stake is not worked out from
      // it.
      return {0, lastAmount};
    default:
      return Stake(seat, calculate);
  }
}

StatusBooking ApplyLocalStatus(SeatState& seat, std::int64_t status, std::int64_t lastAmount,
                               bool /*calculate*/) {
  using namespace PlayerStatus;
  // Stored before the switch, so each code overwrites the last stake: a pack sent with 0 leaves 0
  // here, where ApplyStatus keeps the old amount.
  seat.playerLastAmount = lastAmount;
  switch (status) {
    case Waiting:
      seat.playerStatus = Waiting;
      seat.isCardSeen = false;
      seat.isPacked = true;
      return {};
    case Boot:
      // The boot is taken from the local seat even when the seat is rebuilt
      // from a record: the server has already taken it.
      seat.playerStatus = Boot;
      seat.playerBlindCount = 0;
      seat.isCardSeen = seat.isPacked = false;
      seat.playerChips -= lastAmount;
      return {lastAmount, 0};
    case Packed:
      seat.playerStatus = Packed;
      seat.isCardSeen = false;
      seat.isPacked = true;
      return {};
    // Only the code, flags and last stake change: no chips leave the seat and nothing is booked,
    // whatever calculate says.
    case Chaal:
    case SideShow:
      seat.playerStatus = Chaal;
      Seen(seat);
      return {};
    case Blind:
      seat.isPacked = false;
      seat.playerStatus = Blind;
      return {};
    case SideShowAccept:
    case SideShowReject:
    case SideShowTimeout:
    case SideShowWon:
      Seen(seat);
      return {};
    case TimeOut:
      seat.playerStatus = Packed;
      seat.isCardSeen = true;
      seat.isPacked = true;
      return {};
    case Winner:
      seat.playerStatus = Winner;
      Seen(seat);
      seat.playerChips += lastAmount;
      seat.playerWinHand += 1;
      return {};
    case Loss:
      seat.playerStatus = Loss;
      return {};
    default:  // 4, 6, 15 and above: the last stake only
      return {};
  }
}

}  // namespace kalvora
