// Driving buttons: press and release set the player car's inputs.
#include "platform/vehicle/driving_buttons.h"

#include <gtest/gtest.h>

#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_fixture.h"

namespace ht {
namespace {

using test::VehicleTest;

// Sets up the chain the buttons depend on: a car, a camera that has it as player car, and the
// controls, created last. The engine owns the DrivingButtons, so the pointer is good only while
// this world lives.
class DrivingButtonsTest : public VehicleTest {
protected:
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
        // Lambdas without captures convert to plain function pointers, and the pointer to member
        // below picks the input to read, so one loop covers all the buttons.
        void (*down)(DrivingButtons&);
        void (*up)(DrivingButtons&);
        float VehicleController::*input;
        // Left and right share steerInput, hence -1 for left and 1 for right.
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
        {"left", [](DrivingButtons& b) { b.leftDown(); }, [](DrivingButtons& b) { b.leftUp(); },
         &VehicleController::steerInput, -1},
        {"right", [](DrivingButtons& b) { b.rightDown(); }, [](DrivingButtons& b) { b.rightUp(); },
         &VehicleController::steerInput, 1},
    };
    for (const Case& k : cases) {
        k.down(*buttons);
        // No step runs between the call and the check: the press itself must write the input, and
        // so must the release.
        EXPECT_EQ(c.*k.input, k.held) << k.name;
        k.up(*buttons);
        EXPECT_EQ(c.*k.input, 0.0f) << k.name;
    }
}

TEST_F(DrivingButtonsTest, LeftAndRightTogetherCancel) {
    buttons->leftDown();
    buttons->rightDown();
    // -1 and 1 add up to 0. Letting go of left leaves right alone in force, so steering jumps to 1
    // without a new press.
    EXPECT_EQ(car().steerInput, 0.0f);
    buttons->leftUp();
    EXPECT_EQ(car().steerInput, 1.0f);
}

TEST_F(DrivingButtonsTest, HeldButtonWinsOverInputsSetMeanwhileAndIdleButtonsLeaveThemAlone) {
    VehicleController& c = car();
    buttons->gasDown();
    c.holdStill(); // a reset after a fall
    // One step is enough for the held gas to be written again and for the brake set by the reset
    // to be cleared.
    steps(1);
    EXPECT_EQ(c.throttleInput, 1.0f);
    EXPECT_EQ(c.brakeInput, 0.0f);
    buttons->gasUp();
    c.boostInput = 1; // a course trigger
    // With nothing held, the buttons must not write zeros each step, or the trigger's boost would
    // be lost.
    steps(3);
    EXPECT_EQ(c.boostInput, 1.0f);
}

TEST_F(DrivingButtonsTest, HidingTheControlsReleasesEverything) {
    buttons->gasDown();
    buttons->rightDown();
    // Hidden controls may never see the finger lift, so hiding has to let go of the inputs at
    // once, without waiting for a step.
    buttons->gameObject().setActive(false);
    EXPECT_FALSE(buttons->gasHeld());
    EXPECT_EQ(car().throttleInput, 0.0f);
    EXPECT_EQ(car().steerInput, 0.0f);
}

TEST_F(DrivingButtonsTest, GasButtonDrivesTheCar) {
    // Half a second for the car to drop from y = 0.5 and settle on its wheels, so that the gas has
    // grip from the start.
    steps(30);
    buttons->gasDown();
    steps(60);
    EXPECT_GT(car().forwardSpeed(), 15.0f);
}

} // namespace
} // namespace ht
