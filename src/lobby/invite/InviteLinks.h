// Invitation links: the payloads a player shares, the long link that carries
// one (the invite base address + standard Base64 of the payload's compact
// JSON), and the short link the link service makes of it.
//
// The link service is the web host's (the devserver plays it): a POST of
// the long link with the app's identifiers to <prefix>/shortLinks answers
// {"shortLink": ...}. Short links are <prefix>/<code>; opening one (a GET
// that asks for JSON) answers {"link": <the long link>}, which is how the
// desktop resolves a short link handed to it.
//
// Everything a link service or a link brings is untrusted: answers are
// bounded, a short link must be a plain address under the service's prefix,
// and a received link is only ever decoded as data.
//
// Main thread only (the requests run on the engine's HTTP service).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "protocol/Json.h"

namespace kalvora::invite {

// Longest link text taken from anywhere (a command line, the local socket,
// a service's answer): far above any real invitation link.
inline constexpr std::size_t kMaxLinkBytes = 4096;

struct LinkServiceSettings {
  std::string prefix;      // short links start with prefix + "/"
  std::string appStoreId;  // the iOS App Store id the service is told
  static inline const char* kPackageName = "com.brannoc.kalvora";
  // WebHost + "/l" unless a test set its own.
  static LinkServiceSettings Current();
  static void Override(std::optional<LinkServiceSettings> settings);
};

// {"InviteCode"}: the player's own code.
protocol::Json InviteCodePayload();
// The table-invitation payload for a room, with the player's own data.
protocol::Json TablePayload(std::string_view roomId, std::int64_t roomType,
                            std::int64_t roomBootAmount, std::int64_t currencyType);
// inviteURL + Base64 of the compact JSON text.
std::string LongLink(const protocol::Json& payload);

// A short link for the payload, asked in the background on owner; done runs
// on the main thread while owner lives, with (true, short link) or (false,
// long link) when the service failed or answered something unusable.
void RequestShortLink(engine::Component& owner, const protocol::Json& payload,
                      std::function<void(bool isShort, std::string link)> done);

// A short link's text as the service may hand it out: printable ASCII,
// bounded, under the prefix and with a code of letters and digits only.
bool IsShortLink(std::string_view text, const LinkServiceSettings& settings);

// The invitation link inside a kalvora:// address ("kalvora://open?link=" +
// the percent-encoded link); nullopt when the address is not of that form or
// the link is not an http(s) address. Percent-decoding is strict.
std::optional<std::string> LinkFromAppAddress(std::string_view address);

// Strict percent-decoding ("%zz" or a cut "%4" fails); '+' stays '+'.
std::optional<std::string> PercentDecode(std::string_view text);
// Every byte but unreserved ones as %XX.
std::string PercentEncode(std::string_view text);

}  // namespace kalvora::invite
