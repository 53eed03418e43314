// The boost step on a real car (Bullet, no gravity so only the push moves it), the wide view
// while the boost button is held, and the reset button.
#include "gameplay/extras/vehicle_extras.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cameras/aux_cameras.h"
#include "platform/core/number_text.h"
#include "platform/fx/camera_shaker.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/render.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht {
namespace {

// Puts a car, a camera rig and the boost's effects in one scene, steps it and checks reserve,
// sounds, speed, view and log. Two pieces of code write to the same look: the boost step, driven
// by the car's boostInput, and the forcecar script, whose view reset runs while its button is up.
// To see the boost step's own result, a test presses the button with boostenable or takes the
// player car away from the follow camera. Tests call build first, which loads the scene and runs
// one frame so that the scripts have started.
constexpr float kDt = Engine::kFixedDeltaTime;

// Counts the times its object is shown or hidden.
class ShowCounter : public Script {
public:
    int shown = 0, hidden = 0;

private:
    void onShown() override { ++shown; }
    void onHidden() override { ++hidden; }
};

// Everything is present by default, so a test names just the object it leaves out.
struct SceneOptions {
    bool cameraEffects = true; // a cameffectscript in the scene
    bool hangIdle = true;
    bool hangFly = true;
    bool rocket = true;
};

class BoostTest : public ::testing::Test {
protected:
    Engine e;
    // Built from e, so it has to be declared after it: members are constructed in declaration
    // order.
    PhysicsWorld world{e};
    VehicleController* car = nullptr;
    GameObject* carObj = nullptr;
    GameObject* cam = nullptr;
    GameObject* fastParticles = nullptr;
    GameObject *hangIdle = nullptr, *hangFly = nullptr;
    ParticleSystem* rocket = nullptr;
    forcecar* fc = nullptr;
    FollowCamera* follow = nullptr;

    BoostTest() {
        world.setGravity({0, 0, 0});
        installBoostStep();
    }

    void build(SceneOptions o = {}) {
        // This handle is static and outlives a scene; cleared, it cannot carry camera effects from
        // an earlier build into a scene made without them.
        cameffectscript::ces.reset();
        // build can run several times in one test, and an object left out of the new scene may not
        // be assigned again, so pointers into the old scene must go first.
        fastParticles = hangIdle = hangFly = nullptr;
        rocket = nullptr;
        e.registerScene("boost", [this, o](Engine& en) {
            carObj = &createCar(en, "PlayerCar");
            car = carObj->get<VehicleController>();
            car->boostEnabled = true;

            GameObject& rig = en.create("CameraRig");
            follow = &rig.add<FollowCamera>(car);
            fc = &rig.add<forcecar>();
            cam = &en.create("Main Camera", &rig);
            cam->setTag("MainCamera");
            cam->add<Camera>().fieldOfView = 70;
            // Blur and shake start off, so finding them on later means that the boost switched
            // them on.
            cam->add<MotionBlur>().setEnabled(false);
            cam->add<CameraShaker>();
            cam->add<ShakeDemo1>().setEnabled(false);

            if (o.cameraEffects) {
                fastParticles = &en.create("FastParticles");
                fastParticles->add<ShowCounter>();
                en.create("CamEffects").add<cameffectscript>().fastparticle = fastParticles;
            }
            auto hanger = [&en](const char* tag) {
                GameObject& h = en.create(tag);
                h.setTag(tag);
                // The mesh sits on a child and meshOn reads the first child, so nothing may be
                // created under the hanger before it.
                en.create("Mesh", &h).add<MeshLook>();
                return &h;
            };
            hangIdle = o.hangIdle ? hanger("hangidle") : nullptr;
            hangFly = o.hangFly ? hanger("hangfly") : nullptr;
            if (o.rocket) rocket = &en.create("Rocket Boomer 1").add<ParticleSystem>();
        });
        e.loadSceneNow("boost");
        e.frame(kDt); // starts, one physics step with no input
        // Startup messages are dropped here, so the line counts in the tests start from zero.
        e.debugLog().clear();
    }

