// libFuzzer target: every message reader on whatever a server might send.
// Built and run by scripts/fuzz, never by CI.
//
// The input is a JSON text (anything else is dropped). Every reader runs on
// it, on each value inside it (a reader meets nested bodies when a server
// wraps them), and on it wrapped as a successful standard answer. Besides "no
// crash, no sanitizer report" it checks the readers' contract: a body that is
// not an object is always an error, and an error always says why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services/Log.h"
#include "protocol/Json.h"
#include "protocol/messages/Readers.h"

namespace {

using namespace kalvora::protocol;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void RunAll(const Json& body) {
  for (const auto& reader : AllReaders()) {
    const std::string error = reader.run(body);
    if (!body.is_object()) Check(!error.empty());
  }
}

void Walk(const Json& value, int depth) {
  RunAll(value);
  if (depth >= 4 || !value.is_structured()) return;
  for (const Json& item : value) Walk(item, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    kalvora::platform::SetLogSink([](std::string_view, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const auto body = ParseJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!body) return 0;
  Walk(*body, 0);
  RunAll(Json{{"StatusCode", 200}, {"Message", "m"}, {"Content", *body}});
  return 0;
}
