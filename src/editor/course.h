#pragma once
// A course as the level editor holds it: pieces of the editor's catalogue placed on the
// ground's grid, each at a whole quarter-metre and a whole degree, so that a course saved,
// shared as a link and read back is the same course to the last digit. The editor builds the
// level file from it (course_build.h); the road is the chain of road pieces whose ends meet.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace ht::editor {

enum class PieceKind : std::uint8_t {
    Start,    // the start grid: where the player and the rivals line up
    Road,     // a straight, 20 m
    LongRoad, // a straight, 40 m
    BendLeft, // a flat quarter turn
    BendRight,
    BankLeft, // a banked quarter turn, wider and faster
    BankRight,
    SlopeUp,    // 3 m up over 20 m
    SlopeDown,  // 3 m down over 20 m
    Kicker,     // a lip that throws the car; the road may go on after a gap
    TableTop,   // up, a flat top, down
    Loop,       // a vertical loop; the way out is to the right of the way in
    Tunnel,     // a road under a roof
    Finish,     // the finish line and the run-off after it
    Checkpoint, // a fallen car is put back here (stands on a road)
    Hammer,     // a swinging hammer over the road
    Slider,     // a wall sliding across the road
    Spinner,    // a bar turning on the road
    Ring,       // a ring to jump through
};
inline constexpr int kCatalogueSize = static_cast<int>(PieceKind::Ring) + 1;

// One end of a road piece: where it is and which way a car goes through it.
struct Port {
    Vec3 at;       // metres, on the road's surface
    float yaw = 0; // degrees, as level files turn (positive turns +Z towards +X)
};

struct PieceInfo {
    std::string_view name;  // as stored: "road", "bendleft", ...
    std::string_view label; // as the palette shows it
    bool road;              // part of the road chain (has a way in and a way out)
    bool jump;              // the road may go on after a gap
    // The way out in the piece's own frame (the way in is its origin, heading +Z).
    Vec3 exit;
    float exitYaw;
};
[[nodiscard]] const PieceInfo& pieceInfo(PieceKind kind);
[[nodiscard]] std::optional<PieceKind> pieceKindFromName(std::string_view name);

// Positions are kept in quarter metres and turns in whole degrees.
inline constexpr float kQuantum = 0.25f;
// Bounds of a course: far beyond any course, well inside the level files' own.
inline constexpr int kMaxCoursePieces = 2000;
inline constexpr float kCourseExtent = 20000.0f; // metres from the origin, any axis
inline constexpr std::size_t kMaxCourseName = 40;

struct Placed {
    PieceKind kind = PieceKind::Road;
    std::int32_t x = 0, y = 0, z = 0; // quarter metres
    std::int32_t yaw = 0;             // degrees, 0 to 359

    [[nodiscard]] Vec3 position() const;
    bool operator==(const Placed&) const = default;
};

struct Course {
    std::string name = "My Course";
    std::string theme = "countryside";
    std::vector<Placed> pieces;
    bool operator==(const Course&) const = default;
};

// A position in metres rounded to the course's quarter metres; a turn to 0..359.
[[nodiscard]] std::int32_t toQuarters(float metres);
[[nodiscard]] std::int32_t normalYaw(int degrees);
[[nodiscard]] Placed placedAt(PieceKind kind, Vec3 metres, int yaw);

// Frames: forward and right of a turn, and a point of a piece's frame in the course's.
[[nodiscard]] Vec3 forwardOf(float yawDegrees);
[[nodiscard]] Vec3 rightOf(float yawDegrees);
[[nodiscard]] Vec3 toCourse(const Placed& p, Vec3 local);

[[nodiscard]] Port entryOf(const Placed& p);
[[nodiscard]] Port exitOf(const Placed& p);

} // namespace ht::editor
