#include "platform/services/Log.h"

#include <cstdio>
#include <mutex>

namespace kalvora::platform {

namespace {
LogSink& Sink() {
  static LogSink sink;
  return sink;
}
std::mutex& StderrMutex() {
  static std::mutex m;
  return m;
}
}  // namespace

void SetLogSink(LogSink sink) {
  Sink() = std::move(sink);
}

void Log(std::string_view prefix, std::string_view text) {
  if (auto& sink = Sink()) {
    sink(prefix, text);
    return;
  }
  std::lock_guard lock(StderrMutex());
  std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(prefix.size()), prefix.data(),
               static_cast<int>(text.size()), text.data());
}

}  // namespace kalvora::platform
