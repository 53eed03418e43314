// Driving buttons: press and release set the player car's inputs.
#include "platform/vehicle/driving_buttons.h"

#include <gtest/gtest.h>

#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_fixture.h"

namespace ht {
namespace {

using test::VehicleTest;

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
        void (DrivingButtons::*down)();
        void (DrivingButtons::*up)();
        float VehicleController::*input;
        float held;
    };
    const Case cases[] = {
        {&DrivingButtons::gasDown, &DrivingButtons::gasUp, &VehicleController::throttleInput, 1},
        {&DrivingButtons::brakeDown, &DrivingButtons::brakeUp, &VehicleController::brakeInput, 1},
        {&DrivingButtons::handbrakeDown, &DrivingButtons::handbrakeUp, &VehicleController::handbrakeInput, 1},
        {&DrivingButtons::boostDown, &DrivingButtons::boostUp, &VehicleController::boostInput, 1},
        {&DrivingButtons::leftDown, &DrivingButtons::leftUp, &VehicleController::steerInput, -1},
        {&DrivingButtons::rightDown, &DrivingButtons::rightUp, &VehicleController::steerInput, 1},
    };
    for (const Case& k : cases) {
        (buttons->*k.down)();
        EXPECT_EQ(c.*k.input, k.held);
        (buttons->*k.up)();
        EXPECT_EQ(c.*k.input, 0.0f);
    }
}

TEST_F(DrivingButtonsTest, LeftAndRightTogetherCancel) {
    buttons->leftDown();
    buttons->rightDown();
    EXPECT_EQ(car().steerInput, 0.0f);
    buttons->leftUp();
    EXPECT_EQ(car().steerInput, 1.0f);
}

TEST_F(DrivingButtonsTest, HeldButtonWinsOverInputsSetMeanwhileAndIdleButtonsLeaveThemAlone) {
    VehicleController& c = car();
    buttons->gasDown();
    c.holdStill(); // a reset after a fall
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
    buttons->gameObject().setActive(false);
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

} // namespace
} // namespace ht
