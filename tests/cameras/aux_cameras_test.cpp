// Circling and watching cameras, the boost's camera shake, speed particles and flame throwers.
#include "cameras/aux_cameras.h"

#include <gtest/gtest.h>

#include "platform/fx/camera_shaker.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ht {
namespace {

constexpr float kDt = Engine::kFixedDeltaTime;

class AuxCamerasTest : public ::testing::Test {
protected:
    Engine e;

    // Registers the builder and loads the scene at once, so builders may capture a test's local
    // variables by reference and those pointers are filled in when this returns. Such a scene must
    // not be loaded again after the test body has ended.
    template <class F> void scene(F build) {
        e.registerScene("aux", [build](Engine& en) { build(en); });
        e.loadSceneNow("aux");
    }
};

TEST_F(AuxCamerasTest, CamRotCirclesHalfADegreePerFrameWhateverTheFrameTime) {
    GameObject* cam = nullptr;
    scene([&](Engine& en) {
        GameObject& pivot = en.create("Pivot");
        pivot.setPosition({5, 1, 5});
        cam = &en.create("Cam");
        cam->setPosition({15, 3, 5});
        cam->add<Cam_Rot>().Target_Rot = &pivot;
    });
    // 90 frames of each length give 180 half degrees, or 90 degrees. Were the turn scaled by time,
    // the long frames would carry the camera much further. The offset from the pivot goes from
    // (10, 2, 0) to (0, 2, -10), which puts the camera at (5, 3, -5).
    e.runFrames(90, 0.1f); // long frames: still half a degree each
    e.runFrames(90, kDt);
    // 90 degrees about the vertical through the pivot: +X has turned to -Z, height kept.
    EXPECT_NEAR(cam->position().x, 5.0f, 1e-3f);
    EXPECT_NEAR(cam->position().y, 3.0f, 1e-4f);
    EXPECT_NEAR(cam->position().z, -5.0f, 1e-3f);
    EXPECT_NEAR(angleBetween(cam->rotation(), Quat::euler(0, 90, 0)), 0.0f, 0.05f);
}

TEST_F(AuxCamerasTest, CameraRotationScriptLooksAtItsTargetWithWorldUpKept) {
    GameObject *cam = nullptr, *target = nullptr;
    scene([&](Engine& en) {
        target = &en.create("Target");
        target->setPosition({10, 10, 0});
        cam = &en.create("Cam");
        cam->add<CameraRotationScript>().target = target;
    });
    e.frame(kDt);
    EXPECT_NEAR(dot(cam->forward(), Vec3{10, 10, 0}.normalized()), 1.0f, 1e-5f);
    // A right vector that stays level means no roll, even though the camera looks up at 45
    // degrees.
    EXPECT_NEAR(cam->right().y, 0.0f, 1e-5f); // no roll
    EXPECT_GT(cam->up().y, 0.0f);
    target->setPosition({0, 0, -3});
    e.frame(kDt);
    EXPECT_NEAR(dot(cam->forward(), Vec3{0, 0, -1}), 1.0f, 1e-5f);
}

TEST(LookRotation, PointsForwardAlongTheDirectionEvenStraightUp) {
    // Straight up and straight down are the hard cases: they are parallel to world up, so the two
    // give no sideways axis. The last two directions are not of unit length, to show that length
    // does not matter.
    for (Vec3 d :
         {Vec3{0, 0, 1}, Vec3{0, 0, -1}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, -2, 0}, Vec3{3, -1, 2}}) {
        Quat q = lookRotation(d);
        EXPECT_NEAR(dot(q * Vec3::forward(), d.normalized()), 1.0f, 1e-5f);
    }
    // A zero vector has no direction, and the answer is then no rotation instead of invalid
    // numbers.
    EXPECT_EQ(lookRotation(Vec3{}), Quat::identity());
}

class ShakeTest : public AuxCamerasTest {
protected:
    CameraShaker* shaker = nullptr;
    ShakeDemo1* demo = nullptr;
    GameObject* cam = nullptr;

    // Puts the camera under a rig, so the shake can be read from its local position and rotation.
    // With demoOn false the component ignores its key, but shakecam() still works when called
    // directly.
    void build(bool demoOn) {
        scene([&, demoOn](Engine& en) {
            GameObject& rig = en.create("Rig");
            cam = &en.create("Main Camera", &rig);
            cam->setTag("MainCamera");
            shaker = &cam->add<CameraShaker>();
            demo = &cam->add<ShakeDemo1>();
            demo->setEnabled(demoOn);
        });
    }
};

