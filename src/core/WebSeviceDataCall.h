// What the files of WebSeviceData share: the common POST of the API with its
// exchange log, and the few helpers more than one of them needs. Not for use
// outside WebSeviceData*.cpp.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "core/WebSeviceData.h"

namespace kalvora::web_detail {

// How an exchange is logged: by the component's settings, or not at all.
struct LogOptions {
  LogType level = LogType::Log_Complete;
  bool ignoreImageLog = true;
  bool enabled = true;
};

LogOptions CurrentLogOptions();

void LogExchange(const LogOptions& options, const std::string& url, const std::string& request,
                 double seconds, bool failed, const std::string& result);

// One POST of the API: the common call. A transport failure leaves *result
// null, sets WebSeviceData::networkError and, when asked, says why in *error.
engine::Coroutine Call(engine::Engine& engine, std::string url, protocol::Json request,
                       protocol::Json* result, LogOptions log, std::string* error = nullptr);

// The local date and time as the log writes them ("3/1/2025 9:05:03 PM").
std::string LocalDateTime(std::chrono::system_clock::time_point when);

// No picture, or the blank one that stands in for a picture not loaded.
bool IsBlank(const std::shared_ptr<engine::Texture>& picture);

}  // namespace kalvora::web_detail
