#include "platform/physics/physics_world.h"

#include <algorithm>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include "platform/physics/bullet_glue.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace ht {

namespace {

constexpr auto bits(CollisionGroup g) {
    return static_cast<std::uint16_t>(g);
}

// Trigger callbacks are protected members of Component; naming them through a class derived
// from Component gives us member pointers that the physics step may call.
struct TriggerCallbacks : Component {
    static void call(Component& c, int kind, GameObject& volume) {
        using Fn = void (Component::*)(GameObject&);
        static constexpr Fn fns[3] = {&TriggerCallbacks::onTriggerEnter, &TriggerCallbacks::onTriggerStay,
                                      &TriggerCallbacks::onTriggerExit};
        (c.*fns[kind])(volume);
    }
};

GameObject* objectOf(const btCollisionObject& o) {
    switch (ownerKind(o)) {
    case OwnerKind::Body:
        return &static_cast<RigidBody*>(o.getUserPointer())->gameObject();
    case OwnerKind::StaticCollider:
        return &static_cast<Collider*>(o.getUserPointer())->gameObject();
    case OwnerKind::None:
        break;
    }
    return nullptr;
}

// The collider a Bullet shape belongs to; every shape we build carries it as user pointer.
// Triangles of a mesh are temporary shapes without one, so fall back to the object.
Collider* colliderOf(const btCollisionObject& o, const btCollisionShape* part) {
    if (part && part->getUserPointer()) return static_cast<Collider*>(part->getUserPointer());
    if (ownerKind(o) == OwnerKind::StaticCollider) return static_cast<Collider*>(o.getUserPointer());
    if (auto* sh = o.getCollisionShape(); sh && sh->getUserPointer())
        return static_cast<Collider*>(sh->getUserPointer());
    if (auto* cs = dynamic_cast<const btCompoundShape*>(o.getCollisionShape());
        cs && cs->getNumChildShapes() > 0)
        return static_cast<Collider*>(cs->getChildShape(0)->getUserPointer());
    return nullptr;
}

// Bullet calls this for every new contact with a triangle mesh (its collision objects carry
// CF_CUSTOM_MATERIAL_CALLBACK). A box sliding over a mesh meets the edges between its
// triangles; without this the contact there may point along the edge instead of out of the
// surface, and a car body grazing a ramp would be kicked sideways.
// Two car bodies that meet slide along each other instead of locking together (a car nosed up
// on another at the start would otherwise stay wedged there); every other pair combines as
// Bullet does, the product of the two frictions.
btScalar combinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
    const btBroadphaseProxy* pa = a->getBroadphaseHandle();
    const btBroadphaseProxy* pb = b->getBroadphaseHandle();
    const int car = bits(CollisionGroup::Car);
    if (pa && pb && (pa->m_collisionFilterGroup & car) && (pb->m_collisionFilterGroup & car))
        return kCarOnCarFriction;
    return std::clamp(a->getFriction() * b->getFriction(), btScalar(-10), btScalar(10));
}

bool smoothMeshContact(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                       const btCollisionObjectWrapper* w1, int part1, int index1) {
    // Only the side that is a mesh triangle is adjusted; the other call returns at once.
    btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
    btAdjustInternalEdgeContacts(cp, w0, w1, part0, index0);
    return true;
}

std::size_t componentIndex(const Collider& c) {
    const auto& comps = c.gameObject().components();
    for (std::size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == &c) return i;
    return comps.size();
}

} // namespace

std::uint16_t collisionMask(CollisionGroup g) {
    switch (g) {
    case CollisionGroup::Static:
        return bits(CollisionGroup::Dynamic) | bits(CollisionGroup::Car) | bits(CollisionGroup::Debris);
    case CollisionGroup::Dynamic:
        return bits(CollisionGroup::Static) | bits(CollisionGroup::Dynamic) | bits(CollisionGroup::Car) |
               bits(CollisionGroup::Trigger) | bits(CollisionGroup::Debris);
    case CollisionGroup::Car:
        return bits(CollisionGroup::Static) | bits(CollisionGroup::Dynamic) | bits(CollisionGroup::Car) |
               bits(CollisionGroup::Trigger);
    case CollisionGroup::Trigger:
        return bits(CollisionGroup::Dynamic) | bits(CollisionGroup::Car);
    case CollisionGroup::Debris:
        return bits(CollisionGroup::Static) | bits(CollisionGroup::Dynamic) | bits(CollisionGroup::Debris);
    }
    return 0;
}

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {
    gContactAddedCallback = &smoothMeshContact;
    gCalculateCombinedFrictionCallback = &combinedFriction;
    recreateBullet();
    engine_.addSystem(*this);
    engine_.provide<PhysicsWorld>(this);
}

