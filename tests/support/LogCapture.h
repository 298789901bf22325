// Collects the program's log lines ("Prefix: text") while alive, from any
// thread, then gives the log back to standard error.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/Log.h"

namespace kalvora::testing {

class LogCapture {
 public:
  LogCapture() {
    platform::SetLogSink([this](std::string_view prefix, std::string_view text) {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::string(prefix) + ": " + std::string(text));
    });
  }
  ~LogCapture() { platform::SetLogSink(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The texts of the lines of one prefix, in order.
  std::vector<std::string> Of(std::string_view prefix) const {
    std::vector<std::string> texts;
    for (const auto& line : lines()) {
      if (line.size() >= prefix.size() + 2 && line.compare(0, prefix.size(), prefix) == 0 &&
          line.compare(prefix.size(), 2, ": ") == 0) {
        texts.push_back(line.substr(prefix.size() + 2));
      }
    }
    return texts;
  }
  bool Contains(const std::string& part) const {
    for (const auto& line : lines())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace kalvora::testing
