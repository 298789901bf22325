// The crash test's child: opens the store, says it is ready with one byte
// on standard output, then writes the change sequence of its round until it
// is done or killed.
//   prefs_writer FILE ROUND COUNT
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/services/FilePreferenceStore.h"
#include "writer_ops.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: prefs_writer FILE ROUND COUNT\n");
    return 2;
  }
  const auto round = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  const auto count = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  kalvora::platform::FilePreferenceStore store(argv[1]);
  if (!store.persistent()) return 3;
  const char ready = 'r';
  if (::write(STDOUT_FILENO, &ready, 1) != 1) return 4;
  for (uint32_t i = 0; i < count; ++i) {
    kalvora::testing::ApplyWriterOp(kalvora::testing::MakeWriterOp(round, i), store);
  }
  return 0;
}
