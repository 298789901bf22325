// Screenshots of the bench drawn by the real renderer into memory and
// written as PNG files: read back, they have the canvas's size and the card
// areas hold the dealt faces (checked against the face pictures themselves).
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/engine/GameObject.h"
#include "platform/sdl/Offscreen.h"
#include "scene/practice/Bench.h"
#include "support/Screenshots.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::Bench;
using kalvora::testing::C;
using kalvora::testing::kDealSeconds;
using kalvora::testing::Mean;
using kalvora::testing::OnScreen;
using kalvora::testing::Picture;
using kalvora::testing::Rgb;
using kalvora::testing::ShotTest;

namespace {

class ScreenshotTest : public ShotTest<Bench> {
 protected:
  // Every dealt card shows its own face where it lies: patches at its left
  // margin and at its top-left index match the face picture there, and not
  // the back.
  void ExpectFaces(SDL_Surface* shot) {
    Picture back(Assets::LoadSprite("Cards/Close")->file);
    ASSERT_NE(back.s, nullptr);
    int checked = 0;
    for (auto* p : bench->players)
      for (auto* c : p->cards) {
        ASSERT_TRUE(c->isOpen());
        Picture face(Assets::LoadSprite(CardObject::FacePath(c->card))->file);
        ASSERT_NE(face.s, nullptr);
        // The left quarter of every card is uncovered (the next one lies to
        // its right): its margin (cream on a face, red on the back) and its
        // index (the rank and suit in the corner).
        const float k = face.s->w / c->gameObject()->size().x;
        auto patch = [&](const Picture& pic, float fx, float fy, int radius) {
          return Mean(pic.s, fx * pic.s->w, (1 - fy) * pic.s->h, static_cast<int>(radius * k));
        };
        SDL_FPoint margin = OnScreen(c->gameObject(), 0.08f, 0.5f);
        Rgb seen = Mean(shot, margin.x, margin.y, 2);
        EXPECT_LT(seen.Distance(patch(face, 0.08f, 0.5f, 2)), 30) << c->gameObject()->name;
        EXPECT_GT(seen.Distance(patch(back, 0.08f, 0.5f, 2)), 80) << c->gameObject()->name;
        SDL_FPoint index = OnScreen(c->gameObject(), 0.12f, 0.84f);
        EXPECT_LT(Mean(shot, index.x, index.y, 5).Distance(patch(face, 0.12f, 0.84f, 5)), 40)
            << c->gameObject()->name;
        ++checked;
      }
    EXPECT_EQ(checked, 15);
  }
};

TEST_F(ScreenshotTest, AfterTheDealTheSeatsShowTheirFaces) {
  Load();
  DealAll(0);
  ASSERT_TRUE(bench->resultBtn->activeSelf());
  auto shot = Shoot("dealt.png");
  ASSERT_NE(shot->s, nullptr);
  EXPECT_EQ(shot->s->w, 1920);
  EXPECT_EQ(shot->s->h, 1080);
  ExpectFaces(shot->s);
  // The table lies under it all: its felt in the middle, left of the deck.
  Rgb felt = Mean(shot->s, 700, 560, 3);
  EXPECT_GT(felt.g, felt.r + 40);
}

TEST_F(ScreenshotTest, AfterTheResultTheWinnerWearsTheCrown) {
  Load();
  DealAll(0);
  Rig({{C("2S"), C("7H"), C("9C")},
       {C("AS"), C("AH"), C("AD")},
       {C("KS"), C("QS"), C("JS")},
       {C("4D"), C("4C"), C("9H")},
       {C("3H"), C("8H"), C("QH")}});
  Click("Canvas/ResultBtn");
  world.Advance(2.0);  // the win burst has faded
  auto shot = Shoot("result.png");
  ASSERT_NE(shot->s, nullptr);
  EXPECT_EQ(shot->s->w, 1920);
  EXPECT_EQ(shot->s->h, 1080);
  ExpectFaces(shot->s);
  // The crown over the winner (seat 2) and none over seat 1.
  Picture crown(Assets::LoadSprite("UI/Crown")->file);
  ASSERT_NE(crown.s, nullptr);
  auto crownAt = [&](size_t seat) {
    const GameObject* win = bench->players[seat]->winParticle;
    Rect r = win->WorldRect();
    return Mean(shot->s, r.x + r.width / 2, 1080 - (r.y + r.height * 0.35f), 3);
  };
  Rgb want = Mean(crown.s, crown.s->w / 2.f, crown.s->h * 0.65f, 4);
  EXPECT_LT(crownAt(1).Distance(want), 45);
  EXPECT_GT(crownAt(0).Distance(want), 45);
  // The result line is written across the middle in white.
  Rect msg = bench->messageLbl->gameObject()->WorldRect();
  int white = 0;
  SDL_LockSurface(shot->s);
  for (int y = static_cast<int>(1080 - msg.y - msg.height); y < 1080 - msg.y; ++y)
    for (int x = static_cast<int>(msg.x); x < msg.x + msg.width; ++x) {
      Uint8 r, g, b;
      SDL_GetRGB(static_cast<const Uint32*>(shot->s->pixels)[y * (shot->s->pitch / 4) + x],
                 shot->s->format, &r, &g, &b);
      if (r > 230 && g > 230 && b > 230) ++white;
    }
  SDL_UnlockSurface(shot->s);
  EXPECT_GT(white, 800);
}

}  // namespace
