// The real preference store: every value in memory, every change appended
// to a journal file at once.
//
// Why a journal: the game writes a value on each setting change and may do
// so every frame, so a change has to cost one small write, not a rewrite of
// the whole store; and each change must survive the process being killed
// right after it, even when nobody calls Save(). Reads never touch the disk.
//
// The file ("preferences.journal" in the data folder):
//   header  8 bytes "KVPREFS" 0x01
//   record  u32 length, u32 CRC-32 of (length bytes + payload), payload
//   payload op u8: 1 set text  | u32 key length | key | value bytes (the rest)
//                  2 set int   | u32 key length | key | i64 (8 bytes)
//                  3 delete    | key (the rest)
//                  4 delete all
// (little-endian; keys and values may hold any bytes.)
//
// Durability:
// - A change is one pwrite() of one record at the end of the file. A process
//   killed during it leaves at most a shorter tail, which the next open finds
//   (it does not reach its length, or fails its checksum and is followed
//   only by zeros, as a power cut can leave it) and cuts off: the store then
//   holds every change but the unfinished one.
// - Save() flushes the journal to disk (fdatasync), so that the changes so
//   far also survive a power cut or a kernel crash. The application calls it
//   when it goes to the background and when it quits; the destructor does too.
// - When the journal grows past Options::compactMinBytes and past
//   compactFactor times what its live values need, it is rewritten with only
//   those values by an atomic replace (temporary file, flush, rename, flush
//   of the folder). DeleteAll() rewrites it at once, so that deleted values
//   (the stored login) do not stay on disk.
//
// Damage: a file that does not start with the header, or whose records fail
// their checks anywhere but at the very end, is logged, renamed aside to
// "<file>.damaged" (".damaged.1" ... when that exists) so nothing is lost
// silently, and the store starts empty. No input file can crash it.
//
// A refused write (a full disk): the change stays in memory, the failure is
// logged once, and the whole store is written anew at the next Save() or a
// few dozen changes later, whichever comes first.
//
// One writer: the store holds an advisory lock ("<file>.lock") while open.
// A second store on the same file (a second copy of the program) reads it
// but keeps its own changes in memory, and says so in the log. When the file
// cannot be opened at all (a folder without write permission), the store
// works from memory and logs why.
//
// Main thread only, like the rest of the program's logic.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/services/PreferenceStore.h"

namespace kalvora::platform {

class DataFolder;

class FilePreferenceStore final : public PreferenceStore {
 public:
  static constexpr const char* kFileName = "preferences.journal";

  struct Options {
    // Also fdatasync after every change, not only in Save(): every change
    // then survives a power cut, at the cost of a disk flush each.
    bool syncEveryChange = false;
    uint64_t compactMinBytes = 64 * 1024;
    uint64_t compactFactor = 4;
  };

  // How the file was found when the store opened.
  enum class OpenState {
    kCreated,     // there was no file; a new one was made
    kLoaded,      // read as it was
    kRepaired,    // an unfinished last change was cut off
    kDamaged,     // set aside; the store started empty
    kReadOnly,    // another store holds the file; changes stay in memory
    kMemoryOnly,  // the file cannot be used; changes stay in memory
  };

  explicit FilePreferenceStore(std::filesystem::path file);
  FilePreferenceStore(std::filesystem::path file, Options options);
  // The store file in the data folder (which is created if needed).
  explicit FilePreferenceStore(DataFolder& folder);
  FilePreferenceStore(DataFolder& folder, Options options);
  ~FilePreferenceStore() override;
  FilePreferenceStore(const FilePreferenceStore&) = delete;
  FilePreferenceStore& operator=(const FilePreferenceStore&) = delete;

  bool HasKey(const std::string& key) const override;
  std::optional<std::string> GetString(const std::string& key) const override;
  std::optional<int64_t> GetInt(const std::string& key) const override;
  void SetString(const std::string& key, const std::string& value) override;
  void SetInt(const std::string& key, int64_t value) override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  void Save() override;
  using PreferenceStore::GetInt;
  using PreferenceStore::GetString;

  OpenState openState() const { return openState_; }
  // True while changes reach the file.
  bool persistent() const { return fd_ >= 0 && !readOnly_; }
  const std::filesystem::path& path() const { return path_; }
  // Bytes of the journal on disk (header and records).
  uint64_t fileBytes() const { return end_; }
  size_t size() const { return values_.size(); }
  // Every key, in no particular order.
  std::vector<std::string> Keys() const;

 private:
  struct Value {
    bool isInt = false;
    std::string text;
    int64_t number = 0;
  };

  void Open();
  void StartFresh();
  void SetAside();
  void Persist(const std::string& record);
  bool Rewrite();
  void MaybeCompact();
  void Forget(const std::string& key);
  void Remember(const std::string& key, Value value);
  static uint64_t RecordBytes(const std::string& key, const Value& value);
  void CloseFile();

  std::filesystem::path path_;
  Options options_;
  std::unordered_map<std::string, Value> values_;
  OpenState openState_ = OpenState::kMemoryOnly;
  int fd_ = -1;
  int lockFd_ = -1;
  bool readOnly_ = false;
  // The journal must be rewritten before the next append (an append failed
  // and its partial bytes could not be cut off).
  bool broken_ = false;
  static constexpr int kRetryEvery = 64;
  int retryIn_ = 0;  // changes to skip before the next rewrite attempt
  bool unsynced_ = false;
  bool failureLogged_ = false;
  uint64_t end_ = 0;        // where the next record goes
  uint64_t liveBytes_ = 0;  // what a rewrite would need
  uint64_t nextCompactAt_ = 0;
};

}  // namespace kalvora::platform
