#pragma once
// Bullet-facing internals shared by the physics and vehicle modules. Game code never includes
// this file; it talks to the component headers only.
#include <btBulletDynamicsCommon.h>

#include "platform/core/math.h"

namespace ht {

class Collider;
class RigidBody;

inline btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 fromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat fromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform toBt(Vec3 p, Quat q) {
    return btTransform(toBt(q), toBt(p));
}

// What a btCollisionObject's user pointer refers to (kept in its user index).
enum class OwnerKind : int { None = 0, StaticCollider = 1, Body = 2 };

inline void tagOwner(btCollisionObject& o, OwnerKind kind, void* owner) {
    o.setUserIndex(static_cast<int>(kind));
    o.setUserPointer(owner);
}
inline OwnerKind ownerKind(const btCollisionObject& o) {
    return static_cast<OwnerKind>(o.getUserIndex());
}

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

    // Static course pieces and trigger volumes live in the broadphase only, not in the world's
    // list of objects: Bullet walks that list several times every step (bounds, islands,
    // kinematic state), and a static object needs none of it, so 20,000 of them would cost
    // per step while standing still. They meet bodies, rays and queries through the broadphase
    // as before; their bounds are refreshed (updateSingleAabb) when they move.
    void addStatic(btCollisionObject& o, int group, int mask) {
        btVector3 lo, hi;
        o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
        o.setBroadphaseHandle(broadphase.createProxy(lo, hi, o.getCollisionShape()->getShapeType(), &o, group,
                                                     mask, &dispatcher));
    }
    void removeStatic(btCollisionObject& o) {
        btBroadphaseProxy* bp = o.getBroadphaseHandle();
        if (!bp) return;
        broadphase.getOverlappingPairCache()->cleanProxyFromPairs(bp, &dispatcher);
        broadphase.destroyProxy(bp, &dispatcher);
        o.setBroadphaseHandle(nullptr);
    }
};

} // namespace ht
