// kalvora-tool eval: not built yet; its issue replaces this file.
#include <cstdio>

#include "tool/commands.h"

namespace kalvora::tool {

int RunEval(int, char**) {
  std::fprintf(stderr, "kalvora-tool eval: not available in this build\n");
  return 2;
}

}  // namespace kalvora::tool
