#include "platform/vehicle/follow_camera.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht {

namespace {

// A rotation whose forward (+Z) points along `dir`, without roll.
Quat lookAlong(Vec3 dir) {
    const float flat = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    if (flat < 1e-5f && std::fabs(dir.y) < 1e-5f) return {};
    const float yaw = std::atan2(dir.x, dir.z) * kRad2Deg;
    const float pitch = std::atan2(-dir.y, flat) * kRad2Deg; // positive pitch looks down
    return Quat::euler(pitch, yaw, 0);
}

} // namespace

void FollowCamera::setPlayerCar(VehicleController* car) {
    playerCar_ = car;
    placed_ = false;
}

GameObject* FollowCamera::playerCarObject() const {
    VehicleController* c = playerCar();
    return c ? &c->gameObject() : nullptr;
}

Vec3 FollowCamera::wantedPosition(const GameObject& car) const {
    // Behind the car along its heading on the ground plane, so a roll or a loop does not
    // swing the camera under the road.
    Vec3 f = car.forward();
    f.y = 0;
    f = f.lengthSq() > 1e-6f ? f.normalized() : Vec3::forward();
    return car.position() - f * distance + Vec3{0, height, 0};
}

void FollowCamera::snap() {
    GameObject* car = playerCarObject();
    if (!car) return;
    GameObject& me = gameObject();
    me.setPosition(wantedPosition(*car));
    me.setRotation(lookAlong(car->position() + Vec3{0, lookHeight, 0} - me.position()));
    placed_ = true;
    lastCarPos_ = car->position();
}

void FollowCamera::onLateUpdate() {
    GameObject* car = playerCarObject();
    if (!car) return;
    if (!placed_ || (car->position() - lastCarPos_).length() > cutDistance) {
        snap();
        return;
    }
    lastCarPos_ = car->position();
    const float dt = engine().deltaTime();
    GameObject& me = gameObject();
    const float kp = 1.0f - std::exp(-positionSharpness * dt);
    const float kr = 1.0f - std::exp(-rotationSharpness * dt);
    me.setPosition(lerp(me.position(), wantedPosition(*car), kp));
    const Quat want = lookAlong(car->position() + Vec3{0, lookHeight, 0} - me.position());
    me.setRotation(nlerp(me.rotation(), want, kr));
}

} // namespace ht
