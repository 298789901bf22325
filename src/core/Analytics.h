// The two analytics services the game reports to: custom events with text
// parameters, the user's id and user properties. A desktop has no analytics
// SDK, so the local provider appends one JSON line per call to
// "analytics.jsonl" in the data folder:
//
//   {"t": <ms since 1970>, "service": 1, "event": "SWITCH_TABLE", "params": {}}
//   {"t": ..., "service": 1, "user": {"id": "42"}}
//   {"t": ..., "service": 1, "user": {"gender": "male"}}
//   {"t": ..., "service": 2, "user": {"Gender": "Male"}}
//
// Without a data folder (most tests, the tool) the lines go nowhere.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace kalvora {

enum class AnalyticsGender { Male, Female };

using AnalyticsParams = std::map<std::string, std::string>;

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  virtual void CustomEvent(std::string_view name, const AnalyticsParams& params) = 0;
  virtual void SetUserId(std::string_view id) = 0;
  // The gender field the first service knows.
  virtual void SetUserGender(AnalyticsGender gender) = 0;
  virtual void SetUserProperty(std::string_view name, std::string_view value) = 0;
};

class LocalAnalyticsService final : public AnalyticsService {
 public:
  using Clock = std::function<std::int64_t()>;  // milliseconds since 1970

  static constexpr std::string_view kFileName = "analytics.jsonl";

  explicit LocalAnalyticsService(int service, Clock clock = {});

  void CustomEvent(std::string_view name, const AnalyticsParams& params) override;
  void SetUserId(std::string_view id) override;
  void SetUserGender(AnalyticsGender gender) override;
  void SetUserProperty(std::string_view name, std::string_view value) override;

  int service() const { return service_; }

 private:
  void Append(const std::string& line);

  int service_;
  Clock clock_;
};

class Analytics {
 public:
  // The services in use: the local providers unless others were set.
  static AnalyticsService& First();
  static AnalyticsService& Second();
  // Replaces both (tests, a real SDK); nullptr restores the local provider.
  static void SetServices(AnalyticsService* first, AnalyticsService* second);
};

}  // namespace kalvora
