/*
 * Ties a game object and the colliders below it to one Bullet body and carries the pose between
 * them. When shown, it gathers the colliders into a compound shape, places the body and adds it to
 * the world; a later change of group, kinematic state or colliders takes the body out and adds it
 * again. Before a step, preStep sends a pose changed by a script to the body and applies drag;
 * afterwards postStep writes the simulated pose to the object. The body's origin is the centre of
 * mass, not the object's origin, so both directions go through com_.
 */
#include "platform/physics/rigid_body.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/physics/bullet_glue.h"
#include "platform/physics/collider.h"

namespace ht {

RigidBody::RigidBody() : RigidBody(1.0f) {}

// The info carries zero inertia, which applyMass replaces once a shape is built. compound_ must
// exist before body_, which points at it.
RigidBody::RigidBody(float massKg) : mass_(massKg > 0 ? massKg : 1.0f) {
    compound_ = std::make_unique<btCompoundShape>(false);
    placeholder_ = std::make_unique<btSphereShape>(0.05f);
    btRigidBody::btRigidBodyConstructionInfo info(mass_, nullptr, compound_.get(), btVector3(0, 0, 0));
    body_ = std::make_unique<btRigidBody>(info);
    tagOwner(*body_, OwnerKind::Body, this);
    body_->setDamping(0, 0); // drag is ours, see preStep
}

RigidBody::~RigidBody() {
    detachFromWorld();
}

void RigidBody::setMass(float kg) {
    mass_ = kg > 0 ? kg : mass_;
    applyMass();
}

void RigidBody::setKinematic(bool on) {
    if (kinematic_ == on) return;
    kinematic_ = on;
    int flags = body_->getCollisionFlags();
    if (on) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body_->setLinearVelocity(btVector3(0, 0, 0));
        body_->setAngularVelocity(btVector3(0, 0, 0));
    } else {
        flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    // The flags go in before applyMass, because setMassProps sets Bullet's static flag for mass 0
    // and clears it otherwise. The other way round, the flags read above would put the static bit
    // back on a body that has just become dynamic.
    body_->setCollisionFlags(flags);
    applyMass();
    // Kinematic bodies must never sleep or Bullet stops carrying them.
    body_->forceActivationState(on || !sleeping_ ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    if (on && inWorld_) pushPoseToBody();
    readd();
}

void RigidBody::setUseGravity(bool on) {
    useGravity_ = on;
    gravityChanged();
}

void RigidBody::gravityChanged() {
    int f = body_->getFlags();
    body_->setFlags(useGravity_ ? (f & ~BT_DISABLE_WORLD_GRAVITY) : (f | BT_DISABLE_WORLD_GRAVITY));
    const Vec3 g = useGravity_ && world_ ? world_->gravity() : Vec3{};
    body_->setGravity(toBt(g));
}

void RigidBody::setCenterOfMass(Vec3 local) {
    com_ = local;
    colliderChanged();
}

Vec3 RigidBody::worldCenterOfMass() const {
    return fromBt(body_->getCenterOfMassPosition());
}

void RigidBody::setGroup(CollisionGroup g) {
    if (group_ == g) return;
    group_ = g;
    readd();
}

void RigidBody::setSleepingAllowed(bool on) {
    sleeping_ = on;
    body_->forceActivationState(kinematic_ || !on ? DISABLE_DEACTIVATION : ACTIVE_TAG);
}

Vec3 RigidBody::velocity() const {
    return fromBt(body_->getLinearVelocity());
}

void RigidBody::setVelocity(Vec3 v) {
    if (kinematic_) return;
    body_->setLinearVelocity(toBt(v));
    body_->activate(true);
}

Vec3 RigidBody::angularVelocity() const {
    return fromBt(body_->getAngularVelocity());
}

void RigidBody::setAngularVelocity(Vec3 w) {
    if (kinematic_) return;
    body_->setAngularVelocity(toBt(w));
    body_->activate(true);
}

void RigidBody::addForce(Vec3 force) {
    if (kinematic_) return;
    body_->applyCentralForce(toBt(force));
    body_->activate(true);
}

void RigidBody::addForceAtPosition(Vec3 force, Vec3 worldPoint) {
    if (kinematic_) return;
    // Bullet takes the offset from the centre of mass, not a world point. 10 N along +Y, applied 2
    // m along +X from it, gives a torque of 20 N m about +Z.
    body_->applyForce(toBt(force), toBt(worldPoint) - body_->getCenterOfMassPosition());
    body_->activate(true);
}

void RigidBody::addTorque(Vec3 torque) {
    if (kinematic_) return;
    body_->applyTorque(toBt(torque));
    body_->activate(true);
}

void RigidBody::addExplosionForce(float strength, Vec3 centre, float radius, float upwardsModifier) {
    if (kinematic_ || !inWorld_) return;
    btVector3 lo, hi;
    body_->getCollisionShape()->getAabb(body_->getWorldTransform(), lo, hi);
    const btVector3 c = toBt(centre);
    // Clamping the centre into the bounds gives their nearest point. A centre inside maps to
    // itself, so d is 0 and the push has full strength.
    const btVector3 nearest(std::clamp(c.x(), lo.x(), hi.x()), std::clamp(c.y(), lo.y(), hi.y()),
                            std::clamp(c.z(), lo.z(), hi.z()));
    const float d = (nearest - c).length();
    float falloff = 1.0f;
    if (radius > 0) {
        if (d > radius) return;
        // With strength 500, radius 10 and d 4 the falloff is 0.6, a push of 300 N.
        falloff = 1.0f - d / radius;
    }
    const btVector3 from = c - btVector3(0, upwardsModifier, 0);
    btVector3 dir = body_->getCenterOfMassPosition() - from;
    // If the lowered centre falls on the centre of mass there is no direction to normalise, so the
    // push goes straight up.
    dir = dir.length2() > 1e-12f ? dir.normalized() : btVector3(0, 1, 0);
    body_->applyForce(dir * (strength * falloff), nearest - body_->getCenterOfMassPosition());
    body_->activate(true);
}

void RigidBody::teleport(Vec3 position, Quat rotation) {
    gameObject().setPosition(position);
    gameObject().setRotation(rotation.normalized());
    pushPoseToBody();
}

// ---------------------------------------------------------------- world membership

void RigidBody::onShown() {
    PhysicsWorld* w = PhysicsWorld::of(engine());
    if (!w) return;
    world_ = w;
    // Shape and pose come first, so the body enters the broadphase with its real bounds. inWorld_
    // turns true last: until then pushPoseToBody skips the AABB update, which needs a body already
    // in the world.
    rebuildShape();
    pushPoseToBody();
    gravityChanged();
    world_->bullet().world.addRigidBody(body_.get(), static_cast<int>(group_), mask());
    gravityChanged(); // addRigidBody resets it to the world's
    world_->addBody(*this);
    inWorld_ = true;
}

void RigidBody::onHidden() {
    if (!inWorld_) return;
    inWorld_ = false;
    world_->bullet().world.removeRigidBody(body_.get());
    PhysicsWorld* w = world_;
    world_ = nullptr;
    w->removeBody(*this);
}

void RigidBody::onDestroy() {
    onHidden();
}

void RigidBody::detachFromWorld() {
    if (inWorld_ && world_) world_->bullet().world.removeRigidBody(body_.get());
    inWorld_ = false;
    world_ = nullptr;
}

std::uint16_t RigidBody::mask() const {
    // Bullet gives a kinematic body and a static collider no response, but it would still find
    // their contacts every step: a platform sliding in its slot between course pieces is
    // dozens of contacts a step that nothing uses. They do not meet at all.
    const std::uint16_t m = collisionMask(group_);
    return kinematic_ ? static_cast<std::uint16_t>(m & ~static_cast<std::uint16_t>(CollisionGroup::Static))
                      : m;
}

// Bullet takes group and mask only when a body is added, so a change to either needs this round
// trip.
void RigidBody::readd() {
    if (!inWorld_) return;
    auto& w = world_->bullet().world;
    w.removeRigidBody(body_.get());
    w.addRigidBody(body_.get(), static_cast<int>(group_), mask());
    gravityChanged();
}

void RigidBody::colliderChanged() {
    if (!inWorld_) return; // rebuilt when shown
    auto& w = world_->bullet().world;
    w.removeRigidBody(body_.get());
    rebuildShape();
    w.addRigidBody(body_.get(), static_cast<int>(group_), mask());
    gravityChanged();
}

// Walks depth first, an object's own colliders before its children's. An inactive object ends the
// walk for its whole subtree. root marks the body's own object, whose RigidBody must not stop the
// walk.
void RigidBody::collectColliders(GameObject& o, bool root, std::vector<Collider*>& out) {
    if (!root && o.get<RigidBody>()) return; // a child body owns its own subtree
    if (!o.activeInHierarchy()) return;
    for (auto* c : o.getAll<Collider>())
        if (c->enabled() && !c->isTrigger()) out.push_back(c);
    for (auto* ch : o.children())
        collectColliders(*ch, false, out);
}

void RigidBody::rebuildShape() {
    std::vector<Collider*> members;
    collectColliders(gameObject(), true, members);
    while (compound_->getNumChildShapes() > 0)
        compound_->removeChildShapeByIndex(compound_->getNumChildShapes() - 1);
    // Takes a world pose into the object's frame, then shifts it by -com_. With com_ (0, -0.3, 0),
    // a collider at the object's origin sits at (0, 0.3, 0) in the compound.
    const btTransform toBody = btTransform(btQuaternion::getIdentity(), toBt(-com_)) *
                               toBt(gameObject().position(), gameObject().rotation()).inverse();
    float friction = 0.5f;
    for (std::size_t i = 0; i < members.size(); ++i) {
        Collider* c = members[i];
        c->body_ = this;
        const GameObject& co = c->gameObject();
        const btTransform local = toBody * toBt(co.position(), co.rotation()) *
                                  btTransform(btQuaternion::getIdentity(), toBt(c->center()));
        compound_->addChildShape(local, &c->shape(true));
        if (i == 0) friction = c->friction();
    }
    if (members.empty())
        compound_->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(-com_)), placeholder_.get());
    // Adding a child only widens the bounds and removal by index leaves them alone, so without
    // this they would still cover colliders that are gone.
    compound_->recalculateLocalAabb();
    body_->setCollisionShape(compound_.get());
    body_->setFriction(friction);
    applyMass();
}

