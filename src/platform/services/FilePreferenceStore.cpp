/*
 * Keeps settings in memory and mirrors each change to a journal: a header followed by checksummed
 * records, replayed in order when the store opens. Reads use only the memory map; a change updates
 * the map first and then appends one record at end_. When superseded records outweigh the live
 * ones, or an append has failed, the whole map is written to a new file that replaces the journal.
 * A lock file decides which process may write, and the others keep their changes in memory. An
 * unfinished tail is cut off on opening, while a damaged file is moved aside and an empty store
 * started.
 */
#include "platform/services/FilePreferenceStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/services/DataFolder.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"

namespace kalvora::platform {

namespace {

constexpr std::string_view kPrefix = "Prefs";
constexpr std::string_view kHeader{"KVPREFS\x01", 8};
// Four bytes of length, then four of checksum, in front of the payload.
constexpr size_t kRecordHead = 8;  // length and checksum
// A store of a few hundred short values is some kilobytes; these bounds only
// keep a damaged or hostile file (or a runaway caller) from taking the memory.
constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;
// Limits key and text together for one entry, which also keeps the record length well within its
// 32 bits.
constexpr size_t kMaxEntryBytes = size_t{16} << 20;

// These numbers are written to disk as the first payload byte, so changing one would make existing
// journals read wrongly.
enum Op : uint8_t { kSetText = 1, kSetInt = 2, kDelete = 3, kDeleteAll = 4 };

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// CRC-32 (the zlib polynomial), continued from crc (start with 0).
uint32_t Crc32(uint32_t crc, std::string_view bytes) {
  // Undoing the final inversion on entry is what makes chaining work: Crc32(Crc32(0, a), b) equals
  // the checksum of a followed by b.
  crc = ~crc;
  for (unsigned char b : bytes) crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Lowest byte first whatever the machine's own order, so 258 is stored as 02 01 00 00.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// The caller must have checked that four bytes exist at that offset. The cast to unsigned char
// stops bytes of 0x80 and above from being sign-extended into the higher bits.
uint32_t GetU32(std::string_view in, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<unsigned char>(in[at + i])} << (8 * i);
  return v;
}
uint64_t GetU64(std::string_view in, size_t at) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t{static_cast<unsigned char>(in[at + i])} << (8 * i);
  return v;
}

// Starts a record in out; Seal() fills in its length and checksum.
size_t Begin(std::string& out, Op op) {
  // Returns an offset rather than a pointer because later appends may move the string's memory.
  size_t at = out.size();
  out.append(kRecordHead, '\0');
  out.push_back(static_cast<char>(op));
  return at;
}
void Seal(std::string& out, size_t at) {
  // The length counts the operation byte and the body but not the head, so a valid record never
  // has length 0; ParseJournal relies on that.
  const auto length = static_cast<uint32_t>(out.size() - at - kRecordHead);
  std::string lengthBytes;
  PutU32(lengthBytes, length);
  // The checksum covers the length bytes as well as the payload, so a changed length is caught
  // too.
  const uint32_t crc = Crc32(Crc32(0, lengthBytes), std::string_view(out).substr(at + kRecordHead));
  std::memcpy(&out[at], lengthBytes.data(), 4);
  std::string crcBytes;
  PutU32(crcBytes, crc);
  std::memcpy(&out[at + 4], crcBytes.data(), 4);
}

// Only the key's length is stored; the text is whatever remains of the payload. Key "vol" with
// text "hi" gives a payload of 1 + 4 + 3 + 2 = 10 bytes and a record of 18.
void EncodeSetText(std::string& out, const std::string& key, const std::string& text) {
  size_t at = Begin(out, kSetText);
  PutU32(out, static_cast<uint32_t>(key.size()));
  out += key;
  out += text;
  Seal(out, at);
}
void EncodeSetInt(std::string& out, const std::string& key, int64_t number) {
  size_t at = Begin(out, kSetInt);
  PutU32(out, static_cast<uint32_t>(key.size()));
  out += key;
  // A negative number is stored as its two's complement bits, and the cast in ParseJournal turns
  // it back.
  PutU64(out, static_cast<uint64_t>(number));
  Seal(out, at);
}
void EncodeDelete(std::string& out, const std::string& key) {
  size_t at = Begin(out, kDelete);
  // The key fills the whole body, so it needs no length of its own.
  out += key;
  Seal(out, at);
}
void EncodeDeleteAll(std::string& out) {
  size_t at = Begin(out, kDeleteAll);
  Seal(out, at);
}

// A torn journal is sound up to goodEnd and can be continued from there; a damaged one is given up
// as a whole.
struct Parsed {
  enum Kind { kWhole, kTorn, kDamaged } kind = kWhole;
  uint64_t goodEnd = 0;  // the end of the last sound record
  std::string why;       // for the log, when not whole
};

bool AllZero(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

std::string Describe(std::string_view what, uint64_t at) {
  return std::string(what) + " at byte " + std::to_string(at);
}

std::string Text(const std::error_code& ec) {
  return ec.message();
}

}  // namespace

// Replays a journal image into values. Free of the class so that it can take
// any bytes: the only way out of a bad file is a Parsed result.
namespace {
// Calls apply for each record as soon as that record has been checked, so when the result is
// damaged some changes have already been applied and the caller must discard them. The views
// handed to apply point into data and must be copied to be kept.
template <typename Apply>
Parsed ParseJournal(std::string_view data, Apply&& apply) {
  Parsed result;
  if (data.size() < kHeader.size() || data.substr(0, kHeader.size()) != kHeader) {
    result.kind = Parsed::kDamaged;
    result.why = "it does not start with the store header";
    return result;
  }
  size_t at = kHeader.size();
  while (at < data.size()) {
    const size_t left = data.size() - at;
    if (left < kRecordHead) {
      result = {Parsed::kTorn, at, Describe("an unfinished record header", at)};
      return result;
    }
    const uint32_t length = GetU32(data, at);
    // The check above guarantees left is at least 8, so the subtraction cannot wrap. A length
    // reaching past the end of the file is taken as an interrupted append.
    if (length > left - kRecordHead) {
      result = {Parsed::kTorn, at, Describe("a record cut short", at)};
      return result;
    }
    const std::string_view payload = data.substr(at + kRecordHead, length);
    const uint32_t crc = Crc32(Crc32(0, data.substr(at, 4)), payload);
    // Testing for length 0 also ensures that payload[0] exists below.
    if (length == 0 || crc != GetU32(data, at + 4)) {
      // A power cut can leave the end of a file that grew as zeros; anything
      // else that fails its checksum is damage.
      if (AllZero(data.substr(at))) {
        result = {Parsed::kTorn, at, Describe("zeros after the last record", at)};
      } else {
        result = {Parsed::kDamaged, at, Describe("a record that fails its checksum", at)};
      }
      return result;
    }
    const auto op = static_cast<uint8_t>(payload[0]);
    const std::string_view body = payload.substr(1);
    bool sound = false;
    if (op == kSetText || op == kSetInt) {
      if (body.size() >= 4) {
        const uint32_t keyLength = GetU32(body, 0);
        // Compared against what remains after the four length bytes, which were just shown to be
        // there, so a huge keyLength cannot push the substr calls out of range.
        if (keyLength <= body.size() - 4) {
          std::string_view key = body.substr(4, keyLength);
          std::string_view rest = body.substr(4 + keyLength);
          if (op == kSetText) {
            apply(op, key, rest, 0);
            sound = true;
          } else if (rest.size() == 8) {
            apply(op, key, std::string_view{}, static_cast<int64_t>(GetU64(rest, 0)));
            sound = true;
          }
        }
      }
    } else if (op == kDelete) {
      apply(op, body, std::string_view{}, 0);
      sound = true;
    } else if (op == kDeleteAll && body.empty()) {
      apply(op, std::string_view{}, std::string_view{}, 0);
      sound = true;
    }
    if (!sound) {
      result = {Parsed::kDamaged, at, Describe("a record of unknown shape", at)};
      return result;
    }
    // Moves to the next head: the 18-byte record from the example, placed right after the 8-byte
    // header, leaves at on 26.
    at += kRecordHead + length;
  }
  result.goodEnd = at;
  return result;
}
}  // namespace

FilePreferenceStore::FilePreferenceStore(std::filesystem::path file)
    : FilePreferenceStore(std::move(file), Options{}) {}

FilePreferenceStore::FilePreferenceStore(std::filesystem::path file, Options options)
    : path_(std::move(file)), options_(options) {
  Open();
}

FilePreferenceStore::FilePreferenceStore(DataFolder& folder)
    : FilePreferenceStore(folder, Options{}) {}

FilePreferenceStore::FilePreferenceStore(DataFolder& folder, Options options)
    : path_(folder.root() / kFileName), options_(options) {
  std::error_code ec;
  // A failure is only logged and Open still runs, since the store can work from memory when its
  // file cannot be written.
  if (!folder.EnsureExists(&ec)) {
    Log(kPrefix, "cannot create the data folder " + folder.root().string() + ": " + Text(ec));
  }
  Open();
}

FilePreferenceStore::~FilePreferenceStore() {
  // The order matters: Save does nothing once the journal is closed, and the lock is given up last
  // so that no other process starts writing while this one is still finishing.
  Save();
  CloseFile();
  if (lockFd_ >= 0) ::close(lockFd_);
}

void FilePreferenceStore::CloseFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void FilePreferenceStore::Open() {
  // The lock sits on a file of its own because Rewrite replaces the journal with a new file, and a
  // lock on the old one would no longer protect anything. It is held for as long as lockFd_ stays
  // open.
  auto lockPath = path_;
  lockPath += ".lock";
  lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    readOnly_ = true;
    Log(kPrefix, path_.string() +
                     " is in use by another copy of the program; changes made here stay in "
                     "memory");
  }
  // Only the writing process may remove this file; for a read-only copy it could be a rewrite the
  // other process is making right now.
  if (!readOnly_) {
    // A rewrite that was cut short; the journal beside it is intact.
    ::unlink(files::TempPathFor(path_).c_str());
  }

