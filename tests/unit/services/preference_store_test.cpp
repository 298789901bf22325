/*
 * Puts the preference stores through a contract that the memory and file kinds share, then tries
 * the file kind alone on reopening, sharing, compaction, failed writes, cuts and damage. Its
 * journal is an 8-byte header followed by one checksummed record per change. Many tests apply the
 * same changes to a store and to a plain StoreContent model and compare the two. Closing and
 * reopening shows what reached the disk, while opening a second store beside a live one gives a
 * read-only view of the file at that moment. Opening comes first in each check, since openState()
 * tells how the file was found.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <climits>
#include <functional>
#include <memory>
#include <random>

#include "platform/services/DataFolder.h"
#include "platform/services/FilePreferenceStore.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "writer_ops.h"

using kalvora::platform::DataFolder;
using kalvora::platform::FilePreferenceStore;
using kalvora::platform::MemoryPreferenceStore;
using kalvora::platform::PreferenceStore;
using namespace kalvora::testing;
using State = FilePreferenceStore::OpenState;

namespace {

// ---------------------------------------------------------------------------
// What every store does, the memory one and the file one alike.

struct Backend {
  // Becomes the end of the test's name, so it must hold nothing but letters, digits and
  // underscores.
  const char* name;
  std::function<std::unique_ptr<PreferenceStore>(const TempDir&)> open;
};

class StoreContract : public ::testing::TestWithParam<Backend> {
 protected:
  TempDir dir_;
  // GetParam() works in a member initializer because googletest sets the parameter before it
  // builds the fixture. The store stands after dir_ so that it closes before its folder is
  // removed.
  std::unique_ptr<PreferenceStore> store_ = GetParam().open(dir_);
};

TEST_P(StoreContract, TextAndIntegerValuesByKey) {
  PreferenceStore& s = *store_;
  EXPECT_FALSE(s.HasKey("Name"));
  EXPECT_EQ(s.GetString("Name"), std::nullopt);
  EXPECT_EQ(s.GetString("Name", "fallback"), "fallback");
  EXPECT_EQ(s.GetInt("Level", 7), 7);

  s.SetString("Name", "QmFzZTY0IHRleHQ=");
  s.SetInt("Level", -42);
  EXPECT_TRUE(s.HasKey("Name"));
  EXPECT_EQ(s.GetString("Name"), "QmFzZTY0IHRleHQ=");
  EXPECT_EQ(s.GetInt("Level"), -42);
  // A key of the other kind reads as absent for that kind.
  EXPECT_EQ(s.GetInt("Name"), std::nullopt);
  EXPECT_EQ(s.GetString("Level"), std::nullopt);
  EXPECT_EQ(s.GetInt("Name", 3), 3);

  // A key changes kind when written with the other kind.
  s.SetInt("Name", 1);
  // The old text is gone, not hidden behind the number: a key holds one value of one kind.
  EXPECT_EQ(s.GetString("Name"), std::nullopt);
  EXPECT_EQ(s.GetInt("Name"), 1);

  s.DeleteKey("Name");
  s.DeleteKey("never there");
  EXPECT_FALSE(s.HasKey("Name"));
  EXPECT_TRUE(s.HasKey("Level"));
  s.DeleteAll();
  EXPECT_FALSE(s.HasKey("Level"));
  s.SetString("after", "wipe");
  EXPECT_EQ(s.GetString("after"), "wipe");
}

TEST_P(StoreContract, KeysAndValuesMayHoldAnyBytes) {
  struct Case {
    std::string key;
    std::string text;
  };
  // Strings with zero bytes are given a length, as in "nul\0inside" with 10; without it they would
  // end at the first zero.
  const std::vector<Case> cases = {
      {"", "empty key"},
      {"empty value", ""},
      {std::string("nul\0inside", 10), std::string("\0\0\0", 3)},
      {"\xff\xfe high bytes", "\n\r\t\x01\x7f"},
      {std::string(300, 'k'), std::string(5000, '\x80')},
  };
  // Everything is written before anything is read back, so two keys taken for one another would
  // show up as a wrong value.
  for (const auto& c : cases) store_->SetString(c.key, c.text);
  store_->SetInt("min", INT64_MIN);
  store_->SetInt("max", INT64_MAX);
  for (const auto& c : cases) EXPECT_EQ(store_->GetString(c.key), c.text) << c.key.size();
  EXPECT_EQ(store_->GetInt("min"), INT64_MIN);
  EXPECT_EQ(store_->GetInt("max"), INT64_MAX);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, StoreContract,
    ::testing::Values(
        Backend{"Memory", [](const TempDir&) { return std::make_unique<MemoryPreferenceStore>(); }},
        Backend{"File",
                [](const TempDir& dir) {
                  return std::make_unique<FilePreferenceStore>(dir / "prefs.journal");
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The file store.

class FileStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir_ / "prefs.journal"; }
  // The caller owns the store and, by dropping it, closes the file. While one is open, another on
  // the same file comes up as kReadOnly.
  std::unique_ptr<FilePreferenceStore> Open(FilePreferenceStore::Options options = {}) {
    return std::make_unique<FilePreferenceStore>(file(), options);
  }

  TempDir dir_;
  LogCapture log_;
};

TEST_F(FileStoreTest, EverythingComesBackAfterReopening) {
  // Small compaction bounds so the journal is rewritten many times on the way.
  FilePreferenceStore::Options options;
  options.compactMinBytes = 2048;
  options.compactFactor = 2;
  StoreContent model;
  // The model lives on across the rounds while the store is closed and opened again, so each round
  // starts by comparing the reopened file with the changes made so far.
  for (uint32_t round = 0; round < 4; ++round) {
    auto store = Open(options);
    EXPECT_EQ(ContentOf(*store), model) << "round " << round;
    for (uint32_t i = 0; i < 3000; ++i) {
      const WriterOp op = MakeWriterOp(round, i);
      ApplyWriterOp(op, *store);
      ApplyWriterOp(op, model);
    }
    EXPECT_EQ(ContentOf(*store), model);
    // Compaction keeps the journal near what its values need (a record is
    // 13 bytes besides its key and value), give or take the last change.
    uint64_t live = 0;
    for (const auto& [key, value] : model) {
      // The 13 bytes are 4 for the length, 4 for the checksum, 1 for the kind of change and 4 for
      // the key length. An integer adds 8, so "frame7" with a number takes 13 + 6 + 8 = 27.
      live += 13 + key.size() +
              (std::holds_alternative<int64_t>(value) ? 8 : std::get<std::string>(value).size());
    }
    // With 500 live bytes the floor of 2048 rules and the bound is 2304; with 3000 it is 2 * 3000
    // + 256 = 6256.
    const uint64_t bound =
        std::max<uint64_t>(options.compactMinBytes, options.compactFactor * live) + 256;
    EXPECT_LE(std::filesystem::file_size(file()), bound);
  }
  auto store = Open(options);
  EXPECT_EQ(store->openState(), State::kLoaded);
  EXPECT_EQ(ContentOf(*store), model);
  // The message is built only on failure, when there is a first line to show.
  EXPECT_TRUE(log_.lines().empty()) << log_.lines().front();
}

TEST_F(FileStoreTest, JournalStaysBoundedUnderConstantRewrites) {
  auto store = Open();
  // Eight keys take turns. At 27 bytes a record, 20000 changes would come to about 540000 bytes
  // without compaction.
  for (int i = 0; i < 20000; ++i) store->SetInt("frame" + std::to_string(i % 8), i);
  // 8 live values need about 200 bytes; the journal is cut back at 64 KiB.
  EXPECT_LE(std::filesystem::file_size(file()), 64 * 1024 + 64);
  store.reset();
  // 19999 % 8 is 7, so the very last change went to this key.
  EXPECT_EQ(Open()->GetInt("frame7"), 19999);
}

TEST_F(FileStoreTest, EachChangeIsInTheFileBeforeSave) {
  auto writer = Open();
  writer->SetString("a", "1");
  writer->SetInt("b", 2);
  writer->DeleteKey("a");
  // A second store sees the file as the first left it, with no Save() and
  // without the first closing: what a kill at this moment would leave.
  FilePreferenceStore reader(file());
  EXPECT_EQ(reader.openState(), State::kReadOnly);
  EXPECT_FALSE(reader.HasKey("a"));
  EXPECT_EQ(reader.GetInt("b"), 2);
}

TEST_F(FileStoreTest, ASecondStoreOnTheSameFileKeepsItsChangesInMemory) {
  auto first = Open();
  first->SetString("owner", "first");
  {
    FilePreferenceStore second(file());
    EXPECT_EQ(second.openState(), State::kReadOnly);
    EXPECT_FALSE(second.persistent());
    EXPECT_TRUE(log_.Contains("in use by another copy"));
    second.SetString("owner", "second");
    second.SetString("extra", "x");
    EXPECT_EQ(second.GetString("owner"), "second");
    // The strongest change a second store could make; had it reached the file, "owner" would be
    // missing below.
    second.DeleteAll();
  }
  // The first store must still own the file after the second has closed, and go on writing to it.
  first->SetInt("later", 5);
  first.reset();
  auto again = Open();
  EXPECT_EQ(again->GetString("owner"), "first");
  EXPECT_EQ(again->GetInt("later"), 5);
  EXPECT_FALSE(again->HasKey("extra"));
}

TEST_F(FileStoreTest, DeleteAllLeavesNothingOfTheOldValuesOnDisk) {
  auto store = Open();
  store->SetString("String_login", "secret-login-token");
  store->SetString("String_login", "secret-login-token-2");
  store->DeleteAll();
  // Read while the store is still open, so the wipe cannot be waiting for the close.
  const std::string bytes = ReadFile(file());
  EXPECT_EQ(bytes.find("secret-login-token"), std::string::npos);
  // Just the header is left, without even a record of the deletion.
  EXPECT_EQ(bytes.size(), 8u);
  store->SetInt("DeleteAllLocalDataVerstion", 4);
  store.reset();
  auto again = Open();
  EXPECT_EQ(again->size(), 1u);
  EXPECT_EQ(again->GetInt("DeleteAllLocalDataVerstion"), 4);
}

TEST_F(FileStoreTest, WritingTheSameValueAgainCostsNoDiskWrite) {
  auto store = Open();
  store->SetString("volume", "0.5");
  store->SetInt("music", 1);
  const uint64_t size = store->fileBytes();
  for (int i = 0; i < 100; ++i) {
    store->SetString("volume", "0.5");
    store->SetInt("music", 1);
  }
  // Both the store's own count and the size on disk must stand still; an appended record would
  // move them even though the values stay the same.
  EXPECT_EQ(store->fileBytes(), size);
  EXPECT_EQ(std::filesystem::file_size(file()), size);
}

TEST_F(FileStoreTest, OpensInTheDataFolderAndCreatesIt) {
  DataFolder folder(dir_ / "nested" / "kalvora");
  {
    FilePreferenceStore store(folder);
    // The constructor makes the missing folders itself; nothing has touched the DataFolder before.
    EXPECT_EQ(store.openState(), State::kCreated);
    EXPECT_EQ(store.path(), folder.root() / FilePreferenceStore::kFileName);
    store.SetString("x", "y");
  }
  EXPECT_TRUE(folder.Exists(FilePreferenceStore::kFileName));
  FilePreferenceStore again(folder);
  EXPECT_EQ(again.openState(), State::kLoaded);
  EXPECT_EQ(again.GetString("x"), "y");
}

TEST_F(FileStoreTest, AnUnusableLocationFallsBackToMemory) {
  WriteFile(dir_ / "plain-file", "not a folder");
  // A regular file stands where the folder should be, so the journal cannot be opened or created.
  FilePreferenceStore store(dir_ / "plain-file" / "prefs.journal");
  EXPECT_EQ(store.openState(), State::kMemoryOnly);
  EXPECT_FALSE(store.persistent());
  store.SetString("still", "works");
  // With no file behind the store, saving must do no harm to the values in memory.
  store.Save();
  EXPECT_EQ(store.GetString("still"), "works");
  EXPECT_TRUE(log_.Contains("Prefs: "));
}

TEST_F(FileStoreTest, AnInterruptedRewriteIsCleanedUp) {
  {
    auto store = Open();
    store->SetString("kept", "yes");
  }
  auto temp = file();
  // += adds to the file name itself, giving "prefs.journal.tmp"; a slash would make a file below
  // it.
  temp += ".tmp";
  WriteFile(temp, "half of a rewrite");
  auto store = Open();
  EXPECT_EQ(store->GetString("kept"), "yes");
  EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(FileStoreTest, OversizedValuesAreRefused) {
  auto store = Open();
  store->SetString("big", "before");
  // One byte over 16 MiB. The change is refused whole, so the key keeps its earlier value instead
  // of a shortened one.
  store->SetString("big", std::string((16 << 20) + 1, 'x'));
  EXPECT_EQ(store->GetString("big"), "before");
  EXPECT_TRUE(log_.Contains("too large"));
}

TEST_F(FileStoreTest, SyncingEveryChangeStillWorks) {
  FilePreferenceStore::Options options;
  // Checks that values still arrive with this option on; whether they were synced cannot be seen
  // from here.
  options.syncEveryChange = true;
  {
    auto store = Open(options);
    store->SetString("a", "b");
    store->Save();
  }
  EXPECT_EQ(Open()->GetString("a"), "b");
}

// A file size limit makes the kernel refuse writes the way a full disk does.
class FileSizeLimit {
 public:
  // The limit holds for the whole process, including other files it writes, so the object should
  // live for as short a time as possible.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, which the
    // store can handle.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Lowers just the soft limit. The hard one stays as it was, so the destructor can raise the
    // soft limit again without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // The signal comes back after the limit is lifted, so no write can meet the limit with the
    // default action in force.
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST_F(FileStoreTest, ARefusedWriteIsKeptAndWrittenLater) {
  auto store = Open();
  for (int i = 0; i < 10; ++i) store->SetString("before" + std::to_string(i), "value");
  {
    // A record here is 13 + 7 + 5 = 25 bytes, so 10 more bytes let a write begin but not finish.
    // That forces the store to deal with a partial record.
    FileSizeLimit full(store->fileBytes() + 10);
    for (int i = 0; i < 5; ++i) store->SetString("during" + std::to_string(i), "value");
    store->DeleteKey("before0");
    store->Save();
    EXPECT_EQ(store->GetString("during4"), "value");
    // Nothing half written reached the file.
    FilePreferenceStore reader(file());
    EXPECT_EQ(reader.openState(), State::kReadOnly);
    // The ten values from before, "before0" among them, since its deletion could not be written
    // either.
    EXPECT_EQ(reader.size(), 10u);
  }
  EXPECT_TRUE(log_.Contains("cannot write"));
  store->Save();
  EXPECT_TRUE(log_.Contains("again"));
  store.reset();
  auto again = Open();
  EXPECT_EQ(again->openState(), State::kLoaded);
  // 10 values before, 5 added during the limit, 1 deleted.
  EXPECT_EQ(again->size(), 14u);
  EXPECT_FALSE(again->HasKey("before0"));
  EXPECT_EQ(again->GetString("during4"), "value");
}

// ---------------------------------------------------------------------------
// Cut and damaged files. A journal of known changes, and where each ends.

struct Journal {
  std::string bytes;
  // Entry 0 is the bare header with an empty state, so both lists hold one entry more than there
  // are changes.
  std::vector<uint64_t> ends;        // ends[n]: the file size after n changes
  std::vector<StoreContent> states;  // states[n]: the content after n changes
};

Journal MakeJournal(const std::filesystem::path& file, uint32_t changes) {
  Journal j;
  StoreContent model;
  FilePreferenceStore store(file);
  j.ends.push_back(store.fileBytes());
  j.states.push_back(model);
  for (uint32_t i = 0; i < changes; ++i) {
    WriterOp op = MakeWriterOp(99, i);
    // A delete-all cuts the file back to its header. The sizes in ends would then fall, and
    // StateAt needs them in rising order.
    if (op.kind == WriterOp::kDeleteAll) op.kind = WriterOp::kDelete;
    // Keeps the file short, because the tests below open it again for each of its bytes. The
    // minimum means a shorter text is not padded.
    op.text.resize(std::min<size_t>(op.text.size(), 24));
    ApplyWriterOp(op, store);
    ApplyWriterOp(op, model);
    j.ends.push_back(store.fileBytes());
    j.states.push_back(model);
  }
  // The store is still open here, which is fine because changes reach the file without Save().
  j.bytes = ReadFile(file);
  return j;
}

// The content after the last change that ends at or before size.
const StoreContent& StateAt(const Journal& j, uint64_t size) {
  // With ends of 8, 33 and 58, a size of 40 gives n = 1: the third end lies past it. A change that
  // wrote nothing repeats the end before it, and the loop steps on to the later of the two.
  size_t n = 0;
  while (n + 1 < j.ends.size() && j.ends[n + 1] <= size) ++n;
  return j.states[n];
}

TEST_F(FileStoreTest, AFileCutAnywhereOpensWithEveryWholeChange) {
  const Journal j = MakeJournal(file(), 30);
  ASSERT_GT(j.bytes.size(), 500u);
  // Starts at 8 because a file cut inside its header counts as damaged, not as cut.
  for (size_t cut = 8; cut <= j.bytes.size(); ++cut) {
    WriteFile(file(), j.bytes.substr(0, cut));
    log_.Clear();
    {
      auto store = Open();
      // A cut that falls exactly between two records cannot be told from a complete file, so it
      // must load with no repair and no message.
      const bool atBoundary =
          std::find(j.ends.begin(), j.ends.end(), uint64_t{cut}) != j.ends.end();
      ASSERT_EQ(store->openState(), atBoundary ? State::kLoaded : State::kRepaired) << cut;
      ASSERT_EQ(ContentOf(*store), StateAt(j, cut)) << cut;
      EXPECT_EQ(log_.Contains("unfinished"), !atBoundary) << cut;
      // The cut-off bytes are gone, so the next change follows a whole one.
      store->SetString("after", "cut");
    }
    auto again = Open();
    // kLoaded and not kRepaired: the repair was made in the file itself, not just in memory.
    ASSERT_EQ(again->openState(), State::kLoaded) << cut;
    EXPECT_EQ(again->GetString("after"), "cut");
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "prefs.journal.damaged"));
}

TEST_F(FileStoreTest, ZerosAfterTheLastRecordAreACutNotDamage) {
  const Journal j = MakeJournal(file(), 10);
  // A crash can leave a file lengthened but not filled, which reads as zeros. They must not be
  // taken for records.
  WriteFile(file(), j.bytes + std::string(100, '\0'));
  auto store = Open();
  EXPECT_EQ(store->openState(), State::kRepaired);
  EXPECT_EQ(ContentOf(*store), j.states.back());
}

TEST_F(FileStoreTest, EverySingleByteChangeIsCaught) {
  const Journal j = MakeJournal(file(), 12);
  for (size_t at = 0; at < j.bytes.size(); ++at) {
    // The lowest and the highest bit of the byte, so a number in the file changes by a little in
    // one case and by a lot in the other.
    for (unsigned char flip : {0x01, 0x80}) {
      std::string bytes = j.bytes;
      bytes[at] = static_cast<char>(bytes[at] ^ flip);
      WriteFile(file(), bytes);
      // Clears the copy set aside in an earlier turn; with it still there, the new one would get a
      // numbered name and the comparison below would read the old bytes.
      std::filesystem::remove(dir_ / "prefs.journal.damaged");
      auto store = Open();
      // Either the damage is seen and the store starts empty, or a length
      // grew past the end and reads as a cut: never a wrong value.
      if (store->openState() == State::kDamaged) {
        EXPECT_EQ(store->size(), 0u);
        EXPECT_EQ(ReadFile(dir_ / "prefs.journal.damaged"), bytes) << at;
      } else {
        ASSERT_EQ(store->openState(), State::kRepaired) << at;
        // After a repair the file ends at the last whole change, so its size tells which state to
        // expect.
        EXPECT_EQ(ContentOf(*store), StateAt(j, store->fileBytes())) << at;
      }
    }
  }
}

// Builds one record by hand, to make files of shapes the store never writes.
std::string Record(const std::string& payload) {
  // Lowest byte first, whatever the machine's own order: 300 becomes 2C 01 00 00.
  auto le32 = [](uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
  };
  const std::string length = le32(static_cast<uint32_t>(payload.size()));
  // CRC-32 as zlib computes it.
  uint32_t crc = 0xFFFFFFFFu;
  // The checksum covers the length as well as the payload, so a changed length is caught too.
  // Unsigned bytes matter here, as a negative char would spread its sign over the upper bits of
  // crc.
  for (unsigned char b : length + payload) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return length + le32(~crc) + payload;
}

TEST_F(FileStoreTest, DamagedFilesAreSetAsideAndReadAsEmpty) {
  // Seven letters and a format byte. The format byte alone sets the "later format" case apart from
  // a good file.
  const std::string header("KVPREFS\x01", 8);
  // A text record: kind 1, key length 1 in four bytes, the key "k", and the rest of the payload,
  // "v", as the value.
  const std::string good = Record(std::string("\x01\x01\0\0\0k", 6) + "v");
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Records made by Record() carry a correct checksum, so those rows must be refused for their
  // content. The garbage row has a made-up checksum and a whole record behind it, so it cannot
  // pass for a cut. Its literal is split because "abcd" are hex digits and would be read as part
  // of the last \x55.
  const std::vector<Case> cases = {
      {"a foreign file", "{\"not\": \"a store\"}"},
      {"a short header", "KVP"},
      {"a later format", std::string("KVPREFS\x02", 8) + good},
      {"an unknown change", header + good + Record("\x09")},
      {"an integer of seven bytes", header + Record(std::string("\x02\x01\0\0\0k1234567", 13))},
      {"a key longer than its record", header + Record(std::string("\x01\xff\0\0\0k", 6))},
      {"a delete-all with a body", header + Record("\x04x")},
      {"garbage in the middle", header + good +
                                    std::string("\x04\0\0\0\x55\x55\x55\x55"
                                                "abcd",
                                                12) +
                                    good},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an empty folder, or the copy set aside by the one before would keep the
    // plain ".damaged" name.
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directories(dir_.path());
    WriteFile(file(), c.bytes);
    log_.Clear();
    {
      auto store = Open();
      EXPECT_EQ(store->openState(), State::kDamaged);
      EXPECT_EQ(store->size(), 0u);
      EXPECT_TRUE(log_.Contains("is damaged"));
      EXPECT_EQ(ReadFile(dir_ / "prefs.journal.damaged"), c.bytes);
      // Setting the bad file aside must leave a working journal in its place, not a store that
      // lives in memory.
      store->SetString("fresh", "start");
    }
    auto again = Open();
    EXPECT_EQ(again->openState(), State::kLoaded);
    EXPECT_EQ(again->GetString("fresh"), "start");
  }
}

TEST_F(FileStoreTest, ASecondDamagedFileDoesNotReplaceTheFirst) {
  WriteFile(file(), "first damage");
  // The returned store is dropped at the end of the statement, so the file is closed before the
  // next line overwrites it.
  Open();
  WriteFile(file(), "second damage");
  Open();
  EXPECT_EQ(ReadFile(dir_ / "prefs.journal.damaged"), "first damage");
  EXPECT_EQ(ReadFile(dir_ / "prefs.journal.damaged.1"), "second damage");
}

TEST_F(FileStoreTest, AnEmptyFileIsANewStore) {
  WriteFile(file(), "");
  auto store = Open();
  // No bytes at all means new, whereas the three bytes "KVP" above count as damage.
  EXPECT_EQ(store->openState(), State::kCreated);
  store->SetInt("n", 1);
  store.reset();
  EXPECT_EQ(Open()->GetInt("n"), 1);
}

}  // namespace