void RigidBody::applyMass() {
    if (kinematic_) {
        // Mass 0 makes the body immovable to Bullet. mass_ keeps the real value for the return to
        // dynamic.
        body_->setMassProps(0, btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        compound_->calculateLocalInertia(mass_, inertia);
        body_->setMassProps(mass_, inertia);
    }
    body_->updateInertiaTensor();
}

// ---------------------------------------------------------------- stepping

void RigidBody::pushPoseToBody() {
    const GameObject& o = gameObject();
    const Quat q = o.rotation();
    // The offset turns with the object: at (5, 0, 0), with com_ (0, 1, 0) and a quarter turn
    // taking +Y to -X, the body's origin is (4, 0, 0). postStep undoes exactly this sum.
    const btTransform t(toBt(q), toBt(o.position() + q * com_));
    body_->setWorldTransform(t);
    // Same pose as "previous" too, or Bullet would read the jump as velocity.
    body_->setInterpolationWorldTransform(t);
    body_->setInterpolationLinearVelocity(body_->getLinearVelocity());
    body_->setInterpolationAngularVelocity(body_->getAngularVelocity());
    if (inWorld_ && world_) world_->bullet().world.updateSingleAabb(body_.get());
    body_->activate(true);
    syncedPos_ = o.localPosition();
    syncedRot_ = o.localRotation();
}

void RigidBody::preStep(float dt) {
    const GameObject& o = gameObject();
    if (o.localPosition() != syncedPos_ || o.localRotation() != syncedRot_) pushPoseToBody();
    if (kinematic_) return;
    // Dividing cannot reverse the motion, however large drag * dt gets. At drag 100 and dt 1/60
    // the divisor is about 2.67, so 10 m/s becomes 3.75 m/s.
    if (drag_ > 0) body_->setLinearVelocity(body_->getLinearVelocity() / (1.0f + drag_ * dt));
    if (angularDrag_ > 0) body_->setAngularVelocity(body_->getAngularVelocity() / (1.0f + angularDrag_ * dt));
}

void RigidBody::postStep() {
    if (kinematic_ || !body_->isActive()) return;
    const btTransform& t = body_->getWorldTransform();
    const Quat q = fromBt(t.getRotation()).normalized();
    GameObject& o = gameObject();
    o.setRotation(q);
    o.setPosition(fromBt(t.getOrigin()) - q * com_);
    // Read back from the object instead of reusing the values written, so that preStep's exact
    // comparison sees a difference only when something else moved it.
    syncedPos_ = o.localPosition();
    syncedRot_ = o.localRotation();
}

} // namespace ht
