/*
 * Puts colliders into the Bullet world and builds their shapes. A collider takes one of two roles:
 * a trigger, or one with no RigidBody on its object or above, gets a static collision object of
 * its own, while the others lend their shape to the body. enterWorld picks the role and leaveWorld
 * undoes it; changed drops the cached shape and has its user take up a new one. The subclasses
 * differ in makeShape, which shape() calls on demand.
 */
#include "platform/physics/collider.h"

#include <string>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include "platform/core/engine.h"
#include "platform/physics/bullet_glue.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace ht {

namespace {

// A compound that owns its children.
struct OwningCompound final : btCompoundShape {
    // The base class only points to its children, so parts must hold them as long as the compound
    // lives. The false leaves out the bounding tree over the children.
    OwningCompound() : btCompoundShape(false) {}
    std::vector<std::unique_ptr<btCollisionShape>> parts;
};

btTransform objectWorld(const GameObject& o) {
    return toBt(o.position(), o.rotation());
}

} // namespace

Collider::Collider() = default;
Collider::~Collider() {
    leaveWorld();
}

// The nearest body wins, starting with one on this very object.
RigidBody* Collider::attachedBody() const {
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        if (auto* b = o->get<RigidBody>()) return b;
    return nullptr;
}

bool Collider::inWorld() const {
    return static_ != nullptr || (body_ && body_->inWorld());
}

btCollisionShape& Collider::shape(bool forBody) {
    // A collider that is not convex() may need different shapes for a body and for static use, so
    // its cached one is rebuilt when the use changes. A rebuild frees the old shape, which ends
    // any reference returned earlier.
    if (!shape_ || (!convex() && shapeForBody_ != forBody)) {
        shape_ = makeShape(forBody);
        shape_->setUserPointer(this);
        shapeForBody_ = forBody;
    }
    return *shape_;
}

void Collider::setTrigger(bool on) {
    if (trigger_ == on) return;
    trigger_ = on;
    changed();
}

void Collider::setCenter(Vec3 c) {
    if (center_ == c) return;
    center_ = c;
    changed();
}

// Friction is no part of the shape, so nothing is rebuilt: a static object takes the value
// directly and a body is told to look again.
void Collider::setFriction(float f) {
    friction_ = f;
    if (static_) static_->setFriction(f);
    if (body_) body_->colliderChanged();
}

void Collider::changed() {
    // Keep the old shape alive until whoever uses it has let go.
    std::unique_ptr<btCollisionShape> old = std::move(shape_);
    // Outside the world, dropping the shape is enough, as the next call to shape() builds it from
    // the new settings.
    if (!isActiveAndEnabled() || !world_) return;
    // Re-entering makes a new collision object, so a changed centre, shape or trigger flag all
    // take effect, and the role is chosen afresh.
    if (static_) {
        leaveWorld();
        enterWorld();
    } else if (RigidBody* b = body_.get()) {
        b->colliderChanged();
    }
}

void Collider::onShown() {
    enterWorld();
}
void Collider::onHidden() {
    leaveWorld();
}
void Collider::onDestroy() {
    leaveWorld();
}