  std::error_code ec;
  auto image = files::ReadWhole(path_, ec, kMaxFileBytes);
  if (!image && ec == std::errc::no_such_file_or_directory) {
    if (readOnly_) {
      openState_ = OpenState::kReadOnly;
      return;
    }
    StartFresh();
    openState_ = persistent() ? OpenState::kCreated : OpenState::kMemoryOnly;
    return;
  }
  Parsed parsed;
  if (!image) {
    // A read error says nothing about the contents, so the file is left untouched. Only an
    // oversized file is treated as damaged.
    if (ec != std::errc::file_too_large) {
      Log(kPrefix, "cannot read " + path_.string() + ": " + Text(ec) + "; using memory only");
      openState_ = OpenState::kMemoryOnly;
      return;
    }
    parsed = {Parsed::kDamaged, 0, "it is larger than any store can be"};
  } else if (image->empty()) {
    // Nothing of ours makes an empty file (it is created with its header by
    // a rename), but an empty file holds nothing to lose either.
    Log(kPrefix, path_.string() + " is empty; starting a new store");
    if (readOnly_) {
      openState_ = OpenState::kReadOnly;
      return;
    }
    StartFresh();
    openState_ = persistent() ? OpenState::kCreated : OpenState::kMemoryOnly;
    return;
  } else {
    parsed = ParseJournal(
        *image, [this](uint8_t op, std::string_view key, std::string_view text, int64_t number) {
          // Records replay in the order they were written, so the last one for a key wins, even if
          // it changes the type. ParseJournal passes on no operation beyond the four, which leaves
          // the default branch to kDeleteAll.
          switch (op) {
            case kSetText:
              values_[std::string(key)] = Value{false, std::string(text), 0};
              break;
            case kSetInt:
              values_[std::string(key)] = Value{true, {}, number};
              break;
            case kDelete:
              values_.erase(std::string(key));
              break;
            default:
              values_.clear();
              break;
          }
        });
  }