TEST_F(ShakeTest, ShakecamStartsAnOverlappingShakeWithTheDemoValuesEachCall) {
    build(false);
    e.frame(kDt);
    demo->shakecam();
    demo->shakecam();
    EXPECT_EQ(shaker->activeShakes(), 2u);
    e.frame(kDt);
    EXPECT_EQ(shaker->activeShakes(), 2u);
    // Fade in 0.1 s and out 2 s: gone once 2.1 s have passed.
    e.runSeconds(2.0f);
    EXPECT_EQ(shaker->activeShakes(), 2u);
    e.runSeconds(0.2f);
    EXPECT_EQ(shaker->activeShakes(), 0u);
    // The camera is back where it rests.
    e.frame(kDt);
    EXPECT_EQ(cam->localPosition(), Vec3{});
    EXPECT_EQ(cam->localRotation(), Quat::identity());
}

TEST_F(ShakeTest, KeyRShakesOnlyWhileTheComponentIsOnAndOnlyOnTheFrameItGoesDown) {
    build(false);
    e.frame(kDt);
    e.input().setKey(Key::R, true);
    e.frame(kDt);
    EXPECT_EQ(shaker->activeShakes(), 0u);
    // The key has to come up and a frame has to pass, or the second press would not count as going
    // down.
    e.input().setKey(Key::R, false);
    e.frame(kDt);

    demo->setEnabled(true);
    e.input().setKey(Key::R, true);
    e.frame(kDt);
    EXPECT_EQ(shaker->activeShakes(), 1u);
    // Five frames are about 0.1 s, far less than a shake lasts, so a count of one cannot be hiding
    // an old shake that ended while a new one began.
    e.runFrames(5); // still held: no new shakes
    EXPECT_EQ(shaker->activeShakes(), 1u);
}

TEST_F(ShakeTest, ShakeMovesTheCameraWithinItsInfluenceAndDoesNotDrift) {
    build(false);
    e.frame(kDt);
    // The resting place is moved away from the origin, so a shaker that sets the position instead
    // of adding to it would be caught.
    cam->setLocalPosition({0, 2, 0});
    demo->shakecam();
    float maxOff = 0;
    // Thirty frames cover the whole fade in and the start of the fade out, where the shake is
    // strongest.
    for (int i = 0; i < 30; ++i) {
        e.frame(kDt);
        maxOff = std::max(maxOff, distance(cam->localPosition(), Vec3{0, 2, 0}));
    }
    EXPECT_GT(maxOff, 0.0f);
    // Position influence 0.08 per axis at magnitude 1.
    EXPECT_LE(maxOff, 0.08f * std::sqrt(3.0f) + 1e-4f);
    e.runSeconds(2.5f);
    // If offsets were added to the shaken position and not taken back, the camera would end up
    // away from its resting place.
    EXPECT_NEAR(distance(cam->localPosition(), Vec3{0, 2, 0}), 0.0f, 1e-6f);
}

TEST_F(ShakeTest, ShakecamWithoutAShakerDoesNothing) {
    const Vec3 at{1, 2, 3};
    const Quat facing = Quat::euler(10, 20, 0);
    scene([&](Engine& en) {
        cam = &en.create("Cam");
        cam->setLocalPosition(at);
        cam->setLocalRotation(facing);
        demo = &cam->add<ShakeDemo1>();
    });
    e.frame(kDt);
    demo->shakecam(); // nothing to shake
    e.runFrames(30);
    EXPECT_EQ(cam->localPosition(), at);
    EXPECT_EQ(cam->localRotation(), facing);
    EXPECT_EQ(cam->get<CameraShaker>(), nullptr) << "no shaker is made on the way";
}

