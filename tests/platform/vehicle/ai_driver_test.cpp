// The AI driver on real Bullet: laps, speed limits, standing still while switched off, recovery.
#include "platform/vehicle/ai_driver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/vehicle/vehicle_fixture.h"

namespace ht {
namespace {

using test::VehicleTest;

// Eight waypoints on a circle of radius r around the origin, anticlockwise seen from above
// when starting at (r, 0, 0) heading +Z.
std::vector<Vec3> circle(float r, int n = 8) {
    // Starts at i = 1, so the first waypoint lies one step round from (r, 0, 0), where the cars
    // are placed, and the last one is that starting point. For r = 40 and n = 8 the first is about
    // (28.3, 0, 28.3).
    std::vector<Vec3> pts;
    for (int i = 1; i <= n; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        pts.push_back({r * std::cos(a), 0, r * std::sin(a)});
    }
    return pts;
}

class AIDriverTest : public VehicleTest {
protected:
    // Builds a fresh world with one car and its driver, then looks the driver up again in the
    // finished engine. The reference belongs to that world, so it must not be used after another
    // build.
    AIDriver& driverCar(std::vector<Vec3> path, bool enabled, float maxSpeed, Vec3 at, Quat facing = {}) {
        build([&](Engine& e) {
            floor(e, 0.0f, {400, 1, 400});
            GameObject& car = createCar(e, "Car");
            car.setPosition(at);
            car.setRotation(facing);
            auto& ai = car.add<AIDriver>(std::move(path));
            ai.maxSpeed = maxSpeed;
            ai.setEnabled(enabled);
        });
        return *engine.find("Car")->get<AIDriver>();
    }
};

TEST_F(AIDriverTest, LapsALoopOfWaypointsWithinItsSpeedLimit) {
    AIDriver& ai = driverCar(circle(40), true, 50.0f, {40, 0.5f, 0});
    VehicleController& c = car();
    float fastest = 0;
    float lowestUp = 1;
    // The predicate doubles as a probe: it runs while stepping and records the extremes before it
    // answers. stepUntil gives back the number of steps taken, so reaching the cap of 3600 (60 s
    // at 60 steps a second) makes the next check fail.
    const int taken = stepUntil(
        [&] {
            fastest = std::max(fastest, c.speed());
            lowestUp = std::min(lowestUp, c.gameObject().up().y);
            return ai.passed() >= 9; // a whole lap and back to the first waypoint
        },
        60 * 60);
    EXPECT_LT(taken, 60 * 60) << "lapped within a minute";
    // Allows 5 % overshoot, 52.5 km/h. The lower bound after it keeps a car that merely crawls
    // round from passing.
    EXPECT_LE(fastest, 50.0f * 1.05f);
    EXPECT_GT(fastest, 30.0f);
    EXPECT_GT(lowestUp, 0.9f);
    EXPECT_EQ(ai.recoveries(), 0);
    // Still near the circle, not wandering.
    const Vec3 p = c.gameObject().position();
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 40.0f, 8.0f);
}

TEST_F(AIDriverTest, HoldsEachSpeedLimitOnAStraight) {
    for (float limit : {30.0f, 55.0f}) {
        SCOPED_TRACE(limit);
        // The single waypoint is 360 m away, out of reach during the test: even at 55 km/h the car
        // covers about 92 m in the first six seconds and some 40 to 60 m in the next four.
        AIDriver& ai = driverCar({{0, 0, 180}}, true, limit, {0, 0.5f, -180});
        steps(60 * 6);
        EXPECT_NEAR(car().forwardSpeed(), limit, 3.0f);
        // The course triggers change the limit on the way.
        ai.maxSpeed = limit - 20.0f;
        steps(60 * 4);
        EXPECT_NEAR(car().forwardSpeed(), limit - 20.0f, 3.0f);
    }
}

TEST_F(AIDriverTest, SwitchedOffItStandsOnItsBrakesAndDrivesOnceSwitchedOn) {
    AIDriver& ai = driverCar(circle(40), false, 50.0f, {40, 0.5f, 0});
    VehicleController& c = car();
    steps(120);
    // A disabled driver still has an effect: it holds the car with both brakes instead of leaving
    // the inputs as they were.
    EXPECT_EQ(c.brakeInput, 1.0f);
    EXPECT_EQ(c.handbrakeInput, 1.0f);
    EXPECT_EQ(c.throttleInput, 0.0f);
    EXPECT_LT(c.speed(), 0.5f);
    const Vec3 start = c.gameObject().position();

    ai.setEnabled(true);
    steps(120);
    EXPECT_GT(distance(c.gameObject().position(), start), 5.0f);

    ai.setEnabled(false);
    // Three seconds to come to rest, then one more second in which the car may drift less than 5
    // cm.
    steps(180);
    EXPECT_LT(c.speed(), 0.5f) << "stopped again";
    const Vec3 stopped = c.gameObject().position();
    steps(60);
    EXPECT_LT(distance(c.gameObject().position(), stopped), 0.05f);
}

TEST_F(AIDriverTest, TakingOverACarDrivenElsewhereDrivesOnAlongThePath) {
    // Switched off at the start of an open path; somebody else drove the car to z = 75.
    AIDriver& ai =
        driverCar({{0, 0, 0}, {0, 0, 25}, {0, 0, 50}, {0, 0, 100}, {0, 0, 150}}, false, 60.0f, {0, 0.5f, 75});
    ai.loop = false;
    steps(10);
    ai.driveOnFromHere();
    // Indices count from 0: z = 75 lies between waypoint 2 at z = 50 and waypoint 3 at z = 100, so
    // 3 is the next one ahead.
    EXPECT_EQ(ai.target(), 3) << "past waypoint 2, on to waypoint 3, not back to the start";
    ai.setEnabled(true);
    steps(120);
    EXPECT_GT(car().gameObject().position().z, 80.0f);
}

TEST_F(AIDriverTest, LastWaypointOfAnOpenPathEndsTheDrive) {
    AIDriver& ai = driverCar({{0, 0, 20}, {0, 0, 40}}, true, 40.0f, {0, 0.5f, 0});
    ai.loop = false;
    stepUntil([&] { return ai.finished(); }, 60 * 20);
    EXPECT_TRUE(ai.finished());
    EXPECT_EQ(ai.passed(), 2);
    // Finishing must also stop the car, so it gets three seconds to brake before its speed is
    // read.
    steps(180);
    EXPECT_LT(car().speed(), 0.5f);
}

TEST_F(AIDriverTest, TurnsItselfBackOverWhenFlipped) {
    // Dropped from 2 m, rolled by 180 degrees, so it comes down on its roof.
    AIDriver& ai = driverCar({{0, 0, 100}}, true, 40.0f, {0, 2.0f, 0}, Quat::euler(0, 0, 180));
    ai.recoverAfterSeconds = 1.0f;
    steps(60);
    EXPECT_LT(car().gameObject().up().y, 0.0f) << "lies on its roof";
    stepUntil([&] { return ai.recoveries() > 0; }, 180);
    // Exactly one recovery: the first attempt has to work, without a second one firing while the
    // car settles.
    EXPECT_EQ(ai.recoveries(), 1);
    steps(120);
    EXPECT_GT(car().gameObject().up().y, 0.95f);
    EXPECT_GT(car().forwardSpeed(), 10.0f) << "and drives on towards its waypoint";
}

TEST_F(AIDriverTest, BelliedOnABlockItMovesOnAlongTheRoad) {
    build([](Engine& e) {
        floor(e, 0.0f, {100, 1, 300});
        // A block under the car's belly, between its axles: the wheels hang in the air.
        GameObject& block = e.create("Block");
        // The block reaches from the floor to y = 1.2 and from z = -0.8 to 0.8.
        block.setPosition({0, 0.6f, 0});
        block.add<BoxCollider>(Vec3{10, 1.2f, 1.6f});
        GameObject& car = createCar(e, "Car");
        car.setPosition({0, 1.15f, 0});
        auto& ai = car.add<AIDriver>(std::vector<Vec3>{{0, 0, 40}, {0, 0, 80}, {0, 0, 120}}, false);
        ai.maxSpeed = 40;
        ai.recoverAfterSeconds = 1.0f;
    });
    AIDriver& ai = *engine.find("Car")->get<AIDriver>();
    steps(60);
    EXPECT_EQ(car().wheelsOnGround(), 0) << "stuck on its belly";
    // z = 60 is beyond the first waypoint at 40, so the car must have got free and carried on
    // along its path, not just slid off the block.
    stepUntil([&] { return car().gameObject().position().z > 60; }, 60 * 15);
    EXPECT_GT(car().gameObject().position().z, 60.0f) << "got off the block and drove on";
    // Righting it where it was cannot help here; the second try moves it on.
    EXPECT_EQ(ai.recoveries(), 2);
}

TEST_F(AIDriverTest, WaypointObjectsAreFollowedWhereTheyStand) {
    build([](Engine& e) {
        floor(e, 0.0f, {400, 1, 400});
        GameObject& wp = e.create("Waypoint");
        wp.setPosition({60, 0, 0});
        GameObject& car = createCar(e, "Car");
        car.setPosition({0, 0.5f, 0});
        auto& ai = car.add<AIDriver>();
        // No path is passed to the constructor here; the target comes from the object's position.
        // It stands along +X while the car starts out facing +Z, so gaining x requires a real
        // turn.
        ai.waypointObjects = {&wp};
        ai.loop = false;
        ai.maxSpeed = 40;
    });
    steps(60 * 5);
    EXPECT_GT(car().gameObject().position().x, 20.0f) << "turned right towards the object";
}

TEST_F(AIDriverTest, NoPathHoldsTheCar) {
    // The driver is enabled but has nowhere to go. It must brake fully, not drive on or read a
    // waypoint that does not exist.
    driverCar({}, true, 50.0f, {0, 0.5f, 0});
    steps(60);
    EXPECT_EQ(car().brakeInput, 1.0f);
    EXPECT_LT(car().speed(), 0.5f);
}

// A road that runs 100 m north, then turns hard right and runs 160 m east; waypoints every
// 20 m along it.
std::vector<Vec3> rightAngle() {
    // Gives 13 points: indices 0 to 4 run up to the corner at (0, 0, 100), and 5 to 12 run east
    // from x = 20 to x = 160. The tests below rely on these indices.
    std::vector<Vec3> pts;
    for (int z = 20; z <= 100; z += 20)
        pts.push_back({0, 0, static_cast<float>(z)});
    for (int x = 20; x <= 160; x += 20)
        pts.push_back({static_cast<float>(x), 0, 100});
    return pts;
}

// How far the car is from the road of rightAngle().
float offRoad(Vec3 p) {
    // Takes the distance to each leg and keeps the smaller. Past the corner end of a leg, the
    // distance to the corner itself counts. For (30, 0, 97) the north leg is 30 m away and the
    // east leg 3 m, so the result is 3. The outer ends are not limited: both legs run on for ever.
    const float north = p.z <= 100 ? std::fabs(p.x) : std::hypot(p.x, p.z - 100);
    const float east = p.x >= 0 ? std::fabs(p.z - 100) : std::hypot(p.x, p.z - 100);
    return std::min(north, east);
}

TEST_F(AIDriverTest, BrakesForASharpCornerAheadAndKeepsToTheRoad) {
    // Starting at z = -150 gives 250 m of straight before the corner, enough to get well above
    // cornering speed.
    AIDriver& ai = driverCar(rightAngle(), true, 150.0f, {0, 0.5f, -150});
    ai.loop = false;
    VehicleController& c = car();
    float fastestInCorner = 0, fastest = 0, worstOff = 0;
    stepUntil(
        [&] {
            const Vec3 p = c.gameObject().position();
            fastest = std::max(fastest, c.speed());
            if (p.z > 0) worstOff = std::max(worstOff, offRoad(p));
            // Corner speed is the highest speed seen within 10 m of the bend. Together with the
            // lower bound on the overall top speed it proves braking, since a car that was slow
            // all along would fail the other check.
            if (std::hypot(p.x, p.z - 100) < 10) fastestInCorner = std::max(fastestInCorner, c.speed());
            return ai.finished();
        },
        60 * 60);
    EXPECT_TRUE(ai.finished());
    EXPECT_GT(fastest, 120.0f) << "flat out on the way there";
    EXPECT_LT(fastestInCorner, 75.0f) << "km/h through a right angle";
    EXPECT_LT(worstOff, 7.0f) << "metres off the road at worst";
    EXPECT_EQ(ai.recoveries(), 0);
}

TEST_F(AIDriverTest, PutBackAtAnEarlierPointItDrivesOnFromThere) {
    AIDriver& ai = driverCar(rightAngle(), true, 80.0f, {0, 0.5f, 0});
    ai.loop = false;
    VehicleController& c = car();
    GameObject& o = c.gameObject();
    stepUntil([&] { return o.position().x > 120; }, 60 * 40);
    // Index 8 is the waypoint at x = 80, so the driver is well into the second leg before it is
    // put back.
    ASSERT_GT(ai.target(), 8);
    // As the course triggers do after a fall: back to a checkpoint on the first leg, at rest.
    c.body()->setVelocity({});
    c.body()->setAngularVelocity({});
    // The empty rotation faces the car along +Z, up the first leg. Nobody calls driveOnFromHere();
    // the driver has to notice the jump by itself within the next step.
    c.body()->teleport({0, 0.5f, 30}, {});
    steps(1);
    EXPECT_EQ(ai.target(), 1) << "the waypoint 10 m ahead (0, 0, 40), not the one it was driving to";
    // Cutting straight from (0, 30) to (120, 100) would pass (60, 65), which is 35 m from the
    // nearer leg, so the 7 m limit below catches it clearly.
    float worstOff = 0;
    stepUntil(
        [&] {
            worstOff = std::max(worstOff, offRoad(o.position()));
            return ai.finished();
        },
        60 * 40);
    EXPECT_TRUE(ai.finished());
    EXPECT_LT(worstOff, 7.0f) << "it follows the road round the corner again instead of cutting across";
}

} // namespace
} // namespace ht