PhysicsWorld::~PhysicsWorld() {
    // Components may outlive us (a test tearing down in the other order): cut them loose.
    for (auto* b : std::vector<RigidBody*>(bodies_))
        b->detachFromWorld();
    for (auto* c : std::vector<Collider*>(statics_))
        c->detachFromWorld();
    movedStatics_.clear();
    for (auto* l : listeners_)
        if (l) l->physicsWorldGone();
    engine_.removeSystem(*this);
    if (engine_.service<PhysicsWorld>() == this)
        engine_.provide<PhysicsWorld>(static_cast<PhysicsWorld*>(nullptr));
}

void PhysicsWorld::recreateBullet() {
    bt_.reset();
    if (!btConfig_) btConfig_ = std::make_unique<btDefaultCollisionConfiguration>();
    bt_ = std::make_unique<BulletWorld>(*btConfig_);
    bt_->world.setGravity(toBt(gravity_));
    // Static AABBs are refreshed when a static collider moves, not every step.
    bt_->world.setForceUpdateAllAabbs(false);
    pairs_.clear();
    resetPending_ = false;
}

void PhysicsWorld::setGravity(Vec3 g) {
    gravity_ = g;
    bt_->world.setGravity(toBt(g));
    for (auto* b : bodies_)
        b->gravityChanged();
}

void PhysicsWorld::sceneUnloading() {
    // One world per scene: once the old scene's members have left, start from a fresh world
    // (objects that outlive the load may keep theirs, so wait for the world to empty).
    resetPending_ = true;
    pairs_.clear();
    maybeReset();
}

void PhysicsWorld::maybeReset() {
    if (resetPending_ && bodies_.empty() && statics_.empty() &&
        std::none_of(listeners_.begin(), listeners_.end(), [](auto* l) { return l != nullptr; }))
        recreateBullet();
}

void PhysicsWorld::sceneLoaded(std::string_view) {
    resetPending_ = false;
}

void PhysicsWorld::addBody(RigidBody& b) {
    if (std::find(bodies_.begin(), bodies_.end(), &b) == bodies_.end()) bodies_.push_back(&b);
}

void PhysicsWorld::removeBody(RigidBody& b) {
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), &b), bodies_.end());
    forgetPairs(&b.bullet());
    maybeReset();
}

void PhysicsWorld::addStatic(Collider& c) {
    if (c.staticSlot_ < statics_.size() && statics_[c.staticSlot_] == &c) return;
    c.staticSlot_ = statics_.size();
    statics_.push_back(&c);
}

void PhysicsWorld::removeStatic(Collider& c) {
    if (c.staticSlot_ < statics_.size() && statics_[c.staticSlot_] == &c) {
        // The last one takes the slot.
        statics_[c.staticSlot_] = statics_.back();
        statics_[c.staticSlot_]->staticSlot_ = c.staticSlot_;
        statics_.pop_back();
    }
    if (c.moved_) {
        movedStatics_.erase(std::find(movedStatics_.begin(), movedStatics_.end(), &c));
        c.moved_ = false;
    }
    if (c.staticObject()) forgetPairs(c.staticObject());
    pairs_.erase(
        std::remove_if(pairs_.begin(), pairs_.end(), [&](const TriggerPair& p) { return p.trigger == &c; }),
        pairs_.end());
    maybeReset();
}

std::size_t PhysicsWorld::overlappingPairs() const {
    return static_cast<std::size_t>(bt_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
}

void PhysicsWorld::staticMoved(Collider& c) {
    if (c.moved_) return;
    c.moved_ = true;
    movedStatics_.push_back(&c);
}

void PhysicsWorld::forgetPairs(const void* collisionObject) {
    pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(),
                                [&](const TriggerPair& p) { return p.other == collisionObject; }),
                 pairs_.end());
}

void PhysicsWorld::addListener(PhysicsStepListener& l) {
    if (std::find(listeners_.begin(), listeners_.end(), &l) == listeners_.end()) listeners_.push_back(&l);
}