void Collider::enterWorld() {
    PhysicsWorld* w = PhysicsWorld::of(engine());
    if (!w) return;
    world_ = w;
    // Triggers never join a body; they keep their own object even under a RigidBody.
    RigidBody* b = trigger_ ? nullptr : attachedBody();
    if (b) {
        // A collider that was static until now gives up its own object first, or it would collide
        // both alone and as part of the body. The broadphase has to let go before the object is
        // freed, because its proxy points there.
        if (static_) {
            gameObject().unwatchTransform(*this);
            world_->bullet().removeStatic(*static_);
            world_->removeStatic(*this);
            static_.reset();
        }
        body_ = b;
        b->colliderChanged();
        return;
    }
    // Entering again while already static makes no second object.
    if (static_) return;
    static_ = std::make_unique<btCollisionObject>();
    static_->setCollisionShape(&shape(false));
    // The centre is an offset in the object's own rotated frame, hence the multiplication on the
    // right.
    static_->setWorldTransform(objectWorld(gameObject()) *
                               btTransform(btQuaternion::getIdentity(), toBt(center_)));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    // Overlaps are still found, but the solver does not push anything apart.
    if (trigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // Triangle meshes have their contacts' normals mended at internal edges.
    if (static_->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE)
        flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    static_->setCollisionFlags(flags);
    static_->setFriction(friction_);
    // Static geometry never wakes up by itself; its bounds are refreshed only when it moves.
    static_->setActivationState(ISLAND_SLEEPING);
    tagOwner(*static_, OwnerKind::StaticCollider, this);
    const CollisionGroup g = trigger_ ? CollisionGroup::Trigger : CollisionGroup::Static;
    // Shape and transform must be set by now, since addStatic takes the bounds from them.
    world_->bullet().addStatic(*static_, static_cast<int>(g), collisionMask(g));
    world_->addStatic(*this);
    lastLocalPos_ = gameObject().localPosition();
    lastLocalRot_ = gameObject().localRotation();
    gameObject().watchTransform(*this);
}

void Collider::leaveWorld() {
    if (RigidBody* b = body_.get()) {
        // Cleared before the body is told, so this collider no longer counts as attached when the
        // body looks.
        body_.reset();
        b->colliderChanged();
    }
    body_.reset();
    if (static_) {
        gameObject().unwatchTransform(*this);
        if (world_) {
            world_->bullet().removeStatic(*static_);
            world_->removeStatic(*this);
        }
        static_.reset();
    }
    world_ = nullptr;
}

// Drops the static object without calling the world's removeStatic or telling a body, unlike
// leaveWorld. The proxy still goes before the object it points to.
void Collider::detachFromWorld() {
    if (static_) gameObject().unwatchTransform(*this);
    if (static_ && world_) world_->bullet().removeStatic(*static_);
    static_.reset();
    moved_ = false;
    world_ = nullptr;
}

// Only reports the move to the world; the new pose reaches Bullet in followObject.
void Collider::transformChanged() {
    if (static_ && world_) world_->staticMoved(*this);
}

void Collider::followObject() {
    if (!static_ || !world_) return;
    const GameObject& o = gameObject();
    if (o.localPosition() == lastLocalPos_ && o.localRotation() == lastLocalRot_) return;
    lastLocalPos_ = o.localPosition();
    lastLocalRot_ = o.localRotation();
    static_->setWorldTransform(objectWorld(o) * btTransform(btQuaternion::getIdentity(), toBt(center_)));
    // Has to follow setWorldTransform, because the bounds are computed from the new transform.
    world_->bullet().world.updateSingleAabb(static_.get());
}

// ---------------------------------------------------------------- shapes

void BoxCollider::setSize(Vec3 s) {
    if (size_ == s) return;
    size_ = s;
    changed();
}

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(bool) {
    // Bullet takes half extents. Each side is at least 0.01, so a size of 0 gives a half extent of
    // 0.005. If the smallest half extent is below 0.1 the margin shrinks with it: 0.05 gives a
    // margin of 0.02.
    Vec3 h{std::max(size_.x, 0.01f) * 0.5f, std::max(size_.y, 0.01f) * 0.5f, std::max(size_.z, 0.01f) * 0.5f};
    auto box = std::make_unique<btBoxShape>(toBt(h));
    // The default margin would round off small boxes noticeably.
    if (std::min({h.x, h.y, h.z}) < 0.1f) box->setMargin(std::min({h.x, h.y, h.z}) * 0.4f);
    return box;
}

MeshCollider::MeshCollider() = default;
MeshCollider::MeshCollider(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices)
    : vertices_(std::move(vertices)), indices_(std::move(indices)) {}
MeshCollider::~MeshCollider() = default;

void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices) {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    changed();
}

