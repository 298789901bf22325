// Assets loaded by path: sprites, textures, audio clips, texts, templates.
//
// Paths are written as the game writes them, with either slash
// ("Cards\Heart_Ace" or "Cards/Heart_Ace"), without an extension. They are
// looked up under the asset roots: the source assets folder (KALVORA_ASSETS),
// then the generated assets (KALVORA_GENERATED_ASSETS). Without those, an
// installed program uses its own share/kalvora folder (see InstalledFolder)
// and one run from its build folder the source and build trees. A missing
// asset is one logged error and an empty result, never a crash.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace kalvora::engine {

// Pixels in memory (RGBA, 8 bits a channel, rows top to bottom): downloaded
// pictures, video frames, drawn textures. Versioned so a renderer can tell
// when to upload it again.
struct Texture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  uint64_t version = 0;
  void Resize(int w, int h) {
    width = w;
    height = h;
    rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    ++version;
  }
};

// A picture from the assets: its path and size are known at once; the pixels
// are read by whoever draws it (or given directly, for made-up sprites).
struct Sprite {
  std::string path;  // normalised, without extension
  std::string file;  // the file on disk ("" for a sprite made in code)
  int width = 0;
  int height = 0;
  std::shared_ptr<Texture> texture;  // for sprites made from pixels
};
using SpriteRef = std::shared_ptr<const Sprite>;

// Sound samples, interleaved float in -1..1. Writable at a sample offset
// (voice playback writes into a ring of samples while it plays).
//
// The main thread writes a playing clip while the audio thread mixes it, so
// every sample is its own relaxed atomic: a reader sees each sample either
// before or after a write, never half of one, and neither side waits for the
// other. Writes land ahead of the play position, so what is played is whole.
class AudioClip {
 public:
  AudioClip(std::string name, int channels, int frequency, size_t frames);
  // A clip of that length without samples (size() 0): it plays as silence
  // for as long as the real one would, for a program that plays no sound.
  struct LengthOnly {};
  AudioClip(std::string name, int channels, int frequency, size_t frames, LengthOnly);
  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  size_t samples() const { return frames_; }  // frames, as the engine counts them
  double length() const { return frequency_ ? static_cast<double>(frames_) / frequency_ : 0; }
  // A copy of every sample (interleaved).
  std::vector<float> data() const;
  // One interleaved sample; any thread.
  float Sample(size_t index) const { return data_[index].load(std::memory_order_relaxed); }
  size_t size() const { return size_; }
  // Writes interleaved samples starting at a frame offset, wrapping at the end.
  void SetData(const float* samples, size_t count, size_t frameOffset);
  void GetData(float* out, size_t count, size_t frameOffset) const;
  uint64_t version() const { return version_.load(std::memory_order_acquire); }

 private:
  std::string name_;
  int channels_;
  int frequency_;
  size_t frames_;
  size_t size_;
  std::unique_ptr<std::atomic<float>[]> data_;
  std::atomic<uint64_t> version_ = 0;
};
using AudioClipRef = std::shared_ptr<AudioClip>;

class Assets {
 public:
  static std::string Normalise(std::string_view path);
  // The roots searched, in order.
  static std::vector<std::string> Roots();
  // <prefix>/share/kalvora for a program at <prefix>/bin/NAME, found from
  // the executable's own place so that any prefix works; nullopt when there
  // is no such folder (a program run from its build folder). The source
  // assets are in its "assets" folder, the generated ones in "generated".
  static std::optional<std::string> InstalledFolder();
  static void SetRoots(std::vector<std::string> roots);  // tests
  // The file of an asset, trying each extension in turn; nullopt when absent.
  static std::optional<std::string> Locate(std::string_view path,
                                           std::initializer_list<const char*> extensions);

  static SpriteRef LoadSprite(std::string_view path);
  static AudioClipRef LoadAudio(std::string_view path);
  static std::optional<std::string> LoadText(std::string_view path);
  // Reads a PNG's size from its header; false when it is not a PNG.
  static bool PngSize(const std::string& file, int& width, int& height);
  // 16-bit PCM, 8-bit PCM or 32-bit float WAV; nullptr when unreadable.
  // Without samples, only the header is read: the clip has its length only.
  static AudioClipRef ReadWav(const std::string& file, std::string name, bool samples = true);
  // Whether clips loaded from the assets keep their samples (the default). A
  // program that plays no sound (headless, no sound file) needs only their
  // lengths, for what waits for a sound to end; the samples of a table's
  // clips would be most of its memory. Clips already loaded stay as they are.
  static void KeepAudioSamples(bool keep);
  static bool keepsAudioSamples();
  static void ClearCache();
};

}  // namespace kalvora::engine
