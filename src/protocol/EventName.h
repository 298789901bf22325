// The names of the game socket's events. Requests go to the server (some
// with an acknowledgement); pushes come from it unasked.
#pragma once

namespace kalvora::protocol::EventName {

// Requests that take an acknowledgement.
inline constexpr const char* LOGIN = "PLAYER_LOGIN";
// The constant says user where the wire says player, and others below differ in the same way, so
// search for both when tracing an event. Only the text travels: a constant can be renamed alone,
// but the text has to stay what the server expects.
inline constexpr const char* GETUSERDETAIL = "GET_PLAYER_INFO";
inline constexpr const char* REQUESTGAME = "REQUEST_TABLE";
inline constexpr const char* JOINROOM = "JOIN_TABLE";
inline constexpr const char* GETONLINEFRIENDS = "GET_ONLINE_FRIENDS";
inline constexpr const char* REPORTUSER = "REPORT_USER";
inline constexpr const char* CONVERTDIAMOND = "CONVERT_DIAMOND_TO_CHIPS";
// Its body, built by request::SwitchTable, is that of REQUEST_TABLE with LastRoomId added.
inline constexpr const char* SWITCHTABLE = "SWITCH_TABLE";
inline constexpr const char* REDEEM_CODE = "REDEEM_CODE";
inline constexpr const char* GET_FAMILY_TABLE = "GET_FAMILY_TABLE";
inline constexpr const char* CREATE_FAMILY_TABLE = "CREATE_FAMILY_TABLE";
inline constexpr const char* GET_FAMILY_LEADERBOARD = "GET_FAMILY_LEADERBOARD";
inline constexpr const char* SEND_GIFT = "SEND_GIFT";
inline constexpr const char* GET_SPIN_REWARD = "GET_SPIN_REWARD";

// Requests without an acknowledgement.
inline constexpr const char* UPDATESTATUS = "UPDATE_PLAYER_STATUS";
// Counterpart of JOINROOM, but without an acknowledgement: a caller must not wait for a reply to
// it.
inline constexpr const char* LEAVEROOM = "LEAVE_TABLE";
inline constexpr const char* INVITEFRIEND = "INVITE_FRIEND_ON_TABLE";
// Easily confused with two neighbours. UPDATESTATUS sends a body of just UserId and Status, this
// one also carries the seat, amount, room and blind count, and ONPLAYERSTATUSUPDATE is a push, not
// a request.
inline constexpr const char* PLAYERSTATUSUPDATE = "CHANGE_PLAYER_STATUS";
inline constexpr const char* SIDESHOWREPLAY = "SIDESHOW_RESPONSE";
inline constexpr const char* SENDCHATMESSAGE = "SEND_CHAT_MESSAGE";
inline constexpr const char* SENDPRIVATECHATMESSAGE = "SEND_PRIVATE_CHAT_MESSAGE";
inline constexpr const char* SELECTVARIATION = "SELECT_TABLE_VARIATION";
inline constexpr const char* CHANGEDEALER = "CHANGE_TABLE_DEALER";
inline constexpr const char* JOIN_VOICE_CHAT = "JOIN_VOICE_CHAT";
inline constexpr const char* LEAVE_VOICE_CHAT = "LEAVE_VOICE_CHAT";
inline constexpr const char* SEND_VOICE = "SEND_VOICE";
inline constexpr const char* INVITE_BOT = "INVITE_BOT";

// Pushes from the server.
inline constexpr const char* UPDATECHIPS = "ON_UPDATE_PLAYER_CHIPS";
// Lacks the ON prefix in its constant, as UPDATECHIPS and GOTOLOBBY do, yet its text has it like
// the other pushes.
inline constexpr const char* UNAUTHORIZED = "ON_UNAUTHORIZED_LOGIN";
inline constexpr const char* ONPLAYERJOIN = "ON_PLAYER_JOIN_TABLE";
inline constexpr const char* ONPLAYERLEAVE = "ON_PLAYER_LEAVE_TABLE";
// The push; INVITEFRIEND, without ON, is the request. Swapping the two compiles, as both are plain
// strings.
inline constexpr const char* ONINVITEFRIEND = "ON_INVITE_FRIEND";
inline constexpr const char* GOTOLOBBY = "ON_SEND_PLAYER_TO_LOBBY";
inline constexpr const char* ONTURNCHANGE = "ON_PLAYER_TURN_CHANGE";
inline constexpr const char* ONPLAYERSTATUSUPDATE = "ON_PLAYER_STATUS_CHANGE";
inline constexpr const char* ONSHOWCARDS = "ON_SHOW_PLAYER_CARD";
inline constexpr const char* ONSHOWRESULT = "ON_RESULT";
inline constexpr const char* ONCHATMESSAGERECEIVE = "ON_CHAT_MESSAGE_RECEIVE";
inline constexpr const char* ONUPDATEGAMESTATUS = "ON_GAME_STATUS_CHANGE";
inline constexpr const char* ONCHANGEDEALER = "ON_TABLE_DEALER_CHANGE";
inline constexpr const char* ON_VOICE_RECEIVE = "ON_VOICE_RECEIVE";
inline constexpr const char* ON_GIFT_UPDATE = "ON_GIFT_UPDATE";
// The desktop's push messages, relayed by the game server (see Notices.h).
inline constexpr const char* ONPUSHMESSAGE = "ON_PUSH_MESSAGE";

// Raised by the socket client itself.
inline constexpr const char* CONNECT = "connect";
// Lower case, as are the other two of this group, while the server's events are in capitals.
inline constexpr const char* DISCONNECT = "disconnect";
inline constexpr const char* ERROR = "error";

}  // namespace kalvora::protocol::EventName
