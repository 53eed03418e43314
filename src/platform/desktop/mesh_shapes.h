#pragma once
// Triangle lists of the primitive shapes in unit space: each fills the box [-0.5, 0.5]³ that
// a MeshLook's size stretches. Normals are not stored: the renderer shades each face flat.
#include <vector>

#include "platform/core/math.h"
#include "platform/render/render.h"

namespace ht {

// Wedge: the ramp piece, full height at +Z (the far end when driving forward), zero at -Z.
// Plane: one quad at y = 0 facing up. Cylinder and capsule stand along Y.
[[nodiscard]] std::vector<Vec3> shapeTriangles(Shape shape);

} // namespace ht