  if (parsed.kind == Parsed::kDamaged) {
    // Sound records before the damaged one have already been applied and must not survive as half
    // a store.
    values_.clear();
    if (readOnly_) {
      Log(kPrefix, path_.string() + " is damaged (" + parsed.why + "); reading it as empty");
      openState_ = OpenState::kReadOnly;
      return;
    }
    Log(kPrefix, path_.string() + " is damaged (" + parsed.why + ")");
    // Has to come before StartFresh, which puts a new file at the same path.
    SetAside();
    StartFresh();
    openState_ = persistent() ? OpenState::kDamaged : OpenState::kMemoryOnly;
    return;
  }

  // Counts what the current values would take in a fresh journal, without superseded records.
  // Three successive two-character texts for "vol" make a 62-byte file with only 18 live bytes.
  liveBytes_ = 0;
  for (const auto& [key, value] : values_) liveBytes_ += RecordBytes(key, value);
  end_ = parsed.goodEnd;
  if (readOnly_) {
    openState_ = OpenState::kReadOnly;
    return;
  }
  // Opened without append mode because records are written at the explicit offset end_.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    Log(kPrefix, "cannot open " + path_.string() + " for writing: " +
                     Text({errno, std::generic_category()}) + "; changes stay in memory");
    openState_ = OpenState::kMemoryOnly;
    return;
  }
  openState_ = OpenState::kLoaded;
  if (parsed.kind == Parsed::kTorn) {
    // The process stopped in the middle of its last change: drop that change
    // so the next record follows a sound one.
    Log(kPrefix, "dropped an unfinished change from " + path_.string() + " (" + parsed.why + ", " +
                     std::to_string(image->size() - end_) + " bytes)");
    // Without the cut, a shorter next record would leave remains of the old tail behind it, which
    // the next replay would reject. If cutting fails, broken_ leads to a full rewrite just below.
    if (::ftruncate(fd_, static_cast<off_t>(end_)) != 0) broken_ = true;
    openState_ = OpenState::kRepaired;
  }
  if (broken_) {
    Rewrite();
  } else {
    MaybeCompact();
  }
}

