// The garage's orbit camera: it takes over the scene's camera, looks at the car's middle from
// where that camera stood, goes round and round when left alone and never dips under the floor.
#include "cameras/garage_camera.h"

#include <gtest/gtest.h>

#include "cameras/cam_rotate.h"
#include "platform/render/render.h"

namespace ht {
namespace {

constexpr float kDt = Engine::kFixedDeltaTime;

class GarageCameraTest : public ::testing::Test {
protected:
    Engine e;
    GameObject* cars = nullptr;
    CamRotate* orbit = nullptr;

    // withCamera: the scene makes its own "GarageCamera" first, as the garage does.
    void build(bool withCamera, bool withCars = true) {
        e.registerScene("garage", [=, this](Engine& en) {
            if (withCamera) {
                GameObject& cam = en.create("GarageCamera");
                cam.setPosition({0, 2.0f, -7.5f});
                cam.setRotation(Quat::euler(8, 0, 0));
                cam.add<Camera>();
            }
            cars = withCars ? &en.create("Cars") : nullptr;
            orbit = &addGarageCamera(en, cars);
        });
        e.loadSceneNow("garage");
    }
    [[nodiscard]] GameObject& cam() const { return orbit->gameObject(); }
    void idleFrames(int n) {
        e.input().setPointer(false);
        for (int i = 0; i < n; ++i)
            e.frame(kDt);
    }
};

TEST_F(GarageCameraTest, TakesOverTheScenesCameraAndLooksAtTheCarsMiddle) {
    build(true);
    EXPECT_EQ(e.findComponents<Camera>().size(), 1u);
    EXPECT_EQ(cam().name(), "GarageCamera");
    EXPECT_EQ(orbit->targetObject.get(), cars);
    EXPECT_EQ(&addGarageCamera(e, cars), orbit); // a second call changes nothing
    const Vec3 middle{0, garagecam::kLookHeight, 0};
    const float startDistance = distance(Vec3{0, 2.0f, -7.5f}, middle);
    EXPECT_FLOAT_EQ(orbit->averageDistance, startDistance);

    idleFrames(30);
    Vec3 toMiddle = middle - cam().position();
    EXPECT_NEAR(dot(toMiddle.normalized(), cam().forward()), 1.0f, 1e-4f);
    EXPECT_NEAR(toMiddle.length(), startDistance, 1e-3f);
    // It starts where the scene put it: no jump on the first frame.
    EXPECT_LT(distance(cam().position(), Vec3{0, 2.0f, -7.5f}), 0.3f);
}

TEST_F(GarageCameraTest, LeftAloneItGoesAllTheWayRound) {
    build(true);
    idleFrames(1);
    float turned = 0, last = orbit->xDegrees();
    for (int i = 0; i < 60 * 60; ++i) {
        idleFrames(1);
        float now = orbit->xDegrees();
        turned += now >= last ? now - last : now + 360.0f - last; // a wrap past a full turn
        last = now;
    }
    EXPECT_GT(turned, 360.0f);
}

TEST_F(GarageCameraTest, ADragDownwardsEndsAboveTheFloor) {
    build(true);
    idleFrames(1);
    e.input().setPointer(true);
    e.input().addMouseDelta(0, 40); // pitch 8 - 40 * 200 * 0.02, far below the floor
    e.frame(kDt);
    EXPECT_LT(orbit->yDegrees(), 0.0f);
    idleFrames(60);
    EXPECT_FLOAT_EQ(orbit->yDegrees(), static_cast<float>(garagecam::kMinPitch));
    EXPECT_GT(cam().position().y, garagecam::kLookHeight);
}

TEST_F(GarageCameraTest, MakesItsOwnCameraWhenTheSceneHasNone) {
    build(false);
    ASSERT_NE(cam().get<Camera>(), nullptr);
    EXPECT_EQ(cam().name(), "GarageCamera");
    idleFrames(1);
    EXPECT_EQ(orbit->targetObject.get(), cars);

    build(false, false); // no car: the orbit camera makes its own point to turn around
    idleFrames(1);
    EXPECT_NE(e.find("char"), nullptr);
}

} // namespace
} // namespace ht
