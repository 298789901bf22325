// Sub-commands of kalvora-tool. Each reads JSON lines or arguments and writes
// JSON lines, so scripts and tests can drive it. argv[0] is the sub-command.
#pragma once

namespace kalvora::tool {

int RunEval(int argc, char** argv);
int RunCrypto(int argc, char** argv);
int RunSocket(int argc, char** argv);
int RunStakes(int argc, char** argv);

}  // namespace kalvora::tool
