// Remote settings: typed values by key, read with a default, from a JSON
// object that an address (http or https) or a file supplies. A desktop has no
// remote-config service, so the program's own server (or a file the person
// names) stands in for it.
//
//   auto& rs = RemoteSettings::Current();
//   int minimum = rs.GetInt("Minimum_Version", 0);
//   rs.updated.Add([] { ... });             // after every refresh that read
//   StartCoroutine(rs.Refresh(engine()));   // in a component
//
// A value of the wrong type reads as the default, as a missing one does: a
// setting typed wrongly on the server must not switch on a forced update.
// A refresh that fails keeps the values of the last good one and raises no
// event. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/Coroutine.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ui/Controls.h"

namespace kalvora::platform {

class RemoteSettings {
 public:
  // The settings of this run.
  static RemoteSettings& Current();

  // An http(s) address, a "file:" address or a path; "" for none (a refresh
  // then changes nothing).
  void SetSource(std::string source) { source_ = std::move(source); }
  const std::string& source() const { return source_; }

  std::int64_t GetInt(const std::string& key, std::int64_t fallback) const;
  std::string GetString(const std::string& key, const std::string& fallback) const;
  bool GetBool(const std::string& key, bool fallback) const;

  // Reads the source again; `updated` runs when it read an object.
  engine::Coroutine Refresh(engine::Engine& engine);
  // Takes a document as a refresh would (false, nothing changed, when it
  // is not a JSON object).
  bool Take(const std::string& text);
  // Tests: the values and the source back to none.
  void Reset();

  engine::Listeners<> updated;
  // Refreshes that read, for the log and tests.
  int refreshes = 0;
  std::string lastError;

 private:
  nlohmann::json values_ = nlohmann::json::object();
  std::string source_;
};

}  // namespace kalvora::platform
