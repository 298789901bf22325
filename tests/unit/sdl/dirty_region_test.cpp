// The dirty tracking on its own: which rectangles a frame redraws given its
// commands and the last frame's.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/DirtyRegion.h"

using kalvora::sdl::DirtyRegion;

namespace {

// One draw command as the tracker sees it. A box with the same look and bounds in both frames
// counts as unchanged, so a new colour is modelled by a new look number, such as 2 becoming 3.
struct Item {
  uint64_t look;
  SDL_Rect bounds;
  // False stands for a picture that can't be redrawn in part: once a change touches it, its whole
  // bounds must be redrawn.
  bool exact = true;
};

// Runs one Begin, Add, Finish cycle; the order of items is the drawing order. Callers copy the
// returned list if they need it after the next frame.
const std::vector<SDL_Rect>& Frame(DirtyRegion& d, const std::vector<Item>& items,
                                   bool full = false, int w = 1000, int h = 1000) {
  d.Begin(w, h);
  for (const Item& i : items) d.Add(i.look, i.bounds, i.exact);
  return d.Finish(full);
}

// True only if a single rectangle covers r; an r covered jointly by two neighbours fails.
bool Holds(const std::vector<SDL_Rect>& rects, const SDL_Rect& r) {
  for (const SDL_Rect& o : rects)
    if (r.x >= o.x && r.y >= o.y && r.x + r.w <= o.x + o.w && r.y + r.h <= o.y + o.h) return true;
  return false;
}

// Rectangles that merely share an edge pass, since SDL finds no intersection of zero width or
// height.
bool Disjoint(const std::vector<SDL_Rect>& rects) {
  for (size_t i = 0; i < rects.size(); ++i)
    for (size_t j = i + 1; j < rects.size(); ++j)
      if (SDL_HasIntersection(&rects[i], &rects[j])) return false;
  return true;
}

const SDL_Rect kBack{0, 0, 1000, 1000};

TEST(DirtyRegionTest, TheFirstFrameAndANewSizeAreDrawnWhole) {
  DirtyRegion d;
  auto r = Frame(d, {{1, kBack}});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].w, 1000);
  EXPECT_TRUE(Frame(d, {{1, kBack}}).empty());
  // The commands are the same as before, so only the new output size can cause this redraw.
  r = Frame(d, {{1, kBack}}, false, 800, 600);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].w, 800);
  EXPECT_EQ(Frame(d, {{1, kBack}}, true, 800, 600).size(), 1u);  // forced
}

// Each case: the last frame's commands, this frame's, what must be redrawn
// and what must not.
struct Case {
  const char* what;
  std::vector<Item> last, now;
  std::vector<SDL_Rect> redrawn;
  SDL_Rect untouched;
};

TEST(DirtyRegionTest, WhatChangedIsRedrawnAndNothingElse) {
  // a spans 100 to 150 and over spans 120 to 170 on both axes, so swapping their order can only
  // change the shared 30 by 30 square at 120,120.
  const SDL_Rect a{100, 100, 50, 50}, b{600, 600, 40, 40}, over{120, 120, 50, 50};
  const std::vector<Case> cases = {
      {"a box moved", {{1, kBack}, {2, a}}, {{1, kBack}, {2, b}}, {a, b}, {300, 300, 100, 100}},
      {"a colour changed", {{1, kBack}, {2, a}}, {{1, kBack}, {3, a}}, {a}, b},
      {"a box went", {{1, kBack}, {2, a}, {4, b}}, {{1, kBack}, {4, b}}, {a}, b},
      {"a box came", {{1, kBack}}, {{1, kBack}, {2, a}}, {a}, b},
      {"two boxes swapped places in the order",
       {{1, kBack}, {2, a}, {3, over}},
       {{1, kBack}, {3, over}, {2, a}},
       {{120, 120, 30, 30}},
       b},
      {"two equal boxes, one moved",
       {{1, kBack}, {2, a}, {2, a}},
       {{1, kBack}, {2, a}, {2, b}},
       {b},
       {300, 300, 100, 100}},
      {"a scaled picture under a change is redrawn whole",
       {{1, kBack}, {5, {50, 50, 300, 300}, false}, {2, a}},
       {{1, kBack}, {5, {50, 50, 300, 300}, false}, {3, a}},
       {{50, 50, 300, 300}},
       b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DirtyRegion d;
    // Primes the tracker: a first frame is drawn whole, so only the second one shows what the
    // comparison finds.
    Frame(d, c.last);
    const auto rects = Frame(d, c.now);
    ASSERT_FALSE(rects.empty());
    EXPECT_TRUE(Disjoint(rects));
    for (const SDL_Rect& r : c.redrawn) EXPECT_TRUE(Holds(rects, r));
    for (const SDL_Rect& r : rects) EXPECT_FALSE(SDL_HasIntersection(&r, &c.untouched));
  }
}

TEST(DirtyRegionTest, ScatteredChangesBecomeAFewDisjointRectangles) {
  DirtyRegion d;
  std::vector<Item> last{{1, kBack}}, now{{1, kBack}};
  // Each box has its own look number and moves by 3,2, so its old and new places together fit in
  // 15 by 14 pixels.
  for (int i = 0; i < 40; ++i) {
    const int x = (i * 97) % 900, y = (i * 61) % 900;
    last.push_back({100u + i, {x, y, 12, 12}});
    now.push_back({100u + i, {x + 3, y + 2, 12, 12}});
  }
  Frame(d, last);
  const auto rects = Frame(d, now);
  EXPECT_LE(rects.size(), DirtyRegion::kMaxRects);
  EXPECT_TRUE(Disjoint(rects));
  // Starts at 1 because item 0 is the unchanged background.
  for (size_t i = 1; i < now.size(); ++i) {
    EXPECT_TRUE(Holds(rects, last[i].bounds));
    EXPECT_TRUE(Holds(rects, now[i].bounds));
  }
  // Read before the next Frame call, while it still describes the scattered changes.
  EXPECT_LT(d.area(), 1000L * 1000 / 2);
  // Most of the output changing is drawn whole.
  const auto whole = Frame(d, {{1, kBack}, {7, {0, 0, 900, 900}}});
  // The new box covers 810,000 of 1,000,000 pixels, yet the one rectangle returned is 1000 wide,
  // not 900.
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].w, 1000);
}

}  // namespace
