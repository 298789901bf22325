/*
 * Passes each line to the installed sink, or without one cuts it and writes it to standard error
 * under a mutex.
 */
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

std::string CutForLog(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // Steps back while the first byte cut off is a UTF-8 continuation byte. With limit 4, "abc" plus
  // a three-byte character gives keep 3 and "abc... (6 characters)".
  std::size_t keep = limit;
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  std::string out(text.substr(0, keep));
  out += "... (" + std::to_string(text.size()) + " characters)";
  return out;
}

void Log(std::string_view prefix, std::string_view text) {
  if (auto& sink = Sink()) {
    sink(prefix, text);
    return;
  }
  const std::string kept = CutForLog(text);
  std::lock_guard lock(StderrMutex());
  std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(prefix.size()), prefix.data(),
               static_cast<int>(kept.size()), kept.data());
}

}  // namespace kalvora::platform
