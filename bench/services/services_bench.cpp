// Preference store costs, in a scratch folder under the temporary directory
// (so on that file system): one change (what a setting change per frame
// costs; a rewrite of the journal is folded in every few hundred changes),
// the append alone, one change with Save(), a read, opening a store of 300 keys; and,
// as the reference, rewriting the whole 300-key store atomically per change
// (the design the journal replaces) and the in-memory store.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/services/FilePreferenceStore.h"
#include "platform/services/Files.h"

using kalvora::platform::FilePreferenceStore;
using kalvora::platform::MemoryPreferenceStore;
using kalvora::platform::PreferenceStore;

namespace {

class Scratch {
 public:
  Scratch() {
    std::string pattern = std::filesystem::temp_directory_path() / "kalvora-bench-XXXXXX";
    path_ = ::mkdtemp(pattern.data()) ? pattern : "";
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path file() const { return path_ / "preferences.journal"; }

 private:
  std::filesystem::path path_;
};

constexpr int kKeys = 300;

// Keys and values shaped like the enciphered ones: Base64 texts.
std::string Key(int i) {
  return "U3RyaW5nX1NldHRpbmc" + std::to_string(i) + "Q==";
}
std::string Value(int64_t n) {
  std::string v = "dmFsdWUgb2YgYSBzZXR0aW5n" + std::to_string(n);
  v.resize(44, '=');
  return v;
}

void Fill(PreferenceStore& store) {
  for (int i = 0; i < kKeys; ++i) store.SetString(Key(i), Value(i));
}

void BM_SetString(benchmark::State& state) {
  Scratch scratch;
  FilePreferenceStore store(scratch.file());
  Fill(store);
  int64_t n = 0;
  for (auto _ : state) {
    store.SetString(Key(static_cast<int>(n % kKeys)), Value(n));
    ++n;
  }
}
BENCHMARK(BM_SetString)->UseRealTime();

// The append alone: the same with the journal never rewritten (the
// difference to BM_SetString is the rewrites, one every few hundred changes).
void BM_SetStringAppendOnly(benchmark::State& state) {
  Scratch scratch;
  FilePreferenceStore::Options options;
  options.compactMinBytes = uint64_t{1} << 40;
  FilePreferenceStore store(scratch.file(), options);
  Fill(store);
  int64_t n = 0;
  for (auto _ : state) {
    store.SetString(Key(static_cast<int>(n % kKeys)), Value(n));
    ++n;
  }
}
BENCHMARK(BM_SetStringAppendOnly)->UseRealTime();

void BM_SetStringAndSave(benchmark::State& state) {
  Scratch scratch;
  FilePreferenceStore store(scratch.file());
  Fill(store);
  int64_t n = 0;
  for (auto _ : state) {
    store.SetString(Key(static_cast<int>(n % kKeys)), Value(n));
    store.Save();
    ++n;
  }
}
BENCHMARK(BM_SetStringAndSave)->UseRealTime();

void BM_GetString(benchmark::State& state) {
  Scratch scratch;
  FilePreferenceStore store(scratch.file());
  Fill(store);
  const std::string key = Key(kKeys / 2);
  for (auto _ : state) benchmark::DoNotOptimize(store.GetString(key));
}
BENCHMARK(BM_GetString);

void BM_Open300Keys(benchmark::State& state) {
  Scratch scratch;
  {
    FilePreferenceStore store(scratch.file());
    Fill(store);
  }
  for (auto _ : state) {
    FilePreferenceStore store(scratch.file());
    benchmark::DoNotOptimize(store.size());
  }
}
BENCHMARK(BM_Open300Keys);

// Reference: the whole store rewritten by an atomic replace on every change.
void BM_Reference_AtomicReplacePerChange(benchmark::State& state) {
  Scratch scratch;
  std::string image;
  for (int i = 0; i < kKeys; ++i) image += Key(i) + '=' + Value(i) + '\n';
  for (auto _ : state) {
    std::error_code ec;
    benchmark::DoNotOptimize(kalvora::platform::files::WriteAtomically(scratch.file(), image, ec));
  }
}
BENCHMARK(BM_Reference_AtomicReplacePerChange)->UseRealTime();

// Reference: the in-memory store, the floor for any backend.
void BM_Reference_MemorySetString(benchmark::State& state) {
  MemoryPreferenceStore store;
  Fill(store);
  int64_t n = 0;
  for (auto _ : state) {
    store.SetString(Key(static_cast<int>(n % kKeys)), Value(n));
    ++n;
  }
}
BENCHMARK(BM_Reference_MemorySetString);

}  // namespace

BENCHMARK_MAIN();
