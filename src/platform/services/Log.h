// The one logging entry point below the game: every subsystem logs a line
// under its own prefix. The application installs its log writer as the sink;
// until then lines go to standard error. Safe to call from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kalvora::platform {

using LogSink = std::function<void(std::string_view prefix, std::string_view text)>;

// Replaces the sink (nullptr restores standard error). Not thread-safe
// against concurrent Log calls: install it at start-up.
void SetLogSink(LogSink sink);

// Thread-safe: lines from several threads never interleave. Texts longer
// than kLoggedTextLimit are cut (CutForLog).
void Log(std::string_view prefix, std::string_view text);

// The longest text a log line keeps. A server's body can be a megabyte; one
// such line a second would push everything useful out of a capped log.
inline constexpr std::size_t kLoggedTextLimit = 4096;

// The text as a log line keeps it: whole when it is at most `limit` bytes,
// else its first part (never ending inside a UTF-8 sequence) followed by
// "... (N characters)", N being the whole text's length.
std::string CutForLog(std::string_view text, std::size_t limit = kLoggedTextLimit);

}  // namespace kalvora::platform
