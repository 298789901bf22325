/*
 * Checks easing curves against formulas written out here, then how tweens move objects over
 * simulated time. A tween is created on a target, configured by chained calls and driven by
 * advancing the world. The tests then look at the target's rectangle, the completion callback and
 * the engine's list of tweens. Exact comparisons are mostly kept for finished tweens, which must
 * land on their target value; values read on the way get a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/headless/TestWorld.h"

using namespace kalvora::engine;

namespace {

TEST(EasingTest, CurvesMatchTheirFormulasAndEndpoints) {
  const float s = 1.70158f;
  for (float t : {0.1f, 0.25f, 0.5f, 0.8f, 0.95f}) {
    float u = t - 1;
    // The curve passes its target before settling: at t = 0.5, u is -0.5 and the result is about
    // 1.088.
    EXPECT_NEAR(Evaluate(Ease::OutBack, t), u * u * ((s + 1) * u + s) + 1, 1e-6f) << t;
  }
  // In-out bounce: half an in-bounce, then half an out-bounce.
  auto outBounce = [](float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    float u;
    // The comma operator assigns u first and then returns the expression after it.
    if (t < 2 / d) return u = t - 1.5f / d, n * u * u + 0.75f;
    if (t < 2.5f / d) return u = t - 2.25f / d, n * u * u + 0.9375f;
    return u = t - 2.625f / d, n * u * u + 0.984375f;
  };
  for (float t : {0.1f, 0.3f, 0.45f, 0.5f, 0.6f, 0.75f, 0.9f}) {
    // For t = 0.3 the first half applies: outBounce(0.4) is 0.91, so the value is (1 - 0.91) / 2 =
    // 0.045. At 0.5 the second half takes over with outBounce(0) = 0 and gives one half.
    float expected = t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
    EXPECT_NEAR(Evaluate(Ease::InOutBounce, t), expected, 1e-6f) << t;
  }
  // Walks the enum by number, so it relies on values without gaps and reaches no curve placed
  // after InOutElastic.
  for (int e = 0; e <= static_cast<int>(Ease::InOutElastic); ++e) {
    EXPECT_EQ(Evaluate(static_cast<Ease>(e), 0), 0.f);
    EXPECT_EQ(Evaluate(static_cast<Ease>(e), 1), 1.f);
  }
  EXPECT_NEAR(Evaluate(Ease::InOutQuad, 0.25f), 0.125f, 1e-6f);
  Ease parsed;
  ASSERT_TRUE(EaseFromName("InOutBounce", parsed));
  EXPECT_EQ(parsed, Ease::InOutBounce);
  EXPECT_FALSE(EaseFromName("Wobble", parsed));
}

TEST(TweensTest, EndExactlyOnTargetsWhateverTheCurve) {
  TestWorld world;
  auto* go = world.engine().CreateObject("Card");
  auto* go2 = world.engine().CreateObject("Chip");
  DOMove(go, {123.456f, 789.012f}, 0.37f).SetEase(Ease::OutElastic);
  DOScale(go2, 1.7f, 0.2f).SetEase(Ease::OutBack);
  DORotate(go2, 90, 0.3f).SetEase(Ease::InOutBounce);
  DOSize(go, {77, 33}, 0.1f).SetDelay(0.2f);
  float v = 0;
  DOValue(go, 0, 5, 0.5f, [&](float x) { v = x; }).SetEase(Ease::InBack);
  world.Advance(1);
  // A world position goes through the parent chain: equal to float precision.
  EXPECT_NEAR(go->position().x, 123.456f, 1e-4f);
  EXPECT_NEAR(go->position().y, 789.012f, 1e-4f);
  EXPECT_EQ(go2->rect.localScale, (Vec3{1.7f, 1.7f, 1.7f}));
  EXPECT_EQ(go2->rect.localRotation, 90.f);
  EXPECT_EQ(go->size(), (Vec2{77, 33}));
  EXPECT_EQ(v, 5.f);
  EXPECT_EQ(world.engine().tweens().size(), 0u);
}

TEST(TweensTest, DelayHoldsTheStartAndTheStartIsReadWhenItBegins) {
  TestWorld world(0.1);
  auto* go = world.engine().CreateObject("X");
  DOLocalMove(go, {100, 0}, 1).SetDelay(0.5f).SetEase(Ease::Linear);
  world.Advance(0.3);
  go->rect.anchoredPosition = {50, 0};  // moved before the tween starts
  world.Advance(0.2);
  EXPECT_FLOAT_EQ(go->rect.anchoredPosition.x, 50);
  world.Advance(0.5);
  // Halfway from 50 to 100. A start read at creation, when x was 0, would give 50 here.
  EXPECT_NEAR(go->rect.anchoredPosition.x, 75, 1e-3);
}

TEST(TweensTest, KillWithCompleteRunsTheCallbackOnceWithoutDoesNot) {
  TestWorld world;
  auto* go = world.engine().CreateObject("X");
  int completed = 0;
  DOLocalMove(go, {10, 10}, 5).OnComplete([&] { ++completed; });
  world.Advance(0.5);
  EXPECT_EQ(world.engine().tweens().Kill(go, true), 1);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(go->rect.anchoredPosition, (Vec2{10, 10}));
  world.Advance(6);
  EXPECT_EQ(completed, 1);

  auto t = DOLocalMove(go, {0, 0}, 5).OnComplete([&] { ++completed; });
  world.Advance(0.5);
  t.Kill(false);
  world.Advance(6);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(t.IsActive());
  // Killed without completing, the tween leaves the object where it was after 0.5 s, short of the
  // target.
  EXPECT_NE(go->rect.anchoredPosition, (Vec2{0, 0}));
}

TEST(TweensTest, LoopsRestartAndYoyo) {
  TestWorld world(0.05);
  auto* a = world.engine().CreateObject("A");
  auto* b = world.engine().CreateObject("B");
  int doneA = 0;
  DOLocalMove(a, {100, 0}, 1).SetEase(Ease::Linear).SetLoops(2, LoopType::Restart).OnComplete([&] {
    ++doneA;
  });
  DOLocalMove(b, {100, 0}, 1).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
  world.Advance(1.5);
  // Both read 50 on the second pass, one going up from 0 again and the other coming back from 100;
  // the end values below tell them apart.
  EXPECT_NEAR(a->rect.anchoredPosition.x, 50, 1e-3);
  EXPECT_NEAR(b->rect.anchoredPosition.x, 50, 1e-3);
  world.Advance(1);
  EXPECT_EQ(doneA, 1);
  EXPECT_EQ(a->rect.anchoredPosition.x, 100);
  EXPECT_EQ(b->rect.anchoredPosition.x, 0);
  auto* c = world.engine().CreateObject("C");
  DORotate(c, 360, 1).SetLoops(-1);
  world.Advance(10);
  // A loop count of -1 has no end: ten durations later the tween is still active.
  EXPECT_EQ(world.engine().tweens().ActiveCount(c), 1);
}

TEST(TweensTest, RealTimeTweensIgnoreTimeScaleAndDeadTargetsKillTheirTweens) {
  TestWorld world;
  auto* a = world.engine().CreateObject("A");
  auto* b = world.engine().CreateObject("B");
  DOLocalMove(a, {100, 0}, 1).SetUpdate(true);
  DOLocalMove(b, {100, 0}, 1);
  Time::SetTimeScale(0);
  world.Advance(1.1);
  EXPECT_EQ(a->rect.anchoredPosition.x, 100);
  // This tween's clock stands still at scale 0, while the real-time one has run its full second.
  EXPECT_EQ(b->rect.anchoredPosition.x, 0);
  int completed = 0;
  DOLocalMove(a, {0, 0}, 1).SetUpdate(true).OnComplete([&] { ++completed; });
  world.engine().DestroyImmediate(a);
  world.Advance(2);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(world.engine().tweens().ActiveCount(a), 0);
}

}  // namespace
