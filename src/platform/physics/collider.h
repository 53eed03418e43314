#pragma once
// Colliders: the shapes that collide. A collider on an object without a RigidBody (on it or
// on an ancestor) is static course geometry; one on an object with a RigidBody, or on a
// child of one, is part of that body's shape. Sizes are in metres in the object's own frame;
// the object's scale is not applied (looks carry their own size).
//
// A trigger collider never blocks anything: cars and props pass through it and the
// components of what passed get onTriggerEnter / Stay / Exit with the volume's object.
// Trigger volumes stand still (they follow their object if a script moves it).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/object.h"

class btCollisionShape;
class btCollisionObject;
class btStridingMeshInterface;
struct btTriangleInfoMap;

namespace ht {

class PhysicsWorld;
class RigidBody;

class Collider : public Component, private TransformWatcher {
public:
    ~Collider() override;

    [[nodiscard]] bool isTrigger() const { return trigger_; }
    void setTrigger(bool on);
    // Offset of the shape from its object's origin, in the object's frame.
    [[nodiscard]] Vec3 center() const { return center_; }
    void setCenter(Vec3 c);
    // Surface friction (Bullet's coefficient; 0.5 by default, the car's tyres have their own).
    [[nodiscard]] float friction() const { return friction_; }
    void setFriction(float f);

    // The body this collider is part of: the RigidBody on its object or the nearest ancestor.
    [[nodiscard]] RigidBody* attachedBody() const;
    [[nodiscard]] bool inWorld() const;

    // ---- used by the physics module ----
    // The Bullet shape in the object's frame, centre offset not included. Built on demand;
    // `forBody` asks for a shape a moving body can use.
    btCollisionShape& shape(bool forBody);
    // Whether this collider may take part in a moving body (triangle meshes cannot).
    [[nodiscard]] virtual bool convex() const { return true; }
    [[nodiscard]] btCollisionObject* staticObject() const { return static_.get(); }
    void detachFromWorld();
    // Called in the step after a static collider's object was moved: follow it.
    void followObject();

protected:
    Collider(); // out of line: the Bullet members are incomplete here
    virtual std::unique_ptr<btCollisionShape> makeShape(bool forBody) = 0;
    // Shape parameters changed: rebuild where it is used.
    void changed();

    void onShown() override;
    void onHidden() override;
    void onDestroy() override;

private:
    void enterWorld();
    void leaveWorld();
    void transformChanged() override;

    bool trigger_ = false;
    Vec3 center_{};
    float friction_ = 0.5f;
    std::unique_ptr<btCollisionShape> shape_;
    bool shapeForBody_ = false;
    std::unique_ptr<btCollisionObject> static_; // when static
    PhysicsWorld* world_ = nullptr;
    Weak<RigidBody> body_; // when part of a body
    friend class RigidBody;
    friend class PhysicsWorld;
    std::size_t staticSlot_ = 0; // where the world lists it while static
    bool moved_ = false;         // in the world's list of statics to follow in the next step
    Vec3 lastLocalPos_{};
    Quat lastLocalRot_{};
};

class BoxCollider final : public Collider {
public:
    BoxCollider() = default;
    explicit BoxCollider(Vec3 size, Vec3 center = {}) : size_(size) { setCenter(center); }
    // Full edge lengths in metres.
    [[nodiscard]] Vec3 size() const { return size_; }
    void setSize(Vec3 s);

protected:
    std::unique_ptr<btCollisionShape> makeShape(bool forBody) override;

private:
    Vec3 size_{1, 1, 1};
};

// Triangles in the object's frame. Static geometry uses them exactly (ramps, course pieces);
// on a moving body the convex hull of the vertices is used instead.
class MeshCollider final : public Collider {
public:
    MeshCollider();
    MeshCollider(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices);
    ~MeshCollider() override;
    void setMesh(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices);
    [[nodiscard]] const std::vector<Vec3>& vertices() const { return vertices_; }
    [[nodiscard]] const std::vector<std::uint32_t>& indices() const { return indices_; }
    [[nodiscard]] bool convex() const override { return false; }

protected:
    std::unique_ptr<btCollisionShape> makeShape(bool forBody) override;

private:
    std::vector<Vec3> vertices_;
    std::vector<std::uint32_t> indices_; // three per triangle
    std::vector<float> packed_;
    std::unique_ptr<btStridingMeshInterface> mesh_;
    // Which triangle edges are inside a flat or convex surface; contacts on them get the
    // face's normal (see PhysicsWorld), so a chassis sliding over a ramp is not kicked.
    std::unique_ptr<btTriangleInfoMap> edges_;
};

// Several boxes as one collider (a course piece built of slabs, a car with a cabin).
class CompoundCollider final : public Collider {
public:
    struct Box {
        Vec3 center;
        Vec3 size{1, 1, 1};
        Quat rotation{};
    };
    CompoundCollider() = default;
    explicit CompoundCollider(std::vector<Box> boxes) : boxes_(std::move(boxes)) {}
    void setBoxes(std::vector<Box> boxes);
    [[nodiscard]] const std::vector<Box>& boxes() const { return boxes_; }

protected:
    std::unique_ptr<btCollisionShape> makeShape(bool forBody) override;

private:
    std::vector<Box> boxes_;
};

// A wedge ramp for MeshCollider: `length` along +Z rising from 0 to `height`, `width` across,
// its low edge at z = 0 and its base on y = 0.
struct RampMesh {
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;
};
[[nodiscard]] RampMesh rampMesh(float width, float length, float height);

} // namespace ht
