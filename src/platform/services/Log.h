// The one logging entry point below the game: every subsystem logs a line
// under its own prefix. The application installs its log writer as the sink;
// until then lines go to standard error. Safe to call from any thread.
#pragma once

#include <functional>
#include <string_view>

namespace kalvora::platform {

using LogSink = std::function<void(std::string_view prefix, std::string_view text)>;

// Replaces the sink (nullptr restores standard error). Not thread-safe
// against concurrent Log calls: install it at start-up.
void SetLogSink(LogSink sink);

// Thread-safe: lines from several threads never interleave.
void Log(std::string_view prefix, std::string_view text);

}  // namespace kalvora::platform
