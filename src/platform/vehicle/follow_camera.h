#pragma once
// A chase camera that follows the player's car: it sits behind and above the car, looks at a
// point just above it and trails its moves smoothly (in the after-update pass, so it sees the
// car's pose of this frame). It moves its own object; a Camera on the same object (or a
// child) renders from there.
#include "platform/core/object.h"

namespace ht {

class VehicleController;

class FollowCamera : public Component {
public:
    FollowCamera() = default;
    explicit FollowCamera(VehicleController* car) { setPlayerCar(car); }

    // The car it follows (the level picks the shown car); empty reads as null.
    [[nodiscard]] VehicleController* playerCar() const { return playerCar_.get(); }
    void setPlayerCar(VehicleController* car);
    // The player car's object, or null.
    [[nodiscard]] GameObject* playerCarObject() const;

    float distance = 7.0f;  // metres behind the car
    float height = 2.6f;    // metres above it
    float lookHeight = 1.0f;
    // How quickly the camera closes the gap: each second the remaining distance shrinks to
    // exp(-followSharpness) of itself (about 0.4 % at the default).
    float positionSharpness = 5.5f;
    float rotationSharpness = 8.0f;

    // A car that moves farther than this between two frames was put somewhere (a fall and
    // the checkpoint): the camera cuts to it instead of sweeping across the level.
    float cutDistance = 15.0f;

    // Jump straight to the resting place behind the car (level start, after a reset).
    void snap();

protected:
    void onLateUpdate() override;

private:
    [[nodiscard]] Vec3 wantedPosition(const GameObject& car) const;
    Weak<VehicleController> playerCar_;
    bool placed_ = false;
    Vec3 lastCarPos_{};
};

} // namespace ht
