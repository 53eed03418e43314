// The chase camera: placed behind its car, trailing it smoothly, idle without a car.
#include "platform/vehicle/follow_camera.h"

#include <gtest/gtest.h>

#include "platform/vehicle/vehicle_fixture.h"

namespace ht {
namespace {

using test::VehicleTest;

class FollowCameraTest : public VehicleTest {
protected:
    FollowCamera& camera() { return *engine.find("Camera")->get<FollowCamera>(); }
    void buildWithCamera(bool withCar = true) {
        build([&](Engine& e) {
            floor(e, 0.0f, {400, 1, 400});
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

TEST_F(FollowCameraTest, TrailsTheCarSmoothlyAndCatchesUpWhenItStops) {
    buildWithCamera();
    steps(30);
    VehicleController& c = car();
    FollowCamera& fc = camera();
    c.throttleInput = 1;
    float biggestJump = 0;
    Vec3 last = fc.gameObject().position();
    for (int i = 0; i < 180; ++i) {
        steps(1);
        biggestJump = std::max(biggestJump, distance(fc.gameObject().position(), last));
        last = fc.gameObject().position();
    }
    // Lags behind its resting distance while the car pulls away, never jumps.
    EXPECT_GT(c.gameObject().position().z - fc.gameObject().position().z, fc.distance);
    EXPECT_LT(biggestJump, 1.5f);
    c.holdStill();
    steps(240);
    EXPECT_NEAR(c.gameObject().position().z - fc.gameObject().position().z, fc.distance, 0.3f);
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
