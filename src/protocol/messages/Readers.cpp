/*
 * Gathers the message readers in one table, so a caller can run each of them on the same body and
 * look only at whether it was accepted. The readers return different message types, so a small
 * template wraps each one into a plain function with a common signature that gives back just the
 * error text. The table is constant and is handed out as a view, so nothing is built or copied
 * when it is asked for.
 */
#include "protocol/messages/Readers.h"

#include "protocol/EventName.h"
#include "protocol/messages/Notices.h"
#include "protocol/messages/Rewards.h"
#include "protocol/messages/Session.h"
#include "protocol/messages/Social.h"
#include "protocol/messages/Table.h"
#include "protocol/messages/TablePlayer.h"
#include "protocol/messages/Wallet.h"

namespace kalvora::protocol {

namespace {

// Taking the reader as a template argument makes each instantiation an ordinary function, whose
// address fits the run pointer of ReaderEntry without any captured state. The message that was
// read is dropped; an empty result means the reader accepted the body.
template <auto Reader>
std::string Run(const Json& body) {
  return Reader(body).error;
}

namespace ev = EventName;

// An entry pairs the name with its reader by hand and the compiler can't check the match, so a new
// reader must be added here to be covered by code that walks the table.
constexpr ReaderEntry kReaders[] = {
    {ev::LOGIN, Run<ReadLoginAnswer>},
    {ev::GETUSERDETAIL, Run<ReadPlayerInfoAnswer>},
    {ev::REQUESTGAME, Run<ReadTableAnswer>},
    {ev::SWITCHTABLE, Run<ReadSwitchTableAnswer>},
    {ev::UPDATECHIPS, Run<ReadBalancePush>},
    {ev::UNAUTHORIZED, Run<ReadUnauthorizedPush>},
    {ev::GOTOLOBBY, Run<ReadSendToLobbyPush>},
    {ev::ONINVITEFRIEND, Run<ReadInvitation>},
    {ev::JOINROOM, Run<ReadJoinAnswer>},
    {ev::ONPLAYERJOIN, Run<ReadPlayerJoinPush>},
    {ev::ONPLAYERLEAVE, Run<ReadPlayerLeavePush>},
    {ev::ONUPDATEGAMESTATUS, Run<ReadGameStatusChange>},
    {ev::ONTURNCHANGE, Run<ReadTurnChange>},
    {ev::ONPLAYERSTATUSUPDATE, Run<ReadPlayerStatusChange>},
    {ev::ONSHOWCARDS, Run<ReadShowCards>},
    {ev::ONSHOWRESULT, Run<ReadRoundResult>},
    {ev::ONCHATMESSAGERECEIVE, Run<ReadChatMessage>},
    {ev::ONCHANGEDEALER, Run<ReadDealerChange>},
    {ev::ON_GIFT_UPDATE, Run<ReadGiftUpdate>},
    {ev::ON_VOICE_RECEIVE, Run<ReadVoicePacket>},
    // Records inside the table's messages, read by the seats.
    {"UserData", Run<ReadTablePlayer>},
    {"RoundStart", Run<ReadRoundStart>},
    {ev::SEND_GIFT, Run<ReadGiftAnswer>},
    {ev::CONVERTDIAMOND, Run<ReadConvertReply>},
    {ev::REDEEM_CODE, Run<ReadRedeemReply>},
    {ev::GET_SPIN_REWARD, Run<ReadSpinRewardAnswer>},
    {ev::REPORTUSER, Run<ReadReportAnswer>},
    {ev::GETONLINEFRIENDS, Run<ReadOnlineFriendsAnswer>},
    {ev::GET_FAMILY_TABLE, Run<ReadFamilyTablesAnswer>},
    {ev::CREATE_FAMILY_TABLE, Run<ReadCreateFamilyAnswer>},
    {ev::GET_FAMILY_LEADERBOARD, Run<ReadFamilyLeaderboardAnswer>},
    {ev::ONPUSHMESSAGE, Run<ReadPushMessage>},
    // Web-service answers.
    {"LeaderBoard", Run<ReadLeaderboardAnswer>},
    {"NewsList", Run<ReadNewsList>},
    // The web service's video-reward answer and the period record inside it.
    {"getVideoRewards", Run<ReadVideoRewardAnswer>},
    {"AdRewardDetail", Run<ReadAdRewardDetail>},
};

}  // namespace

// The span points at the static array, so it stays valid for the whole run of the program.
std::span<const ReaderEntry> AllReaders() {
  return kReaders;
}

}  // namespace kalvora::protocol
