// Draws the element tree of an engine with an SDL renderer: a window's, or
// the software renderer of an offscreen surface (screenshots, benchmarks).
//
// The 1920 x 1080 reference canvas (y up) is letterboxed into the output.
// Roots are drawn in the engine's DrawOrder (the scene, then what persists
// over every scene), each depth first, with the canvas-group alpha above it:
//   Image      sprite or plain colour; Simple (optionally aspect-kept),
//              Sliced (corners of half the sprite's shorter side kept whole),
//              Filled (horizontal, vertical, radial 90/180/360); scale and
//              rotation from the whole chain of parents
//   RawImage   its texture's pixels, uploaded again when their version changes
//   Text       rich-text runs through SDL2_ttf, wrapped at the element's
//              width, glyph texts as the Icons/* pictures; an InputField's
//              first Text child shows the field's display text (the
//              placeholder half transparent), a Dropdown's its caption
//   Toggle     a child named "Checkmark" only while the toggle is on
//   Slider     a child named "Fill" cut to the slider's value
//   ScrollRect children of its viewport clipped to the viewport
//   ParticleEffect  its live particles as soft dots
//   Dropdown   while open, its list over everything (see DropdownOptionRect)
//
// Only what changed is drawn again: each command's look and pixels are
// compared with the last drawn frame's (DirtyRegion), and the commands that
// reach the changed rectangles are drawn again inside them, onto what the
// target kept of the last frame. Nothing is drawn when nothing changed. A
// target that keeps nothing between frames (SetRetained(false)), a new size,
// a forced frame and the first one are drawn whole. Pictures are uploaded once per file;
// a sprite that holds still at a size or angle other than its own is
// resampled once into a texture of that size (area averaging, bilinear
// turning) and then copied 1:1, so a steady frame neither scales nor turns
// anything and allocates nothing.
//
// Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "platform/sdl/DirtyRegion.h"
#include "platform/sdl/Pixels.h"
#include "platform/sdl/TextLayout.h"

namespace kalvora::sdl {

inline constexpr float kCanvasWidth = 1920;
inline constexpr float kCanvasHeight = 1080;

// Where the canvas lies in an output of some size: centred, as large as fits.
struct CanvasView {
  int outputWidth = 1920;
  int outputHeight = 1080;
  float scale = 1;                 // pixels per canvas unit
  float offsetX = 0, offsetY = 0;  // pixels of the canvas's top-left corner

  static CanvasView Fit(int width, int height);
  SDL_FPoint ToPixels(engine::Vec2 canvas) const {
    return {offsetX + canvas.x * scale, offsetY + (kCanvasHeight - canvas.y) * scale};
  }
  engine::Vec2 ToCanvas(float px, float py) const {
    return {(px - offsetX) / scale, kCanvasHeight - (py - offsetY) / scale};
  }
};

// The open list of a drop-down: one row per option, as large as the
// drop-down itself, below it (above when the canvas has no room below).
engine::Rect DropdownOptionRect(const engine::Dropdown& dropdown, int index);
// The option row at a canvas point, or -1.
int DropdownOptionAt(const engine::Dropdown& dropdown, engine::Vec2 canvasPoint);
// The open drop-down of the engine's tree (the last one drawn), or nullptr.
engine::Dropdown* OpenDropdown(engine::Engine& engine);

class Renderer {
 public:
  explicit Renderer(SDL_Renderer* target);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws the tree into the target (not presented). Returns false, leaving
  // the target alone, when nothing would change and force is false.
  bool Draw(engine::Engine& engine, bool force = false);
  // The rectangles of the output the last Draw changed (the whole output
  // when it drew all, none when it drew nothing): what a window shows anew.
  const std::vector<SDL_Rect>& drawnRects() const { return dirty_.rects(); }
  // Whether the target still holds the last frame when the next is drawn
  // (a surface does; a GPU's back buffer after presenting does not).
  void SetRetained(bool retained) { retained_ = retained; }
  // The target was replaced (a window's surface after a resize): every
  // texture of the old one is gone, the next frame is drawn whole.
  void Retarget(SDL_Renderer* target);
  // A picture waits to be resampled: the next Draw improves the frame even
  // if nothing else changes.
  bool wantsRefine() const { return refine_; }
  const CanvasView& view() const { return view_; }

  struct Stats {
    size_t commands = 0;
    size_t textRenders = 0;   // texts laid out and drawn anew, in all
    size_t bakes = 0;         // pictures resampled, in all
    size_t draws = 0;         // frames drawn
    size_t skipped = 0;       // frames left alone (nothing changed)
    size_t bakedBytes = 0;    // resampled pictures kept now
    size_t cachedTexts = 0;   // text textures kept now
    size_t pictureBytes = 0;  // pictures' own pixels kept for resampling now
    size_t textureBytes = 0;  // pictures and texts uploaded, now (resampled ones aside)
    long lastPixels = 0;      // pixels the last drawn frame drew again
    double pixels = 0;        // pixels drawn again, in all
  };
  const Stats& stats() const { return stats_; }

