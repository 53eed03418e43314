/*
 * Builds each primitive as a flat list of corners, three to a triangle, with shared corners
 * repeated instead of indexed. shapeTriangles picks the builder and its fineness, and the builders
 * put their faces together mostly through quad. The result is a new vector on every call.
 */
#include "platform/desktop/mesh_shapes.h"

#include <cmath>

namespace ht {

namespace {

// Splits the face along a-c into abc and acd. The corners must go round the edge in order; a
// crossed order would give overlapping triangles.
void quad(std::vector<Vec3>& v, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    v.insert(v.end(), {a, b, c, a, c, d});
}

std::vector<Vec3> box() {
    std::vector<Vec3> v;
    const float h = 0.5f;
    quad(v, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});     // +Z
    quad(v, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}); // -Z
    quad(v, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h});     // +X
    quad(v, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}); // -X
    quad(v, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h});     // +Y
    quad(v, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}); // -Y
    return v;
}

std::vector<Vec3> wedge() {
    std::vector<Vec3> v;
    const float h = 0.5f;
    quad(v, {-h, -h, -h}, {h, -h, -h}, {h, h, h}, {-h, h, h});   // slope
    quad(v, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});     // high end
    quad(v, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}); // bottom
    v.insert(v.end(), {{h, -h, -h}, {h, -h, h}, {h, h, h}});     // sides
    v.insert(v.end(), {{-h, -h, -h}, {-h, h, h}, {-h, -h, h}});
    return v;
}

// Each segment adds a side quad and one triangle per cap, 12 corners in all, so 20 segments give
// 240. Neighbours compute their common edge from the same index and meet without a gap.
std::vector<Vec3> cylinder(int segments) {
    std::vector<Vec3> v;
    const float h = 0.5f, r = 0.5f;
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        Vec3 p0{r * std::cos(a0), 0, r * std::sin(a0)}, p1{r * std::cos(a1), 0, r * std::sin(a1)};
        quad(v, {p0.x, -h, p0.z}, {p1.x, -h, p1.z}, {p1.x, h, p1.z}, {p0.x, h, p0.z});
        v.insert(v.end(), {{0, h, 0}, {p1.x, h, p1.z}, {p0.x, h, p0.z}});
        v.insert(v.end(), {{0, -h, 0}, {p0.x, -h, p0.z}, {p1.x, -h, p1.z}});
    }
    return v;
}

// Latitude bands of an ellipsoid; `middleHalf` > 0 pulls the two halves apart and joins them
// with a straight section (capsule).
std::vector<Vec3> roundShape(int slices, int stacks, float capRadiusY, float middleHalf) {
    // capRadiusY is half the height of the two caps together, before they are pulled apart. At the
    // poles the ring shrinks to a point, so one triangle of each quad there has practically no
    // area.
    std::vector<Vec3> v;
    auto point = [&](int i, int j, float shift) {
        float phi = kPi * static_cast<float>(j) / static_cast<float>(stacks); // 0 top .. pi bottom
        float theta = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
        float r = 0.5f * std::sin(phi);
        return Vec3{r * std::cos(theta), std::cos(phi) * capRadiusY + shift, r * std::sin(theta)};
    };
    for (int j = 0; j < stacks; ++j) {
        // stacks should be even so that the split falls on the equator, where the radius is 0.5:
        // with 12, bands 0 to 5 go up and 6 to 11 go down.
        float shift = j < stacks / 2 ? middleHalf : -middleHalf;
        for (int i = 0; i < slices; ++i)
            quad(v, point(i, j, shift), point(i + 1, j, shift), point(i + 1, j + 1, shift),
                 point(i, j + 1, shift));
    }
    if (middleHalf > 0)
        for (int i = 0; i < slices; ++i)
            quad(v, point(i, stacks / 2, middleHalf), point(i + 1, stacks / 2, middleHalf),
                 point(i + 1, stacks / 2, -middleHalf), point(i, stacks / 2, -middleHalf));
    return v;
}

} // namespace

std::vector<Vec3> shapeTriangles(Shape shape) {
    switch (shape) {
    case Shape::Box:
        return box();
    case Shape::Wedge:
        return wedge();
    case Shape::Cylinder:
        return cylinder(20);
    case Shape::Sphere:
        return roundShape(20, 12, 0.5f, 0.0f);
    case Shape::Capsule:
        // The top is at 0.25 + 0.25 = 0.5 and the straight part runs from -0.25 to 0.25. The caps
        // are flattened here and become round when Y is stretched to twice the width.
        return roundShape(16, 12, 0.25f, 0.25f);
    case Shape::Plane: {
        std::vector<Vec3> v;
        quad(v, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f});
        return v;
    }
    }
    // A value without a case above is drawn as a box.
    return box();
}

} // namespace ht
