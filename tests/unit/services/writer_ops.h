// The change sequence the crash test's child writes and the test replays:
// both sides generate it from (round, index), so the test knows what every
// prefix of it leaves in a store.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <variant>

#include "platform/services/FilePreferenceStore.h"
#include "platform/services/PreferenceStore.h"

namespace kalvora::testing {

struct WriterOp {
  enum Kind { kSetText, kSetInt, kDelete, kDeleteAll } kind = kSetText;
  std::string key;
  std::string text;
  int64_t number = 0;
};

inline uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Every value names its round and index, so no two writes are alike; the
// rest is filler of any bytes and length.
inline WriterOp MakeWriterOp(uint32_t round, uint32_t index) {
  const uint64_t h = Mix((uint64_t{round} << 32) | index);
  WriterOp op;
  const uint32_t slot = static_cast<uint32_t>(h % 120);
  char name[64];
  op.key.assign(name, static_cast<size_t>(std::snprintf(name, sizeof name, "k%u", slot)));
  if (slot % 3 == 0) op.key += std::string("\0\xff\n", 3);
  // Four wipes a run, none at its end, so a whole run leaves a full store.
  if (index % 2500 == 1200) {
    op.kind = WriterOp::kDeleteAll;
    return op;
  }
  const uint32_t pick = static_cast<uint32_t>((h >> 8) % 100);
  if (pick < 7) {
    op.kind = WriterOp::kDelete;
  } else if (pick < 20) {
    op.kind = WriterOp::kSetInt;
    op.number = static_cast<int64_t>((uint64_t{round} << 32) | index);
    if (h & (1u << 20)) op.number = -op.number;
  } else {
    op.kind = WriterOp::kSetText;
    const auto head =
        static_cast<size_t>(std::snprintf(name, sizeof name, "r%u:i%u:", round, index));
    const size_t filler = (h >> 24) % 160;
    op.text.resize(head + filler);
    std::memcpy(op.text.data(), name, head);
    for (size_t i = 0; i < filler; ++i) op.text[head + i] = static_cast<char>(Mix(h + i) & 0xFF);
  }
  return op;
}

inline void ApplyWriterOp(const WriterOp& op, platform::PreferenceStore& store) {
  switch (op.kind) {
    case WriterOp::kSetText:
      store.SetString(op.key, op.text);
      break;
    case WriterOp::kSetInt:
      store.SetInt(op.key, op.number);
      break;
    case WriterOp::kDelete:
      store.DeleteKey(op.key);
      break;
    case WriterOp::kDeleteAll:
      store.DeleteAll();
      break;
  }
}

// A plain picture of a store's content, for comparing.
using StoreContent = std::map<std::string, std::variant<std::string, int64_t>>;

inline void ApplyWriterOp(const WriterOp& op, StoreContent& content) {
  switch (op.kind) {
    case WriterOp::kSetText:
      content[op.key] = op.text;
      break;
    case WriterOp::kSetInt:
      content[op.key] = op.number;
      break;
    case WriterOp::kDelete:
      content.erase(op.key);
      break;
    case WriterOp::kDeleteAll:
      content.clear();
      break;
  }
}

inline StoreContent ContentOf(const platform::FilePreferenceStore& store) {
  StoreContent content;
  for (const auto& key : store.Keys()) {
    if (auto text = store.GetString(key)) {
      content[key] = *text;
    } else {
      content[key] = *store.GetInt(key);
    }
  }
  return content;
}

}  // namespace kalvora::testing
