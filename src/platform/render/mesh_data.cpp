/*
 * Builds flat-shaded triangle meshes out of simple solids and measures their bounds. The shape
 * methods work out corners in the part's own frame and break them down through quad and polygon
 * into calls of triangle, the one place that applies the current transform, computes the normal
 * and appends to the output mesh. The transform is the state shared between calls, so it has to be
 * set before the faces it should affect. Corner order decides which way a face looks, and the
 * shapes here list theirs so that the faces point outwards.
 */
#include "platform/render/mesh_data.h"

#include <algorithm>
#include <cmath>

namespace ht {

void MeshData::bounds(Vec3& lo, Vec3& hi) const {
    if (positions.empty()) {
        lo = hi = {};
        return;
    }
    // Starts from a real point, not from zero: a mesh spanning x 3 to 5 would otherwise report 0
    // to 5.
    lo = hi = positions.front();
    for (const Vec3& p : positions) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
}

// Replaces the previous transform, without combining the two. Faces already appended stay where
// they are.
void MeshBuilder::setTransform(Vec3 position, Quat rotation, Vec3 scale) {
    position_ = position;
    rotation_ = rotation;
    scale_ = scale;
}

Vec3 MeshBuilder::place(Vec3 p) const {
    // Scale, then rotation, then translation. With scale 2, a quarter turn taking +X to +Y and
    // position (0, 5, 0), the point (1, 0, 0) lands on (0, 7, 0).
    return position_ + rotation_ * Vec3{p.x * scale_.x, p.y * scale_.y, p.z * scale_.z};
}

void MeshBuilder::triangle(Vec3 a, Vec3 b, Vec3 c, Colour colour) {
    a = place(a);
    b = place(b);
    c = place(c);
    // Taken from the placed corners, so it stays right under uneven scale. A negative scale on a
    // single axis reverses the winding and turns the faces inwards.
    Vec3 n = cross(b - a, c - a);
    const float len = n.length();
    if (len < 1e-12f) return; // a degenerate face has no side to light
    n = n * (1.0f / len);
    // Taken before the corners are pushed: with 6 positions present, the new face gets indices 6,
    // 7 and 8.
    const auto base = static_cast<std::uint32_t>(out_.positions.size());
    for (const Vec3& p : {a, b, c}) {
        out_.positions.push_back(p);
        out_.normals.push_back(n);
        out_.colours.push_back(colour);
    }
    out_.indices.insert(out_.indices.end(), {base, base + 1, base + 2});
}

void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Colour colour) {
    triangle(a, b, c, colour);
    triangle(a, c, d, colour);
}

void MeshBuilder::polygon(const std::vector<Vec3>& corners, Colour colour) {
    // n corners give n - 2 triangles, and fewer than three give none. Written as i + 1 < size
    // because size() - 1 would wrap round on an empty list.
    for (std::size_t i = 1; i + 1 < corners.size(); ++i)
        triangle(corners[0], corners[i], corners[i + 1], colour);
}

void MeshBuilder::box(Vec3 centre, Vec3 size, Colour colour) {
    taperedBox(centre, size, 0, 0, colour);
}

void MeshBuilder::taperedBox(Vec3 centre, Vec3 size, float insetX, float insetZ, Colour colour) {
    const Vec3 h = size * 0.5f;
    // With size.x 2 and insetX 0.3 the top is 1.4 wide. An inset of half the size or more stops at
    // 0 and leaves a ridge, or a point if both do; triangle then drops the collapsed faces.
    const float tx = std::max(h.x - insetX, 0.0f), tz = std::max(h.z - insetZ, 0.0f);
    const Vec3 c = centre;
    // Bottom corners, then top corners, counter-clockwise seen from above.
    const Vec3 b0{c.x - h.x, c.y - h.y, c.z - h.z}, b1{c.x + h.x, c.y - h.y, c.z - h.z},
        b2{c.x + h.x, c.y - h.y, c.z + h.z}, b3{c.x - h.x, c.y - h.y, c.z + h.z};
    const Vec3 t0{c.x - tx, c.y + h.y, c.z - tz}, t1{c.x + tx, c.y + h.y, c.z - tz},
        t2{c.x + tx, c.y + h.y, c.z + tz}, t3{c.x - tx, c.y + h.y, c.z + tz};
    quad(t0, t3, t2, t1, colour); // top
    quad(b0, b1, b2, b3, colour); // bottom
    quad(b0, t0, t1, b1, colour); // -Z
    quad(b2, t2, t3, b3, colour); // +Z
    quad(b1, t1, t2, b2, colour); // +X
    quad(b3, t3, t0, b0, colour); // -X
}