    void step(int n = 1) { e.runFrames(n, kDt); }
    // The part of the velocity along the car's forward axis, negative when it rolls backwards.
    [[nodiscard]] float forwardVelocity() const { return dot(car->body()->velocity(), carObj->forward()); }
    [[nodiscard]] bool shakeOn() const { return cam->get<ShakeDemo1>()->enabled(); }
    [[nodiscard]] bool blurOn() const { return cam->get<MotionBlur>()->enabled(); }
    [[nodiscard]] static bool meshOn(GameObject* h) {
        return h->children().front()->get<MeshLook>()->renderingEnabled;
    }
    [[nodiscard]] std::size_t shakes() const { return cam->get<CameraShaker>()->activeShakes(); }
};

TEST_F(BoostTest, FullBoostBurnsReserveSoundsPushesShakesAndLightsTheRocket) {
    build();
    fc->boostenable(); // held button: the per-frame view reset leaves the boost's look alone
    car->boostInput = 1;
    const float v0 = forwardVelocity();
    step();
    EXPECT_FLOAT_EQ(car->boostReserve, 100 - car->consumptionRate * kDt);
    EXPECT_FLOAT_EQ(car->regenerationTimer, 0);
    ASSERT_NE(car->boostSound, nullptr);
    EXPECT_TRUE(car->boostSound->isPlaying());
    EXPECT_TRUE(car->boostSound->loop);
    EXPECT_TRUE(fastParticles->activeSelf());
    // A constant force over one step adds force / mass * time to the speed; the tolerance leaves
    // room for small effects of the simulation.
    EXPECT_NEAR(forwardVelocity() - v0, BoostStep::kPush / car->body()->mass() * kDt, 0.002f);
    EXPECT_TRUE(shakeOn());
    EXPECT_EQ(shakes(), 1u);
    EXPECT_TRUE(blurOn());
    EXPECT_FALSE(meshOn(hangIdle));
    EXPECT_FALSE(meshOn(hangFly));
    EXPECT_TRUE(rocket->isPlaying());
    EXPECT_EQ(e.debugLog().countPrefix("boostInput"), 0u);
    step(4);
    EXPECT_EQ(shakes(), 5u); // a new shake every boosting step
    // Still one start after five steps: the looping sound is left running, not restarted.
    EXPECT_EQ(car->boostSound->playCount(), 1);
}

TEST_F(BoostTest, InputExactlyThreeTenthsBoostsOnThePartialPathButDoesNotWidenTheView) {
    build();
    fc->boostenable();
    car->boostInput = 0.3f;
    // Blur and rocket are switched on by hand so that the partial path has something to switch
    // off.
    cam->get<MotionBlur>()->setEnabled(true);
    rocket->play();
    step();
    EXPECT_LT(car->boostReserve, 100);
    EXPECT_TRUE(car->boostSound->isPlaying());
    EXPECT_FALSE(blurOn());
    EXPECT_FALSE(rocket->isPlaying());
    // The reserve in the line is the one after this step's burn, as it matches the value read
    // afterwards.
    EXPECT_EQ(e.debugLog().lines().back(), "boostInput0.3_gasInput0NoS" + numberText(car->boostReserve));
    // The button is held, yet an input of 0.3 leaves the view at 70: widening needs a higher
    // input.
    EXPECT_FLOAT_EQ(cam->get<Camera>()->fieldOfView, 70);

    // A debug line every boosting step on the partial path.
    car->throttleInput = 1;
    car->boostInput = 0.5f;
    step(3);
    // One line comes from the step at 0.3 and three from the steps at 0.5.
    EXPECT_EQ(e.debugLog().countPrefix("boostInput"), 4u);
    EXPECT_EQ(e.debugLog().countPrefix("boostInput0.5_gasInput1NoS"), 3u);
}

TEST_F(BoostTest, ReserveExactlyFiveDoesNotBoost) {
    build();
    // The limit is exclusive: 5 > 5 is false, so no boost starts, and with none to end no blow-off
    // plays either.
    car->boostReserve = 5;
    car->boostInput = 1;
    step(3);
    EXPECT_FLOAT_EQ(car->boostReserve, 5);
    EXPECT_FALSE(car->boostSound->isPlaying());
    EXPECT_FALSE(fastParticles->activeSelf());
    EXPECT_FALSE(shakeOn());
    EXPECT_EQ(car->blowOffSound->playCount(), 0);
}

TEST_F(BoostTest, ReserveJustAboveFiveBoostsOnceOnThePartialPathAndEndsNextStep) {
    build();
    car->boostReserve = 5.1f;
    car->boostInput = 1;
    // The limit is tested twice. 5.1 passes before the burn; the roughly 0.42 burnt leaves 4.68,
    // which fails the second test and puts even full input on the partial path.
    step();
    EXPECT_TRUE(car->boostSound->isPlaying());
    EXPECT_TRUE(fastParticles->activeSelf());
    EXPECT_TRUE(shakeOn());
    EXPECT_EQ(shakes(), 1u);
    EXPECT_FALSE(blurOn()); // reserve after the burn is no longer above 5
    EXPECT_EQ(e.debugLog().countPrefix("boostInput1_gasInput0NoS4.68"), 1u);
    // Now 4.68 is below the limit at the start of the step, so the boost ends although the input
    // is still 1.
    step();
    EXPECT_FALSE(car->boostSound->isPlaying());
    EXPECT_FALSE(fastParticles->activeSelf());
    EXPECT_FALSE(shakeOn());
    EXPECT_EQ(car->blowOffSound->playCount(), 1);
    EXPECT_EQ(shakes(), 1u); // no new shake once it has ended
}

TEST_F(BoostTest, EndOfABoostPlaysOneBlowOffClipAndRemovesTheFloatBlastOnce) {
    build();
    follow->setPlayerCar(nullptr); // only the boost step touches the look here
    car->boostInput = 1;
    step(10);
    car->boostInput = 0;
    step();
    EXPECT_EQ(car->blowOffSound->playCount(), 1);
    const auto& clips = VehicleController::sharedSettings().blowOffClips;
    // The clip comes from a shared list, so the test accepts whichever member was picked.
    EXPECT_NE(std::find(clips.begin(), clips.end(), car->blowOffSound->clip), clips.end());
    EXPECT_FALSE(fastParticles->activeSelf());
    EXPECT_FALSE(rocket->isPlaying());
    // The first step after a boost has a regeneration timer of one step: the blur stays.
    EXPECT_TRUE(blurOn());
    EXPECT_EQ(fastParticles->get<ShowCounter>()->hidden, 2); // once at start, once here

    // Later steps neither play the clip again nor hide the particles again.
    fastParticles->setActive(true);
    step(30);
    EXPECT_EQ(car->blowOffSound->playCount(), 1);
    EXPECT_TRUE(fastParticles->activeSelf());

    // A second boost ends with a second clip.
    car->boostInput = 1;
    step(2);
    car->boostInput = 0;
    step(2);
    // Boosting again rearms the end of the boost, so two boosts give two starts of the loop and
    // two blow-offs.
    EXPECT_EQ(car->blowOffSound->playCount(), 2);
    EXPECT_EQ(car->boostSound->playCount(), 2);
}

TEST_F(BoostTest, WithoutCameraEffectsTheBoostOnlyUsesReserveAndSound) {
    build({.cameraEffects = false});
    car->boostInput = 1;
    const float v0 = forwardVelocity();
    step(5);
    EXPECT_FLOAT_EQ(car->boostReserve, 100 - 5 * car->consumptionRate * kDt);
    EXPECT_TRUE(car->boostSound->isPlaying());
    EXPECT_NEAR(forwardVelocity(), v0, 1e-4f);
    EXPECT_FALSE(shakeOn());
    EXPECT_EQ(shakes(), 0u);
    EXPECT_FALSE(blurOn());
    EXPECT_FALSE(rocket->isPlaying());
    EXPECT_EQ(e.debugLog().lines().size(), 0u);
    car->boostInput = 0;
    step();
    EXPECT_FALSE(car->boostSound->isPlaying());
    // The end of a boost is noticed without camera effects too, so its sound still comes.
    EXPECT_EQ(car->blowOffSound->playCount(), 1);
}

TEST_F(BoostTest, ReserveRegeneratesOnlyAfterThreeSecondsAndMayEndSlightlyAboveAHundred) {
    build();
    car->boostInput = 1;
    // Sixty steps are one second and burn about a quarter of the reserve, which leaves room to
    // refill.
    step(60);
    car->boostInput = 0;
    const float left = car->boostReserve;
    step(180); // three seconds without boost
    EXPECT_FLOAT_EQ(car->boostReserve, left);
    // Rounding in the summed timer decides whether the refill begins on the first or the second of
    // these steps, so the bounds below accept two or three refills.
    step(3);
    const float perStep = car->consumptionRate / BoostStep::kRegenDivisor * kDt;
    EXPECT_GT(car->boostReserve, left);
    EXPECT_GE(car->boostReserve, left + 2 * perStep - 1e-4f);
    EXPECT_LE(car->boostReserve, left + 3 * perStep + 1e-4f);

    // Half a refill below 100 still gets a whole one, giving 100 + perStep / 2. Nothing trims the
    // excess, and from there the reserve counts as full and stays put.
    car->boostReserve = 100 - perStep / 2;
    step();
    EXPECT_FLOAT_EQ(car->boostReserve, 100 + perStep / 2);
    step(10);
    EXPECT_FLOAT_EQ(car->boostReserve, 100 + perStep / 2);
}

TEST_F(BoostTest, BoostDisabledCarIsLeftAlone) {
    build();
    car->boostEnabled = false;
    car->boostInput = 1;
    step(5);
    EXPECT_FLOAT_EQ(car->boostReserve, 100);
    EXPECT_FALSE(car->boostSound->isPlaying());
    EXPECT_FALSE(shakeOn());
}

TEST_F(BoostTest, MissingHangerOrRocketIsSkipped) {
    for (SceneOptions o :
         {SceneOptions{.hangIdle = false}, SceneOptions{.hangFly = false}, SceneOptions{.rocket = false}}) {
        // Each pass loads a fresh scene, so the car's play counts start again and one blow-off is
        // expected per pass.
        build(o);
        car->boostInput = 1;
        step(2);
        if (hangIdle) {
            EXPECT_FALSE(meshOn(hangIdle));
        }
        if (hangFly) {
            EXPECT_FALSE(meshOn(hangFly));
        }
        car->boostInput = 0;
        step(2);
        EXPECT_EQ(car->blowOffSound->playCount(), 1);
        // The per-frame view reset switches off whichever hanger exists.
        if (hangFly) {
            // The boost has already hidden this mesh, so it is shown by hand to give the view
            // reset something to undo.
            hangFly->children().front()->get<MeshLook>()->renderingEnabled = true;
            step();
            EXPECT_FALSE(meshOn(hangFly));
        }
    }
}

TEST_F(BoostTest, HeldBoostButtonWidensTheViewTowardsAHundredAndReleaseNarrowsIt) {
    build();
    Camera* c = cam->get<Camera>();
    fc->boostenable();
    car->boostInput = 1;
    step();
    // Each frame covers a share kDt of the gap to 100: from 70 the gap is 30, so the first frame
    // adds 30 / 60 = 0.5.
    EXPECT_FLOAT_EQ(c->fieldOfView, 70 + 30 * kDt);
    step(59);
    // The gap shrinks to 59/60 of itself per frame: 30 * (59/60)^60 is about 11, so the view is
    // near 89 here.
    EXPECT_GT(c->fieldOfView, 85);
    EXPECT_TRUE(blurOn()); // the wide view leaves the blur to the boost
    // boostInput is still 1, so the boost goes on; the view reset comes later in the same frame
    // and has the last word on blur, rocket and hangers.
    fc->boostdisable();
    const float wide = c->fieldOfView;
    step();
    // The same easing now aims at 70: from about 89.1 one frame takes off about 0.3.
    EXPECT_FLOAT_EQ(c->fieldOfView, wide + (70 - wide) * kDt);
    EXPECT_FALSE(blurOn());
    EXPECT_FALSE(rocket->isPlaying());
    EXPECT_FALSE(meshOn(hangIdle));
}

TEST_F(BoostTest, WithoutAPlayerCarTheViewAndResetAreLeftAlone) {
    build();
    Camera* c = cam->get<Camera>();
    // Both values differ from what the view reset would leave, so a reset that still ran would
    // show.
    c->fieldOfView = 90;
    cam->get<MotionBlur>()->setEnabled(true);
    follow->setPlayerCar(nullptr);
    step(5);
    EXPECT_FLOAT_EQ(c->fieldOfView, 90);
    EXPECT_TRUE(blurOn());
    const Vec3 p = carObj->position();
    fc->resetcar();
    EXPECT_EQ(carObj->position(), p);
}

TEST_F(BoostTest, ResetStandsTheCarUprightKeepingYawAndRaisesItThreeUnitsEachTime) {
    build();
    carObj->setPosition({4, 1, -2});
    carObj->setRotation(Quat::euler(40, 30, 70));
    // Read back from the rotation rather than taken as 30, since the car is also pitched and
    // rolled and the check needs the yaw this conversion gives.
    const float yaw = carObj->rotation().eulerAngles().y;
    car->body()->setVelocity({1, 2, 3});
    fc->resetcar();
    // The height goes 1 + 3 = 4 and, on the second call, 4 + 3 = 7, with no step in between: the
    // pose is written at once.
    EXPECT_NEAR(carObj->position().y, 4.0f, 1e-4f);
    EXPECT_NEAR(angleBetween(carObj->rotation(), Quat::euler(0, yaw, 0)), 0.0f, 0.01f);
    EXPECT_NEAR(carObj->up().y, 1.0f, 1e-5f);
    fc->resetcar();
    EXPECT_NEAR(carObj->position().x, 4.0f, 1e-4f);
    EXPECT_NEAR(carObj->position().y, 7.0f, 1e-4f);
    EXPECT_NEAR(carObj->position().z, -2.0f, 1e-4f);
    // A reset changes the pose alone; the car keeps the velocity it had.
    EXPECT_NEAR(distance(car->body()->velocity(), Vec3{1, 2, 3}), 0.0f, 1e-4f);
    // The physics body carries on from the new pose rather than pulling the car back.
    step();
    // At 2 units a second upwards one step adds about 0.03, so the car should be near 7.03; a body
    // still at its old pose would put it lower.
    EXPECT_GT(carObj->position().y, 6.9f);
    EXPECT_NEAR(carObj->up().y, 1.0f, 0.01f);
}

} // namespace
} // namespace ht
