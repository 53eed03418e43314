// The raycast car on real Bullet: driving, braking, steering, jumps, kinematic hold, triggers,
// the boost hook.
#include "platform/vehicle/vehicle_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/vehicle/vehicle_fixture.h"

namespace ht {
namespace {

using test::TriggerLog;
using test::VehicleTest;

// A van-like look: a tall body box on small wheels. Laid out from its look alone, the floor
// of the body would sit on the road.
constexpr Vec3 kTallBody{1.95f, 0.85f, 4.8f};
constexpr float kSmallWheel = 0.36f;

// Unsigned angle in degrees between heading and travel, both flattened to the ground plane so that
// climbing or falling does not count as sliding. Below 3 m/s (10.8 km/h), or with the nose nearly
// vertical, a direction means little and the result is 0. The clamp keeps acos from returning NaN
// when rounding pushes the dot product just past 1.
float slipAngleDeg(const VehicleController& c) {
    Vec3 v = c.body()->velocity();
    v.y = 0;
    Vec3 f = c.gameObject().forward();
    f.y = 0;
    if (v.length() < 3.0f || f.length() < 0.1f) return 0.0f;
    return std::acos(std::clamp(dot(v.normalized(), f.normalized()), -1.0f, 1.0f)) * kRad2Deg;
}

// A wedge ramp of `height` rising over 6 x height metres from z = `at`.
void addRamp(Engine& e, float at, float height, float width = 10.0f) {
    GameObject& ramp = e.create("Ramp");
    ramp.setPosition({0, 0, at});
    // A height of 2.5 gives a ramp 15 m long; the slope is 1 in 6, about 9.5 degrees, whatever the
    // height.
    RampMesh m = rampMesh(width, height * 6.0f, height);
    ramp.add<MeshCollider>(m.vertices, m.indices);
}

TEST_F(VehicleTest, StandsOnItsFourWheels) {
    VehicleController& c = carOnFloor();
    EXPECT_EQ(c.wheelCount(), 4);
    EXPECT_EQ(c.wheelsOnGround(), 4);
    // The car's origin rests 0.3 m above the floor. Other tests use the same figure to tell that a
    // car stands on its wheels.
    EXPECT_NEAR(c.gameObject().position().y, 0.3f, 0.05f);
    EXPECT_LT(c.speed(), 0.5f);
    // Wheels sit where the layout puts them: front left is forward and to the left.
    EXPECT_GT(c.wheelPosition(0).z, 1.0f);
    EXPECT_LT(c.wheelPosition(0).x, 0.0f);
    // With the floor at y = 0, a wheel that just touches it has its centre one radius up.
    EXPECT_NEAR(c.wheelPosition(0).y, c.wheels.wheelRadius, 0.05f);
}

TEST_F(VehicleTest, AcceleratesBrakesAndStopsOnFlatGround) {
    VehicleController& c = carOnFloor();
    GameObject& o = c.gameObject();
    c.throttleInput = 1;
    steps(180);
    const float fast = c.speed();
    EXPECT_GT(fast, 70.0f);
    EXPECT_NEAR(c.forwardSpeed(), fast, 1.0f) << "drives along its +Z";
    EXPECT_GT(o.position().z, 25.0f);
    EXPECT_NEAR(o.position().x, 0.0f, 0.5f);

    c.throttleInput = 0;
    c.brakeInput = 1;
    // The handbrake goes on as well because the brake alone turns into reverse once the car
    // stands, as the end of this test shows.
    c.handbrakeInput = 1;
    const float zBrake = o.position().z;
    const int taken = stepUntil([&] { return c.speed() < 1.0f; }, 600);
    EXPECT_LT(taken, 240) << "stops within 4 s";
    EXPECT_LT(o.position().z - zBrake, 45.0f);
    steps(60);
    EXPECT_LT(c.speed(), 0.5f) << "stays stopped on its brakes";
    EXPECT_GT(o.up().y, 0.99f);

    // The brake pedal alone at a standstill backs the car up, slowly.
    c.handbrakeInput = 0;
    steps(240);
    // forwardSpeed() is signed and negative in reverse. The second bound keeps backing up slower
    // than 32 km/h.
    EXPECT_LT(c.forwardSpeed(), -10.0f);
    EXPECT_GT(c.forwardSpeed(), -32.0f);
}

TEST_F(VehicleTest, SteersTheWayAskedAndStaysUprightInAHardTurnAtSpeed) {
    struct Case {
        float steer, kmh;
        bool hatch; // a short, light car built from its body box
    };
    for (const Case k :
         {Case{1, 120, false}, Case{-1, 120, false}, Case{1, 140, true}, Case{-1, 140, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "steer " << k.steer << " at " << k.kmh << (k.hatch ? " km/h, hatch" : " km/h"));
        build([&](Engine& e) {
            floor(e, 0.0f, {1200, 1, 1200});
            GameObject& c = k.hatch ? bodyBoxCar(e, {1.7f, 0.55f, 3.6f}, 0.31f,
                                                 CarTuning::fromStats(0.3f, 0.5f, 0.3f, 1050))
                                    : createCar(e, "Car");
            // The floor reaches from z = -600 to 600, so starting at -500 leaves about 1100 m for
            // the run-up and the turn.
            c.setPosition({0, 1.0f, -500});
        });
        VehicleController& c = car();
        GameObject& o = c.gameObject();
        c.throttleInput = 1;
        stepUntil([&] { return c.speed() >= k.kmh; }, 60 * 20);
        c.steerInput = k.steer;
        float lowestUp = 1;
        float slipDeg = 0; // angle between where it points and where it goes
        for (int i = 0; i < 120; ++i) {
            steps(1);
            lowestUp = std::min(lowestUp, o.up().y);
            slipDeg = std::max(slipDeg, slipAngleDeg(c));
        }
        // Multiplying by the steer sign lets one check serve both directions: x = -15 with steer
        // -1 gives 15, while a turn the wrong way comes out negative.
        EXPECT_GT(o.position().x * k.steer, 10.0f);
        EXPECT_GT(lowestUp, 0.9f);
        EXPECT_EQ(c.wheelsOnGround(), 4);
        // Full digital steering at speed is a hard turn, not a spin.
        EXPECT_LT(slipDeg, 10.0f);
        // At least 70 % of the entry speed must remain, so 84 of 120 km/h or 98 of 140.
        EXPECT_GT(c.speed(), k.kmh * 0.7f);
    }
}

TEST_F(VehicleTest, TopSpeedFollowsTheCarStats) {
    for (float stat : {0.0f, 1.0f}) {
        SCOPED_TRACE(stat);
        const CarTuning t = CarTuning::fromStats(0.5f, 0.5f, stat);
        build([&](Engine& e) {
            floor(e, 0.0f, {40, 1, 2400});
            GameObject& car = createCar(e, "Car", t);
            car.setPosition({0, 0.5f, -1150});
        });
        car().throttleInput = 1;
        // 15 seconds to level off. Even at 200 km/h that is about 830 m, well inside the 2350 m of
        // floor ahead. The 6 % tolerance is 7.8 km/h at 130 and 12 km/h at 200.
        steps(900);
        EXPECT_NEAR(car().speed(), t.topSpeedKmh, t.topSpeedKmh * 0.06f);
    }
}

TEST_F(VehicleTest, StatsMapOntoPhysicalValues) {
    // The first three arguments run from 0 to 1 and govern engine force, handling and top speed,
    // in that order; the fourth is the mass in kg.
    const CarTuning slow = CarTuning::fromStats(0, 0, 0, 1000);
    const CarTuning quick = CarTuning::fromStats(1, 1, 1, 1000);
    EXPECT_FLOAT_EQ(slow.topSpeedKmh, 130);
    EXPECT_FLOAT_EQ(quick.topSpeedKmh, 200);
    EXPECT_FLOAT_EQ(slow.engineForceN, 6000);
    EXPECT_FLOAT_EQ(quick.engineForceN, 12000);
    EXPECT_LT(slow.maxSteerDeg, quick.maxSteerDeg);
    EXPECT_LT(slow.frontGrip, quick.frontGrip);
    // Out-of-range bar values are clamped, a bad mass falls back.
    const CarTuning odd = CarTuning::fromStats(7, -3, 2, -5);
    // Here 7 and 2 are cut to 1 and -3 is raised to 0, so the top speed equals the best car's and
    // the steering angle the worst car's.
    EXPECT_FLOAT_EQ(odd.topSpeedKmh, 200);
    EXPECT_FLOAT_EQ(odd.maxSteerDeg, slow.maxSteerDeg);
    EXPECT_GT(odd.massKg, 0);
}

TEST_F(VehicleTest, ClimbsARampLeavesItAndLandsOnItsWheels) {
    build([](Engine& e) {
        floor(e, 0.0f, {60, 1, 400});
        GameObject& ramp = e.create("Ramp");
        ramp.setPosition({0, 0, 40});
        // Steeper than addRamp(): 4 m up over 16 m is 1 in 4, about 14 degrees, with the top edge
        // at z = 56.
        RampMesh m = rampMesh(8, 16, 4);
        ramp.add<MeshCollider>(m.vertices, m.indices);
        GameObject& car = createCar(e, "Car");
        car.setPosition({0, 0.5f, -20});
    });
    VehicleController& c = car();
    GameObject& o = c.gameObject();
    c.throttleInput = 1;
    stepUntil([&] { return c.speed() >= 80.0f; }, 600);
    // Eased off once the run-up speed is reached, so the car meets the ramp with moderate power
    // and still drives on after landing.
    c.throttleInput = 0.4f;
    float highest = 0;
    int airborne = 0;
    for (int i = 0; i < 300; ++i) {
        steps(1);
        highest = std::max(highest, o.position().y);
        if (c.wheelsOnGround() == 0) ++airborne;
    }
    EXPECT_GT(highest, 4.0f) << "went up the ramp and off its top";
    // More than 30 steps with no wheel touching is over half a second of flight, which a mere bump
    // would not give.
    EXPECT_GT(airborne, 30) << "flew";
    EXPECT_GT(o.position().z, 100.0f) << "landed beyond the ramp";
    EXPECT_EQ(c.wheelsOnGround(), 4);
    EXPECT_GT(o.up().y, 0.98f);
    EXPECT_GT(c.speed(), 50.0f) << "and drives on";
}

TEST_F(VehicleTest, KinematicCarStaysPutAndFallsOntoItsWheelsWhenReleased) {
    build([](Engine& e) {
        floor(e);
        GameObject& car = createCar(e, "Car");
        car.setPosition({0, 5, 0});
        car.get<RigidBody>()->setKinematic(true);
    });
    VehicleController& c = car();
    // Full gas on purpose: a kinematic body must ignore the engine, so position and speed may not
    // change.
    c.throttleInput = 1;
    steps(30);
    EXPECT_NEAR(c.gameObject().position().y, 5.0f, 1e-4f);
    EXPECT_NEAR(c.gameObject().position().z, 0.0f, 1e-4f);
    EXPECT_EQ(c.speed(), 0.0f);

    // Clears the gas that is still set from above. Without this the car would drive off on landing
    // and miss the check that z stays near 0.
    c.holdStill();
    c.body()->setKinematic(false);
    c.body()->setVelocity({});
    steps(30);
    EXPECT_LT(c.gameObject().position().y, 4.0f) << "falls under gravity";
    steps(90);
    EXPECT_EQ(c.wheelsOnGround(), 4);
    EXPECT_NEAR(c.gameObject().position().y, 0.3f, 0.05f);
    EXPECT_NEAR(c.gameObject().position().z, 0.0f, 0.1f);
}

TEST_F(VehicleTest, WheelRaysIgnoreTriggerVolumesButTheCarStillEntersThem) {
    build([](Engine& e) {
        floor(e);
        // The volume fills the space from the floor up to y = 1. If the wheel rays hit its top,
        // the car would rest about 1 m too high.
        trigger(e, "Zone", {0, 0.5f, 0}, {10, 1, 10}, "speedbraker");
        GameObject& car = createCar(e, "Car");
        car.setPosition({0, 0.5f, 0});
        car.add<TriggerLog>();
    });
    steps(40);
    VehicleController& c = car();
    EXPECT_NEAR(c.gameObject().position().y, 0.3f, 0.05f) << "rests on the floor, not on the volume";
    // The car starts inside the volume, and staying there for 40 steps must not log the entry
    // again.
    EXPECT_EQ(c.gameObject().get<TriggerLog>()->count("enter Zone"), 1);
}

TEST_F(VehicleTest, BoostHookRunsOncePerStepForEachCarWithBoostEnabled) {
    std::map<std::string, int> calls;
    // The hook is a static member shared by all cars, so it is told which car it runs for. It
    // holds a reference to `calls`, a local of this test.
    VehicleController::boostStep = [&](VehicleController& v) {
        ++calls[v.gameObject().name()];
        v.body()->addForce(v.gameObject().forward() * 5000.0f);
    };
    build([](Engine& e) {
        floor(e);
        GameObject& a = createCar(e, "Boosted");
        a.setPosition({-5, 0.5f, 0});
        a.get<VehicleController>()->boostEnabled = true;
        GameObject& b = createCar(e, "Plain");
        b.setPosition({5, 0.5f, 0});
        GameObject& hidden = createCar(e, "Hidden");
        hidden.setPosition({15, 0.5f, 0});
        hidden.get<VehicleController>()->boostEnabled = true;
        // Boost is enabled on this car too, so only its being hidden can keep the hook from
        // running for it.
        hidden.setActive(false);
    });
    steps(30);
    EXPECT_EQ(calls["Boosted"], 30);
    // operator[] creates a missing entry as 0, so a car the hook never saw reads as no calls.
    EXPECT_EQ(calls["Plain"], 0);
    EXPECT_EQ(calls["Hidden"], 0);
    // The force of the hook acts in the same step: 5000 N on 1200 kg for 0.5 s, about 7.5 km/h.
    EXPECT_GT(car("Boosted").forwardSpeed(), 5.0f);
    EXPECT_LT(std::fabs(car("Plain").forwardSpeed()), 0.5f);
    // Must be cleared before the test ends: the static hook would outlive `calls`, and a boosted
    // car in a later test would write through a dangling reference.
    VehicleController::boostStep = nullptr;
}

TEST_F(VehicleTest, HiddenCarLeavesTheWorldAndDrivesAgainWhenShown) {
    VehicleController& c = carOnFloor();
    GameObject& o = c.gameObject();
    o.setActive(false);
    // Checked without a step in between: hiding takes the body out of the world and drops the
    // wheels at once. The count leaves out the floor, which is still there.
    EXPECT_EQ(world->activeBodyCount(), 0u);
    EXPECT_EQ(c.wheelCount(), 0);
    steps(5);
    o.setActive(true);
    c.throttleInput = 1;
    steps(60);
    EXPECT_GT(c.forwardSpeed(), 15.0f);
}

TEST_F(VehicleTest, InputsOutOfRangeAreClampedNotAmplified) {
    VehicleController& c = carOnFloor();
    c.throttleInput = 50;
    c.steerInput = -9;
    steps(60);
    VehicleController& ref = c;
    // The speed is copied now because the next build replaces the world, after which neither `c`
    // nor `ref` may be used.
    const float v = ref.speed();
    build([](Engine& e) {
        floor(e, 0.0f, {600, 1, 600});
        createCar(e, "Car").setPosition({0, 0.5f, 0});
    });
    steps(40);
    car().throttleInput = 1;
    car().steerInput = -1;
    steps(60);
    // The second car gets inputs of exactly 1 and -1 for the same 60 steps. If 50 or -9 got
    // through unclamped, the two speeds would differ widely.
    EXPECT_NEAR(v, car().speed(), 1.0f);
}

TEST_F(VehicleTest, StandsStillWithoutCreepOrJitter) {
    for (bool tall : {false, true}) {
        SCOPED_TRACE(tall ? "tall body" : "standard car");
        build([&](Engine& e) {
            floor(e, 0.0f, {100, 1, 100});
            GameObject& c = tall ? bodyBoxCar(e, kTallBody, kSmallWheel) : createCar(e, "Car");
            c.setPosition({0, 1.0f, 0});
        });
        // Two seconds to drop and settle first; the reference position and heading are taken after
        // that, so landing does not count as creep.
        steps(120);
        GameObject& o = car().gameObject();
        const Vec3 p0 = o.position(), f0 = o.forward();
        float moved = 0, fastest = 0, spin = 0, turned = 0;
        for (int i = 0; i < 600; ++i) {
            steps(1);
            moved = std::max(moved, distance(o.position(), p0));
            fastest = std::max(fastest, car().speed());
            spin = std::max(spin, car().body()->angularVelocity().length());
            // One minus the cosine of the angle turned. The limit of 1e-5 below corresponds to
            // about 0.26 degrees.
            turned = std::max(turned, 1.0f - dot(o.forward(), f0));
        }
        EXPECT_EQ(car().wheelsOnGround(), 4);
        EXPECT_LT(moved, 0.002f) << "metres crept in 10 s";
        EXPECT_LT(fastest, 0.05f) << "km/h on the speedometer";
        EXPECT_LT(spin, 0.01f);
        EXPECT_LT(turned, 1e-5f);
    }
}

TEST_F(VehicleTest, OnItsHandbrakeItHoldsOnASlopeAndRollsDownOnceLetGo) {
    for (float slopeDeg : {8.0f, 20.0f}) {
        SCOPED_TRACE(slopeDeg);
        build([&](Engine& e) {
            GameObject& s = e.create("Slope");
            s.setRotation(Quat::euler(-slopeDeg, 0, 0)); // rising towards +Z
            s.setPosition({0, -0.5f, 0});
            s.add<BoxCollider>(Vec3{40, 1, 300});
            GameObject& c = createCar(e, "Car");
            c.setPosition({0, 2.0f, 0});
            c.setRotation(Quat::euler(-slopeDeg, 0, 0));
        });
        VehicleController& c = car();
        c.holdStill(); // as a driver switched off or a car put back after a fall
        // The suspension settles during these two seconds, which may shift the car a little, so
        // the parked position is read only afterwards.
        steps(120);
        const Vec3 parked = c.gameObject().position();
        steps(600);
        EXPECT_LT(distance(c.gameObject().position(), parked), 0.01f) << "metres crept in 10 s";
        EXPECT_EQ(c.wheelsOnGround(), 4);
        // Letting go of all inputs frees the handbrake, and the car must then roll. This shows
        // that it was held by its brakes and not frozen in place.
        c.releaseInputs();
        steps(180);
        EXPECT_LT(c.gameObject().position().z, parked.z - 1.0f) << "rolls back down the hill";
    }
}

TEST_F(VehicleTest, TallBodyOnSmallWheelsRidesHighEnoughToTakeARampCleanly) {
    build([](Engine& e) {
        floor(e, 0.0f, {60, 1, 800});
        addRamp(e, 60.0f, 2.5f);
        bodyBoxCar(e, kTallBody, kSmallWheel, CarTuning::fromStats(0.5f, 0.5f, 0.5f, 2100))
            .setPosition({0, 1.0f, -150});
    });
    steps(60);
    VehicleController& c = car();
    GameObject& o = c.gameObject();
    // 3 cm of tolerance for how far the springs sink under the car's weight.
    EXPECT_GE(chassisClearance(o), c.wheels.minGroundClearance - 0.03f);

    float atFoot = 0, slowest = 1e9f, worstRoll = 0, worstYawRate = 0;
    for (int i = 0; i < 60 * 20 && o.position().z < 160; ++i) {
        // A simple governor: full gas below 120 km/h, none above, so the car reaches the ramp at a
        // steady speed.
        c.throttleInput = c.forwardSpeed() < 120.0f ? 1.0f : 0.0f;
        steps(1);
        const float z = o.position().z;
        // Keeps overwriting until 3 m before the ramp's foot at z = 60, so the last value is the
        // speed just before contact.
        if (z < 57) atFoot = c.forwardSpeed();
        // The window covers the approach and the whole ramp, which is 15 m long and ends at z =
        // 75.
        if (z > 57 && z < 75) {
            slowest = std::min(slowest, c.forwardSpeed());
            // The height of the right-hand axis is the sine of the roll angle: the limit of 0.1 is
            // about 5.7 degrees.
            worstRoll = std::max(worstRoll, std::fabs(o.right().y));
            worstYawRate = std::max(worstYawRate, std::fabs(c.body()->angularVelocity().y));
        }
    }
    EXPECT_GT(atFoot, 115.0f);
    // A body that scrapes the ramp's foot loses half its speed and slews round.
    EXPECT_GT(slowest, atFoot * 0.9f);
    EXPECT_LT(worstRoll, 0.1f);
    EXPECT_LT(worstYawRate, 0.5f) << "rad/s";
    EXPECT_GT(o.position().z, 150.0f);
    EXPECT_EQ(c.wheelsOnGround(), 4);
    EXPECT_GT(o.up().y, 0.98f);
}

TEST_F(VehicleTest, LandsJumpsOnItsWheelsWithTheGasHeldThroughTheFlight) {
    struct Case {
        float rampHeight, kmh;
        bool tall;
    };
    // Faster runs go with higher ramps, and the last row repeats the middle one with the tall body
    // to compare the two shapes.
    for (const Case k :
         {Case{2.5f, 90, false}, Case{4, 140, false}, Case{6, 190, false}, Case{4, 140, true}}) {
        SCOPED_TRACE(testing::Message()
                     << k.rampHeight << " m ramp at " << k.kmh << " km/h" << (k.tall ? ", tall body" : ""));
        const CarTuning t = CarTuning::fromStats(1.0f, 0.5f, 1.0f);
        build([&](Engine& e) {
            floor(e, 0.0f, {60, 1, 2000});
            addRamp(e, 100.0f, k.rampHeight);
            GameObject& c = k.tall ? bodyBoxCar(e, kTallBody, kSmallWheel, t) : createCar(e, "Car", t);
            // At 190 km/h this starts at z = -760, which leaves 860 m up to the ramp and stays on
            // the floor, whose edge is at -1000.
            c.setPosition({0, 1.0f, -4.0f * k.kmh}); // room to reach the speed
        });
        VehicleController& c = car();
        GameObject& o = c.gameObject();
        int airborne = 0;
        float lowestUp = 1;
        // Runs to 150 m past the ramp's top edge, z = 286 for the 6 m ramp, so the landing is
        // included; a car that gets stuck ends the loop after a minute.
        for (int i = 0; i < 60 * 60 && o.position().z < 100 + k.rampHeight * 6 + 150; ++i) {
            // Gas held all the way, in the air too, as drivers and the autopilot do.
            c.throttleInput = c.forwardSpeed() < k.kmh ? 1.0f : 0.0f;
            steps(1);
            if (o.position().z > 100) {
                lowestUp = std::min(lowestUp, o.up().y);
                if (c.wheelsOnGround() == 0) ++airborne;
            }
        }
        EXPECT_GT(airborne, 30) << "flew";
        // 0.85 allows a tilt of about 32 degrees; the ramp's own slope uses up 9.5 of them.
        EXPECT_GT(lowestUp, 0.85f) << "pitched or rolled too far in the flight or the landing";
        EXPECT_EQ(c.wheelsOnGround(), 4);
        EXPECT_GT(o.up().y, 0.98f);
        EXPECT_NEAR(o.position().x, 0.0f, 3.0f) << "landed straight";
        EXPECT_GT(c.speed(), k.kmh * 0.7f) << "and drives on";
    }
}

TEST_F(VehicleTest, InTheAirSteeringTurnsTheCarGentlyAndGasDoesNotTipIt) {
    build([](Engine& e) {
        floor(e, 0.0f, {60, 1, 60});
        // 45 m up leaves time for both phases: 140 steps are 2.3 s, a fall of about 27 m at 9.81
        // m/s², so the car is still airborne at the end.
        createCar(e, "Car").setPosition({0, 45, 0});
    });
    VehicleController& c = car();
    GameObject& o = c.gameObject();
    c.throttleInput = 1;
    c.steerInput = 1;
    float fastestSpin = 0;
    for (int i = 0; i < 90; ++i) {
        steps(1);
        fastestSpin = std::max(fastestSpin, c.body()->angularVelocity().y);
    }
    EXPECT_EQ(c.wheelsOnGround(), 0);
    // A positive spin about y is a turn to the right. The two bounds together put the airborne
    // turn rate between 0.6 and 1 rad/s.
    EXPECT_GT(c.body()->angularVelocity().y, 0.6f) << "turns right";
    EXPECT_LT(fastestSpin, 1.0f) << "rad/s: a gentle turn, not a spin";
    EXPECT_GT(o.up().y, 0.99f) << "gas does not tip the nose";
    c.steerInput = 0;
    steps(50);
    EXPECT_EQ(c.wheelsOnGround(), 0);
    EXPECT_LT(std::fabs(c.body()->angularVelocity().y), 0.1f) << "let go, the turn dies down";
}

TEST_F(VehicleTest, EachStatChangesHowTheCarDrives) {
    // Seconds from standing to 100 km/h.
    auto to100 = [&](CarTuning t) {
        build([&](Engine& e) {
            floor(e, 0.0f, {40, 1, 800});
            createCar(e, "Car", t).setPosition({0, 0.5f, -380});
        });
        steps(40);
        car().throttleInput = 1;
        // Steps divided by 60 give seconds. A car that never gets to 100 km/h would come out as
        // the cap of 20 s.
        return static_cast<float>(stepUntil([&] { return car().speed() >= 100.0f; }, 60 * 20)) / 60.0f;
    };
    // Width of the circle driven at 60 km/h with the wheel held at full lock.
    auto circle = [&](CarTuning t) {
        build([&](Engine& e) {
            floor(e, 0.0f, {400, 1, 400});
            createCar(e, "Car", t).setPosition({0, 0.5f, -100});
        });
        steps(40);
        VehicleController& c = car();
        c.throttleInput = 1;
        stepUntil([&] { return c.speed() >= 60.0f; }, 60 * 10);
        c.steerInput = 1;
        // Tracks the extent in x. The car enters the turn heading along +Z, so half a circle
        // already spans the full width; eight seconds at 60 km/h are about 133 m, enough for
        // circles up to some 85 m across.
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < 60 * 8; ++i) {
            // Holds both cars near 60 km/h, since a difference in speed would change the width of
            // the circle as well as the stat does.
            c.throttleInput = c.speed() < 60.0f ? 1.0f : 0.0f;
            steps(1);
            lo = std::min(lo, c.gameObject().position().x);
            hi = std::max(hi, c.gameObject().position().x);
        }
        return hi - lo;
    };
    const float slowStart = to100(CarTuning::fromStats(0, 0.5f, 0.5f));
    const float quickStart = to100(CarTuning::fromStats(1, 0.5f, 0.5f));
    // Only one stat differs between the two cars in each pair, and the margins, 25 % less time and
    // 10 % less width, ask for a difference a player can feel.
    EXPECT_LT(quickStart, slowStart * 0.75f) << slowStart << " s against " << quickStart << " s";
    const float wide = circle(CarTuning::fromStats(0.5f, 0, 0.5f));
    const float tight = circle(CarTuning::fromStats(0.5f, 1, 0.5f));
    EXPECT_LT(tight, wide * 0.9f) << wide << " m against " << tight << " m";
    // Top speed: TopSpeedFollowsTheCarStats.
}

} // namespace
} // namespace ht
