// kalvora-tool: the developer's pocket knife. `kalvora-tool <command> ...`.
#include <cstdio>
#include <cstring>

#include "tool/commands.h"

namespace {

// Each entry ties a command word to a function whose return value becomes the exit status of the
// process.
struct Command {
  const char* name;
  int (*run)(int, char**);
  const char* help;
};

constexpr Command kCommands[] = {
    {"eval", kalvora::tool::RunEval, "hand rules: JSON lines in, one result line out each"},
    {"crypto", kalvora::tool::RunCrypto, "cipher and envelope, one line in, one line out"},
    {"socket", kalvora::tool::RunSocket, "socket.io probe: connect, emit, listen"},
    {"stakes", kalvora::tool::RunStakes, "the moves the action panel offers, JSON lines"},
};

void Usage() {
  std::fprintf(stderr, "usage: kalvora-tool <command> [args...]\ncommands:\n");
  for (const auto& c : kCommands) std::fprintf(stderr, "  %-8s %s\n", c.name, c.help);
}

}  // namespace

int main(int argc, char** argv) {
  // The count is tested first, since without a command argv[1] is null and strcmp must not see it.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    Usage();
    // Help that was asked for is a success; a missing command is bad usage.
    return argc < 2 ? 2 : 0;
  }
  for (const auto& c : kCommands) {
    // Dropping the program name puts the command at argv[0]: "kalvora-tool eval QH" arrives with
    // argc 3 and leaves with 2, so commands read their arguments from index 1.
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "kalvora-tool: unknown command '%s'\n", argv[1]);
  Usage();
  return 2;
}
