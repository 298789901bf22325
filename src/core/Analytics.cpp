/*
 * Writes each analytics call as one JSON line and picks the service object that receives it. The
 * reporting methods build a stamped line, add an event or a user part, and hand the dumped text to
 * Append, which looks up the data folder anew each time. Analytics::First and Second return the
 * installed service when there is one, else a local one built on first use.
 */
#include "core/Analytics.h"

#include <chrono>

#include "platform/services/DataFolder.h"
#include "protocol/Json.h"

namespace kalvora {

namespace {

std::int64_t SystemMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

LocalAnalyticsService& DefaultFirst() {
  static LocalAnalyticsService service(1);
  return service;
}
LocalAnalyticsService& DefaultSecond() {
  static LocalAnalyticsService service(2);
  return service;
}

// Not owned: an installed service must stay alive until it is replaced or cleared.
AnalyticsService* first = nullptr;
AnalyticsService* second = nullptr;

protocol::Json Line(std::int64_t t, int service) {
  protocol::Json line = protocol::Json::object();
  line["t"] = t;
  line["service"] = service;
  return line;
}

}  // namespace

// An empty clock becomes the system clock here, so the methods call clock_ without checking it.
LocalAnalyticsService::LocalAnalyticsService(int service, Clock clock)
    : service_(service), clock_(clock ? std::move(clock) : Clock(SystemMilliseconds)) {}

void LocalAnalyticsService::CustomEvent(std::string_view name, const AnalyticsParams& params) {
  protocol::Json line = Line(clock_(), service_);
  line["event"] = std::string(name);
  // Set before the loop, so that an event without parameters still writes {}.
  line["params"] = protocol::Json::object();
  for (const auto& [key, value] : params) line["params"][key] = value;
  Append(protocol::DumpJson(line));
}

void LocalAnalyticsService::SetUserId(std::string_view id) {
  protocol::Json line = Line(clock_(), service_);
  line["user"] = {{"id", std::string(id)}};
  Append(protocol::DumpJson(line));
}

void LocalAnalyticsService::SetUserGender(AnalyticsGender gender) {
  protocol::Json line = Line(clock_(), service_);
  line["user"] = {{"gender", gender == AnalyticsGender::Male ? "male" : "female"}};
  Append(protocol::DumpJson(line));
}

void LocalAnalyticsService::SetUserProperty(std::string_view name, std::string_view value) {
  protocol::Json line = Line(clock_(), service_);
  line["user"] = protocol::Json::object();
  line["user"][std::string(name)] = std::string(value);
  Append(protocol::DumpJson(line));
}

void LocalAnalyticsService::Append(const std::string& line) {
  // Events are few (a handful a minute), so each opens the file: no handle
  // stays open on a folder that the data-version wipe may clear.
  if (platform::DataFolder* folder = platform::AppDataFolder()) {
    folder->Append(kFileName, line + "\n");
  }
}

AnalyticsService& Analytics::First() {
  return first != nullptr ? *first : DefaultFirst();
}
AnalyticsService& Analytics::Second() {
  return second != nullptr ? *second : DefaultSecond();
}
// The two are independent: a null second with a non-null first restores only the second's local
// service.
void Analytics::SetServices(AnalyticsService* firstService, AnalyticsService* secondService) {
  first = firstService;
  second = secondService;
}

}  // namespace kalvora
