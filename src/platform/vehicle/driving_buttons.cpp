#include "platform/vehicle/driving_buttons.h"

#include <algorithm>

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
    const float steer = (right_ ? 1.0f : 0.0f) - (left_ ? 1.0f : 0.0f);
    c->steerInput = std::clamp(steer * std::clamp(steeringSensitivity, 0.0f, 1.5f), -1.0f, 1.0f);
    c->boostInput = boost_ ? clamp01(boostLevel) : 0.0f;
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
    if (any) apply();
}

void DrivingButtons::onPhysicsStep() {
    // A held button is a held pedal: it keeps its input against anything that set it
    // meanwhile (a reset after a fall sets the brakes). Nothing held: the inputs are left to
    // whoever else drives (course triggers, the autopilot).
    if (gas_ || brake_ || left_ || right_ || handbrake_ || boost_) apply();
}

void DrivingButtons::onHidden() {
    releaseAll();
}

} // namespace ht
