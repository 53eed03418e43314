#pragma once
// The stunt kit: looks and colliders of the course pieces beyond plain boxes (wedge ramps,
// pipes, the loop, banked curves, tunnels, rings, planks and the moving obstacles). Shapes
// are in the piece's own frame, described in content/README.md.
//
// Each piece is modelled once and both its look and its collider come from that model, so
// what a player sees is what the car hits: surfaces (ramps, pipes, loop, bank) are a triangle
// mesh that is drawn and collided with as it is (the collider welds the look's flat-shaded
// corners and gets Bullet's internal-edge correction); pieces made of blocks (tunnel, ring,
// plank, the moving obstacles) are drawn as those blocks and collide as the same boxes.
#include <memory>
#include <vector>

#include "gameplay/level_file.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_data.h"

namespace ht {

class Engine;
class GameObject;

struct KitShape {
    std::shared_ptr<MeshData> look; // in the piece's frame, coloured by vertex
    std::vector<Vec3> vertices;     // collider triangles (surface pieces)
    std::vector<std::uint32_t> indices;
    std::vector<CompoundCollider::Box> boxes; // collider boxes (block pieces)
};

// Whether the kind is built here (Box, Ramp and Cylinder are plain primitives).
[[nodiscard]] bool isKitPiece(LevelPiece::Kind kind);
// The look and collider of a piece in its own frame; for a moving piece, of the part that
// moves, in the frame of its pivot at time 0's rest pose (see kitMotion).
[[nodiscard]] KitShape kitShape(const LevelPiece& piece);

// Where a moving piece's moving part stands `seconds` into the race (since GO), relative
// to the piece's frame. The same time always gives the same pose.
struct KitPose {
    Vec3 position;
    Quat rotation;
};
[[nodiscard]] KitPose kitMotion(const LevelPiece& piece, float seconds);

// The heading (degrees to the right of the loop's own +Z) a car keeps from the way in to the way
// out of a loop without steering: the loop's road is a helix on its circle.
[[nodiscard]] float loopEntryYaw(const LevelPiece& loop);

// The middle of a loop's road from its entry to its exit, `samples` points in the piece's own
// frame (the first is the entry at the origin).
[[nodiscard]] std::vector<Vec3> loopRoad(const LevelPiece& loop, int samples);

// Gives the piece object (already placed at the piece's pose) its look and collider, and for a
// moving piece a kinematic child driven by the level's clock.
void addKitPiece(Engine& e, GameObject& pieceObject, const LevelPiece& piece);

} // namespace ht