void PhysicsWorld::removeListener(PhysicsStepListener& l) {
    auto it = std::find(listeners_.begin(), listeners_.end(), &l);
    if (it == listeners_.end()) return;
    if (iteratingListeners_)
        *it = nullptr; // compacted after the loop
    else
        listeners_.erase(it);
    maybeReset();
}

void PhysicsWorld::physicsStep(float dt) {
    for (auto* b : bodies_)
        b->preStep(dt);
    // Following one cannot move another, so the list stays as it is while it is walked.
    for (auto* c : movedStatics_) {
        c->moved_ = false;
        c->followObject();
    }
    staticsFollowed_ += static_cast<long long>(movedStatics_.size());
    movedStatics_.clear();

    iteratingListeners_ = true;
    for (std::size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i]) listeners_[i]->prePhysicsStep(dt);
    iteratingListeners_ = false;
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), nullptr), listeners_.end());

    // maxSubSteps 0: exactly one internal step of dt, no interpolation.
    bt_->world.stepSimulation(dt, 0, dt);
    ++steps_;

    for (auto* b : bodies_)
        b->postStep();
    deliverTriggers();
}

void PhysicsWorld::deliverTriggers() {
    std::vector<TriggerPair> now;
    btDispatcher& d = bt_->dispatcher;
    const int n = d.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        const bool ta = !a->hasContactResponse() && ownerKind(*a) == OwnerKind::StaticCollider;
        const bool tb = !b->hasContactResponse() && ownerKind(*b) == OwnerKind::StaticCollider;
        if (ta == tb) continue;
        bool touching = false;
        for (int k = 0; k < m->getNumContacts() && !touching; ++k)
            touching = m->getContactPoint(k).getDistance() <= 0;
        if (!touching) continue;
        const btCollisionObject* trig = ta ? a : b;
        const btCollisionObject* other = ta ? b : a;
        GameObject* otherObj = objectOf(*other);
        if (!otherObj) continue;
        auto* tc = static_cast<Collider*>(trig->getUserPointer());
        now.push_back({tc, other, tc->gameObject().id(), otherObj->id()});
    }
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());

    struct Event {
        int kind; // 0 enter, 1 stay, 2 exit
        Weak<Collider> trigger;
        Weak<GameObject> who;
        std::uint64_t order1, order2;
    };
    std::vector<Event> events;
    auto whoOf = [](const TriggerPair& p) {
        return objectOf(*static_cast<const btCollisionObject*>(p.other));
    };
    // Both lists are sorted the same way: walk them together.
    std::size_t i = 0, j = 0;
    while (i < pairs_.size() || j < now.size()) {
        if (j == now.size() || (i < pairs_.size() && pairs_[i] < now[j])) {
            if (GameObject* w = whoOf(pairs_[i]))
                events.push_back({2, pairs_[i].trigger, w, pairs_[i].tId, pairs_[i].oId});
            ++i;
        } else if (i == pairs_.size() || now[j] < pairs_[i]) {
            if (GameObject* w = whoOf(now[j]))
                events.push_back({0, now[j].trigger, w, now[j].tId, now[j].oId});
            ++j;
        } else {
            if (GameObject* w = whoOf(now[j]))
                events.push_back({1, now[j].trigger, w, now[j].tId, now[j].oId});
            ++i;
            ++j;
        }
    }
    pairs_ = std::move(now);

    // Leaving comes before entering, so a car that crosses from one volume into the next
    // hears about them in the order it met them.
    std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
        auto rank = [](int k) { return k == 2 ? 0 : (k == 0 ? 1 : 2); };
        return rank(x.kind) < rank(y.kind);
    });

    // Callbacks may hide, move or destroy anything; every event re-checks that both ends are
    // still there.
    for (auto& e : events) {
        Collider* trig = e.trigger.get();
        GameObject* who = e.who.get();
        if (!trig || !who || !trig->isActiveAndEnabled() || !who->activeInHierarchy()) continue;
        GameObject& volume = trig->gameObject();
        const auto& comps = who->components();
        for (std::size_t k = 0; k < comps.size(); ++k) {
            Component* c = comps[k].get();
            if (!c->isActiveAndEnabled()) continue;
            Weak<GameObject> stillThere(who);
            TriggerCallbacks::call(*c, e.kind, volume);
            if (!stillThere || !who->activeInHierarchy() || !trig->isActiveAndEnabled()) break;
        }
    }
}

