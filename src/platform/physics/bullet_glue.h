#pragma once
// Bullet-facing internals shared by the physics and vehicle modules. Game code never includes
// this file; it talks to the component headers only.
#include <btBulletDynamicsCommon.h>

#include "platform/core/math.h"

namespace ht {

class Collider;
class RigidBody;

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform toBt(Vec3 p, Quat q) { return btTransform(toBt(q), toBt(p)); }

// What a btCollisionObject's user pointer refers to (kept in its user index).
enum class OwnerKind : int { None = 0, StaticCollider = 1, Body = 2 };

inline void tagOwner(btCollisionObject& o, OwnerKind kind, void* owner) {
    o.setUserIndex(static_cast<int>(kind));
    o.setUserPointer(owner);
}
inline OwnerKind ownerKind(const btCollisionObject& o) { return static_cast<OwnerKind>(o.getUserIndex()); }

// The world a component lives in, as the Bullet objects see it. The collision configuration
// (algorithm factories and the manifold and algorithm pools, a few megabytes that are cleared
// when made) holds no simulation state once a world has let go of it, so it outlives the
// world: every scene load starts a fresh world without building the pools again.
struct BulletWorld {
    explicit BulletWorld(btDefaultCollisionConfiguration& c) : config(c) {}
    btDefaultCollisionConfiguration& config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
};

} // namespace ht
