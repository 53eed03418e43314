#include "platform/vehicle/driving_buttons.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht {

void DrivingButtons::setCar(VehicleController* car) {
    car_ = car;
}

VehicleController* DrivingButtons::car() const {
    if (VehicleController* c = car_.get()) return c;
    for (FollowCamera* cam : engine().findComponents<FollowCamera>())
        if (VehicleController* c = cam->playerCar()) return c;
    return nullptr;
}

void DrivingButtons::apply() {
    VehicleController* c = car();
    if (!c) return;
    c->throttleInput = gas_ ? 1.0f : 0.0f;
    c->brakeInput = brake_ ? 1.0f : 0.0f;
    c->handbrakeInput = handbrake_ ? 1.0f : 0.0f;
    c->steerInput = stick_ != 0 ? stick_ : steer_;
    c->boostInput = boost_ ? clamp01(boostLevel) : 0.0f;
}

float DrivingButtons::steerRampSeconds(float speedKmh, float topSpeedKmh) const {
    const float atSpeed = topSpeedKmh > 1 ? std::clamp(speedKmh / topSpeedKmh, 0.0f, 1.0f) : 0.0f;
    return kSteerRampSeconds * (1 + kSteerRampAtTopSpeed * atSpeed) /
           std::clamp(steerSensitivity, 0.25f, 4.0f);
}

void DrivingButtons::rampSteer(float dt) {
    const float target = (right_ ? 1.0f : 0.0f) - (left_ ? 1.0f : 0.0f);
    if (target == 0 && steer_ == 0) return; // nothing to do (and no car to look up)
    VehicleController* c = car();
    const float ramp = c ? steerRampSeconds(c->speed(), c->tuning.topSpeedKmh) : kSteerRampSeconds;
    // Towards the held side at 1/ramp per second; back through the middle (or let go) three
    // times as fast, so a correction the other way answers at once.
    const bool returning = target == 0 || steer_ * target < 0;
    const float rate = (returning ? 3.0f : 1.0f) / ramp;
    const float step = rate * dt;
    if (std::fabs(target - steer_) <= step) {
        steer_ = target;
    } else {
        steer_ += target > steer_ ? step : -step;
    }
}

void DrivingButtons::setStickSteer(float x) {
    stick_ = std::clamp(x, -1.0f, 1.0f);
    apply();
}

void DrivingButtons::gasDown() {
    gas_ = true;
    apply();
}
void DrivingButtons::gasUp() {
    gas_ = false;
    apply();
}
void DrivingButtons::brakeDown() {
    brake_ = true;
    apply();
}
void DrivingButtons::brakeUp() {
    brake_ = false;
    apply();
}
void DrivingButtons::leftDown() {
    left_ = true;
    apply();
}
void DrivingButtons::leftUp() {
    left_ = false;
    apply();
}
void DrivingButtons::rightDown() {
    right_ = true;
    apply();
}
void DrivingButtons::rightUp() {
    right_ = false;
    apply();
}
void DrivingButtons::handbrakeDown() {
    handbrake_ = true;
    apply();
}
void DrivingButtons::handbrakeUp() {
    handbrake_ = false;
    apply();
}
void DrivingButtons::boostDown() {
    boost_ = true;
    apply();
}
void DrivingButtons::boostUp() {
    boost_ = false;
    apply();
}

void DrivingButtons::releaseAll() {
    const bool any = gas_ || brake_ || left_ || right_ || handbrake_ || boost_;
    gas_ = brake_ = left_ = right_ = handbrake_ = boost_ = false;
    const bool steering = steer_ != 0 || stick_ != 0;
    steer_ = stick_ = 0;
    if (any || steering) apply();
}

void DrivingButtons::onPhysicsStep() {
    // A held button is a held pedal: it keeps its input against anything that set it
    // meanwhile (a reset after a fall sets the brakes). Nothing held: the inputs are left to
    // whoever else drives (course triggers, the autopilot). A wheel still coming back to the
    // middle after the arrows were let go keeps being applied until it gets there.
    const bool steering = steer_ != 0 || stick_ != 0;
    rampSteer(engine().fixedDeltaTime());
    if (gas_ || brake_ || left_ || right_ || handbrake_ || boost_ || steering) apply();
}

void DrivingButtons::onHidden() {
    releaseAll();
}

} // namespace ht
