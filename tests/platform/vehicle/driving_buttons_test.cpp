// Driving buttons: press and release set the player car's inputs.
#include "platform/vehicle/driving_buttons.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_fixture.h"

namespace ht {
namespace {

using test::VehicleTest;

class DrivingButtonsTest : public VehicleTest {
protected:
    // Belongs to the Controls object in the engine, not to the fixture; SetUp points it at the new
    // one for each test.
    DrivingButtons* buttons = nullptr;
    void SetUp() override {
        build([&](Engine& e) {
            floor(e);
            GameObject& car = createCar(e, "Car");
            car.setPosition({0, 0.5f, 0});
            GameObject& cam = e.create("Camera");
            cam.add<FollowCamera>().setPlayerCar(car.get<VehicleController>());
            buttons = &e.create("Controls").add<DrivingButtons>(); // finds the car through the camera
        });
    }
};

TEST_F(DrivingButtonsTest, EachButtonSetsItsInputWhileHeld) {
    VehicleController& c = car();
    struct Case {
        const char* name;
        void (*down)(DrivingButtons&);
        void (*up)(DrivingButtons&);
        // A member pointer lets one loop check all four inputs. Steering is not in the table
        // because the arrows ramp instead of jumping to a value.
        float VehicleController::*input;
        float held;
    };
    const Case cases[] = {
        {"gas", [](DrivingButtons& b) { b.gasDown(); }, [](DrivingButtons& b) { b.gasUp(); },
         &VehicleController::throttleInput, 1},
        {"brake", [](DrivingButtons& b) { b.brakeDown(); }, [](DrivingButtons& b) { b.brakeUp(); },
         &VehicleController::brakeInput, 1},
        {"handbrake", [](DrivingButtons& b) { b.handbrakeDown(); },
         [](DrivingButtons& b) { b.handbrakeUp(); }, &VehicleController::handbrakeInput, 1},
        {"boost", [](DrivingButtons& b) { b.boostDown(); }, [](DrivingButtons& b) { b.boostUp(); },
         &VehicleController::boostInput, 1},
    };
    for (const Case& k : cases) {
        k.down(*buttons);
        // No step runs in between, so press and release must reach the car at once.
        EXPECT_EQ(c.*k.input, k.held) << k.name;
        k.up(*buttons);
        EXPECT_EQ(c.*k.input, 0.0f) << k.name;
    }
}

TEST_F(DrivingButtonsTest, LeftAndRightTogetherCancel) {
    buttons->leftDown();
    buttons->rightDown();
    steps(30);
    EXPECT_EQ(car().steerInput, 0.0f);
    // The right arrow was never let go, so releasing the left one is enough to steer right,
    // without a new press.
    buttons->leftUp();
    steps(30);
    EXPECT_EQ(car().steerInput, 1.0f);
}

// Seconds of physics steps.
int stepsFor(Engine& e, float seconds) {
    // Rounded, not cut: at a step of 1/60 s, 0.05 s is 3 steps, and a quotient just under 3 would
    // otherwise lose one.
    return static_cast<int>(std::lround(seconds / e.fixedDeltaTime()));
}

TEST_F(DrivingButtonsTest, ArrowsRampToFullLockATapIsASmallCorrection) {
    VehicleController& c = car();
    buttons->rightDown();
    EXPECT_EQ(c.steerInput, 0.0f) << "no lock at the press itself";
    steps(stepsFor(engine, 0.05f));
    EXPECT_GT(c.steerInput, 0.1f);
    EXPECT_LT(c.steerInput, 0.3f) << "a 50 ms tap is a small correction";
    // Adds to the 0.05 s already held, so the arrow has been down for 0.3 s in all.
    steps(stepsFor(engine, 0.25f));
    EXPECT_EQ(c.steerInput, 1.0f) << "a hold reaches full lock in about a quarter second";
    buttons->rightUp();
    steps(stepsFor(engine, 0.1f));
    EXPECT_EQ(c.steerInput, 0.0f) << "let go, the wheel comes back to the middle";
    EXPECT_EQ(buttons->steer(), 0.0f);

    // The other way from full lock passes the middle quickly, then ramps.
    buttons->leftDown();
    steps(stepsFor(engine, 0.3f));
    EXPECT_EQ(c.steerInput, -1.0f);
    buttons->leftUp();
    // No step runs between the release and this press, so the wheel starts from -1. At about a
    // quarter second per full lock, 0.1 s would only bring it to about -0.6; a positive value
    // shows that the way back to the middle is faster.
    buttons->rightDown();
    steps(stepsFor(engine, 0.1f));
    EXPECT_GT(c.steerInput, 0.0f);
    EXPECT_LT(c.steerInput, 0.5f);
}

TEST_F(DrivingButtonsTest, RampIsSlowerAtSpeedAndFollowsTheSensitivity) {
    const float rest = buttons->steerRampSeconds(0, 160);
    EXPECT_FLOAT_EQ(rest, DrivingButtons::kSteerRampSeconds);
    EXPECT_GT(buttons->steerRampSeconds(160, 160), rest * 1.5f);
    EXPECT_GT(buttons->steerRampSeconds(80, 160), rest);
    EXPECT_LT(buttons->steerRampSeconds(80, 160), buttons->steerRampSeconds(160, 160));
    buttons->steerSensitivity = 2;
    EXPECT_FLOAT_EQ(buttons->steerRampSeconds(0, 160), rest / 2);
    buttons->steerSensitivity = 0; // out of range: clamped, never a division by zero
    // The ramp time is divided by the sensitivity: 2 gave half, and a factor of 4 means that 0 was
    // raised to 0.25.
    EXPECT_FLOAT_EQ(buttons->steerRampSeconds(0, 160), rest * 4);
}

TEST_F(DrivingButtonsTest, StickSteersDirectlyAndHandsBackToTheArrows) {
    VehicleController& c = car();
    buttons->setStickSteer(0.4f);
    EXPECT_FLOAT_EQ(c.steerInput, 0.4f) << "no ramp on a stick";
    // While the stick is held over, the idle arrows must not pull the wheel back to the middle.
    steps(2);
    EXPECT_FLOAT_EQ(c.steerInput, 0.4f);
    buttons->setStickSteer(-1.5f);
    EXPECT_FLOAT_EQ(c.steerInput, -1.0f);
    buttons->setStickSteer(0);
    steps(1);
    EXPECT_EQ(c.steerInput, 0.0f);
}

TEST_F(DrivingButtonsTest, HeldButtonWinsOverInputsSetMeanwhileAndIdleButtonsLeaveThemAlone) {
    VehicleController& c = car();
    buttons->gasDown();
    c.holdStill(); // a reset after a fall
    // A held button is applied again by the step, so one is enough to restore the throttle.
    steps(1);
    EXPECT_EQ(c.throttleInput, 1.0f);
    EXPECT_EQ(c.brakeInput, 0.0f);
    buttons->gasUp();
    c.boostInput = 1; // a course trigger
    steps(3);
    EXPECT_EQ(c.boostInput, 1.0f);
}

TEST_F(DrivingButtonsTest, HidingTheControlsReleasesEverything) {
    buttons->gasDown();
    buttons->rightDown();
    steps(10);
    buttons->gameObject().setActive(false);
    // Checked without a step in between: the release happens as the object is switched off, and
    // the steering drops to 0 without a gradual return.
    EXPECT_FALSE(buttons->gasHeld());
    EXPECT_EQ(car().throttleInput, 0.0f);
    EXPECT_EQ(car().steerInput, 0.0f);
}

TEST_F(DrivingButtonsTest, GasButtonDrivesTheCar) {
    steps(30);
    buttons->gasDown();
    steps(60);
    EXPECT_GT(car().forwardSpeed(), 15.0f);
}

// At speed on a straight: how far the car's heading turns in the second after a 0.15 s press,
// through the buttons against full lock at once (what the arrows used to give).
class DrivingButtonsFeel : public VehicleTest {};

TEST_F(DrivingButtonsFeel, ATapAtSpeedIsASmallCorrection) {
    auto headingChange = [this](bool ramped) {
        DrivingButtons* b = nullptr;
        // Each call builds its own world, so the second run does not inherit anything from the
        // first.
        build([&](Engine& e) {
            floor(e, 0.0f, {600, 1, 600});
            GameObject& carObject = createCar(e, "Car");
            carObject.setPosition({0, 0.5f, -250});
            b = &e.create("Controls").add<DrivingButtons>(carObject.get<VehicleController>());
        });
        steps(40);
        VehicleController& c = car();
        c.throttleInput = 1;
        stepUntil([&] { return c.speed() > 100; }, 60 * 20);
        c.throttleInput = 0.5f;
        const Vec3 f0 = c.gameObject().forward();
        const int tap = static_cast<int>(std::lround(0.15f / engine.fixedDeltaTime()));
        for (int i = 0; i < tap; ++i) {
            // The button is pressed once and stays down, while the comparison run writes full lock
            // to the car itself before each step.
            if (ramped) {
                if (i == 0) b->rightDown();
            } else {
                c.steerInput = 1;
            }
            steps(1);
        }
        if (ramped) b->rightUp();
        c.steerInput = 0;
        steps(60);
        const Vec3 f1 = c.gameObject().forward();
        // Signed angle between the two headings on the ground plane, from their cross and dot
        // products; height is ignored. Turning from +Z to +X gives atan2(-1, 0), which is -90
        // degrees, so only the sizes are compared below.
        return std::atan2(f0.x * f1.z - f0.z * f1.x, f0.x * f1.x + f0.z * f1.z) * kRad2Deg;
    };
    const float ramped = std::fabs(headingChange(true)), instant = std::fabs(headingChange(false));
    // Without a lower bound, buttons that did not steer at all would pass the next check.
    EXPECT_GT(ramped, 0.3f) << "a tap still steers";
    EXPECT_LT(ramped, instant * 0.6f) << "degrees: " << ramped << " against " << instant << " at full lock";
}

} // namespace
} // namespace ht
