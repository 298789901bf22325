// What the client keeps about one seat of the table, and the rules by which
// a player-status code changes it: pure data and arithmetic, so every code's
// bookkeeping is checked without a scene. PlayerController is a SeatState
// with the views on top.
//
// Player-status codes (sent by the server and by the local player's own
// actions): 0 waiting, 1 boot, 2 packed, 3 chaal, 4 card seen, 5 blind,
// 6 show, 7 side show requested, 8 accepted, 9 rejected, 10 timed out,
// 11 side-show request timed out, 12 side show won, 13 winner, 14 loss,
// 15 dealer tip. Some codes store another code (7 stores 3, 10 stores 2) and
// some leave the stored one as it was (4, 8, 9, 11, 12, and 13 and 14 on the
// other seats), so later stake rules see what the player last staked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvora {

namespace PlayerStatus {
inline constexpr std::int64_t Waiting = 0;
inline constexpr std::int64_t Boot = 1;
inline constexpr std::int64_t Packed = 2;
inline constexpr std::int64_t Chaal = 3;
inline constexpr std::int64_t CardSeen = 4;
inline constexpr std::int64_t Blind = 5;
inline constexpr std::int64_t Show = 6;
inline constexpr std::int64_t SideShow = 7;
inline constexpr std::int64_t SideShowAccept = 8;
inline constexpr std::int64_t SideShowReject = 9;
inline constexpr std::int64_t TimeOut = 10;
inline constexpr std::int64_t SideShowTimeout = 11;
inline constexpr std::int64_t SideShowWon = 12;
inline constexpr std::int64_t Winner = 13;
inline constexpr std::int64_t Loss = 14;
inline constexpr std::int64_t DealerTip = 15;
}  // namespace PlayerStatus

// The text a seat shows for a code: "Starting...", "Boot" ... "Loss"; empty
// for 15 and for any code outside 0..15.
std::string_view StatusLabel(std::int64_t status);

class SeatState {
 public:
  // Occupied (the seat's isActive).
  bool active = false;
  std::int64_t sitIndex = 0;
  std::string playerId;
  std::string playerName = "Player";
  std::int64_t playerGender = 0;
  std::int64_t PlayerGiftId = -1;
  std::int64_t playerAvatarIndex = 0;
  std::int64_t playerProfileType = 0;
  std::string playerProfileImage;
  std::string playerFBId;
  std::string playerSocketId;
  std::int64_t playerBlindCount = 0;
  bool isCardSeen = false;
  bool isPacked = false;
  std::int64_t playerChips = 0;
  std::int64_t playerWinHand = 0;
  std::int64_t playerTotalHand = 0;
  std::int64_t playerJoinngAmount = 0;
  std::int64_t playerStatus = 0;
  std::int64_t playerLastAmount = 0;

  // What the player has won or lost since sitting down.
  std::int64_t playerWinAmount() const { return playerChips - playerJoinngAmount; }
};

// What a status does to the table beyond the seat itself.
struct StatusBooking {
  std::int64_t potDelta = 0;   // added to the room's pot
  std::int64_t tipsDelta = 0;  // added to the room's dealer tips
};

// The bookkeeping of a status on one of the other seats: flags, stored code,
// last stake, chips, and what goes into the pot (with calculate, the new
// stake moves from the seat's chips to the pot on codes 1, 3, 5, 6, 7, 14
// and above 15). Codes 0, 2 and 10 take the cards away (packed).
StatusBooking ApplyStatus(SeatState& seat, std::int64_t status, std::int64_t lastAmount,
                          bool calculate);

// The same on the local player's own seat, where the last stake is always
// taken, the boot is paid whatever calculate says, and wins and losses are
// stored (13, 14). A dealer tip's chips are handled by the tip itself.
StatusBooking ApplyLocalStatus(SeatState& seat, std::int64_t status, std::int64_t lastAmount,
                               bool calculate);

}  // namespace kalvora
