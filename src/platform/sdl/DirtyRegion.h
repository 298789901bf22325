// Which parts of the output a frame must redraw: the frame's drawing commands
// compared with the last drawn frame's.
//
// Each command comes as its look (a hash of everything that decides its
// pixels: picture, source part, place, size, turn, colour, clip) and the
// pixels it may touch. A pixel looks the same as in the last frame when the
// same looks cover it in the same order, so the region to redraw is:
//   - the pixels of every command of the last frame that has no equal in this
//     one (it moved, changed or went), and of every command of this one that
//     has none in the last (it moved, changed or came);
//   - the pixels of a command that kept its look but now comes before one it
//     used to follow (a change of drawing order shows where both lie).
// The region is a few disjoint rectangles: overlapping ones are joined (a
// pixel drawn twice would blend twice), near ones too while the join wastes
// little, and when they would cover most of the output it is redrawn whole.
//
// A command whose pixels depend on where a clip cuts it (SDL scales and
// turns a picture from the part of it left after clipping, so a cut one
// samples its source differently) is never cut by the region: a rectangle
// it reaches grows to hold all of it.
//
// No allocation once the vectors have grown to a frame's size.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace kalvora::sdl {

class DirtyRegion {
 public:
  DirtyRegion();

  // A new frame onto an output of this size.
  void Begin(int width, int height);
  // One command of the frame, in drawing order. bounds: the pixels it may
  // touch (already cut to its clip). exact: its pixels stay the same when a
  // clip cuts it.
  void Add(uint64_t look, SDL_Rect bounds, bool exact);
  // The rectangles to redraw (none: the frame looks like the last one).
  // full: redraw everything (the first frame, a lost or resized target).
  const std::vector<SDL_Rect>& Finish(bool full);
  const std::vector<SDL_Rect>& rects() const { return rects_; }
  // Pixels in the rectangles of the last Finish.
  long area() const;

  // Joins overlapping rectangles, and near ones while the join wastes little,
  // until none overlap; at most kMaxRects are kept. Exposed for tests.
  static void Merge(std::vector<SDL_Rect>& rects);
  static constexpr size_t kMaxRects = 12;

 private:
  struct Item {
    uint64_t key;
    SDL_Rect bounds;
    bool exact;
  };
  void Dirty(const SDL_Rect& r);
  bool Close();

  int width_ = 0, height_ = 0;
  int lastWidth_ = -1, lastHeight_ = -1;
  std::vector<Item> last_, now_;
  std::vector<std::pair<uint64_t, uint32_t>> lastSorted_;  // key, index in last_
  std::vector<uint8_t> matched_;
  std::vector<SDL_Rect> rects_;
};

}  // namespace kalvora::sdl
