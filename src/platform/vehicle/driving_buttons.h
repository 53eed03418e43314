#pragma once
// The on-screen driving controls' logic: each button's press and release set the player
// car's inputs. The desktop door maps keyboard keys and gamepad buttons onto the same
// handlers; the headless autoplay presses them too.
//
// Steering from the buttons is ramped: a held arrow turns the wheel towards full lock over
// steerRampSeconds() (about a quarter of a second at rest, longer at speed), so a tap is a
// small correction; let go, the wheel comes back to the middle about three times as fast.
// Left and right held together cancel out. A gamepad stick (setStickSteer) steers directly,
// no ramp. The other pressed inputs go to 1 (boost to boostLevel) and back to 0 when released. While any
// button is held the buttons re-assert every input each physics step (a held pedal wins over a reset that set
// the brakes); with nothing held the inputs are left to the course triggers or the autopilot.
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
    // How fast the arrows steer: 1 reaches full lock from the middle in kSteerRampSeconds when
    // standing; 2 twice as fast, 0.5 half as fast (clamped to 0.25..4). The settings set it.
    float steerSensitivity = 1.0f;
    static constexpr float kSteerRampSeconds = 0.25f;
    // At the car's top speed the ramp takes this much longer (linear in between).
    static constexpr float kSteerRampAtTopSpeed = 1.4f;
    // Seconds from full lock to the middle or from full lock the other way after letting go.
    [[nodiscard]] float steerRampSeconds(float speedKmh, float topSpeedKmh) const;

    // A gamepad stick's x, -1..1, after its dead zone; 0 hands the steering back to the
    // buttons. Steers directly.
    void setStickSteer(float x);
    // Where the ramped steering is now, -1..1.
    [[nodiscard]] float steer() const { return steer_; }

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
    // One physics step of the ramp towards the held direction.
    void rampSteer(float dt);
    Weak<VehicleController> car_;
    float steer_ = 0;
    float stick_ = 0;
    bool gas_ = false, brake_ = false, left_ = false, right_ = false, handbrake_ = false, boost_ = false;
};

} // namespace ht
