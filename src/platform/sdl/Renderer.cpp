/*
 * Turns the element tree into a frame, and works out where the canvas and a drop-down's rows lie.
 * Draw walks the roots to collect commands, resolves them, asks dirty_ which rectangles changed
 * and executes the commands for those alone. The command lists are rebuilt on each call, while the
 * caches live on between calls until they are trimmed or cleared.
 */
#include "platform/sdl/Renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/sdl/RendererParts.h"

namespace kalvora::sdl {

using engine::Color;
using engine::GameObject;
using engine::Rect;
using engine::Vec2;
using renderer::ComponentOf;

namespace {

// Each match overwrites out, so the last open drop-down in depth-first order wins. An inactive
// object hides its whole subtree.
void FindOpen(const GameObject& go, engine::Dropdown*& out) {
  if (go.destroyed() || !go.activeSelf()) return;
  if (auto* dd = ComponentOf<engine::Dropdown>(go); dd && dd->expanded) out = dd;
  for (const auto& c : go.children()) FindOpen(*c, out);
}

}  // namespace

// ------------------------------------------------------------- geometry ---

CanvasView CanvasView::Fit(int width, int height) {
  CanvasView v;
  v.outputWidth = std::max(1, width);
  v.outputHeight = std::max(1, height);
  // The tighter side decides: 1600 x 1200 gives min(0.833, 1.111), so the canvas is 900 pixels
  // high with bars of 150 above and below.
  v.scale = std::min(v.outputWidth / kCanvasWidth, v.outputHeight / kCanvasHeight);
  v.offsetX = (v.outputWidth - kCanvasWidth * v.scale) / 2;
  v.offsetY = (v.outputHeight - kCanvasHeight * v.scale) / 2;
  return v;
}

Rect DropdownOptionRect(const engine::Dropdown& dd, int index) {
  Rect r = dd.gameObject() ? dd.gameObject()->WorldRect() : Rect{};
  const float n = static_cast<float>(dd.options.size());
  // y runs up. The list goes above only if it would leave the canvas below and fits above: with
  // r.y 100, height 40 and 5 options, 100 - 200 is negative and 340 is within 1080. With room on
  // neither side it stays below.
  const bool below = r.y - n * r.height >= 0 || r.y + r.height + n * r.height > kCanvasHeight;
  if (below) return {r.x, r.y - (index + 1) * r.height, r.width, r.height};
  // Counted from the far end, so option 0 is the top row here too.
  return {r.x, r.y + r.height + (n - 1 - index) * r.height, r.width, r.height};
}

int DropdownOptionAt(const engine::Dropdown& dd, Vec2 p) {
  for (int i = 0; i < static_cast<int>(dd.options.size()); ++i)
    if (DropdownOptionRect(dd, i).Contains(p)) return i;
  return -1;
}

engine::Dropdown* OpenDropdown(engine::Engine& engine) {
  engine::Dropdown* out = nullptr;
  for (const GameObject* r : engine.DrawOrder()) FindOpen(*r, out);
  return out;
}

// ---------------------------------------------------------------- frame ---

Renderer::Renderer(SDL_Renderer* target) : target_(target) {
  commands_.reserve(1024);
  vertices_.reserve(512);
  clips_.reserve(16);
  missedLast_.reserve(256);
  missedNow_.reserve(256);
}

Renderer::~Renderer() {
  ClearCaches();
}
bool Renderer::Draw(engine::Engine& engine, bool force) {
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(target_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return false;
  ++pass_;
  view_ = CanvasView::Fit(ow, oh);
  commands_.clear();
  vertices_.clear();
  clips_.clear();
  openLists_.clear();
  Walk w{view_};
  for (const GameObject* root : engine.DrawOrder())
    Visit(w, *root, Xform{}, {kCanvasWidth, kCanvasHeight}, {0, 0}, 1, -1);
  // Emitted after the whole tree, so that open lists lie over it.
  for (const auto* dd : openLists_) EmitDropdownList(w, *dd, 1);
  EmitFocusRing(w, engine);
  stats_.commands = commands_.size();

  Resolve();
  const auto& rects = dirty_.Finish(force || !drewOnce_ || !retained_);
  if (rects.empty()) {
    --pass_;  // an undrawn frame does not count towards holding still
    stats_.skipped += 1;
    return false;
  }
  drewOnce_ = true;
  Execute(rects);
  stats_.draws += 1;
  stats_.lastPixels = dirty_.area();
  stats_.pixels += static_cast<double>(stats_.lastPixels);
  // Undrawn frames take their pass back, so trimming comes once in 120 drawn ones. The sizes are
  // read afterwards to show what was kept.
  if (pass_ % 120 == 0) Evict();
  stats_.bakedBytes = bakedBytes_;
  stats_.cachedTexts = texts_.size();
  stats_.pictureBytes = pictureBytes_;
  stats_.textureBytes = textureBytes_;
  return true;
}

void Renderer::Retarget(SDL_Renderer* target) {
  // The cached textures were made with the old target, so they go before it is replaced.
  ClearCaches();
  target_ = target;
}

}  // namespace kalvora::sdl
