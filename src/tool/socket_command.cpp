// kalvora-tool socket: not built yet; its issue replaces this file.
#include <cstdio>

#include "tool/commands.h"

namespace kalvora::tool {

int RunSocket(int, char**) {
  std::fprintf(stderr, "kalvora-tool socket: not available in this build\n");
  return 2;
}

}  // namespace kalvora::tool
