#pragma once
// What each piece of the editor's catalogue is made of: the level file's pieces and trigger
// volumes, and its stretch of the racing line, in the course's frame.
#include <vector>

#include "editor/course.h"
#include "gameplay/level_file.h"

namespace ht::editor {

namespace shapes {
inline constexpr float kRoadWidth = 12;
inline constexpr float kStartLength = 30;
inline constexpr float kBendRadius = 24;
inline constexpr float kBankRadius = 30;
inline constexpr float kBankTilt = 25;
inline constexpr float kSlopeRise = 3;
inline constexpr float kSlopeLength = 20;
inline constexpr float kKickerLength = 12;
inline constexpr float kKickerHeight = 2.5f;
inline constexpr float kTableLength = 40;
inline constexpr float kTableHeight = 2.5f;
inline constexpr float kTunnelLength = 30;
inline constexpr float kFinishLength = 80;
inline constexpr float kFinishLine = 10; // metres into the finish piece
inline constexpr float kLoopWidth = 10;
inline constexpr float kLoopDiameter = 16;
inline constexpr float kLoopOffset = 13;
inline constexpr float kLoopFoot = 4; // road before and after the loop itself
// The player's place on the start grid, metres into the start piece, and the rivals' beside it.
inline constexpr float kGridAhead = 8;
inline constexpr float kGridSide = 3.8f;

// The way out of the loop piece in its own frame.
[[nodiscard]] Vec3 loopExit();
} // namespace shapes

struct PieceBuild {
    std::vector<LevelPiece> pieces;
    std::vector<LevelVolume> volumes;
    std::vector<Vec3> line; // racing line points after the way in, up to and with the way out
};
[[nodiscard]] PieceBuild buildPiece(const Placed& p);

} // namespace ht::editor
