// The orbit camera: start angles, idle drift, clamping after a drag, zoom and placement.
#include "cameras/cam_rotate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/number_text.h"

namespace ht {
namespace {

constexpr float kDt = Engine::kFixedDeltaTime;

TEST(ClampAngle, WrapsOncePastFullTurnsThenClamps) {
    struct Case {
        float angle, min, max, want;
    };
    // The turn is taken off before the limits apply, so 370 within -80 to 80 gives 10 and not 80.
    // Only angles beyond 360 are brought back: 360 itself stays, and 730 loses one turn and stays
    // at 370.
    const Case cases[] = {
        {10, -80, 80, 10},         {100, -80, 80, 80},      {-100, -80, 80, -80},
        {360, -400, 400, 360},     {-360, -400, 400, -360}, // exactly a full turn: untouched
        {370, -400, 400, 10},      {-370, -400, 400, -10},  {730, -1000, 1000, 370},
        {-730, -1000, 1000, -370}, // brought back only once per call
        {370, -360, 360, 10},      {-361, -360, 360, -1},   {370, -80, 80, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_FLOAT_EQ(CamRotate::ClampAngle(c.angle, c.min, c.max), c.want);
    }
}

// Builds the orbit scene and feeds it one frame of input at a time. The camera reads its start
// angles on the first frame, so tests that drag or zoom run one frame before they begin.
class CamRotateTest : public ::testing::Test {
protected:
    Engine e;
    CamRotate* cam = nullptr;
    GameObject* camObj = nullptr;
    GameObject* target = nullptr;

    // Camera 5 units behind a target at the origin, looking at it, unless told otherwise.
    void build(Quat rot = Quat::identity(), bool withTarget = true, Vec3 camPos = {0, 0, -5}) {
        // The arguments are copied into the builder, while the pointers are written to the fixture
        // when the scene loads. Calling build() again replaces the pointers from the earlier
        // scene.
        e.registerScene("orbit", [=, this](Engine& en) {
            target = withTarget ? &en.create("Target") : nullptr;
            camObj = &en.create("Camera");
            camObj->setPosition(camPos);
            camObj->setRotation(rot);
            cam = &camObj->add<CamRotate>();
            if (target) cam->targetObject = target;
        });
        e.loadSceneNow("orbit");
    }
    // Holds the pointer down and moves it by the given amounts for one frame. The pointer stays
    // down afterwards until idleFrame() lifts it, so a drag of (0, 0) is a press without movement.
    void dragFrame(float dx, float dy) {
        e.input().setPointer(true);
        e.input().addMouseDelta(dx, dy);
        e.frame(kDt);
    }
    void idleFrame() {
        e.input().setPointer(false);
        e.frame(kDt);
    }
};

TEST_F(CamRotateTest, StartAnglesAreUnsignedAndLogged) {
    // Both signs give the same start angle, so the direction of the tilt is lost: a camera pitched
    // by -30 starts at 30.
    for (float pitch : {30.0f, -30.0f}) {
        SCOPED_TRACE(pitch);
        build(Quat::euler(pitch, 0, 0));
        e.debugLog().clear();
        e.frame(kDt);
        EXPECT_NEAR(cam->yDegrees(), 30.0f, 1e-3f);
        EXPECT_NEAR(cam->xDegrees(), 0.0f, 1e-3f);
        ASSERT_GE(e.debugLog().lines().size(), 2u);
        EXPECT_EQ(e.debugLog().lines()[0], numberText(cam->xDegrees()));
        EXPECT_EQ(e.debugLog().lines()[1], numberText(cam->yDegrees()));
    }
    for (float yaw : {50.0f, -50.0f}) {
        SCOPED_TRACE(yaw);
        build(Quat::euler(0, yaw, 0));
        e.frame(kDt);
        EXPECT_NEAR(cam->xDegrees(), 50.0f, 1e-3f);
    }
}

TEST_F(CamRotateTest, WithoutATargetOneNamedCharIsCreatedInFrontOfTheCamera) {
    build(Quat::identity(), false, {1, 2, 3});
    e.frame(kDt);
    GameObject* made = e.find("char");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(cam->targetObject.get(), made);
    // The new target stands at the default distance of 5 along the camera's forward axis: 3 + 5 =
    // 8. Placing the camera 5 behind it again gives the old position, so the view does not jump.
    EXPECT_NEAR(made->position().z, 8.0f, 1e-4f);
    EXPECT_NEAR(made->position().x, 1.0f, 1e-4f);
    // The first frame places the camera so the target sits on its forward axis.
    EXPECT_NEAR(distance(camObj->position(), Vec3{1, 2, 3}), 0.0f, 1e-3f);
}

TEST_F(CamRotateTest, IdleDriftStartsOnTheFiftyFirstFrameWithoutAPress) {
    build();
    // Fifty frames of 0.02 s make exactly one second, and the delay has to be exceeded, not just
    // reached.
    for (int i = 1; i <= 50; ++i)
        idleFrame();
    EXPECT_FLOAT_EQ(cam->xDegrees(), 0.0f);
    EXPECT_FLOAT_EQ(cam->idleStrength(), 0.0f);
    idleFrame(); // 51 x 0.02 is the first count past the one-second delay
    EXPECT_FLOAT_EQ(cam->idleStrength(), 0.0001f);
    // Strength 0.0001 times speed 200 times 0.001 is a turn of 0.00002 degrees, so the drift
    // starts without a visible jerk.
    EXPECT_FLOAT_EQ(cam->xDegrees(), 0.0001f * 200 * 0.001f);
    float before = cam->xDegrees();
    idleFrame();
    EXPECT_GT(cam->xDegrees(), before);

    // A single-frame press resets both timer and strength; the drift restarts 51 frames later.
    dragFrame(0, 0);
    EXPECT_FLOAT_EQ(cam->idleTime(), 0.0f);
    EXPECT_FLOAT_EQ(cam->idleStrength(), 0.0f);
    float held = cam->xDegrees();
    for (int i = 1; i <= 50; ++i)
        idleFrame();
    EXPECT_FLOAT_EQ(cam->xDegrees(), held);
    idleFrame();
    EXPECT_GT(cam->xDegrees(), held);
}

TEST_F(CamRotateTest, IdleDriftFadesInToItsCapAndStopsAtTheYawLimit) {
    build();
    // After the 50 waiting frames, 789 frames of growth bring the strength to its cap of 1.
    for (int i = 0; i < 50 + 789; ++i)
        idleFrame();
    EXPECT_FLOAT_EQ(cam->idleStrength(), 1.0f);
    // At full strength the yaw gains 200 * 0.001 = 0.2 degrees a frame, so 600 frames would add
    // 120. That is more than enough to reach the limit of 80, where the clamp holds it.
    for (int i = 0; i < 600; ++i)
        idleFrame();
    EXPECT_FLOAT_EQ(cam->xDegrees(), 80.0f);
}

TEST_F(CamRotateTest, NoIdleDriftWhenSwitchedOff) {
    build();
    cam->rotateOnOff = 0;
    // Four seconds is well past the one-second delay, so a drift would have shown.
    for (int i = 0; i < 200; ++i)
        idleFrame();
    EXPECT_FLOAT_EQ(cam->xDegrees(), 0.0f);
}

TEST_F(CamRotateTest, DraggingPassesTheLimitsAndTheReleaseClampsAndEasesBack) {
    build();
    e.frame(kDt);
    // One unit of movement is worth 4 degrees. A negative vertical movement raises the pitch, so
    // -25 gives +100.
    dragFrame(30, -25); // 30 * 200 * 0.02 = 120 degrees of yaw, 100 of pitch
    EXPECT_FLOAT_EQ(cam->xDegrees(), 120.0f);
    EXPECT_FLOAT_EQ(cam->yDegrees(), 100.0f);
    EXPECT_EQ(e.debugLog().lines().back(), "30xdegree120");
    dragFrame(0, 0);
    EXPECT_FLOAT_EQ(cam->xDegrees(), 120.0f); // never clamped while held

    idleFrame();
    // The angles jump to their limits in the first frame after the release, but the camera's
    // rotation only closes in on them over the following frames. That is why the gap is measured
    // on the object and not on the angles.
    EXPECT_FLOAT_EQ(cam->xDegrees(), 80.0f);
    EXPECT_FLOAT_EQ(cam->yDegrees(), 80.0f);
    Quat goal = Quat::euler(80, 80, 0);
    float gap = angleBetween(camObj->rotation(), goal);
    for (int i = 0; i < 10; ++i) {
        idleFrame();
        float now = angleBetween(camObj->rotation(), goal);
        EXPECT_LT(now, gap);
        gap = now;
    }
    for (int i = 0; i < 40; ++i)
        idleFrame(); // drift has not begun: 51 frames since the press
    EXPECT_LT(angleBetween(camObj->rotation(), goal), 0.05f);
    // The target stays on the camera's forward axis at the current distance.
    Vec3 toTarget = target->position() - camObj->position();
    EXPECT_NEAR(dot(toTarget.normalized(), camObj->forward()), 1.0f, 1e-4f);
    EXPECT_NEAR(toTarget.length(), 5.0f, 1e-3f);
}

TEST_F(CamRotateTest, WideYawLimitsLetTheAngleWrapAroundAFullTurn) {
    build();
    // With the default limits of 80 the wrap would be hard to tell from the clamp. Here 372 loses
    // one turn and lands on 12, well inside the limits; a clamp alone would give 360.
    cam->XMinLimit = -360;
    cam->XMaxLimit = 360;
    e.frame(kDt);
    dragFrame(93, 0); // 93 * 4 = 372 degrees
    EXPECT_FLOAT_EQ(cam->xDegrees(), 372.0f);
    idleFrame();
    EXPECT_NEAR(cam->xDegrees(), 12.0f, 1e-4f);
}

TEST_F(CamRotateTest, ZoomIsProportionalToTheDistanceAndStaysWithinItsBounds) {
    build();
    e.frame(kDt);
    // The step is 0.5 * 0.02 * 40 * 5 = 2, so the wanted distance falls from 5 to 3. The real
    // distance covers a tenth of the gap in that frame and stands at 4.8.
    e.input().addScroll(0.5f); // 5 - 0.5 * 0.02 * 40 * 5
    idleFrame();
    EXPECT_FLOAT_EQ(cam->distanceWanted(), 3.0f);
    EXPECT_FLOAT_EQ(cam->distanceNow(), 5.0f + (3.0f - 5.0f) * 0.1f);
    idleFrame();
    // The scroll counts for one frame only; a second frame without new input leaves the wanted
    // distance alone.
    EXPECT_FLOAT_EQ(cam->distanceWanted(), 3.0f);

    // Both scrolls are far larger than the range, so they end on the near bound of 0.6 and the far
    // bound of 20. The near bound stays above zero, which matters because a step proportional to a
    // distance of zero could not zoom out again.
    e.input().addScroll(100);
    idleFrame();
    EXPECT_FLOAT_EQ(cam->distanceWanted(), 0.6f);
    e.input().addScroll(-1000);
    idleFrame();
    EXPECT_FLOAT_EQ(cam->distanceWanted(), 20.0f);
}

TEST_F(CamRotateTest, FollowsAMovingTargetWithTheOffset) {
    build();
    // The offset is subtracted together with the view direction, so a y of -1 lifts the camera one
    // unit above the line through the target.
    cam->targetOffset = {0, -1, 0};
    e.frame(kDt);
    target->setPosition({10, 0, 0});
    idleFrame();
    Vec3 p = camObj->position();
    // Computed from the rotation and distance after the frame. A single frame is enough to match:
    // those two ease towards their goals, but the position follows the target without lag.
    Vec3 expect =
        Vec3{10, 0, 0} - (camObj->rotation() * Vec3::forward() * cam->distanceNow() + Vec3{0, -1, 0});
    EXPECT_NEAR(distance(p, expect), 0.0f, 1e-4f);
}

} // namespace
} // namespace ht
