/*
 * Answers the suspension rays of a Bullet raycast vehicle with the nearest object each one meets.
 * castRay is the entry: it either walks the broadphase for that ray alone or runs through a list
 * that gather fills once and later rays reuse until newStep or a ray leaving the gathered box.
 * Both ways filter objects through seenByRays and narrow one Hit through test, so they must keep
 * the same filter, bounds and order to agree. The broadphase has to be a btDbvtBroadphase, since
 * gather reads its tree leaves.
 */
#include "platform/vehicle/wheel_rays.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include "platform/physics/bullet_glue.h"
#include "platform/physics/physics_world.h"

namespace ht {

namespace {

constexpr std::uint16_t bits(CollisionGroup g) {
    return static_cast<std::uint16_t>(g);
}
// The rays pose as a member of the Car group, so an object whose own mask leaves out Car is not
// hit even if its group is in kRayMask.
constexpr int kRayGroup = bits(CollisionGroup::Car);
constexpr int kRayMask =
    bits(CollisionGroup::Static) | bits(CollisionGroup::Dynamic) | bits(CollisionGroup::Car);
// The gathered box reaches this far beyond the rays, so a ray a hair off the last step's
// (a wheel's spring settling) still falls inside it.
constexpr btScalar kBoxMargin = 0.05f;

// A segment a..b (in the box's frame) against a box of half extents h: entry fraction and
// the face normal there. A segment that starts inside hits at once, facing back along it.
bool segmentBox(const btVector3& a, const btVector3& b, const btVector3& h, btScalar& fraction,
                btVector3& normal) {
    const btVector3 d = b - a;
    // The segment is clipped to the box one axis at a time: enter is the latest entry so far,
    // leave the earliest exit. Downwards from y = 1 to y = 0 with h.y = 0.2, t1 = 1.2 and t2 = 0.8
    // are swapped, giving entry at 0.8 through the +Y face.
    btScalar enter = 0, leave = 1;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        // A segment parallel to this pair of faces would divide by about zero; it either misses
        // outright or is not limited by this axis.
        if (std::fabs(d[i]) < btScalar(1e-9)) {
            if (a[i] < -h[i] || a[i] > h[i]) return false;
            continue;
        }
        const btScalar inv = btScalar(1) / d[i];
        btScalar t1 = (-h[i] - a[i]) * inv, t2 = (h[i] - a[i]) * inv;
        btScalar s = -1; // moving towards +axis enters through the -axis face
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        if (t1 > enter) {
            enter = t1;
            axis = i;
            side = s;
        }
        leave = std::min(leave, t2);
        if (enter > leave) return false;
    }
    fraction = enter;
    // axis stays -1 when no face was crossed after the start, so the segment began inside or on
    // the box and fraction is 0.
    if (axis >= 0) {
        normal.setZero();
        normal[axis] = side;
    } else {
        normal = d.length2() > 0 ? -d.normalized() : btVector3(0, 1, 0);
    }
    return true;
}

// A ray's direction as the broadphase's ray walk takes it.
struct RayDir {
    btVector3 inverse;
    unsigned signs[3];
    btScalar length;
};
bool rayDir(const btVector3& from, const btVector3& to, RayDir& out) {
    btVector3 dir = to - from;
    out.length = dir.length();
    // A ray without length has no direction; stopping here avoids dividing by zero, and castRay
    // then reports no hit.
    if (out.length <= 0) return false;
    dir /= out.length;
    for (int i = 0; i < 3; ++i) {
        out.inverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        out.signs[i] = out.inverse[i] < 0;
    }
    return true;
}

} // namespace

bool WheelRays::seenByRays(const btBroadphaseProxy& proxy) const {
    const auto* obj = static_cast<const btCollisionObject*>(proxy.m_clientObject);
    if (obj == &self_ || !obj->hasContactResponse()) return false;
    // Both sides must agree, as in Bullet's own pair filter: the object's group is one the rays
    // look for, and its mask accepts the rays' group.
    return (proxy.m_collisionFilterGroup & kRayMask) && (proxy.m_collisionFilterMask & kRayGroup);
}

// hit carries the nearest result so far in and out. Only a strictly smaller fraction replaces it,
// so of two equal hits the first tested stays, and one exactly at the ray's end (fraction 1) does
// not count.
void WheelRays::test(const btCollisionObject& obj, const btVector3& from, const btVector3& to, Hit& hit) {
    const btCollisionShape* shape = obj.getCollisionShape();
    const btTransform& t = obj.getWorldTransform();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const btTransform inv = t.inverse();
        btScalar f = 1;
        btVector3 n;
        const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        // Moving the ray into the box's frame keeps its length, so f holds in the world too; only
        // the normal has to be turned back.
        if (segmentBox(inv(from), inv(to), h, f, n) && f < hit.fraction) {
            hit.fraction = f;
            hit.normal = t.getBasis() * n;
            hit.object = &obj;
        }
        return;
    }
    btTransform fromT, toT;
    fromT.setIdentity();
    fromT.setOrigin(from);
    toT.setIdentity();
    toT.setOrigin(to);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    // Starting from the best fraction so far lets Bullet drop anything farther away.
    cb.m_closestHitFraction = hit.fraction;
    btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(&obj), shape, t, cb);
    if (cb.hasHit() && cb.m_closestHitFraction < hit.fraction) {
        hit.fraction = cb.m_closestHitFraction;
        hit.normal = cb.m_hitNormalWorld;
        hit.object = &obj;
    }
}