  // Drops every cached texture (after the target's textures were lost).
  void ClearCaches();

 private:
  struct Source;
  struct Baked;
  // A picture resampled for one way of drawing it: its size in pixels, its
  // turn (tenths of a degree), nine-slice or not, and its colour multiplied in
  // (so that the copy needs no per-pixel colour work).
  struct BakeKey {
    Source* source;
    int width, height, angle;
    int border;  // nine-slice: the corners' size in output pixels (0: not sliced)
    uint32_t tint;
    bool operator==(const BakeKey&) const = default;
  };
  struct BakeKeyHash {
    size_t operator()(const BakeKey& k) const;
  };
  struct TextEntry;
  struct Command;
  struct Xform;
  struct Walk;

  void Visit(Walk& w, const engine::GameObject& go, const Xform& parent, engine::Vec2 parentSize,
             engine::Vec2 parentPivot, float alpha, int clip);
  void EmitImage(Walk& w, const engine::GameObject& go, const engine::Image& image, const Xform& m,
                 engine::Rect local, float alpha, int clip, float fillLimit);
  void EmitText(Walk& w, const void* key, const std::string& text,
                const std::vector<engine::TextRun>* runs, const engine::Text& style, const Xform& m,
                engine::Rect local, float alpha, int clip);
  void EmitParticles(Walk& w, const engine::ParticleEffect& fx, const Xform& m, float alpha,
                     int clip);
  void EmitDropdownList(Walk& w, const engine::Dropdown& dd, float alpha);
  void EmitFocusRing(Walk& w, engine::Engine& engine);
  void EmitQuad(Walk& w, Source* src, SDL_FRect srcRect, const Xform& m, engine::Rect local,
                engine::Color color, int clip, bool bakeable, float sliceBorder = 0);
  void EmitSolidRect(Walk& w, engine::Rect canvasRect, engine::Color color);

  Source* SpriteSource(const engine::Sprite& sprite);
  Source* TextureSource(const std::shared_ptr<engine::Texture>& texture);
  Source* DotSource();
  Source* SolidSource();
  const Pixels* IconPixels(engine::GlyphIcon icon);
  TextEntry& TextFor(const void* key, const std::string& text,
                     const std::vector<engine::TextRun>* runs, const engine::Text& label,
                     const TextStyle& style);
  SDL_Texture* Upload(const Pixels& pixels);

  void Resolve();
  void Execute(const std::vector<SDL_Rect>& rects);
  void DrawCommand(const Command& c, const SDL_Rect* hole);
  bool HiddenPart(size_t index, SDL_Rect& hole) const;
  void CopyAround(SDL_Texture* texture, const SDL_Rect& dst, const SDL_Rect* hole);
  void DrawSlices(const Command& c);
  static SDL_Rect BakedRect(const Command& c, const Baked& b);
  static bool OneToOne(const Command& c);
  static SDL_Rect SourceRect(const Command& c);
  static SDL_Rect OneToOneRect(const Command& c);
  Baked* FindOrBake(const BakeKey& key, bool& pending);
  const Pixels* PixelsOf(Source& s);
  void Evict();

  SDL_Renderer* target_;
  CanvasView view_;
  Stats stats_;
  bool refine_ = false;
  bool drewOnce_ = false;
  bool retained_ = true;
  DirtyRegion dirty_;
  uint64_t pass_ = 0;

  std::unordered_map<std::string, std::unique_ptr<Source>> files_;
  std::unordered_map<const engine::Texture*, std::unique_ptr<Source>> textures_;
  std::unique_ptr<Source> dot_;
  std::unique_ptr<Source> solid_;
  std::unordered_map<int, Pixels> icons_;
  std::unordered_map<BakeKey, std::unique_ptr<Baked>, BakeKeyHash> baked_;
  size_t bakedBytes_ = 0;
  size_t pictureBytes_ = 0, textureBytes_ = 0;  // counted when caches are trimmed
  size_t bakesThisPass_ = 0;
  // Sizes that missed the resampled cache in the last drawn frame and in
  // this one: one that misses twice running holds still and is resampled.
  std::vector<BakeKey> missedLast_, missedNow_;
  std::unordered_map<const void*, std::unique_ptr<TextEntry>> texts_;

  std::vector<Command> commands_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<SDL_Rect> clips_;
  std::vector<const engine::Dropdown*> openLists_;
};

}  // namespace kalvora::sdl
