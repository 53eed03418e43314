#pragma once
// The physics world of the running scene: Bullet stepped inside the engine's fixed step.
//
// Units: metres, kilograms, seconds; velocities in m/s, forces in newtons. The world's +Y is
// up; a body's forward is its object's +Z.
//
// Per fixed step (after every component's onPhysicsStep):
//   1. bodies moved by scripts (or kinematic ones) are carried to where their object stands;
//      static colliders whose own object was moved since the last step follow it (the others
//      are not visited: a course of 20,000 pieces costs nothing here while it stands still)
//   2. linear drag is applied to every moving body
//   3. step listeners run (vehicles turn their inputs into wheel forces here)
//   4. Bullet advances one step of exactly the fixed length
//   5. moving bodies write their pose back to their objects
//   6. trigger enter / stay / exit reach the components of the object that entered
//
// Hidden objects are out of the Bullet world altogether, so 40 levels of hidden course
// geometry cost nothing per step.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/engine.h"

class btDefaultCollisionConfiguration;

namespace ht {

class Collider;
class RigidBody;
struct BulletWorld;

// Collision groups (bit flags). A pair meets when each one's group is in the other's mask:
//   Static  : course pieces, ramps, walls        - meets Dynamic, Car
//   Dynamic : props, boxes                       - meets everything
//   Car     : vehicle chassis                    - meets everything but Debris
//   Trigger : trigger volumes                    - meets Dynamic, Car (never each other or statics)
//   Debris  : pieces of broken props             - meets Static, Dynamic, Debris: a car drives
//             through them, so a splinter left on the road cannot throw the next car off it
// Wheel rays are cast as Car against Static | Dynamic | Car, so they never stop on a trigger
// or a splinter.
enum class CollisionGroup : std::uint16_t { Static = 1, Dynamic = 2, Car = 4, Trigger = 8, Debris = 16 };
[[nodiscard]] std::uint16_t collisionMask(CollisionGroup g);
// Friction between two car bodies: low, so cars that touch slide apart instead of locking.
inline constexpr float kCarOnCarFriction = 0.05f;

// One collider found by a query.
struct OverlapHit {
    Collider* collider = nullptr;
    GameObject* object = nullptr; // the collider's own object
    RigidBody* body = nullptr;    // the RigidBody on that same object; null for a collider on a
                                  // child of a body, or for a static collider
    [[nodiscard]] bool hasOwnBody() const { return body != nullptr; }
};

struct RayHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    Collider* collider = nullptr; // may be null for a body whose part cannot be told apart
    GameObject* object = nullptr; // the object of the hit collider or body
};

// Code that must run inside every physics step, right before the simulation (vehicles).
class PhysicsStepListener {
public:
    virtual ~PhysicsStepListener() = default;
    virtual void prePhysicsStep(float dt) = 0;
    // The world is being destroyed before the listener: forget it.
    virtual void physicsWorldGone() {}
};

class PhysicsWorld final : public EngineSystem {
public:
    // Registers itself with the engine as a system and as the PhysicsWorld service.
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    [[nodiscard]] static PhysicsWorld* of(const Engine& engine) { return engine.service<PhysicsWorld>(); }
    [[nodiscard]] Engine& engine() const { return engine_; }

    void setGravity(Vec3 g);
    [[nodiscard]] Vec3 gravity() const { return gravity_; }

    // Every collider of an active object that overlaps the sphere, each once, ordered by
    // object creation order and then by component order on the object. Triggers included
    // unless told otherwise.
    [[nodiscard]] std::vector<OverlapHit> overlapSphere(Vec3 centre, float radius,
                                                        bool includeTriggers = true);
    // Closest solid hit on the segment from..to (triggers never block rays).
    [[nodiscard]] std::optional<RayHit>
    raycast(Vec3 from, Vec3 to,
            std::uint16_t mask = 0xFFFF & ~static_cast<std::uint16_t>(CollisionGroup::Trigger));

    // A sphere of `radius` swept from `from` to `to`: where its centre is at the first solid
    // hit (distance from `from`, the point touched and its normal). A sphere that starts
    // inside a piece does not hit that piece.
    [[nodiscard]] std::optional<RayHit>
    sphereCast(Vec3 from, Vec3 to, float radius,
               std::uint16_t mask = 0xFFFF & ~static_cast<std::uint16_t>(CollisionGroup::Trigger));

    void addListener(PhysicsStepListener& l);
    void removeListener(PhysicsStepListener& l);

    // Figures for tests and benchmarks: members currently in the simulation.
    [[nodiscard]] std::size_t activeBodyCount() const { return bodies_.size(); }
    [[nodiscard]] std::size_t activeStaticCount() const { return statics_.size(); }
    [[nodiscard]] long long stepCount() const { return steps_; }
    // Pairs of members whose bounds overlap now (what the narrow phase looks at each step).
    [[nodiscard]] std::size_t overlappingPairs() const;
    // How many times a static collider was brought to its moved object, over the world's life.
    [[nodiscard]] long long staticsFollowed() const { return staticsFollowed_; }

    // EngineSystem
    void physicsStep(float dt) override;
    void sceneUnloading() override;
    void sceneLoaded(std::string_view name) override;

    // ---- used by RigidBody and Collider ----
    [[nodiscard]] BulletWorld& bullet() { return *bt_; }
    void addBody(RigidBody& b);
    void removeBody(RigidBody& b);
    // Constant time: a static collider knows its slot in the list.
    void addStatic(Collider& c);
    void removeStatic(Collider& c);
    // Its object moved: follow it in the next step.
    void staticMoved(Collider& c);

private:
    // A trigger volume and a body inside it, ordered by object creation so that callbacks
    // come in the same order on every run.
    struct TriggerPair {
        Collider* trigger;
        const void* other; // the btCollisionObject inside
        std::uint64_t tId, oId;
        bool operator==(const TriggerPair& o) const { return trigger == o.trigger && other == o.other; }
        bool operator<(const TriggerPair& o) const {
            if (tId != o.tId) return tId < o.tId;
            if (oId != o.oId) return oId < o.oId;
            if (trigger != o.trigger) return std::less<const void*>()(trigger, o.trigger);
            return std::less<const void*>()(other, o.other);
        }
    };

    void deliverTriggers();
    void forgetPairs(const void* collisionObject);
    void recreateBullet();
    void maybeReset();

    Engine& engine_;
    std::unique_ptr<btDefaultCollisionConfiguration> btConfig_; // outlives bt_, see BulletWorld
    std::unique_ptr<BulletWorld> bt_;
    Vec3 gravity_{0, -9.81f, 0};
    std::vector<RigidBody*> bodies_;
    std::vector<Collider*> statics_;
    std::vector<Collider*> movedStatics_; // each once, with its moved_ set
    long long staticsFollowed_ = 0;
    std::vector<PhysicsStepListener*> listeners_;
    bool iteratingListeners_ = false;
    std::vector<TriggerPair> pairs_; // sorted
    long long steps_ = 0;
    bool resetPending_ = false;
};

} // namespace ht
