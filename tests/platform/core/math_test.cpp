// Rotation conventions the scene data is authored in, and the interpolation helpers.
#include "platform/core/math.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

// The tolerance is absolute and applies to each component separately, so callers comparing degrees
// instead of unit vectors pass a wider one.
void expectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

struct TurnCase {
    Vec3 euler;
    Vec3 axis;
    Vec3 expected;
};

class EulerTurns : public ::testing::TestWithParam<TurnCase> {};

// Turning an axis and comparing the result tests the convention itself. Quaternion components
// would be a poor measure, since q and -q are the same rotation.
TEST_P(EulerTurns, TurnAxesAsAuthored) {
    const TurnCase c = GetParam();
    expectNear(Quat::euler(c.euler) * c.axis, c.expected);
}

// The last two cases pin the order. With {90, 90, 0}, pitch first takes +Z down to -Y, which yaw
// about Y leaves alone; yaw first would end at +X instead.
INSTANTIATE_TEST_SUITE_P(
    Core, EulerTurns,
    ::testing::Values(TurnCase{{0, 90, 0}, Vec3::forward(), {1, 0, 0}}, // positive yaw turns right
                      TurnCase{{0, -90, 0}, Vec3::forward(), {-1, 0, 0}},
                      TurnCase{{0, 180, 0}, Vec3::forward(), {0, 0, -1}},
                      TurnCase{{-90, 0, 0}, Vec3::forward(), {0, 1, 0}}, // negative pitch looks up
                      TurnCase{{0, 0, 90}, Vec3::right(), {0, 1, 0}},    // positive roll lifts +X
                      // roll first, then pitch, then yaw
                      TurnCase{{90, 90, 0}, Vec3::forward(), {0, -1, 0}},
                      TurnCase{{0, 90, 90}, Vec3::right(), {0, 1, 0}}));

class EulerRoundTrip : public ::testing::TestWithParam<Vec3> {};

TEST_P(EulerRoundTrip, EulerAnglesGivesBackTheAngles) {
    const Vec3 e = GetParam();
    const Quat q = Quat::euler(e);
    const Vec3 back = q.eulerAngles();
    // Brings an angle into [0, 360): -20 stays -20 in the inner fmod, becomes 340 after the
    // addition, and the outer fmod turns a full 360 back into 0.
    auto wrap = [](float d) { return std::fmod(std::fmod(d, 360.0f) + 360.0f, 360.0f); };
    expectNear(back, {wrap(e.x), wrap(e.y), wrap(e.z)}, 1e-2f);
    EXPECT_LT(angleBetween(Quat::euler(back), q), 1e-2f);
}

// Pitch stays strictly between -90 and 90, where a rotation has one set of wrapped angles. Beyond
// that, pitch 100 would equal pitch 80 with yaw and roll both at 180.
INSTANTIATE_TEST_SUITE_P(Core, EulerRoundTrip,
                         ::testing::Values(Vec3{0, 0, 0}, Vec3{0, 90, 0}, Vec3{30, 45, 60},
                                           Vec3{-20, 300, 10}, Vec3{80, 190, 350}, Vec3{-85, -45, 170},
                                           Vec3{10, 359, 1}));

// At a pitch of 90 or -90, yaw and roll turn about the same line, so many pairs describe one
// rotation. The test therefore compares the rebuilt rotations and not the angles.
TEST(Math, EulerAnglesNearStraightUpStillDescribesTheRotation) {
    for (Vec3 e : {Vec3{90, 30, 0}, Vec3{-90, 45, 20}, Vec3{89.999f, 10, 5}}) {
        const Quat q = Quat::euler(e);
        EXPECT_LT(angleBetween(Quat::euler(q.eulerAngles()), q), 0.05f) << e.x << " " << e.y << " " << e.z;
    }
}

TEST(Math, InterpolationClampsAndMoveTowardsStopsOnTarget) {
    EXPECT_FLOAT_EQ(lerp(2, 4, 0.5f), 3);
    EXPECT_FLOAT_EQ(lerp(2, 4, -1), 2);
    EXPECT_FLOAT_EQ(lerp(2, 4, 7), 4);
    EXPECT_FLOAT_EQ(moveTowards(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(moveTowards(0, -10, 3), -3);
    // The step is a maximum: 9 plus 3 would overshoot to 12, so the result stops at 10.
    EXPECT_FLOAT_EQ(moveTowards(9, 10, 3), 10);
    expectNear(moveTowards(Vec3{0, 0, 0}, Vec3{0, 0, 10}, 4), {0, 0, 4});
    expectNear(moveTowards(Vec3{0, 0, 0}, Vec3{0, 0, 1}, 4), {0, 0, 1});
    const Quat a = Quat::euler(0, 0, 0), b = Quat::euler(0, 90, 0);
    // Halfway between two rotations nlerp is exact by symmetry, which is why 45 degrees can be
    // expected here; at other fractions it drifts from an even turn.
    EXPECT_LT(angleBetween(nlerp(a, b, 0.5f), Quat::euler(0, 45, 0)), 1e-2f);
    EXPECT_LT(angleBetween(nlerp(a, b, 2), b), 1e-2f);
    EXPECT_NEAR(angleBetween(a, b), 90, 1e-3);
}

} // namespace
} // namespace ht
