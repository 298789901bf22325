// The program's three ways to run: a window with sound; --headless on the
// real clock (no window, no sound device); --headless --screenshot, which
// runs the scene on a simulated clock and writes one frame as a PNG.
#pragma once

#include "app/Options.h"

namespace kalvora::app {

// The process's exit code.
int RunApplication(const Options& options);

}  // namespace kalvora::app