void MeshBuilder::wedge(Vec3 centre, Vec3 size, Colour colour) {
    const Vec3 h = size * 0.5f;
    const Vec3 c = centre;
    const Vec3 b0{c.x - h.x, c.y - h.y, c.z - h.z}, b1{c.x + h.x, c.y - h.y, c.z - h.z},
        b2{c.x + h.x, c.y - h.y, c.z + h.z}, b3{c.x - h.x, c.y - h.y, c.z + h.z};
    // The height is zero at -Z, so only the +Z end has top corners and the slope runs down to b0
    // and b1.
    const Vec3 t2{c.x + h.x, c.y + h.y, c.z + h.z}, t3{c.x - h.x, c.y + h.y, c.z + h.z};
    quad(b0, t3, t2, b1, colour); // the slope
    quad(b0, b1, b2, b3, colour); // bottom
    quad(b2, t2, t3, b3, colour); // the tall end
    triangle(b1, t2, b2, colour); // +X side
    triangle(b3, t3, b0, colour); // -X side
}

// The side faces point outwards only if u x v equals axis. low and high must come in empty, since
// the rings are appended but indexed from 0. Their points are not yet transformed, so the caller
// can hand them to polygon as they are.
void MeshBuilder::cylinderSides(Vec3 centre, Vec3 axis, Vec3 u, Vec3 v, float radius, float length, int sides,
                                Colour colour, std::vector<Vec3>& low, std::vector<Vec3>& high) {
    const float h = length * 0.5f;
    auto at = [&](float along, float cu, float cv) {
        return Vec3{centre.x + axis.x * along + u.x * cu + v.x * cv,
                    centre.y + axis.y * along + u.y * cu + v.y * cv,
                    centre.z + axis.z * along + u.z * cu + v.z * cv};
    };
    for (int i = 0; i < sides; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
        const float cu = std::cos(a) * radius, cv = std::sin(a) * radius;
        low.push_back(at(-h, cu, cv));
        high.push_back(at(h, cu, cv));
    }
    for (int i = 0; i < sides; ++i) {
        const int j = (i + 1) % sides;
        quad(low[static_cast<std::size_t>(i)], low[static_cast<std::size_t>(j)],
             high[static_cast<std::size_t>(j)], high[static_cast<std::size_t>(i)], colour);
    }
}

void MeshBuilder::cylinderX(Vec3 centre, float radius, float length, int sides, Colour side, Colour cap) {
    std::vector<Vec3> left, right;
    cylinderSides(centre, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, radius, length, std::max(sides, 3), side, left,
                  right);
    // The rings turn from +Y towards +Z, counter-clockwise seen from +X: the right cap takes
    // them as they are, the left one the other way round, so both face out.
    std::vector<Vec3> leftCap(left.rbegin(), left.rend());
    polygon(leftCap, cap);
    polygon(right, cap);
}

void MeshBuilder::cylinderY(Vec3 centre, float radius, float height, int sides, Colour side, Colour cap) {
    std::vector<Vec3> bottom, top;
    // v is -Z because X x -Z gives +Y. The rings then run counter-clockwise seen from above, so
    // the top cap uses its ring directly and the bottom one is reversed.
    cylinderSides(centre, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, radius, height, std::max(sides, 3), side, bottom,
                  top);
    std::vector<Vec3> bottomCap(bottom.rbegin(), bottom.rend());
    polygon(top, cap);
    polygon(bottomCap, cap);
}

void MeshBuilder::coneY(Vec3 centre, float radius, float height, int sides, Colour colour) {
    sides = std::max(sides, 3);
    const float hy = height * 0.5f;
    const Vec3 apex{centre.x, centre.y + hy, centre.z};
    std::vector<Vec3> base;
    for (int i = 0; i < sides; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
        // The minus on the sine makes the ring counter-clockwise seen from above, so the sides
        // face out and the reversed ring below faces down.
        base.push_back({centre.x + std::cos(a) * radius, centre.y - hy, centre.z - std::sin(a) * radius});
    }
    for (int i = 0; i < sides; ++i) {
        const int j = (i + 1) % sides;
        triangle(base[static_cast<std::size_t>(i)], base[static_cast<std::size_t>(j)], apex, colour);
    }
    std::vector<Vec3> cap(base.rbegin(), base.rend());
    polygon(cap, colour);
}

void MeshBuilder::append(const MeshData& other) {
    // Goes through triangle, so normals are computed afresh and each face takes its last vertex's
    // colour. Leftover indices short of a full triple are ignored. other must not be the mesh
    // being built, as its index list would grow during the loop.
    for (std::size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        const std::uint32_t a = other.indices[i], b = other.indices[i + 1], c = other.indices[i + 2];
        triangle(other.positions[a], other.positions[b], other.positions[c], other.colours[c]);
    }
}

} // namespace ht
