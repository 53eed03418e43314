/*
 * Checks shake and punch tweens by running an engine frame by frame and reading the object's
 * position, scale and callback counters. Some cases look at the generated waypoints directly,
 * while the rest start a tween on a fresh object and step past its end. Running through them is
 * one rule: however a tween ends while its object lives, the property returns to the value it had
 * before the first tween.
 */
#include "platform/fx/tween.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ht {
namespace {

// The engine must stay declared before the object reference, because members initialise in
// declaration order and the object is created by that engine.
struct World {
    Engine e;
    GameObject& obj = e.create("Button");
    World() {
        obj.setLocalPosition({10, 20, 0});
        e.runFrames(1);
    }
    // Rounds to whole frames instead of truncating: at 60 frames a second, 0.33 s is 19.8 and runs
    // 20.
    void seconds(float s) { e.runFrames(static_cast<int>(std::lround(s / Engine::kFixedDeltaTime))); }
};

ShakeSettings playButtonShake() {
    ShakeSettings s;
    s.duration = 5;
    s.strength = {20, 10, 0};
    s.vibrato = 10;
    s.randomness = 50;
    s.snapping = false;
    s.fadeOut = true;
    return s;
}

TEST(Shake, MovesWithinItsStrengthAndEndsOnTheStartValueThenCallsBack) {
    World w;
    int done = 0;
    shakePosition(w.obj, playButtonShake(), [&done] { ++done; });
    float widestX = 0;
    bool moved = false;
    // Five seconds are 300 frames, so this stops one short and the callback must still be pending;
    // the two frames after the loop cross the end.
    for (int f = 0; f < 299; ++f) {
        w.e.runFrames(1);
        const Vec3 d = w.obj.localPosition() - Vec3{10, 20, 0};
        EXPECT_LE(std::abs(d.x), 20.0f + 1e-3f);
        EXPECT_LE(std::abs(d.y), 10.0f + 1e-3f);
        EXPECT_FLOAT_EQ(d.z, 0.0f);
        widestX = std::max(widestX, std::abs(d.x));
        moved = moved || d.x != 0 || d.y != 0;
    }
    EXPECT_TRUE(moved);
    EXPECT_GT(widestX, 5.0f);
    EXPECT_EQ(done, 0);
    w.e.runFrames(2);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(w.obj.localPosition(), (Vec3{10, 20, 0}));
    EXPECT_EQ(tweenCount(w.obj), 0u);
}

TEST(Shake, FadingOutShrinksTheOffsetsAndSnappingRoundsThem) {
    Random r;
    r.seed(3);
    ShakeSettings s = playButtonShake();
    const auto pts = shakeWaypoints(s, r);
    ASSERT_EQ(pts.size(), 50u); // ten direction changes a second for five seconds
    EXPECT_EQ(pts.back(), Vec3{});
    // Each axis is divided by its own strength so that x and y weigh the same in the comparison.
    EXPECT_GT(std::hypot(pts[0].x / 20, pts[0].y / 10), std::hypot(pts[40].x / 20, pts[40].y / 10));

    World w;
    s.snapping = true;
    s.duration = 1;
    shakePosition(w.obj, s);
    for (int f = 0; f < 30; ++f) {
        w.e.runFrames(1);
        const Vec3 p = w.obj.localPosition();
        EXPECT_EQ(p.x, std::round(p.x));
        EXPECT_EQ(p.y, std::round(p.y));
    }
}

TEST(Punch, SwingsOutThenBackWithElasticityAndEndsOnTheStartScale) {
    PunchSettings p;
    p.punch = {1.01f, 1.01f, 1.01f};
    p.duration = 0.5f;
    p.vibrato = 0;
    p.elasticity = 0.5f;
    const auto pts = punchWaypoints(p);
    ASSERT_EQ(pts.size(), 2u) << "no vibrato still swings out and back";
    EXPECT_EQ(pts[0], p.punch);
    EXPECT_EQ(pts[1], Vec3{});

    p.vibrato = 10;
    p.duration = 1;
    const auto many = punchWaypoints(p);
    ASSERT_EQ(many.size(), 10u);
    EXPECT_GT(many[0].x, 0);
    EXPECT_LT(many[1].x, 0) << "the swing back overshoots";
    // Elasticity 0.5 limits the swing back to half of the first swing.
    EXPECT_LT(std::abs(many[1].x), many[0].x * 0.5f + 1e-6f);
    EXPECT_LT(many[2].x, many[0].x) << "the swings decay";

    World w;
    int done = 0;
    p.vibrato = 0;
    p.duration = 0.5f;
    punchScale(w.obj, p, [&done] { ++done; });
    // The 0.5 s punch lasts 30 frames with its peak at frame 15, where the scale is near 1 + 1.01;
    // 16 more frames pass the end.
    w.e.runFrames(15);
    EXPECT_GT(w.obj.localScale().x, 1.5f) << "half way the punch is at its height";
    w.e.runFrames(16);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(w.obj.localScale(), Vec3::one());
}

TEST(Tween, RunsOnGameTimeAndPausesWhileItsObjectIsHidden) {
    World w;
    int done = 0;
    ShakeSettings s = playButtonShake();
    s.duration = 1;
    shakePosition(w.obj, s, [&done] { ++done; });
    w.e.setTimeScale(0);
    w.seconds(3);
    EXPECT_EQ(done, 0);
    w.e.setTimeScale(1);
    w.seconds(0.5f);
    w.obj.setActive(false);
    w.seconds(3);
    EXPECT_EQ(done, 0);
    w.obj.setActive(true);
    // Only shown time counts: 0.5 s before hiding plus 0.55 s now makes 1.05 s, just over the
    // duration.
    w.seconds(0.55f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(w.obj.localPosition(), (Vec3{10, 20, 0}));
}

TEST(Tween, ANewTweenOfTheSamePropertyReplacesTheOldFromItsStartValue) {
    World w;
    int first = 0, second = 0;
    shakePosition(w.obj, playButtonShake(), [&first] { ++first; });
    w.seconds(0.33f);
    // The second shake must begin while the object is displaced, otherwise taking the current
    // position as its start would go unnoticed.
    ASSERT_NE(w.obj.localPosition(), (Vec3{10, 20, 0}));
    ShakeSettings s = playButtonShake();
    s.duration = 1;
    shakePosition(w.obj, s, [&second] { ++second; });
    EXPECT_EQ(tweenCount(w.obj), 1u);
    w.seconds(1.1f);
    EXPECT_EQ(first, 0) << "a replaced tween does not complete";
    EXPECT_EQ(second, 1);
    EXPECT_EQ(w.obj.localPosition(), (Vec3{10, 20, 0})) << "no drift";

    // Position and scale run side by side.
    PunchSettings p;
    p.punch = {0.2f, 0.2f, 0.2f};
    shakePosition(w.obj, s);
    punchScale(w.obj, p);
    EXPECT_EQ(tweenCount(w.obj), 2u);
}

TEST(Tween, ACompletionMayStartTheNextPulseAndKillPutsTheValueBack) {
    World w;
    int pulses = 0;
    PunchSettings p;
    p.punch = {0.5f, 0.5f, 0.5f};
    p.duration = 0.25f;
    // The lambda refers to itself by reference, so it must outlive the pulses. Three pulses of
    // 0.25 s end at about 0.75 s, within the second run below.
    std::function<void()> again = [&] {
        if (++pulses < 3) punchScale(w.obj, p, again);
    };
    punchScale(w.obj, p, again);
    w.seconds(1.0f);
    EXPECT_EQ(pulses, 3);
    EXPECT_EQ(w.obj.localScale(), Vec3::one());

    int killed = 0;
    shakePosition(w.obj, playButtonShake(), [&killed] { ++killed; });
    w.seconds(0.2f);
    killTweens(w.obj);
    EXPECT_EQ(killed, 0);
    EXPECT_EQ(w.obj.localPosition(), (Vec3{10, 20, 0}));
    shakePosition(w.obj, playButtonShake(), [&killed] { ++killed; });
    // With true the callback runs inside the call, with no frame in between; the plain kill above
    // left the counter at 0.
    killTweens(w.obj, true);
    EXPECT_EQ(killed, 1);
}

TEST(Tween, DiesWithItsObjectWithoutCallingBack) {
    World w;
    int done = 0;
    shakePosition(w.obj, playButtonShake(), [&done] { ++done; });
    w.e.destroy(w.obj);
    // Longer than the 5 s shake, so a surviving tween would have called back by now.
    w.seconds(6);
    EXPECT_EQ(done, 0);
}

} // namespace
} // namespace ht
