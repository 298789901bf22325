/*
 * Splits a configured address from left to right into scheme, authority, path and query, then
 * rebuilds the pieces the connection needs. Each stage works on views into the caller's text and
 * copies into the result only what is kept. The first stage that fails sets the error text and
 * returns nothing, so a partly filled result never gets out. The defaults for port, path and query
 * are filled in last, from what the earlier stages found.
 */
#include "protocol/socketio/Url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kalvora::protocol::socketio {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Compares whole keys, case-sensitively: "EIO=3" and a bare "EIO" match, "XEIO=3" does not.
bool HasQueryKey(std::string_view query, std::string_view key) {
  std::size_t pos = 0;
  // The bound includes the size itself because a trailing '&' leaves pos there, where substr still
  // yields an empty part.
  while (pos <= query.size()) {
    std::size_t amp = query.find('&', pos);
    std::string_view part =
        query.substr(pos, amp == std::string_view::npos ? query.npos : amp - pos);
    if (part.substr(0, part.find('=')) == key) return true;
    if (amp == std::string_view::npos) break;
    pos = amp + 1;
  }
  return false;
}

}  // namespace

std::optional<SocketUrl> ParseSocketUrl(std::string_view url, std::string& error) {
  SocketUrl out;
  std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) {
    error = "address without a scheme";
    return std::nullopt;
  }
  std::string scheme = Lower(url.substr(0, schemeEnd));
  if (scheme == "ws" || scheme == "http") {
    out.secure = false;
  } else if (scheme == "wss" || scheme == "https") {
    out.secure = true;
  } else {
    error = "scheme is not ws, wss, http or https";
    return std::nullopt;
  }
  std::string_view rest = url.substr(schemeEnd + 3);
  std::size_t authEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authEnd);
  std::string_view pathAndQuery = authEnd == std::string_view::npos ? "" : rest.substr(authEnd);
  if (authority.find('@') != std::string_view::npos) {
    error = "user information in the address is not supported";
    return std::nullopt;
  }

  std::string_view portText;
  if (!authority.empty() && authority.front() == '[') {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) {
      error = "unterminated IPv6 address";
      return std::nullopt;
    }
    out.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') {
        error = "bad text after the IPv6 address";
        return std::nullopt;
      }
      portText = after.substr(1);
    }
  } else {
    std::size_t colon = authority.rfind(':');
    out.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
  }
  if (out.host.empty()) {
    error = "address without a host";
    return std::nullopt;
  }
  if (portText.empty()) {
    out.port = out.secure ? "443" : "80";
  } else {
    unsigned port = 0;
    auto r = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // from_chars stops at the first non-digit, so the end pointer must be checked too, or "80x"
    // would pass as 80.
    if (r.ec != std::errc() || r.ptr != portText.data() + portText.size() || port == 0 ||
        port > 65535) {
      error = "bad port";
      return std::nullopt;
    }
    // Writing the number back drops leading zeros, so "0443" becomes "443" and is recognised as
    // the default port below.
    out.port = std::to_string(port);
  }
  const bool defaultPort = out.port == (out.secure ? "443" : "80");
  const bool v6 = out.host.find(':') != std::string::npos;
  out.hostHeader = (v6 ? "[" + out.host + "]" : out.host) + (defaultPort ? "" : ":" + out.port);

  // The fragment is cut before looking for '?', so a '?' inside it is not taken for a query.
  std::string_view noFragment = pathAndQuery.substr(0, pathAndQuery.find('#'));
  std::size_t q = noFragment.find('?');
  std::string path(noFragment.substr(0, q));
  std::string query(q == std::string_view::npos ? "" : noFragment.substr(q + 1));
  if (path.empty() || path == "/") path = "/socket.io/";
  // A query that names EIO is kept as it stands, and no transport is added either. Otherwise "a=1"
  // becomes "a=1&EIO=4&transport=websocket".
  if (!HasQueryKey(query, "EIO")) {
    std::string extra = "EIO=4&transport=websocket";
    query = query.empty() ? extra : query + "&" + extra;
  }
  out.target = path + "?" + query;
  return out;
}

}  // namespace kalvora::protocol::socketio