// Filters the triangles first, then builds a convex hull for a body or an exact triangle mesh for
// static use.
std::unique_ptr<btCollisionShape> MeshCollider::makeShape(bool forBody) {
    // Bad mesh data is level data: warn with the object's name and keep what is usable.
    std::vector<std::uint32_t> good;
    good.reserve(indices_.size());
    std::size_t dropped = 0;
    // The bound i + 2 skips a trailing partial triangle: seven indices give two triangles, and the
    // leftover is reported below.
    for (std::size_t i = 0; i + 2 < indices_.size(); i += 3) {
        if (indices_[i] < vertices_.size() && indices_[i + 1] < vertices_.size() &&
            indices_[i + 2] < vertices_.size())
            good.insert(good.end(), {indices_[i], indices_[i + 1], indices_[i + 2]});
        else
            ++dropped;
    }
    if (dropped || indices_.size() % 3 != 0)
        engine().log("MeshCollider on '" + gameObject().name() + "': dropped " + std::to_string(dropped) +
                     " triangle(s) with bad indices" +
                     (indices_.size() % 3 ? " and a trailing partial triangle" : ""));
    // An empty shape is returned instead of null because shape() dereferences the result at once.
    if (good.empty() || vertices_.empty()) {
        engine().log("MeshCollider on '" + gameObject().name() +
                     "' has no triangles; it collides with nothing");
        return std::make_unique<btEmptyShape>();
    }
    if (forBody) {
        // The hull takes in every vertex, even those no triangle uses, and fills any hollows.
        // Passing false puts off the bounds update, so it is done once after the last point.
        auto hull = std::make_unique<btConvexHullShape>();
        for (Vec3 v : vertices_)
            hull->addPoint(toBt(v), false);
        hull->recalcLocalAabb();
        return hull;
    }
    // Bullet reads the index and vertex arrays in place, so they are members and must not be
    // resized or freed while the mesh shape is in use.
    indices_ = std::move(good);
    packed_.clear();
    packed_.reserve(vertices_.size() * 3);
    for (Vec3 v : vertices_)
        packed_.insert(packed_.end(), {v.x, v.y, v.z});
    auto arr = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(indices_.size() / 3), reinterpret_cast<int*>(indices_.data()),
        3 * static_cast<int>(sizeof(int)), static_cast<int>(vertices_.size()), packed_.data(),
        3 * static_cast<int>(sizeof(float)));
    auto shape = std::make_unique<btBvhTriangleMeshShape>(arr.get(), true);
    auto edges = std::make_unique<btTriangleInfoMap>();
    // The shape keeps a pointer to the edge map it is given here, so edges_ has to outlive its
    // use, just as mesh_ does.
    btGenerateInternalEdgeInfo(shape.get(), edges.get());
    mesh_ = std::move(arr);
    edges_ = std::move(edges);
    return shape;
}

void CompoundCollider::setBoxes(std::vector<Box> boxes) {
    boxes_ = std::move(boxes);
    changed();
}

std::unique_ptr<btCollisionShape> CompoundCollider::makeShape(bool) {
    auto c = std::make_unique<OwningCompound>();
    for (const Box& b : boxes_) {
        auto box = std::make_unique<btBoxShape>(toBt(
            Vec3{std::max(b.size.x, 0.01f), std::max(b.size.y, 0.01f), std::max(b.size.z, 0.01f)} * 0.5f));
        // shape() tags only the compound, so each child gets its way back to the collider here.
        box->setUserPointer(this);
        c->addChildShape(toBt(b.center, b.rotation.normalized()), box.get());
        c->parts.push_back(std::move(box));
    }
    // With no boxes the compound still gets one child, an empty shape that touches nothing.
    if (boxes_.empty()) {
        auto empty = std::make_unique<btEmptyShape>();
        empty->setUserPointer(this);
        c->addChildShape(btTransform::getIdentity(), empty.get());
        c->parts.push_back(std::move(empty));
    }
    return c;
}

RampMesh rampMesh(float width, float length, float height) {
    // Centred on x and rising along z: a width of 4 spans x from -2 to 2, with the low edge at z =
    // 0 and the full height at z = length.
    const float w = width * 0.5f;
    RampMesh m;
    // 0,1: low edge; 2,3: top of the high edge; 4,5: foot of the high edge.
    m.vertices = {{-w, 0, 0},          {w, 0, 0},       {-w, height, length},
                  {w, height, length}, {-w, 0, length}, {w, 0, length}};
    // Eight triangles, each wound counter-clockwise as seen from outside, so their normals point
    // outwards. Keep that order when changing a face.
    m.indices = {0, 2, 3, 0, 3, 1,  // slope
                 4, 5, 3, 4, 3, 2,  // back wall
                 0, 4, 2, 1, 3, 5,  // sides
                 0, 1, 5, 0, 5, 4}; // base
    return m;
}

} // namespace ht
