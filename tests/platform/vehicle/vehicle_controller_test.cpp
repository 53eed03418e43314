// The raycast car on real Bullet: driving, braking, steering, jumps, kinematic hold, triggers,
// the boost hook.
#include "platform/vehicle/vehicle_controller.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/vehicle/vehicle_fixture.h"

namespace ht {
namespace {

using test::TriggerLog;
using test::VehicleTest;

TEST_F(VehicleTest, StandsOnItsFourWheels) {
    VehicleController& c = carOnFloor();
    EXPECT_EQ(c.wheelCount(), 4);
    EXPECT_EQ(c.wheelsOnGround(), 4);
    EXPECT_NEAR(c.gameObject().position().y, 0.3f, 0.05f);
    EXPECT_LT(c.speed(), 0.5f);
    // Wheels sit where the layout puts them: front left is forward and to the left.
    EXPECT_GT(c.wheelPosition(0).z, 1.0f);
    EXPECT_LT(c.wheelPosition(0).x, 0.0f);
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
    EXPECT_LT(c.forwardSpeed(), -10.0f);
    EXPECT_GT(c.forwardSpeed(), -32.0f);
}

TEST_F(VehicleTest, SteersTheWayAskedAndStaysUprightInAHardTurnAtSpeed) {
    for (float steer : {1.0f, -1.0f}) {
        SCOPED_TRACE(steer);
        VehicleController& c = carOnFloor();
        GameObject& o = c.gameObject();
        c.throttleInput = 1;
        steps(300); // about 120 km/h
        c.steerInput = steer;
        float lowestUp = 1;
        for (int i = 0; i < 120; ++i) {
            steps(1);
            lowestUp = std::min(lowestUp, o.up().y);
        }
        EXPECT_GT(o.position().x * steer, 10.0f);
        EXPECT_GT(lowestUp, 0.9f);
        EXPECT_EQ(c.wheelsOnGround(), 4);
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
        steps(900);
        EXPECT_NEAR(car().speed(), t.topSpeedKmh, t.topSpeedKmh * 0.06f);
    }
}

TEST_F(VehicleTest, StatsMapOntoPhysicalValues) {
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
    EXPECT_FLOAT_EQ(odd.topSpeedKmh, 200);
    EXPECT_FLOAT_EQ(odd.maxSteerDeg, slow.maxSteerDeg);
    EXPECT_GT(odd.massKg, 0);
}

TEST_F(VehicleTest, ClimbsARampLeavesItAndLandsOnItsWheels) {
    build([](Engine& e) {
        floor(e, 0.0f, {60, 1, 400});
        GameObject& ramp = e.create("Ramp");
        ramp.setPosition({0, 0, 40});
        RampMesh m = rampMesh(8, 16, 4);
        ramp.add<MeshCollider>(m.vertices, m.indices);
        GameObject& car = createCar(e, "Car");
        car.setPosition({0, 0.5f, -20});
    });
    VehicleController& c = car();
    GameObject& o = c.gameObject();
    c.throttleInput = 1;
    stepUntil([&] { return c.speed() >= 80.0f; }, 600);
    c.throttleInput = 0.4f;
    float highest = 0;
    int airborne = 0;
    for (int i = 0; i < 300; ++i) {
        steps(1);
        highest = std::max(highest, o.position().y);
        if (c.wheelsOnGround() == 0) ++airborne;
    }
    EXPECT_GT(highest, 4.0f) << "went up the ramp and off its top";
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
    c.throttleInput = 1;
    steps(30);
    EXPECT_NEAR(c.gameObject().position().y, 5.0f, 1e-4f);
    EXPECT_NEAR(c.gameObject().position().z, 0.0f, 1e-4f);
    EXPECT_EQ(c.speed(), 0.0f);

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
        trigger(e, "Zone", {0, 0.5f, 0}, {10, 1, 10}, "speedbraker");
        GameObject& car = createCar(e, "Car");
        car.setPosition({0, 0.5f, 0});
        car.add<TriggerLog>();
    });
    steps(40);
    VehicleController& c = car();
    EXPECT_NEAR(c.gameObject().position().y, 0.3f, 0.05f) << "rests on the floor, not on the volume";
    EXPECT_EQ(c.gameObject().get<TriggerLog>()->count("enter Zone"), 1);
}

TEST_F(VehicleTest, BoostHookRunsOncePerStepForEachCarWithBoostEnabled) {
    std::map<std::string, int> calls;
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
        hidden.setActive(false);
    });
    steps(30);
    EXPECT_EQ(calls["Boosted"], 30);
    EXPECT_EQ(calls["Plain"], 0);
    EXPECT_EQ(calls["Hidden"], 0);
    // The force of the hook acts in the same step: 5000 N on 1200 kg for 0.5 s, about 7.5 km/h.
    EXPECT_GT(car("Boosted").forwardSpeed(), 5.0f);
    EXPECT_LT(std::fabs(car("Plain").forwardSpeed()), 0.5f);
    VehicleController::boostStep = nullptr;
}

TEST_F(VehicleTest, HiddenCarLeavesTheWorldAndDrivesAgainWhenShown) {
    VehicleController& c = carOnFloor();
    GameObject& o = c.gameObject();
    o.setActive(false);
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
    const float v = ref.speed();
    build([](Engine& e) {
        floor(e, 0.0f, {600, 1, 600});
        createCar(e, "Car").setPosition({0, 0.5f, 0});
    });
    steps(40);
    car().throttleInput = 1;
    car().steerInput = -1;
    steps(60);
    EXPECT_NEAR(v, car().speed(), 1.0f);
}

} // namespace
} // namespace ht
