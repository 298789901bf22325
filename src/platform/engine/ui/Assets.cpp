/*
 * Finds asset files under an ordered list of root folders and loads sprites, audio clips and text
 * from them. For sprites and clips the normalised path is the cache key, and on a miss Locate
 * searches root by root. One mutex guards the cache, the roots and the sample setting; it is not
 * recursive and is released while asset files are read, so functions that lock it are called only
 * while it is free. Audio samples are kept in a ring of atomics, which lets them be read and
 * written without a lock.
 */
#include "platform/engine/ui/Assets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/services/Log.h"

namespace kalvora::engine {

namespace fs = std::filesystem;

// A channel count below 1 is taken as 1 both for the field and for the sample total. The array is
// value-initialised, so a new clip is silent.
AudioClip::AudioClip(std::string name, int channels, int frequency, size_t frames)
    : name_(std::move(name)),
      channels_(std::max(1, channels)),
      frequency_(frequency),
      frames_(frames),
      size_(frames * static_cast<size_t>(std::max(1, channels))),
      data_(std::make_unique<std::atomic<float>[]>(size_)) {}

// Keeps the format and length but no samples. With size_ at 0, SetData does nothing and GetData
// delivers silence.
AudioClip::AudioClip(std::string name, int channels, int frequency, size_t frames, LengthOnly)
    : name_(std::move(name)),
      channels_(std::max(1, channels)),
      frequency_(frequency),
      frames_(frames),
      size_(0) {}

// Copied sample by sample without a lock, so a SetData running at the same time can leave old and
// new samples mixed in the result.
std::vector<float> AudioClip::data() const {
  std::vector<float> out(size_);
  for (size_t i = 0; i < size_; ++i) out[i] = Sample(i);
  return out;
}

// count is in samples but frameOffset is in frames, and the clip is treated as a ring. With 2
// channels and 4 frames, size_ is 8, so offset 5 starts at sample 10 % 8 = 2, which is frame 1,
// and writing past the end goes on at sample 0.
void AudioClip::SetData(const float* samples, size_t count, size_t frameOffset) {
  if (size_ == 0) return;
  size_t pos = (frameOffset * channels_) % size_;
  for (size_t i = 0; i < count; ++i) {
    data_[pos].store(std::clamp(samples[i], -1.f, 1.f), std::memory_order_relaxed);
    if (++pos == size_) pos = 0;
  }
  // Raised after the samples are stored, with release order, so a reader that acquires the new
  // version also sees those samples.
  version_.fetch_add(1, std::memory_order_release);
}

void AudioClip::GetData(float* out, size_t count, size_t frameOffset) const {
  if (size_ == 0) {
    // The caller's buffer is filled even when there is nothing to read, so it is not left with
    // stale contents.
    std::fill(out, out + count, 0.f);
    return;
  }
  size_t pos = (frameOffset * channels_) % size_;
  for (size_t i = 0; i < count; ++i) {
    out[i] = Sample(pos);
    if (++pos == size_) pos = 0;
  }
}

namespace {

struct Cache {
  std::mutex mutex;
  std::vector<std::string> roots;
  // Tells roots not worked out yet from a list deliberately set to empty.
  bool rootsSet = false;
  std::map<std::string, SpriteRef, std::less<>> sprites;
  std::map<std::string, AudioClipRef, std::less<>> clips;
  bool keepSamples = true;
};

Cache& TheCache() {
  // Built on first use, so it is ready even for calls made during static initialisation; the
  // language makes that first construction thread-safe.
  static Cache c;
  return c;
}

// An installed program reads only its installed assets: a copy built with
// the build-tree paths compiled in must not quietly read a source tree that
// happens to be there.
std::vector<std::string> DefaultRoots() {
  // Order is priority, since Locate takes the first match: the environment's folder comes before
  // the installed or compiled-in one, and the asset folders come before the generated ones.
  std::vector<std::string> roots;
  const auto installed = Assets::InstalledFolder();
  if (const char* a = std::getenv("KALVORA_ASSETS"); a && *a) roots.emplace_back(a);
  if (installed) {
    roots.push_back(*installed + "/assets");
  } else {
#ifdef KALVORA_SOURCE_ASSETS
    roots.emplace_back(KALVORA_SOURCE_ASSETS);
#endif
  }
  if (const char* g = std::getenv("KALVORA_GENERATED_ASSETS"); g && *g) roots.emplace_back(g);
  if (installed) {
    roots.push_back(*installed + "/generated");
  } else {
#ifdef KALVORA_GENERATED_ASSETS
    roots.emplace_back(KALVORA_GENERATED_ASSETS);
#endif
  }
  // Removes neighbouring duplicates only, such as an environment folder equal to the built-in one
  // after it; sorting first would lose the priority order.
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  return roots;
}

// PNG stores its numbers big-endian, WAV little-endian, hence both kinds of reader; building from
// bytes also avoids unaligned access.
uint32_t ReadBE32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint32_t ReadLE32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t ReadLE16(const unsigned char* p) {
  return uint16_t(p[0] | (p[1] << 8));
}

}  // namespace

std::string Assets::Normalise(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  while (!p.empty() && p.front() == '/') p.erase(p.begin());
  // ".." never leaves the asset roots.
  std::string out;
  std::stringstream ss(p);
  std::string part;
  while (std::getline(ss, part, '/')) {
    // A ".." is dropped, not resolved: "ui/../icons//a" becomes "ui/icons/a".
    if (part.empty() || part == "." || part == "..") continue;
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

std::vector<std::string> Assets::Roots() {
  auto& c = TheCache();
  std::lock_guard lock(c.mutex);
  if (!c.rootsSet) {
    // Runs with the mutex held, so DefaultRoots and what it calls must not lock the cache. The
    // environment is read just this once, unless SetRoots came first.
    c.roots = DefaultRoots();
    c.rootsSet = true;
  }
  return c.roots;
}

std::optional<std::string> Assets::InstalledFolder() {
  std::error_code ec;
  const auto exe = fs::read_symlink("/proc/self/exe", ec);
  // The layout is recognised by the program's real path: /opt/app/bin/game leads to
  // /opt/app/share/kalvora, which counts only if it has an assets folder.
  if (ec || exe.parent_path().filename() != "bin") return std::nullopt;
  const auto folder = exe.parent_path().parent_path() / "share" / "kalvora";
  if (!fs::is_directory(folder / "assets", ec)) return std::nullopt;
  return folder.string();
}

void Assets::SetRoots(std::vector<std::string> roots) {
  auto& c = TheCache();
  std::lock_guard lock(c.mutex);
  c.roots = std::move(roots);
  c.rootsSet = true;
  // Cached entries were found under the old roots, and the same key may now lead to another file.
  c.sprites.clear();
  c.clips.clear();
}

void Assets::ClearCache() {
  auto& c = TheCache();
  std::lock_guard lock(c.mutex);
  c.sprites.clear();
  c.clips.clear();
}

std::optional<std::string> Assets::Locate(std::string_view path,
                                          std::initializer_list<const char*> extensions) {
  std::string rel = Normalise(path);
  if (rel.empty()) return std::nullopt;
  // The root outranks the extension: a .jpg in the first root is chosen before a .png in the
  // second.
  for (const auto& root : Roots()) {
    for (const char* ext : extensions) {
      fs::path candidate = fs::path(root) / (rel + ext);
      std::error_code ec;
      if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
  }
  return std::nullopt;
}

// Reads only the first 24 bytes: the signature, then the IHDR chunk, whose type is at byte 12,
// width at 16 and height at 20. The outputs may have been written even when the result is false.
bool Assets::PngSize(const std::string& file, int& width, int& height) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[24];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (std::memcmp(header, kSig, 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0) return false;
  width = static_cast<int>(ReadBE32(header + 16));
  height = static_cast<int>(ReadBE32(header + 20));
  // A value of 2^31 or more turns negative in the cast and is refused here along with zero.
  return width > 0 && height > 0;
}

SpriteRef Assets::LoadSprite(std::string_view path) {
  std::string key = Normalise(path);
  {
    auto& c = TheCache();
    std::lock_guard lock(c.mutex);
    if (auto it = c.sprites.find(key); it != c.sprites.end()) return it->second;
  }
  auto file = Locate(key, {".png", ".jpg", ".jpeg"});
  if (!file) {
    platform::Log("Assets", "missing sprite: " + std::string(path));
    // A miss is not cached, so a file added later is found by the next request.
    return nullptr;
  }
  auto sprite = std::make_shared<Sprite>();
  sprite->path = key;
  sprite->file = *file;
  // A JPEG fails the PNG check but still loads; its size of 0 by 0 means unknown.
  if (!PngSize(*file, sprite->width, sprite->height)) sprite->width = sprite->height = 0;
  auto& c = TheCache();
  std::lock_guard lock(c.mutex);
  // The lock was free during the file work, so two threads may load the same sprite; the later
  // store replaces the earlier one.
  c.sprites[key] = sprite;
  return sprite;
}

// Returns null for a file that is not a WAV in 8 or 16-bit integer or 32-bit float samples with 1
// to 8 channels. With samples false, just the headers are read and the clip knows only its length.
AudioClipRef Assets::ReadWav(const std::string& file, std::string name, bool samples) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  in.seekg(0, std::ios::end);
  const auto fileSize = static_cast<size_t>(std::max<std::streamoff>(0, in.tellg()));
  in.seekg(0);
  unsigned char head[12];
  if (fileSize < 12 || !in.read(reinterpret_cast<char*>(head), 12) ||
      std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return nullptr;
  // The chunks are walked by their headers: only the format is read here,
  // the samples (most of the file) afterwards and only when wanted.
  int format = 0, channels = 0, rate = 0, bits = 0;
  size_t dataAt = 0, dataSize = 0;
  bool hasData = false;
  for (size_t pos = 12; pos + 8 <= fileSize;) {
    unsigned char chunk[8];
    in.seekg(static_cast<std::streamoff>(pos));
    if (!in.read(reinterpret_cast<char*>(chunk), 8)) break;
    const uint32_t size = ReadLE32(chunk + 4);
    // Bytes really left after this chunk's header; the size in the header may claim more than a
    // cut-off file holds.
    const size_t avail = fileSize - pos - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && avail >= 16) {
      unsigned char body[26] = {};
      const size_t n = std::min<size_t>({size, avail, sizeof body});
      if (!in.read(reinterpret_cast<char*>(body), static_cast<std::streamsize>(n))) break;
      format = ReadLE16(body);
      channels = ReadLE16(body + 2);
      rate = static_cast<int>(ReadLE32(body + 4));
      bits = ReadLE16(body + 14);
      // With this tag the actual sample format is in the two bytes at 24, so it is used only if
      // all 26 bytes were read.
      if (format == 0xFFFE && n >= 26) format = ReadLE16(body + 24);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      hasData = true;
      dataAt = pos + 8;
      dataSize = std::min<size_t>(size, avail);
    }
    // Chunks are padded to an even length: a size of 5 advances by 8 + 5 + 1 = 14.
    pos += 8 + static_cast<size_t>(size) + (size & 1);
  }
  if (!hasData || channels < 1 || channels > 8 || rate <= 0) return nullptr;
  const int bytesPer = bits / 8;
  const bool pcm = format == 1 && (bits == 16 || bits == 8);
  const bool flt = format == 3 && bits == 32;
  if (!pcm && !flt) return nullptr;
  // Rounds down, dropping a partial frame: 10 bytes of 16-bit stereo, at 4 bytes a frame, make 2
  // frames.
  const size_t frames = dataSize / (static_cast<size_t>(bytesPer) * channels);
  if (!samples)
    return std::make_shared<AudioClip>(std::move(name), channels, rate, frames,
                                       AudioClip::LengthOnly{});
  auto clip = std::make_shared<AudioClip>(std::move(name), channels, rate, frames);
  // Decoded a block at a time, so the file is never held whole beside its
  // samples.
  constexpr size_t kBlock = 16384;  // samples
  std::vector<unsigned char> raw(kBlock * static_cast<size_t>(bytesPer));
  std::vector<float> block(kBlock);
  const size_t total = frames * static_cast<size_t>(channels);
  // The walk may have ended on a failed read, and seekg does nothing while the fail bit is set.
  in.clear();
  in.seekg(static_cast<std::streamoff>(dataAt));
  // With 6 channels a step is 16384 - 4 = 16380 samples, so each block starts on a frame and done
  // / channels below is exact.
  const size_t step = kBlock - kBlock % static_cast<size_t>(channels);  // whole frames
  for (size_t done = 0; done < total;) {
    const size_t n = std::min(step, total - done);
    if (!in.read(reinterpret_cast<char*>(raw.data()),
                 static_cast<std::streamsize>(n * static_cast<size_t>(bytesPer))))
      return nullptr;
    for (size_t i = 0; i < n; ++i) {
      const unsigned char* p = raw.data() + i * static_cast<size_t>(bytesPer);
      if (flt) {
        float f;
        std::memcpy(&f, p, 4);
        block[i] = f;
      } else if (bits == 16) {
        // Maps -32768 to -1 and 32767 to just under 1.
        block[i] = static_cast<int16_t>(ReadLE16(p)) / 32768.f;
      } else {
        // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1, 128 gives 0.
        block[i] = (static_cast<int>(p[0]) - 128) / 128.f;
      }
    }
    clip->SetData(block.data(), n, done / static_cast<size_t>(channels));
    done += n;
  }
  return clip;
}

void Assets::KeepAudioSamples(bool keep) {
  auto& c = TheCache();
  std::lock_guard lock(c.mutex);
  // Affects later loads only; clips already cached stay as they were loaded until the cache is
  // cleared.
  c.keepSamples = keep;
}

bool Assets::keepsAudioSamples() {
  auto& c = TheCache();
  std::lock_guard lock(c.mutex);
  return c.keepSamples;
}

AudioClipRef Assets::LoadAudio(std::string_view path) {
  std::string key = Normalise(path);
  {
    auto& c = TheCache();
    std::lock_guard lock(c.mutex);
    if (auto it = c.clips.find(key); it != c.clips.end()) return it->second;
  }
  auto file = Locate(key, {".wav"});
  // keepsAudioSamples takes the mutex itself, so this must stay outside the locked blocks.
  AudioClipRef clip = file ? ReadWav(*file, key, keepsAudioSamples()) : nullptr;
  if (!clip) {
    platform::Log("Assets",
                  (file ? "unreadable audio clip: " : "missing audio clip: ") + std::string(path));
    return nullptr;
  }
  auto& c = TheCache();
  std::lock_guard lock(c.mutex);
  c.clips[key] = clip;
  return clip;
}

std::optional<std::string> Assets::LoadText(std::string_view path) {
  // The empty extension tries the name as given first, so "a.json" and "a" can both find the same
  // file. Text is not cached: each call reads the file again.
  auto file = Locate(path, {"", ".json", ".txt"});
  if (!file) {
    platform::Log("Assets", "missing text: " + std::string(path));
    return std::nullopt;
  }
  std::ifstream in(*file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace kalvora::engine
