#pragma once
// A moving body. Its shape is every Collider on its object and on child objects that have no
// RigidBody of their own. The object's pose follows the body after each physics step; a
// script that moves the object (setPosition / setRotation) or calls teleport() moves the body
// with it, keeping its velocity.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/physics/physics_world.h"

class btRigidBody;
class btCompoundShape;
class btCollisionShape;

namespace ht {

class Collider;

class RigidBody final : public Component {
public:
    RigidBody();
    explicit RigidBody(float massKg);
    ~RigidBody() override;

    [[nodiscard]] float mass() const { return mass_; }
    void setMass(float kg);

    // A kinematic body does not move under forces or gravity and has zero velocity; it
    // stands where its object is (and pushes moving bodies out of its way). It meets moving
    // bodies and trigger volumes, never static colliders (neither could move the other).
    [[nodiscard]] bool isKinematic() const { return kinematic_; }
    void setKinematic(bool on);

    // Linear drag, per second: before each step the velocity is divided by (1 + drag * dt).
    // 0 keeps the velocity; with drag 100 a body loses about 62 % of its speed per 1/60 s step.
    [[nodiscard]] float drag() const { return drag_; }
    void setDrag(float d) { drag_ = d < 0 ? 0 : d; }
    // The same rule for the angular velocity.
    [[nodiscard]] float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d) { angularDrag_ = d < 0 ? 0 : d; }

    [[nodiscard]] bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);

    // Centre of mass in the object's frame (cars sit it low so they do not roll over).
    [[nodiscard]] Vec3 centerOfMass() const { return com_; }
    void setCenterOfMass(Vec3 local);
    [[nodiscard]] Vec3 worldCenterOfMass() const;

    // Which group the body collides as (Dynamic for props, Car for vehicles).
    [[nodiscard]] CollisionGroup group() const { return group_; }
    void setGroup(CollisionGroup g);
    // Bodies may fall asleep at rest and wake when touched or pushed. Vehicles stay awake.
    void setSleepingAllowed(bool on);

    // m/s, world frame.
    [[nodiscard]] Vec3 velocity() const;
    void setVelocity(Vec3 v);
    // rad/s about world axes.
    [[nodiscard]] Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 w);

    // Forces in newtons, applied continuously over the next simulation step (the current one
    // when called from onPhysicsStep): the velocity changes by force / mass * dt.
    void addForce(Vec3 force);
    void addForceAtPosition(Vec3 force, Vec3 worldPoint);
    void addTorque(Vec3 torque);
    // Explosion force (continuous over the next step): nothing happens if the body lies wholly
    // outside the sphere of `radius` around `centre`. Otherwise the push has magnitude
    // strength * (1 - d / radius), d being the distance from the centre to the nearest point
    // of the body's bounds (full strength when the centre is inside the body), and points from
    // the centre lowered by `upwardsModifier` metres to the body's centre of mass, so a
    // positive modifier throws things up as well as out. It acts at that nearest point, so an
    // off-centre blast also spins the body. radius <= 0 means full strength at any distance.
    void addExplosionForce(float strength, Vec3 centre, float radius, float upwardsModifier = 0.0f);

    // Puts the body and its object at a pose now; velocities are kept.
    void teleport(Vec3 position, Quat rotation);

    [[nodiscard]] bool inWorld() const { return inWorld_; }

    // ---- used by the physics and vehicle modules ----
    [[nodiscard]] btRigidBody& bullet() { return *body_; }
    void rebuildShape();
    void preStep(float dt);
    void postStep();
    void detachFromWorld();
    // A collider of this body appeared, vanished or changed: rebuild the shape now.
    void colliderChanged();
    void gravityChanged();

protected:
    void onShown() override;
    void onHidden() override;
    void onDestroy() override;

private:
    void collectColliders(GameObject& o, bool root, std::vector<Collider*>& out);
    void applyMass();
    void readd();
    void pushPoseToBody();
    [[nodiscard]] std::uint16_t mask() const;

    float mass_ = 1.0f;
    bool kinematic_ = false;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool sleeping_ = true;
    Vec3 com_{};
    CollisionGroup group_ = CollisionGroup::Dynamic;
    std::unique_ptr<btCompoundShape> compound_;
    std::unique_ptr<btCollisionShape> placeholder_; // for a body without colliders
    std::unique_ptr<btRigidBody> body_;
    PhysicsWorld* world_ = nullptr;
    bool inWorld_ = false;
    // The object's pose as last written by the physics; a difference means a script moved it.
    Vec3 syncedPos_{};
    Quat syncedRot_{};
};

} // namespace ht
