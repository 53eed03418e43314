#pragma once
// The garage's room: a clean workshop showroom round the turntable the cars stand on. Polished
// tiles with the hall lights mirrored in them, two-tone walls with columns, a roller door under
// a lit racing banner, clerestory windows, a tool wall over a workbench, a red tool chest, tyre
// stacks, oil drums, a chequered flag, high-bay hall lights and a light rig over the turntable.
//
// Everything but the turntable is one mesh drawn after the cars (so the pixels they cover are
// not filled twice), casting and taking no shadows: the soft light of the room is painted into
// its vertex colours. The turntable is a second mesh. There is no shadow map (a software renderer
// pays for its lookup on every pixel of the deck); a soft contact patch under the car and the
// driver sets them down instead.
#include <memory>

#include "platform/core/engine.h"
#include "platform/render/mesh_data.h"

namespace ht::showroom {

// In the turntable's frame: its deck top, where the cars stand, is y = 0.
inline constexpr float kFloorY = -0.22f;   // the workshop floor, below the deck
inline constexpr float kHalfWidth = 14.0f; // side walls at x = -kHalfWidth and +kHalfWidth
inline constexpr float kBackZ = 16.0f;     // the wall behind the car as the garage opens
inline constexpr float kFrontZ = -14.0f;
inline constexpr float kCeilingY = 10.0f;
inline constexpr float kLampsY = 9.1f; // the hall lights hang no lower than this
// The light rig over the turntable: a square frame this far out from the middle each way.
inline constexpr float kRigY = 6.3f, kRigHalf = 2.9f;
inline constexpr float kDeckRadius = 3.5f;
inline constexpr float kPlinthRadius = 3.95f;

// The room (everything but the turntable) and the turntable, built once and shared.
[[nodiscard]] std::shared_ptr<const MeshData> roomMesh();
[[nodiscard]] std::shared_ptr<const MeshData> turntableMesh();

// Adds the room, its light and the turntable object named "Turntable" (returned), at the origin.
GameObject& build(Engine& e);

// A soft dark patch on the deck under something standing on it (a car, the driver), about
// `width` by `length` across its darkest part and fading out round it.
void addContactShadow(Engine& e, GameObject& standing, float width, float length);

} // namespace ht::showroom
