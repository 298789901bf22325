// Every message reader by the event it reads, for the fuzz target and the
// tests that hold all readers to the same rules (a body that is not an
// object is an error; nothing throws).
#pragma once

#include <span>
#include <string>

#include "protocol/Json.h"

namespace kalvora::protocol {

struct ReaderEntry {
  const char* event;
  // Reads the body; the reader's error, empty when it read.
  std::string (*run)(const Json& body);
};

std::span<const ReaderEntry> AllReaders();

}  // namespace kalvora::protocol
