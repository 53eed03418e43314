#pragma once
// Cars on real Bullet: the physics test world plus a ready car.
#include "platform/physics/physics_fixture.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht::test {

class VehicleTest : public PhysicsTest {
protected:
    // A car standing (after `settle` steps) on a wide floor at y = 0, facing +Z.
    VehicleController& carOnFloor(Vec3 at = {0, 0.5f, 0}, Quat facing = {}, CarTuning tuning = {}, int settle = 40) {
        build([&](Engine& e) {
            floor(e, 0.0f, {600, 1, 600});
            GameObject& car = createCar(e, "Car", tuning);
            car.setPosition(at);
            car.setRotation(facing);
        });
        steps(settle);
        return car();
    }
    VehicleController& car(std::string_view name = "Car") { return *engine.find(name)->get<VehicleController>(); }
    // Steps until `done` holds or `limit` steps have passed; returns the steps taken.
    int stepUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return i;
            steps(1);
        }
        return limit;
    }
};

} // namespace ht::test
