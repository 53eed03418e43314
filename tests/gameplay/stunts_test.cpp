// Stunt scoring on scripted motions: poses step by step with what touches the car, as the
// recorder would feed them.
#include "gameplay/stunts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ht {
namespace {

// The number is how many wheels touch. The flag marks the body touching, so the roof contact has
// it set with no wheels down.
constexpr StuntContact kOnWheels{4, false};
constexpr StuntContact kInAir{0, false};
constexpr StuntContact kOnRoof{0, true};

// Feeds one tracker a continuous motion: `pos` and `rot` carry over between calls, so each
// manoeuvre starts where the last ended.
struct Drive {
    StuntTracker t;
    Vec3 pos{0, 0, 0};
    Quat rot{};
    // One step at rest gives the tracker a pose to measure the first movement from.
    Drive() { t.step(pos, rot, kOnWheels); }

    void roll(int steps, StuntContact c = kOnWheels) {
        for (int i = 0; i < steps; ++i) {
            pos.z += 0.3f;
            t.step(pos, rot, c);
        }
    }
    // `turns` whole turns about the car's own axis `axis` over `steps` steps, in the air.
    void spin(Vec3 axis, float turns, int steps, StuntContact c = kInAir) {
        // Each step turns by an equal share: -2 turns over 90 steps is -8 degrees a step.
        const Quat per = Quat::angleAxis(360.0f * turns / static_cast<float>(steps), axis);
        for (int i = 0; i < steps; ++i) {
            // Multiplying on the right turns about the car's own axis, however it is already
            // tilted; normalising stops rounding from building up.
            rot = (rot * per).normalized();
            pos.z += 0.3f;
            t.step(pos, rot, c);
        }
    }
    std::string names() const {
        std::string s;
        // An event worth 0 points, such as a crash, is listed by name alone.
        for (const StuntEvent& e : t.events())
            s += e.name + (e.points ? " +" + std::to_string(e.points) : "") + "; ";
        return s;
    }
};

TEST(Stunts, AJumpWithNoTurnScoresItsAirTimeOnly) {
    Drive d;
    d.roll(60, kInAir); // a second in the air
    d.roll(5);
    EXPECT_EQ(d.names(), "AIR 1.0 s +100; ");
    EXPECT_EQ(d.t.total(), 100);
}

TEST(Stunts, AHopTooShortIsNoStunt) {
    Drive d;
    d.roll(StuntTracker::kMinAirSteps - 1, kInAir);
    d.roll(5);
    EXPECT_EQ(d.names(), "");
}

TEST(Stunts, AFlipLandedOnFourWheelsScores) {
    Drive d;
    // 10 + 60 steps make 70 / 60 = 1.17 s, shown as 1.2 s and scored as 120. Air time and flip
    // each add one to the combo.
    d.roll(10, kInAir);
    d.spin({1, 0, 0}, 1.0f, 60);
    d.roll(5);
    EXPECT_EQ(d.names(), "AIR 1.2 s +120; FRONTFLIP +1000; ");
    EXPECT_EQ(d.t.combo(), 2);
}

TEST(Stunts, TwoBarrelRollsBackwardsCountAsTwo) {
    Drive d;
    d.spin({0, 0, 1}, -2.0f, 90);
    d.roll(5);
    EXPECT_EQ(d.names(), "AIR 1.5 s +150; 2x BARREL ROLL +2000; ");
}

TEST(Stunts, AFlipEndingOnTheRoofIsACrashAndScoresNothing) {
    Drive d;
    d.roll(10, kInAir);
    d.spin({1, 0, 0}, 0.5f, 50);
    d.roll(3, kOnRoof);
    // The second spent in the air before the roof hit earns nothing, and this one has no landing,
    // so it adds nothing either.
    d.roll(60, kInAir);
    EXPECT_EQ(d.names(), "CRASH; ");
    EXPECT_EQ(d.t.total(), 0);
}

TEST(Stunts, AHalfTurnLandedIsNoFlip) {
    Drive d;
    d.spin({1, 0, 0}, 0.6f, 60);
    d.spin({1, 0, 0}, -0.6f, 5, kOnWheels); // the landing puts it back on its wheels
    d.roll(5);
    EXPECT_EQ(d.names(), "AIR 1.0 s +100; ");
}

TEST(Stunts, ALoopDrivenRoundOnTheWheels) {
    Drive d;
    d.roll(20);
    // The opposite sign to the front flip, so the nose goes up. The wheels stay down throughout,
    // so no air time is listed.
    d.spin({1, 0, 0}, -1.0f, 120, kOnWheels);
    d.roll(20);
    EXPECT_EQ(d.names(), "LOOP +1000; ");
}

TEST(Stunts, AHillIsNoLoop) {
    Drive d;
    // The pitch goes -36, +36, then back to 0 degrees, never near a whole turn.
    d.spin({1, 0, 0}, -0.1f, 30, kOnWheels);
    d.spin({1, 0, 0}, 0.2f, 30, kOnWheels);
    d.spin({1, 0, 0}, -0.1f, 30, kOnWheels);
    EXPECT_EQ(d.names(), "");
}

TEST(Stunts, AWallRideScoresByItsLength) {
    Drive d;
    // A quarter turn puts the car on its side, and the 80 steps that follow cover 24 m at that
    // tilt.
    d.spin({0, 0, 1}, 0.25f, 10, kOnWheels);
    d.roll(80);
    d.spin({0, 0, 1}, -0.25f, 10, kOnWheels);
    d.roll(5);
    ASSERT_EQ(d.t.events().size(), 1u);
    EXPECT_EQ(d.t.events()[0].name.rfind("WALL RIDE", 0), 0u) << d.names();
    EXPECT_GT(d.t.total(), 200);
}

TEST(Stunts, StuntsInARowMakeACombo) {
    Drive d;
    for (int i = 0; i < 3; ++i) {
        d.roll(60, kInAir);
        d.roll(30);
    }
    // The same jump is worth 1, 2, then 3 times its 100 points, because 30 steps on the road keep
    // the combo alive.
    EXPECT_EQ(d.names(), "AIR 1.0 s +100; AIR 1.0 s +200; AIR 1.0 s +300; ");
    EXPECT_EQ(d.t.bestCombo(), 3);
    // Too long on the road: the next jump starts a combo of its own.
    d.roll(StuntTracker::kComboWindowSteps + 1);
    d.roll(60, kInAir);
    d.roll(5);
    EXPECT_EQ(d.t.events().back().points, 100);
}

TEST(Stunts, AFallEndsTheCombo) {
    Drive d;
    d.roll(60, kInAir);
    d.roll(5);
    ASSERT_EQ(d.t.combo(), 1);
    d.pos = {0, 0, 500}; // put back at a checkpoint
    // Stepped directly: about 480 m in one step, against the usual 0.3 m, is what ends the combo,
    // as the contact is still four wheels.
    d.t.step(d.pos, d.rot, kOnWheels);
    EXPECT_EQ(d.t.combo(), 0);
    EXPECT_EQ(d.t.events().back().name, "CRASH - COMBO LOST");
    d.roll(60, kInAir);
    d.roll(5);
    EXPECT_EQ(d.t.events().back().points, 100) << "a new combo";
}

TEST(Stunts, TheSameStepsScoreTheSame) {
    auto drive = [] {
        Drive d;
        d.spin({1, 0, 0}, 1.0f, 70);
        d.roll(10);
        d.spin({0, 0, 1}, 1.0f, 70);
        d.roll(10);
        return d.names();
    };
    // Each call builds its own tracker, so a difference would mean state leaking between runs.
    EXPECT_EQ(drive(), drive());
}

} // namespace
} // namespace ht
