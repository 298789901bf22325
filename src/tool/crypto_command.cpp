// kalvora-tool crypto: not built yet; its issue replaces this file.
#include <cstdio>

#include "tool/commands.h"

namespace kalvora::tool {

int RunCrypto(int, char**) {
  std::fprintf(stderr, "kalvora-tool crypto: not available in this build\n");
  return 2;
}

}  // namespace kalvora::tool