void FilePreferenceStore::StartFresh() {
  values_.clear();
  liveBytes_ = 0;
  if (!Rewrite()) {
    Log(kPrefix, "changes stay in memory");
  }
}

void FilePreferenceStore::SetAside() {
  std::error_code ec;
  std::filesystem::path target;
  // Tries ".damaged", then ".damaged.1" up to ".damaged.99", so that earlier copies are kept. If
  // all are taken, the rename replaces the last one.
  for (int n = 0; n < 100; ++n) {
    target = path_;
    target += n == 0 ? std::string(".damaged") : ".damaged." + std::to_string(n);
    if (!std::filesystem::exists(target, ec)) break;
  }
  std::filesystem::rename(path_, target, ec);
  if (ec) {
    Log(kPrefix, "could not set the damaged store aside: " + Text(ec));
  } else {
    Log(kPrefix, "kept the damaged store as " + target.string() + "; starting empty");
  }
}

// Writes the current values as a new journal and switches to it. On failure fd_ and end_ still
// describe the old journal, so callers can go on using it.
bool FilePreferenceStore::Rewrite() {
  std::string image(kHeader);
  image.reserve(kHeader.size() + liveBytes_);
  for (const auto& [key, value] : values_) {
    if (value.isInt) {
      EncodeSetInt(image, key, value.number);
    } else {
      EncodeSetText(image, key, value.text);
    }
  }
  std::error_code ec;
  int fd = files::WriteAtomicallyAndKeepOpen(path_, image, ec);
  if (fd < 0) {
    if (!failureLogged_) {
      Log(kPrefix, "cannot write " + path_.string() + ": " + Text(ec));
      failureLogged_ = true;
    }
    // Back off: retry when the journal has doubled, not on every change.
    nextCompactAt_ = std::max<uint64_t>(end_ * 2, options_.compactMinBytes);
    return false;
  }
  // The old descriptor refers to the replaced file; writing there would lose changes, so it is
  // closed only once the new one is ready.
  CloseFile();
  fd_ = fd;
  end_ = image.size();
  liveBytes_ = image.size() - kHeader.size();
  // The new file was flushed as part of being written and holds every value, so nothing waits for
  // Save.
  unsynced_ = false;
  if (broken_ || failureLogged_) Log(kPrefix, "writing " + path_.string() + " again");
  broken_ = false;
  failureLogged_ = false;
  nextCompactAt_ = 0;
  return true;
}

void FilePreferenceStore::MaybeCompact() {
  // The largest of three thresholds applies. With a minimum of 4096, a factor of 4 and 2000 live
  // bytes, due is 8000, and a journal of 8001 bytes is rewritten to 2008.
  const uint64_t due =
      std::max({options_.compactMinBytes, options_.compactFactor * liveBytes_, nextCompactAt_});
  if (end_ > due) Rewrite();
}

void FilePreferenceStore::Persist(const std::string& record) {
  // Without a writable journal the change stays in memory only.
  if (readOnly_ || fd_ < 0) return;
  if (broken_) {
    // The journal may end in a partial record; the values in memory already
    // hold this change, so a whole new file carries it. While the disk keeps
    // refusing (full), try that only every so many changes: a rewrite costs
    // a disk flush, and a setting may change every frame.
    if (retryIn_ > 0) {
      --retryIn_;
      return;
    }
    // After a failure the next kRetryEvery changes are skipped and the one after them tries again.
    if (!Rewrite()) retryIn_ = kRetryEvery;
    return;
  }
  std::error_code ec;
  if (!files::PWriteAll(fd_, record, end_, ec)) {
    // Cut off what did get written. Either way this change is not on disk,
    // so the next change rewrites the whole store (and retries it).
    (void)::ftruncate(fd_, static_cast<off_t>(end_));
    broken_ = true;
    retryIn_ = 0;
    if (!failureLogged_) {
      Log(kPrefix, "cannot write a change to " + path_.string() + ": " + Text(ec));
      failureLogged_ = true;
    }
    return;
  }
  // Advances only after the whole record was written, so end_ never points into a partial one.
  end_ += record.size();
  unsynced_ = true;
  if (options_.syncEveryChange) Save();
  MaybeCompact();
}

