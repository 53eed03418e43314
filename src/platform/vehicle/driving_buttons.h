#pragma once
// The on-screen driving controls' logic: each button's press and release set the player
// car's inputs. The desktop door maps keyboard keys and gamepad buttons onto the same
// handlers; the headless autoplay presses them too.
//
// Steering is digital: left and right held together cancel out. Pressed inputs go to 1
// (boost to boostLevel) and back to 0 when released. While any button is held the buttons
// re-assert every input each physics step (a held pedal wins over a reset that set the
// brakes); with nothing held the inputs are left to the course triggers or the autopilot.
#include "platform/core/object.h"

namespace ht {

class VehicleController;

class DrivingButtons : public Component {
public:
    DrivingButtons() = default;
    explicit DrivingButtons(VehicleController* car) { setCar(car); }

    // The car the buttons drive; when unset, the player car of a FollowCamera in the scene is
    // used (looked up when a button is pressed).
    void setCar(VehicleController* car);
    [[nodiscard]] VehicleController* car() const;

    float boostLevel = 1.0f;
    // How far a held steering button turns the wheels (1: full lock); the player's steering
    // sensitivity from the settings.
    float steeringSensitivity = 1.0f;

    void gasDown();
    void gasUp();
    void brakeDown();
    void brakeUp();
    void leftDown();
    void leftUp();
    void rightDown();
    void rightUp();
    void handbrakeDown();
    void handbrakeUp();
    void boostDown();
    void boostUp();
    // Everything released (controls hidden, level over).
    void releaseAll();

    [[nodiscard]] bool gasHeld() const { return gas_; }
    [[nodiscard]] bool brakeHeld() const { return brake_; }
    [[nodiscard]] bool leftHeld() const { return left_; }
    [[nodiscard]] bool rightHeld() const { return right_; }
    [[nodiscard]] bool handbrakeHeld() const { return handbrake_; }
    [[nodiscard]] bool boostHeld() const { return boost_; }

protected:
    void onPhysicsStep() override;
    void onHidden() override;

private:
    void apply();
    Weak<VehicleController> car_;
    bool gas_ = false, brake_ = false, left_ = false, right_ = false, handbrake_ = false, boost_ = false;
};

} // namespace ht
