#pragma once
// Triangle meshes made by code: car bodies, scenery, stunt pieces. A MeshLook that carries one
// draws it instead of its primitive shape, in the object's local units (the look's `size`
// scales it, `offset` shifts it, and its colour tints the vertex colours).
//
// The game's look is low-poly and flat: each triangle is lit and coloured as one face, from its
// own normal and the colour of its last vertex. Give a face's vertices one colour.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace ht {

struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;          // one per position
    std::vector<Colour> colours;        // one per position
    std::vector<std::uint32_t> indices; // three per triangle

    [[nodiscard]] std::size_t triangleCount() const { return indices.size() / 3; }
    [[nodiscard]] bool empty() const { return indices.empty(); }
    // Axis-aligned bounds of the positions (zero box when empty).
    void bounds(Vec3& lo, Vec3& hi) const;
};

// Appends faces to a MeshData. Every face gets its own vertices with the face normal, so the
// flat look holds whatever the neighbours do. Positions go through the builder's current
// transform (position, rotation, scale), which lets a part be modelled in its own frame.
class MeshBuilder {
public:
    explicit MeshBuilder(MeshData& out) : out_(out) {}

    void setTransform(Vec3 position, Quat rotation = {}, Vec3 scale = {1, 1, 1});
    void resetTransform() { setTransform({}); }

    // One triangle, counter-clockwise seen from its front.
    void triangle(Vec3 a, Vec3 b, Vec3 c, Colour colour);
    // A quad a-b-c-d (counter-clockwise from the front), as two triangles.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Colour colour);
    // A closed convex polygon, fanned from its first corner.
    void polygon(const std::vector<Vec3>& corners, Colour colour);
    // An axis-aligned box (in the current frame) centred at `centre` with full extents `size`.
    void box(Vec3 centre, Vec3 size, Colour colour);
    // A box whose top face is narrowed by `inset` on each side (a chamfered, tapering block):
    // the low-poly car body's cabin and bonnet.
    void taperedBox(Vec3 centre, Vec3 size, float insetX, float insetZ, Colour colour);
    // A wedge over the box: full height at +Z, zero at -Z (the ramp piece).
    void wedge(Vec3 centre, Vec3 size, Colour colour);
    // A cylinder along the local X axis (wheels, pipes lying across), `sides` faces round.
    void cylinderX(Vec3 centre, float radius, float length, int sides, Colour side, Colour cap);
    // A cylinder standing along Y (posts, trunks, towers).
    void cylinderY(Vec3 centre, float radius, float height, int sides, Colour side, Colour cap);
    // A cone standing along Y, its base at centre.y - height/2 (trees, cones).
    void coneY(Vec3 centre, float radius, float height, int sides, Colour colour);
    // Another mesh appended through the current transform.
    void append(const MeshData& other);

private:
    [[nodiscard]] Vec3 place(Vec3 p) const;
    // The side faces of a cylinder along `axis` (rings in the u-v plane); the end rings are returned
    // in `low` (at -length/2) and `high` for the caller's caps.
    void cylinderSides(Vec3 centre, Vec3 axis, Vec3 u, Vec3 v, float radius, float length, int sides,
                       Colour colour, std::vector<Vec3>& low, std::vector<Vec3>& high);
    MeshData& out_;
    Vec3 position_{};
    Quat rotation_{};
    Vec3 scale_{1, 1, 1};
};

} // namespace ht