uint64_t FilePreferenceStore::RecordBytes(const std::string& key, const Value& value) {
  // Must agree with EncodeSetText and EncodeSetInt byte for byte, or liveBytes_ drifts and
  // compaction happens at the wrong time. A number under "vol" takes 8 + 1 + 4 + 3 + 8 = 24.
  return kRecordHead + 1 + 4 + key.size() + (value.isInt ? 8 : value.text.size());
}

void FilePreferenceStore::Forget(const std::string& key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  // The size is taken before the erase, which destroys the entry it is computed from.
  liveBytes_ -= RecordBytes(it->first, it->second);
  values_.erase(it);
}

void FilePreferenceStore::Remember(const std::string& key, Value value) {
  // The old entry has to go first: emplace would leave an existing key unchanged, and its bytes
  // would stay counted in liveBytes_.
  Forget(key);
  liveBytes_ += RecordBytes(key, value);
  values_.emplace(key, std::move(value));
}

bool FilePreferenceStore::HasKey(const std::string& key) const {
  return values_.count(key) != 0;
}

std::optional<std::string> FilePreferenceStore::GetString(const std::string& key) const {
  auto it = values_.find(key);
  // A number is not converted to text; a key of the other type reads as absent, and GetInt does
  // the same in reverse.
  if (it == values_.end() || it->second.isInt) return std::nullopt;
  return it->second.text;
}

std::optional<int64_t> FilePreferenceStore::GetInt(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end() || !it->second.isInt) return std::nullopt;
  return it->second.number;
}

void FilePreferenceStore::SetString(const std::string& key, const std::string& value) {
  if (key.size() + value.size() > kMaxEntryBytes) {
    Log(kPrefix, "refused a value of " + std::to_string(value.size()) + " bytes: too large");
    return;
  }
  auto it = values_.find(key);
  // Setting the same value again writes nothing, so repeated calls do not grow the journal. The
  // same text over a number is still a change.
  if (it != values_.end() && !it->second.isInt && it->second.text == value) return;
  // Memory is updated before Persist because Persist may write the whole map instead of this
  // record.
  Remember(key, Value{false, value, 0});
  std::string record;
  EncodeSetText(record, key, value);
  Persist(record);
}

void FilePreferenceStore::SetInt(const std::string& key, int64_t value) {
  if (key.size() > kMaxEntryBytes) {
    Log(kPrefix, "refused a key of " + std::to_string(key.size()) + " bytes: too large");
    return;
  }
  auto it = values_.find(key);
  if (it != values_.end() && it->second.isInt && it->second.number == value) return;
  Remember(key, Value{true, {}, value});
  std::string record;
  EncodeSetInt(record, key, value);
  Persist(record);
}

void FilePreferenceStore::DeleteKey(const std::string& key) {
  // Deleting an absent key leaves no record behind.
  if (values_.count(key) == 0) return;
  Forget(key);
  std::string record;
  EncodeDelete(record, key);
  Persist(record);
}

void FilePreferenceStore::DeleteAll() {
  values_.clear();
  liveBytes_ = 0;
  if (readOnly_ || fd_ < 0) return;
  // A new empty file rather than a "delete all" record: what was deleted
  // must not stay readable in the old part of the journal.
  if (Rewrite()) return;
  // The fallback when no new file could be written: replaying this record clears everything before
  // it, so the values do not return at the next start.
  std::string record;
  EncodeDeleteAll(record);
  Persist(record);
}

void FilePreferenceStore::Save() {
  if (readOnly_ || fd_ < 0) return;
  if (broken_) {
    // An explicit save tries the rewrite at once, without waiting for retryIn_ to run down.
    Rewrite();
    return;
  }
  // Skips the disk flush when nothing was appended since the last one.
  if (!unsynced_) return;
  if (::fdatasync(fd_) != 0 && !failureLogged_) {
    Log(kPrefix, "cannot flush " + path_.string() + ": " + Text({errno, std::generic_category()}));
    failureLogged_ = true;
    return;
  }
  unsynced_ = false;
}

std::vector<std::string> FilePreferenceStore::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  // The keys are copied, so the caller may change or delete entries while walking the list.
  for (const auto& entry : values_) keys.push_back(entry.first);
  return keys;
}

}  // namespace kalvora::platform
