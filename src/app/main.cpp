// kalvora: the client.
#include <cstdio>

#include "app/Application.h"
#include "app/Options.h"
#include "app/QuitSignals.h"

int main(int argc, char** argv) {
  // Before any thread exists, so that every thread inherits the mask and the
  // signals reach only the watcher (app/QuitSignals.h).
  kalvora::app::BlockQuitSignals();
  kalvora::app::Options options;
  std::string error;
  if (!kalvora::app::ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "kalvora: %s\n%s", error.c_str(), kalvora::app::UsageText());
    return 2;
  }
  if (options.help) {
    std::fputs(kalvora::app::UsageText(), stdout);
    return 0;
  }
  return kalvora::app::RunApplication(options);
}
