// Before any test runs: SDL's drivers that need no display and no sound card,
// unless the environment chose others.
#include <cstdlib>

namespace {
const bool kDrivers = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();
}  // namespace
