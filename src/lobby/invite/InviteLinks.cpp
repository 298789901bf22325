/*
 * Builds the links a player shares and checks the ones that come back. A payload becomes a long
 * link, which ShortLinkSequence posts to the link service; the answer is used only if IsShortLink
 * accepts it, and otherwise the caller gets the long link. In the other direction
 * LinkFromAppAddress unwraps an app address by strict percent-decoding and then tests the decoded
 * text. The service settings come from one override slot or, when that is empty, from
 * GameManager's current addresses.
 */
#include "lobby/invite/InviteLinks.h"

#include <cctype>
#include <memory>
#include <utility>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/services/Http.h"
#include "protocol/Base64.h"
#include "protocol/Response.h"

namespace kalvora::invite {

using protocol::Json;

namespace {

// A local static is made on first use, so it does not depend on the order in which files are
// initialised. The reference lets Override write to the same slot that Current reads.
std::optional<LinkServiceSettings>& OverrideSlot() {
  static std::optional<LinkServiceSettings> s;
  return s;
}

// Takes an unsigned char because std::isalnum is undefined for negative values, which bytes from
// 0x80 up can be as plain char.
bool Unreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a character that is not a hex digit; PercentDecode fails on it.
  return -1;
}

bool PlainAddress(std::string_view text) {
  if (text.empty() || text.size() > kMaxLinkBytes) return false;
  // Spaces, control characters and bytes from 0x7f up are refused, so other text must arrive
  // percent-encoded. The scheme test is case-sensitive.
  for (unsigned char c : text)
    if (c <= 0x20 || c >= 0x7f) return false;
  return text.starts_with("http://") || text.starts_with("https://");
}

// The answer's text field, if the answer is a small JSON object.
std::string AnswerField(const platform::HttpResponse& r, std::string_view key) {
  // The size is checked before parsing: at most 8192 bytes, twice the link limit, which leaves
  // room for the JSON around the link. Each failure returns an empty string, which IsShortLink
  // then refuses.
  if (!r.ok() || r.body.size() > kMaxLinkBytes * 2) return {};
  auto json = protocol::ParseJson(r.body);
  if (!json || !json->is_object()) return {};
  const Json* field = protocol::Field(*json, key);
  return field && field->is_string() ? field->get<std::string>() : std::string();
}

// The payload is taken by value because the coroutine outlives the call that started it, and a
// reference could dangle across the wait.
engine::Coroutine ShortLinkSequence(engine::Engine* engine, Json payload,
                                    std::function<void(bool, std::string)> done) {
  // Read once, so the request and the check of its answer use the same prefix even if the override
  // changes in between.
  const LinkServiceSettings settings = LinkServiceSettings::Current();
  const std::string longLink = LongLink(payload);
  platform::HttpRequest request;
  request.method = platform::HttpRequest::Method::Post;
  request.url = settings.prefix + "/shortLinks";
  request.contentType = "application/json";
  const Json body = {{"dynamicLinkInfo",
                      {{"domainUriPrefix", settings.prefix},
                       {"link", longLink},
                       {"androidInfo", {{"androidPackageName", LinkServiceSettings::kPackageName}}},
                       {"iosInfo",
                        {{"iosBundleId", LinkServiceSettings::kPackageName},
                         {"iosAppStoreId", settings.appStoreId}}}}},
                     {"suffix", {{"option", "SHORT"}}}};
  request.body = protocol::DumpJson(body);
  auto transfer = platform::HttpService::Of(*engine).Send(std::move(request));
  co_await transfer->operation();
  const std::string shortLink = AnswerField(transfer->response(), "shortLink");
  if (IsShortLink(shortLink, settings)) {
    done(true, shortLink);
  } else {
    // A transport error, a malformed answer and a link outside the prefix all end here, so done
    // gets a usable link in each case.
    ExtentionMethods::Log("Short link failed : " + transfer->response().error);
    done(false, longLink);
  }
}

}  // namespace

LinkServiceSettings LinkServiceSettings::Current() {
  // Nothing is cached, so a change of the web host shows in the next call.
  if (OverrideSlot()) return *OverrideSlot();
  LinkServiceSettings s;
  s.prefix = GameManager::WebAddresses().WebHost + "/l";
  s.appStoreId = "0";
  return s;
}

void LinkServiceSettings::Override(std::optional<LinkServiceSettings> settings) {
  OverrideSlot() = std::move(settings);
}

Json InviteCodePayload() {
  return Json{{"InviteCode", GameManager::InviteCode}};
}

Json TablePayload(std::string_view roomId, std::int64_t roomType, std::int64_t roomBootAmount,
                  std::int64_t currencyType) {
  // Apart from InviteCode, the keys match the names of the protocol::Invitation fields that
  // InviteFriendManager reads, so renaming one affects both ends.
  return Json{{"RoomId", std::string(roomId)},
              {"RoomType", roomType},
              {"RoomBootAmount", roomBootAmount},
              {"CurrencyType", currencyType},
              {"UserId", GameManager::UserId.get()},
              {"PlayerName", GameManager::PlayerName.get()},
              {"PlayerGender", GameManager::PlayerGender},
              {"PlayerAvatarIndex", GameManager::AvatarIndex},
              {"ProfileType", GameManager::ProfileType},
              {"ProfileImage", GameManager::ProfileImageURL},
              {"FacebookId", GameManager::SocialId.get()},
              {"InviteCode", GameManager::InviteCode}};
}

std::string LongLink(const Json& payload) {
  // Standard Base64 can contain '+', '/' and '=', and they go in unescaped. PercentDecode leaves
  // '+' alone, so it is not turned into a space.
  return GameManager::inviteURL() + protocol::Base64Encode(protocol::DumpJson(payload));
}

void RequestShortLink(engine::Component& owner, const Json& payload,
                      std::function<void(bool isShort, std::string link)> done) {
  owner.StartCoroutine(ShortLinkSequence(&owner.engine(), payload, std::move(done)));
}

bool IsShortLink(std::string_view text, const LinkServiceSettings& settings) {
  if (settings.prefix.empty() || !PlainAddress(text)) return false;
  // The slash belongs to the comparison: with prefix P, "P/Ab3" passes and "Px/Ab3" does not.
  // "P/Ab3?x" fails later, because the code may hold only letters and digits, 1 to 64 of them.
  const std::string head = settings.prefix + "/";
  if (!text.starts_with(head)) return false;
  const std::string_view code = text.substr(head.size());
  if (code.empty() || code.size() > 64) return false;
  for (unsigned char c : code)
    if (!std::isalnum(c)) return false;
  return true;
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two digits must follow the percent sign: "%4" has size 2, so 0 + 2 >= 2 fails, while "%41"
    // passes and gives 4 * 16 + 1 = 65, the letter A.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    // Skips the two digits; the loop's own step moves past the percent sign.
    i += 2;
  }
  return out;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that the shift below gives an index from 0 to 15. A slash, 0x2F, becomes "%2F".
  for (unsigned char c : text) {
    if (Unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> LinkFromAppAddress(std::string_view address) {
  // Encoding can make each byte three characters, hence three times the limit here. PlainAddress
  // applies the single limit to the decoded link.
  if (address.size() > kMaxLinkBytes * 3) return std::nullopt;
  constexpr std::string_view kHead = "kalvora://open?link=";
  if (!address.starts_with(kHead)) return std::nullopt;
  auto link = PercentDecode(address.substr(kHead.size()));
  // The test runs on the decoded text, since decoding can bring in spaces or control bytes that
  // the encoded form hides.
  if (!link || !PlainAddress(*link)) return std::nullopt;
  return link;
}

}  // namespace kalvora::invite