TEST(CameraShakeInstance, EnvelopeRisesOverFadeInAndFallsOverFadeOut) {
    // With a fade in of 0.1 s and a fade out of 2 s, 0.05 s gives half strength and 0.1 s full
    // strength. One second later half of the fade out is done, and after another second the shake
    // is finished. Updating it after that gives no offset.
    CameraShakeInstance s(1, 2, 0.1f, 2, 7);
    EXPECT_FLOAT_EQ(s.currentFade(), 0.0f);
    s.update(0.05f);
    EXPECT_NEAR(s.currentFade(), 0.5f, 1e-5f);
    s.update(0.05f);
    EXPECT_NEAR(s.currentFade(), 1.0f, 1e-5f);
    s.update(1.0f);
    EXPECT_NEAR(s.currentFade(), 0.5f, 1e-5f);
    EXPECT_FALSE(s.finished());
    s.update(1.0f);
    EXPECT_TRUE(s.finished());
    ShakeOffset o = s.update(0.1f);
    EXPECT_EQ(o.position, Vec3{});
}

TEST(CameraShaker, OverlappingShakesAddUp) {
    // Shakers fed the same sequence of calls make the same noise, so one shaker with both
    // shakes must give the sum of one with only the first and one with only the second.
    CameraShaker both, first, second;
    // The two shakes act on different axes, so each axis of the sum can be traced to one of them.
    both.shakeOnce(1, 2, 0.1f, 2).positionInfluence = {1, 0, 0};
    both.shakeOnce(1, 2, 0.1f, 2).positionInfluence = {0, 1, 0};
    first.shakeOnce(1, 2, 0.1f, 2).positionInfluence = {1, 0, 0};
    // This shake moves nothing; it only takes the first place, so that the next one gets the same
    // noise as the second shake in the combined shaker.
    second.shakeOnce(1, 2, 0.1f, 2).positionInfluence = {0, 0, 0}; // same seed order as `both`
    second.shakeOnce(1, 2, 0.1f, 2).positionInfluence = {0, 1, 0};
    bool moved = false;
    for (int i = 0; i < 20; ++i) {
        ShakeOffset a = both.advance(kDt);
        ShakeOffset b = first.advance(kDt);
        ShakeOffset c = second.advance(kDt);
        EXPECT_NEAR(a.position.x, b.position.x + c.position.x, 1e-6f);
        EXPECT_NEAR(a.position.y, b.position.y + c.position.y, 1e-6f);
        // Guards against an empty success: if nothing moved at all, the sums above would hold as 0
        // = 0 + 0.
        moved = moved || (a.position.x != 0 && a.position.y != 0);
    }
    EXPECT_TRUE(moved);
}

TEST_F(AuxCamerasTest, CameffectscriptPublishesItselfAndHidesItsParticlesOnFirstUpdate) {
    // The published pointer is static and outlives a test, so it is cleared before checking that
    // building the scene does not set it.
    cameffectscript::ces.reset();
    GameObject* particles = nullptr;
    cameffectscript* fx = nullptr;
    scene([&](Engine& en) {
        particles = &en.create("FastParticles");
        fx = &en.create("CamEffects").add<cameffectscript>();
        fx->fastparticle = particles;
    });
    // Between loading and the first frame nothing is published and the particles still show; code
    // that needs the pointer has to wait for that first update.
    EXPECT_FALSE(cameffectscript::ces);
    EXPECT_TRUE(particles->activeSelf());
    e.frame(kDt);
    EXPECT_EQ(cameffectscript::ces.get(), fx);
    EXPECT_FALSE(particles->activeSelf());
    fx->floatblastenable();
    EXPECT_TRUE(particles->activeSelf());
    fx->floatblastdisable();
    EXPECT_FALSE(particles->activeSelf());

    e.registerScene("empty", [](Engine&) {});
    e.loadSceneNow("empty");
    EXPECT_FALSE(cameffectscript::ces); // a scene without one has none
}

TEST_F(AuxCamerasTest, CamanimLightsEveryFlameThrower) {
    camanim* ca = nullptr;
    std::vector<GameObject*> flames;
    scene([&](Engine& en) {
        ca = &en.create("Flames").add<camanim>();
        for (int i = 0; i < 3; ++i) {
            flames.push_back(&en.create("Flame" + std::to_string(i)));
            // The flames start switched off, so finding them active proves that the call did it.
            flames.back()->setActive(false);
            ca->flamethrows.push_back(flames.back());
        }
        ca->flamethrows.push_back(nullptr); // an empty slot in the scene is skipped
    });
    ca->fireparticleenable();
    for (auto* f : flames)
        EXPECT_TRUE(f->activeSelf());
}

} // namespace
} // namespace ht
