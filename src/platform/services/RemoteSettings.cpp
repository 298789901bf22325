/*
 * Holds one JSON object of settings and serves typed reads from it, with the caller's default for
 * a missing or unsuitable value. Refresh fetches text over HTTP or from a file and hands it to
 * Take, which checks it, swaps the object in and raises the event. A failure on either route
 * leaves the held values alone and puts the reason in lastError.
 */
#include "platform/services/RemoteSettings.h"

#include <fstream>
#include <sstream>

#include "platform/services/Http.h"
#include "platform/services/Log.h"

namespace kalvora::platform {

namespace {

constexpr std::size_t kMaxDocument = 256 * 1024;

bool IsWeb(const std::string& s) {
  return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0;
}

}  // namespace

RemoteSettings& RemoteSettings::Current() {
  static RemoteSettings settings;
  return settings;
}

// A text must be a number to its last character: "12" gives 12, while "12px" stops after 2 of 4
// characters and gives the fallback. stoll throws on "" and on a number out of range, and a
// fraction such as 2.5 falls back too.
std::int64_t RemoteSettings::GetInt(const std::string& key, std::int64_t fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  // Remote-config consoles keep numbers as text as often as not.
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    std::int64_t v = 0;
    std::size_t used = 0;
    try {
      v = std::stoll(s, &used);
    } catch (...) {
      return fallback;
    }
    return used == s.size() ? v : fallback;
  }
  return fallback;
}

std::string RemoteSettings::GetString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end() || !it->is_string()) return fallback;
  return it->get<std::string>();
}

// Text counts only as exactly "true" or "false"; "True" and the number 1 read as the fallback.
bool RemoteSettings::GetBool(const std::string& key, bool fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    if (s == "true") return true;
    if (s == "false") return false;
  }
  return fallback;
}

bool RemoteSettings::Take(const std::string& text) {
  if (text.size() > kMaxDocument) {
    lastError = "the remote settings are too large";
    return false;
  }
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    lastError = "the remote settings are not a JSON object";
    return false;
  }
  // The whole object is replaced, so keys absent from the new one are gone. Listeners run last and
  // already see the new values.
  values_ = std::move(doc);
  lastError.clear();
  ++refreshes;
  updated.Invoke();
  return true;
}

engine::Coroutine RemoteSettings::Refresh(engine::Engine& engine) {
  // A copy, since SetSource or Reset may change source_ while the download is suspended.
  const std::string source = source_;
  if (source.empty()) co_return;
  std::string text;
  if (IsWeb(source)) {
    auto transfer = HttpService::Of(engine).Get(source);
    co_await transfer->operation();
    if (!transfer->response().ok()) {
      lastError = transfer->response().error;
      Log("RemoteSettings", "not read from " + source + ": " + lastError);
      co_return;
    }
    text = transfer->response().body;
  } else {
    const std::string path = source.rfind("file://", 0) == 0 ? source.substr(7) : source;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    if (in) all << in.rdbuf();
    // True when the file did not open. An empty file gets past this and is refused by Take, as ""
    // is no JSON object.
    if (!in) {
      lastError = "cannot read " + path;
      Log("RemoteSettings", lastError);
      co_return;
    }
    text = all.str();
  }
  if (Take(text))
    Log("RemoteSettings", "read " + std::to_string(values_.size()) + " values from " + source);
  else
    Log("RemoteSettings", "not taken from " + source + ": " + lastError);
}

// Listeners go as well, so a test has to add its own again.
void RemoteSettings::Reset() {
  values_ = nlohmann::json::object();
  source_.clear();
  refreshes = 0;
  lastError.clear();
  updated.RemoveAll();
}

}  // namespace kalvora::platform
