#pragma once
// Dresses a level: the ground and scenery of its theme, the course's road surfaces, barriers
// and pillars, the props at its trigger volumes (checkpoint arches, the start gate, the finish
// arch, speed-breaker signs, crates) and the light and sky. The scenery has no colliders (no car
// can reach it) and is merged into a few meshes, one per kind of surface, so it costs a frame
// little. The trigger volumes, the spawn point and the racing line themselves stay unseen.
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/mesh_data.h"

namespace ht {

struct LevelData;
struct LevelPiece;

namespace world {

// True when the world draws this course piece itself (its object then carries no look);
// ramps and tilted kickers keep their own looks.
[[nodiscard]] bool drawsPiece(const LevelPiece& piece);

// A warning before a sharp corner of a raised deck, where a car that goes straight on drops
// off: chevron boards along the corner's outside edge, pointing the way round, and a sign on
// the way in. Drawn only: they stand at or beyond the road's edge.
struct CornerWarning {
    enum class Kind { Sign, Chevron };
    Kind kind = Kind::Chevron;
    Vec3 position;      // the foot of the board's post, at the road's edge
    float yaw = 0;      // degrees: the board faces a car driving along this heading
    float turn = 1;     // +1 the corner turns right, -1 left
    float raise = 0.9f; // metres from the foot to the board's lower edge
};
// The warnings a level gets, from its racing line: corners of 30 degrees or more on decks
// standing over the land (a loop's climb is no corner).
[[nodiscard]] std::vector<CornerWarning> cornerWarnings(const LevelData& level);

// Builds everything above under `layout` (the level's layout object, at the origin).
void buildLevelWorld(Engine& e, const LevelData& level, GameObject& layout);

// The parachute's canopy, opening along -Z (behind the car), about 1.6 m across.
[[nodiscard]] std::shared_ptr<const MeshData> parachuteCanopy();
// A wooden crate of 1 m, centred.
[[nodiscard]] std::shared_ptr<const MeshData> crateMesh();

} // namespace world
} // namespace ht