namespace {

struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    std::vector<Collider*> hits;

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > 0) return 0;
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == probe ? w1 : w0;
        if (Collider* c = colliderOf(*other->getCollisionObject(), other->getCollisionShape()))
            hits.push_back(c);
        return 0;
    }
};

} // namespace

std::vector<OverlapHit> PhysicsWorld::overlapSphere(Vec3 centre, float radius, bool includeTriggers) {
    std::vector<OverlapHit> out;
    if (radius <= 0) return out;
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
    OverlapCallback cb;
    cb.probe = &probe;
    cb.m_collisionFilterGroup = bits(CollisionGroup::Dynamic);
    cb.m_collisionFilterMask =
        includeTriggers ? 0xFFFF : static_cast<std::uint16_t>(0xFFFF & ~bits(CollisionGroup::Trigger));
    bt_->world.contactTest(&probe, cb);

    std::vector<std::pair<std::pair<std::uint64_t, std::size_t>, Collider*>> keyed;
    for (Collider* c : cb.hits)
        keyed.push_back({{c->gameObject().id(), componentIndex(*c)}, c});
    std::sort(keyed.begin(), keyed.end());
    keyed.erase(std::unique(keyed.begin(), keyed.end()), keyed.end());
    for (auto& [key, c] : keyed)
        out.push_back({c, &c->gameObject(), c->gameObject().get<RigidBody>()});
    return out;
}

std::optional<RayHit> PhysicsWorld::raycast(Vec3 from, Vec3 to, std::uint16_t mask) {
    struct Closest final : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        const btCollisionShape* part = nullptr;
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            if (!r.m_collisionObject->hasContactResponse()) return m_closestHitFraction;
            part = nullptr;
            if (auto* cs = dynamic_cast<const btCompoundShape*>(r.m_collisionObject->getCollisionShape());
                cs && r.m_localShapeInfo && r.m_localShapeInfo->m_triangleIndex >= 0 &&
                r.m_localShapeInfo->m_triangleIndex < cs->getNumChildShapes())
                part = cs->getChildShape(r.m_localShapeInfo->m_triangleIndex);
            return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
        }
    };
    Closest cb(toBt(from), toBt(to));
    cb.m_collisionFilterGroup = bits(CollisionGroup::Dynamic);
    cb.m_collisionFilterMask = mask;
    bt_->world.rayTest(toBt(from), toBt(to), cb);
    if (!cb.hasHit()) return std::nullopt;
    RayHit h;
    h.point = fromBt(cb.m_hitPointWorld);
    h.normal = fromBt(cb.m_hitNormalWorld);
    h.distance = distance(from, h.point);
    h.collider = colliderOf(*cb.m_collisionObject, cb.part);
    h.object = objectOf(*cb.m_collisionObject);
    return h;
}

std::optional<RayHit> PhysicsWorld::sphereCast(Vec3 from, Vec3 to, float radius, std::uint16_t mask) {
    struct Closest final : btCollisionWorld::ClosestConvexResultCallback {
        using ClosestConvexResultCallback::ClosestConvexResultCallback;
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
            if (!r.m_hitCollisionObject->hasContactResponse()) return m_closestHitFraction;
            return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
        }
    };
    if (radius <= 0 || distance(from, to) < 1e-5f) return std::nullopt;
    btSphereShape sphere(radius);
    const btTransform a(btQuaternion::getIdentity(), toBt(from));
    const btTransform b(btQuaternion::getIdentity(), toBt(to));
    Closest cb(toBt(from), toBt(to));
    cb.m_collisionFilterGroup = bits(CollisionGroup::Dynamic);
    cb.m_collisionFilterMask = mask;
    bt_->world.convexSweepTest(&sphere, a, b, cb);
    if (!cb.hasHit()) return std::nullopt;
    RayHit h;
    const float t = static_cast<float>(cb.m_closestHitFraction);
    h.distance = distance(from, to) * t;
    h.point = fromBt(cb.m_hitPointWorld);
    h.normal = fromBt(cb.m_hitNormalWorld);
    h.collider = colliderOf(*cb.m_hitCollisionObject, nullptr);
    h.object = objectOf(*cb.m_hitCollisionObject);
    return h;
}

} // namespace ht