// One query of the broadphase for the box round every wheel's ray (and this one).
void WheelRays::gather(const btVector3& from, const btVector3& to) {
    // Seeding the box with the asking ray makes the list cover it even without a vehicle or when
    // the wheel data differs from it.
    lo_ = from;
    hi_ = from;
    lo_.setMin(to);
    hi_.setMax(to);
    if (vehicle_)
        for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
            // Each wheel's ray is rebuilt from its mount: with a rest length of 0.35 and a radius
            // of 0.36 it ends 0.71 m along the wheel direction.
            const btWheelInfo& w = vehicle_->getWheelInfo(i);
            const btVector3& a = w.m_raycastInfo.m_hardPointWS;
            const btVector3 b =
                a + w.m_raycastInfo.m_wheelDirectionWS * (w.getSuspensionRestLength() + w.m_wheelsRadius);
            lo_.setMin(a);
            lo_.setMin(b);
            hi_.setMax(a);
            hi_.setMax(b);
        }
    const btVector3 margin(kBoxMargin, kBoxMargin, kBoxMargin);
    lo_ -= margin;
    hi_ += margin;

    struct Collect final : btBroadphaseAabbCallback {
        const WheelRays* rays = nullptr;
        std::vector<Near>* out = nullptr;
        bool process(const btBroadphaseProxy* proxy) override {
            if (!rays->seenByRays(*proxy)) return true;
            // The bounds the broadphase's own ray walk tests: its tree's leaf, which for a
            // moving body reaches a little ahead of where it was last put.
            const btDbvtNode* leaf = static_cast<const btDbvtProxy*>(proxy)->leaf;
            Near n{static_cast<const btCollisionObject*>(proxy->m_clientObject), {}};
            n.bounds[0] = leaf ? leaf->volume.Mins() : proxy->m_aabbMin;
            n.bounds[1] = leaf ? leaf->volume.Maxs() : proxy->m_aabbMax;
            out->push_back(n);
            return true;
        }
    } collect;
    collect.rays = this;
    collect.out = &near_;
    near_.clear();
    world_.getBroadphase()->aabbTest(lo_, hi_, collect);
    gathered_ = true;
}

// The reference: the broadphase's own walk of its trees for this ray alone.
void WheelRays::walk(const btVector3& from, const btVector3& to, Hit& hit) const {
    struct Walk final : btBroadphaseRayCallback {
        const WheelRays* rays = nullptr;
        btVector3 from, to;
        Hit* hit = nullptr;
        bool process(const btBroadphaseProxy* proxy) override {
            // Nothing can be nearer than fraction 0, so further shape tests are skipped.
            if (hit->fraction <= 0) return false;
            if (rays->seenByRays(*proxy))
                test(*static_cast<const btCollisionObject*>(proxy->m_clientObject), from, to, *hit);
            return true;
        }
    } w;
    RayDir d;
    if (!rayDir(from, to, d)) return;
    w.rays = this;
    w.from = from;
    w.to = to;
    w.hit = &hit;
    w.m_rayDirectionInverse = d.inverse;
    for (int i = 0; i < 3; ++i)
        w.m_signs[i] = d.signs[i];
    // The inverse comes from a unit direction, so the limit is the ray's length in metres, not a
    // fraction.
    w.m_lambda_max = d.length;
    world_.getBroadphase()->rayTest(from, to, w);
}

void* WheelRays::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    Hit hit;
    if (!shortList) {
        walk(from, to, hit);
    } else {
        RayDir d;
        if (!rayDir(from, to, d)) return nullptr;
        auto inside = [this](const btVector3& p) {
            return p.x() >= lo_.x() && p.y() >= lo_.y() && p.z() >= lo_.z() && p.x() <= hi_.x() &&
                   p.y() <= hi_.y() && p.z() <= hi_.z();
        };
        // The box is convex, so both ends inside mean the whole ray is. An end 3 cm beyond the
        // wheels' extent still fits the 5 cm margin; one 8 cm beyond gathers again within the same
        // step.
        if (!gathered_ || !inside(from) || !inside(to)) gather(from, to);
        for (const Near& n : near_) {
            if (hit.fraction <= 0) break;
            btScalar tmin = 1;
            // The bounds are tested over the full ray, not just up to the nearest hit; test does
            // the comparing. tmin is only an output btRayAabb2 requires.
            if (!btRayAabb2(from, d.inverse, d.signs, n.bounds, tmin, 0, d.length)) continue;
            test(*n.object, from, to, hit);
        }
    }
    // Null tells the vehicle that this wheel touches nothing; result is then left unwritten.
    if (!hit.object) return nullptr;
    result.m_hitPointInWorld = from.lerp(to, hit.fraction);
    // A zero normal cannot be normalised, so straight up stands in for it.
    result.m_hitNormalInWorld = hit.normal.length2() > 0 ? hit.normal.normalized() : btVector3(0, 1, 0);
    result.m_distFraction = hit.fraction;
    return const_cast<btCollisionObject*>(hit.object);
}

} // namespace ht
