#pragma once
// Cars on real Bullet: the physics test world plus a ready car.
#include "platform/physics/physics_fixture.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht::test {

class VehicleTest : public PhysicsTest {
protected:
    // A car standing (after `settle` steps) on a wide floor at y = 0, facing +Z.
    VehicleController& carOnFloor(Vec3 at = {0, 0.5f, 0}, Quat facing = {}, CarTuning tuning = {},
                                  int settle = 40) {
        build([&](Engine& e) {
            floor(e, 0.0f, {600, 1, 600});
            GameObject& car = createCar(e, "Car", tuning);
            car.setPosition(at);
            car.setRotation(facing);
        });
        steps(settle);
        return car();
    }
    VehicleController& car(std::string_view name = "Car") {
        return *engine.find(name)->get<VehicleController>();
    }

    // A car whose collider is its whole body box (as a level builds its cars from a look):
    // `body` is width, height, length, its box centred `bodyY` above the origin, the centre of
    // mass `comY` above it, wheels placed from the body's size.
    static GameObject& bodyBoxCar(Engine& e, Vec3 body, float wheelRadius, CarTuning tuning = {},
                                  float bodyY = 0.15f, float comY = -0.25f) {
        GameObject& car = e.create("Car");
        auto& rb = car.add<RigidBody>(tuning.massKg);
        rb.setGroup(CollisionGroup::Car);
        rb.setCenterOfMass({0, comY, 0});
        car.add<BoxCollider>(body, Vec3{0, bodyY, 0});
        WheelLayout w;
        w.wheelRadius = wheelRadius;
        w.halfTrack = body.x * 0.5f - 0.1f;
        w.frontAxleZ = body.z * 0.5f - 0.7f;
        w.rearAxleZ = -(body.z * 0.5f - 0.75f);
        car.add<VehicleController>(tuning, w);
        return car;
    }
    // The lowest point of the car's colliders above the floor at y = 0.
    [[nodiscard]] static float chassisClearance(const GameObject& car) {
        const auto* box = car.get<BoxCollider>();
        return car.position().y + box->center().y - box->size().y * 0.5f;
    }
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
