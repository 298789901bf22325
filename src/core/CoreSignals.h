// What core announces to the screens. Core never calls a screen: it raises
// one of these, and the screen that is alive listens (connecting with itself
// as owner, so that no slot outlives its screen).
//
//   CoreSignals::balancesChanged.Connect(*this, [this] { UpdateGUI(); });
//
// Main thread only.
#pragma once

#include <string>

#include "core/Signal.h"
#include "protocol/messages/Session.h"

namespace kalvora {

struct CoreSignals {
  // Gold, Silver or Diamonds changed: a balance push, a reward.
  static inline Signal<> balancesChanged;
  // The player-info answer was taken (balances, spin state, the ads flag).
  static inline Signal<protocol::PlayerInfoContent> playerInfoRefreshed;
  // The socket login succeeded; balances and spin state are taken. Raised
  // before the controller routes: to the table when the answer names a
  // "RoomId", else to the lobby unless it is showing already (then the lobby
  // refreshes itself and opens its reward or rating popup).
  static inline Signal<protocol::LoginContent> loggedIn;
  // An invitation to a table, from the server (fromLink false) or from an
  // invitation link.
  static inline Signal<protocol::Invitation, bool> invitationReceived;
  // The server logged this device out; its message. The controller has reset
  // the profile and is on its way to sign-in.
  static inline Signal<std::string> forcedLogout;
  // The player's own pictures (camera photo, social picture) were fetched.
  static inline Signal<> profilePicturesLoaded;
  // The back key, pressed twice within a second in the profile editor.
  static inline Signal<> closeProfileEditor;
  // The back key at the table (the table decides whether its menu may open).
  static inline Signal<> tableBackKey;
};

}  // namespace kalvora
