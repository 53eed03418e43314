// The chase camera: placed behind its car, trailing it smoothly, idle without a car.
#include "platform/vehicle/follow_camera.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/render/render.h"
#include "platform/vehicle/vehicle_fixture.h"

namespace ht {
namespace {

using test::VehicleTest;

class FollowCameraTest : public VehicleTest {
protected:
    FollowCamera& camera() { return *engine.find("Camera")->get<FollowCamera>(); }
    void buildWithCamera(bool withCar = true) {
        build([&](Engine& e) {
            floor(e, 0.0f, {1200, 1, 1200}); // long enough not to drive off its end
            GameObject& car = createCar(e, "Car");
            car.setPosition({0, 0.5f, 0});
            GameObject& cam = e.create("Camera");
            cam.setPosition({50, 50, 50});
            auto& fc = cam.add<FollowCamera>();
            if (withCar) fc.setPlayerCar(car.get<VehicleController>());
        });
    }
};

TEST_F(FollowCameraTest, StartsBehindAndAboveItsCarLookingAtIt) {
    buildWithCamera();
    steps(1);
    FollowCamera& fc = camera();
    ASSERT_EQ(fc.playerCarObject(), &car().gameObject());
    const Vec3 cam = fc.gameObject().position();
    const Vec3 carPos = car().gameObject().position();
    EXPECT_NEAR(cam.z, carPos.z - fc.distance, 0.05f);
    EXPECT_NEAR(cam.y, carPos.y + fc.height, 0.05f);
    const Vec3 look = fc.gameObject().forward();
    EXPECT_GT(look.z, 0.9f);
    EXPECT_LT(look.y, 0.0f); // looks down at the car
}

// Share of the picture's width that the car's back takes, seen from the camera.
float screenShareOf(const FollowCamera& fc, const VehicleController& car, float fov) {
    const GameObject& cam = fc.gameObject();
    const Quat inv = cam.rotation().conjugate();
    const float halfWidth = car.wheels.halfTrack + 0.15f;
    float lo = 1e9f, hi = -1e9f;
    for (float x : {-halfWidth, halfWidth}) {
        const Vec3 p = inv * (car.gameObject().transformPoint({x, 0.45f, car.wheels.rearAxleZ - 0.75f}) -
                              cam.position());
        const float ndc = p.x / p.z / (std::tan(fov * 0.5f * kDeg2Rad) * fc.aspect);
        lo = std::min(lo, ndc);
        hi = std::max(hi, ndc);
    }
    return (hi - lo) * 0.5f;
}

TEST_F(FollowCameraTest, KeepsItsDistanceAtEverySpeedAndNeverJumps) {
    buildWithCamera();
    steps(30);
    VehicleController& c = car();
    FollowCamera& fc = camera();
    c.throttleInput = 1;
    float biggestJump = 0, nearest = 1e9f, farthest = 0;
    Vec3 last = fc.gameObject().position();
    for (int i = 0; i < 600; ++i) {
        steps(1);
        biggestJump =
            std::max(biggestJump, distance(fc.gameObject().position(), last) - c.speed() / 3.6f * kDt);
        last = fc.gameObject().position();
        const Vec3 gap = c.gameObject().position() - fc.gameObject().position();
        const float behind = std::sqrt(gap.x * gap.x + gap.z * gap.z);
        nearest = std::min(nearest, behind);
        farthest = std::max(farthest, behind);
    }
    EXPECT_GT(c.speed(), 120.0f);
    // The gap at 120 km/h and more is the gap at rest.
    EXPECT_NEAR(nearest, fc.distance, 0.3f);
    EXPECT_NEAR(farthest, fc.distance, 0.3f);
    EXPECT_LT(biggestJump, 0.3f);
}

TEST_F(FollowCameraTest, TheCarFillsAFifthOfTheWidthInTheNormalAndTheBoostView) {
    for (float fov : {70.0f, 100.0f}) {
        SCOPED_TRACE(fov);
        buildWithCamera();
        auto& cam = engine.find("Camera")->add<Camera>();
        cam.fieldOfView = fov;
        car().throttleInput = 1;
        steps(240);
        EXPECT_NEAR(screenShareOf(camera(), car(), fov), 0.2f, 0.03f);
    }
}

TEST_F(FollowCameraTest, LooksAheadOfAFastCar) {
    buildWithCamera();
    car().throttleInput = 1;
    steps(300);
    FollowCamera& fc = camera();
    // The line of sight passes the car's nose above its roof: the road ahead is in view.
    const Vec3 eye = fc.gameObject().position(), sight = fc.gameObject().forward();
    const Vec3 nose = car().gameObject().transformPoint({0, 0, car().wheels.frontAxleZ + 0.8f});
    const float t = dot(nose - eye, sight);
    EXPECT_GT((eye + sight * t).y, nose.y + 0.8f);
}

TEST_F(FollowCameraTest, StaysOnTheNearSideOfAWallBehindTheCar) {
    buildWithCamera();
    build([&](Engine& e) {
        floor(e, 0.0f, {400, 1, 400});
        GameObject& wall = e.create("Wall");
        wall.setPosition({0, 3, -4.5f});
        wall.add<BoxCollider>(Vec3{20, 6, 1});
        GameObject& car = createCar(e, "Car");
        car.setPosition({0, 0.5f, 0});
        GameObject& cam = e.create("Camera");
        cam.add<FollowCamera>().setPlayerCar(car.get<VehicleController>());
    });
    steps(30);
    const Vec3 cam = camera().gameObject().position();
    EXPECT_GT(cam.z, -4.0f + camera().clearance - 0.05f) << "in front of the wall, not in it or behind it";
    EXPECT_GT(cam.y, 0.5f) << "and above the road";
}

// A low wall between the car and the camera (a banked curve's rim, a pipe's lip): the camera
// rises to see over it instead of closing in on the car's back.
TEST_F(FollowCameraTest, RisesOverALowWallBehindTheCarRatherThanClosingIn) {
    build([&](Engine& e) {
        floor(e, 0.0f, {400, 1, 400});
        GameObject& wall = e.create("Wall");
        wall.setPosition({0, 1, -4.5f});
        wall.add<BoxCollider>(Vec3{20, 2, 1}); // its top 2 m up, under the line to the resting place
        GameObject& car = createCar(e, "Car");
        car.setPosition({0, 0.5f, 0});
        GameObject& cam = e.create("Camera");
        cam.add<FollowCamera>().setPlayerCar(car.get<VehicleController>());
    });
    steps(60);
    FollowCamera& fc = camera();
    const Vec3 cam = fc.gameObject().position(), carPos = car().gameObject().position();
    EXPECT_LT(cam.z, carPos.z - fc.distance + 0.3f) << "kept its distance";
    EXPECT_GT(cam.y, carPos.y + fc.height + 0.5f) << "and rose over the wall";
    EXPECT_LE(cam.y, carPos.y + fc.height + fc.maxLift + 0.05f);
}

TEST_F(FollowCameraTest, BacksOffQuicklyForWhatTrailsTheCarAndClosesInAgain) {
    buildWithCamera();
    steps(30);
    FollowCamera& fc = camera();
    auto gap = [&] { return distance(fc.gameObject().position(), car().gameObject().position()); };
    const float resting = gap();
    fc.extraDistance = 5;
    steps(20); // a third of a second
    EXPECT_GT(gap(), resting + 3.5f);
    fc.extraDistance = 0;
    steps(300);
    EXPECT_NEAR(gap(), resting, 0.1f);
}

TEST_F(FollowCameraTest, CirclesTheCarWhenToldToOrbit) {
    buildWithCamera();
    steps(30);
    FollowCamera& fc = camera();
    fc.orbit(30);
    const Vec3 carPos = car().gameObject().position();
    const Vec3 before = fc.gameObject().position() - carPos;
    steps(180); // three seconds at 30 degrees a second
    const Vec3 after = fc.gameObject().position() - car().gameObject().position();
    const float turned = std::atan2(after.x, after.z) - std::atan2(before.x, before.z);
    EXPECT_GT(std::fabs(std::remainder(turned, 2 * kPi)) * kRad2Deg, 45.0f);
    EXPECT_GT(dot(fc.gameObject().forward(),
                  (car().gameObject().position() - fc.gameObject().position()).normalized()),
              0.9f)
        << "looking at the car";
}

// After the finish the circling camera keeps the car under the middle of the picture (where
// the finish banner is clear of it and the dashboard below it), on every shape of window.
TEST_F(FollowCameraTest, CirclingKeepsTheCarBelowTheMiddleOnEveryWindowShape) {
    for (float aspect : {16.0f / 9.0f, 21.0f / 9.0f, 9.0f / 16.0f}) {
        SCOPED_TRACE(aspect);
        buildWithCamera();
        engine.find("Camera")->add<Camera>().fieldOfView = 70;
        FollowCamera& fc = camera();
        fc.aspect = aspect;
        steps(30);
        fc.orbit(30);
        steps(240);
        const GameObject& cam = fc.gameObject();
        const Vec3 p =
            cam.rotation().conjugate() * (car().gameObject().transformPoint({0, 0.45f, 0}) - cam.position());
        const float halfTan = std::tan(35.0f * kDeg2Rad) * std::max(1.0f, (4.0f / 3.0f) / aspect);
        const float ndcY = p.y / p.z / halfTan; // -1 at the bottom edge, +1 at the top
        EXPECT_NEAR(ndcY, -fc.orbitScreenDrop, 0.04f);
        const float ndcX = p.x / p.z / (halfTan * aspect); // the view trails the circling a little
        EXPECT_NEAR(ndcX, 0.0f, 0.1f) << "centred across";
    }
}

TEST_F(FollowCameraTest, CutsToTheCarWhenItIsPutBackElsewhere) {
    buildWithCamera();
    steps(30);
    FollowCamera& fc = camera();
    // A fall: the car is put back at a checkpoint far away.
    car().body()->teleport({0, 0.5f, 150}, {});
    steps(1);
    const Vec3 cam = fc.gameObject().position();
    EXPECT_NEAR(cam.z, car().gameObject().position().z - fc.distance, 0.3f) << "behind it at once";
    EXPECT_GT(fc.gameObject().forward().z, 0.9f) << "looking at it";
}

// Where `p` lands in the camera's picture: x and y in -1..1 on screen, false when behind it.
bool inPicture(const FollowCamera& fc, Vec3 p, float fov = 70.0f) {
    const GameObject& cam = fc.gameObject();
    const Vec3 v = cam.rotation().conjugate() * (p - cam.position());
    if (v.z <= 0.1f) return false;
    const float halfTan = std::tan(fov * 0.5f * kDeg2Rad);
    return std::fabs(v.x / v.z / (halfTan * fc.aspect)) < 0.95f && std::fabs(v.y / v.z / halfTan) < 0.95f;
}

// A wall beside the line of sight, closer than the picture's near corners reach: a thin ray
// from the car misses it, the camera's sphere does not.
TEST_F(FollowCameraTest, KeepsTheWholePictureOutOfAWallBesideTheLineOfSight) {
    build([&](Engine& e) {
        floor(e, 0.0f, {400, 1, 400});
        GameObject& wall = e.create("Wall");
        wall.setPosition({0.35f, 1.5f, -5.5f}); // its face 0.15 m right of the camera's path
        wall.add<BoxCollider>(Vec3{0.4f, 3, 2});
        GameObject& car = createCar(e, "Car");
        car.setPosition({0, 0.5f, 0});
        GameObject& cam = e.create("Camera");
        cam.add<FollowCamera>().setPlayerCar(car.get<VehicleController>());
    });
    steps(30);
    FollowCamera& fc = camera();
    const Vec3 cam = fc.gameObject().position();
    const bool clear = cam.z > -4.5f + 0.2f || cam.y > 3.0f + 0.2f;
    EXPECT_TRUE(clear) << "camera at " << cam.x << ", " << cam.y << ", " << cam.z;
}

// Off a ramp: the camera rises and backs off while the car flies, and settles again after.
TEST_F(FollowCameraTest, RisesAndBacksOffInTheAirSoAJumpReads) {
    buildWithCamera();
    steps(30);
    FollowCamera& fc = camera();
    const float restBack = fc.distance, restUp = fc.height;
    // Throw the car into the air, level, going forwards.
    car().body()->teleport({0, 8, 0}, {});
    car().body()->setVelocity({0, 6, 20});
    float mostBack = 0, mostUp = 0;
    steps(1);
    for (int i = 0; i < 60 && car().wheelsOnGround() == 0; ++i) {
        steps(1);
        const Vec3 gap = car().gameObject().position() - fc.gameObject().position();
        mostBack = std::max(mostBack, std::sqrt(gap.x * gap.x + gap.z * gap.z));
        mostUp = std::max(mostUp, -gap.y);
        if (i > 10) { // past the thrown start
            EXPECT_TRUE(inPicture(fc, car().gameObject().position())) << "step " << i;
        }
    }
    EXPECT_GT(fc.airBlend(), 0.5f);
    EXPECT_GT(mostBack, restBack + 1.5f);
    EXPECT_GT(mostUp, restUp + 0.8f);
    steps(240);
    EXPECT_LT(fc.airBlend(), 0.05f) << "back to the road's place once down";
}

// Off the edge of a deck: the camera does not dive after the car, and it stays in view until
// it is put back.
TEST_F(FollowCameraTest, KeepsAFallingCarInThePictureUntilItIsPutBack) {
    build([&](Engine& e) {
        floor(e, 20.0f, {12, 1, 60}); // a deck 20 m up, ending 30 m ahead
        floor(e, -40.0f, {400, 1, 400});
        GameObject& car = createCar(e, "Car");
        car.setPosition({0, 20.5f, 10});
        GameObject& cam = e.create("Camera");
        cam.add<FollowCamera>().setPlayerCar(car.get<VehicleController>());
    });
    steps(30);
    FollowCamera& fc = camera();
    car().throttleInput = 1;
    bool fell = false;
    float lowestCam = 1e9f;
    int seen = 0;
    for (int i = 0; i < 420 && car().gameObject().position().y > -38; ++i) {
        steps(1);
        fell = fell || fc.falling();
        if (car().gameObject().position().y < 15) {
            lowestCam = std::min(lowestCam, fc.gameObject().position().y);
            ++seen;
            EXPECT_TRUE(inPicture(fc, car().gameObject().position())) << "step " << i;
        }
    }
    EXPECT_TRUE(fell);
    EXPECT_GT(seen, 30) << "the fall was watched";
    EXPECT_GT(lowestCam, 20.0f) << "held up at the deck's height";
    car().body()->teleport({0, 20.5f, 0}, {});
    steps(2);
    EXPECT_FALSE(fc.falling());
}

TEST_F(FollowCameraTest, WithoutACarItStaysWhereItIs) {
    buildWithCamera(false);
    steps(10);
    EXPECT_EQ(camera().playerCar(), nullptr);
    EXPECT_EQ(camera().gameObject().position(), (Vec3{50, 50, 50}));
}

TEST_F(FollowCameraTest, DestroyedCarReadsAsNone) {
    buildWithCamera();
    steps(2);
    engine.destroy(car().gameObject());
    steps(2);
    EXPECT_EQ(camera().playerCar(), nullptr);
    EXPECT_EQ(camera().playerCarObject(), nullptr);
}

} // namespace
} // namespace ht
