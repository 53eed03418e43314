#pragma once
// The wheel rays of the raycast vehicle (Bullet-facing; only the vehicle controller includes
// this). The rays see course geometry, props and other cars, never trigger volumes and never
// the car's own chassis.
//
// Each car gathers what stands near its wheels once a step: one query of the broadphase with
// the box round its four rays, kept as a short list with each entry's bounds. Its four rays
// are then cast against that list alone, each entry's bounds first, instead of each ray
// walking the broadphase's trees by itself. The list holds every object whose bounds the
// walk would have met, in the order the walk meets them, so the nearest hit (and which of
// two equally near ones wins) is the walk's. Plain boxes (most of a course) are hit
// analytically; other shapes go through Bullet's own ray test.
#include <vector>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

namespace ht {

class WheelRays final : public btVehicleRaycaster {
public:
    WheelRays(btCollisionWorld& world, const btCollisionObject& self) : world_(world), self_(self) {}

    // The vehicle whose rays these are: the list is gathered round all of its wheels.
    void setVehicle(const btRaycastVehicle* v) { vehicle_ = v; }
    // The world is about to step: what was near is gathered again at the next ray.
    void newStep() { gathered_ = false; }
    // false: every ray walks the broadphase by itself (the reference the short list is
    // tested against).
    bool shortList = true;

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

    // Entries on the list after the last gathering (tests, benchmarks).
    [[nodiscard]] std::size_t nearCount() const { return near_.size(); }

private:
    struct Near {
        const btCollisionObject* object;
        btVector3 bounds[2]; // the broadphase's bounds of it
    };
    struct Hit {
        btScalar fraction = 1;
        btVector3 normal{0, 1, 0};
        const btCollisionObject* object = nullptr;
    };
    [[nodiscard]] bool seenByRays(const btBroadphaseProxy& proxy) const;
    void gather(const btVector3& from, const btVector3& to);
    void walk(const btVector3& from, const btVector3& to, Hit& hit) const;
    static void test(const btCollisionObject& object, const btVector3& from, const btVector3& to, Hit& hit);

    btCollisionWorld& world_;
    const btCollisionObject& self_;
    const btRaycastVehicle* vehicle_ = nullptr;
    std::vector<Near> near_;
    btVector3 lo_{0, 0, 0}, hi_{0, 0, 0}; // the box the list was gathered for
    bool gathered_ = false;
};

} // namespace ht
