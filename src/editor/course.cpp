/*
 * Keeps the table of piece kinds and does the course's arithmetic: metres to grid steps, turns to
 * whole degrees, and points carried from a piece's own frame into the course's. A piece's way in
 * is its origin, and its way out is the table's exit put through toCourse, so two pieces join
 * where one's exitOf meets the other's entryOf.
 */
#include "editor/course.h"

#include <cmath>

#include "editor/course_shapes.h"

namespace ht::editor {
namespace {

// Rows stand in PieceKind's order, because pieceInfo uses the kind as the index; a row out of
// place would give a kind another's name and exit.
std::array<PieceInfo, kCatalogueSize> makeCatalogue() {
    using namespace shapes;
    const Vec3 straight20{0, 0, 20}, none{};
    return {{
        {"start", "START", true, false, {0, 0, kStartLength}, 0},
        {"road", "ROAD", true, false, straight20, 0},
        {"longroad", "LONG ROAD", true, false, {0, 0, 40}, 0},
        {"bendleft", "BEND LEFT", true, false, {-kBendRadius, 0, kBendRadius}, -90},
        {"bendright", "BEND RIGHT", true, false, {kBendRadius, 0, kBendRadius}, 90},
        {"bankleft", "BANK LEFT", true, false, {-kBankRadius, 0, kBankRadius}, -90},
        {"bankright", "BANK RIGHT", true, false, {kBankRadius, 0, kBankRadius}, 90},
        {"slopeup", "SLOPE UP", true, false, {0, kSlopeRise, kSlopeLength}, 0},
        {"slopedown", "SLOPE DOWN", true, false, {0, -kSlopeRise, kSlopeLength}, 0},
        {"kicker", "KICKER", true, true, {0, 0, kKickerLength}, 0},
        {"tabletop", "TABLE TOP", true, false, {0, 0, kTableLength}, 0},
        {"loop", "LOOP", true, false, loopExit(), 0},
        {"tunnel", "TUNNEL", true, false, {0, 0, kTunnelLength}, 0},
        {"finish", "FINISH", true, false, {0, 0, kFinishLength}, 0},
        {"checkpoint", "CHECKPOINT", false, false, none, 0},
        {"hammer", "HAMMER", false, false, none, 0},
        {"slider", "SLIDER", false, false, none, 0},
        {"spinner", "SPINNER", false, false, none, 0},
        {"ring", "RING", false, false, none, 0},
    }};
}

} // namespace

const PieceInfo& pieceInfo(PieceKind kind) {
    static const std::array<PieceInfo, kCatalogueSize> catalogue = makeCatalogue();
    return catalogue[static_cast<std::size_t>(kind)];
}

std::optional<PieceKind> pieceKindFromName(std::string_view name) {
    for (int i = 0; i < kCatalogueSize; ++i)
        if (pieceInfo(static_cast<PieceKind>(i)).name == name) return static_cast<PieceKind>(i);
    return std::nullopt;
}

Vec3 Placed::position() const {
    return Vec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)} * kQuantum;
}

// Clamps before rounding, so the result stays within 80000 steps either way (20000 / 0.25). 1.1 m
// is 4.4 steps and becomes 4, which is 1 m.
std::int32_t toQuarters(float metres) {
    const float limit = kCourseExtent / kQuantum;
    return static_cast<std::int32_t>(std::lround(std::clamp(metres / kQuantum, -limit, limit)));
}

// The remainder keeps a negative turn's sign, hence the added 360: -90 becomes 270, while 450
// becomes 90.
std::int32_t normalYaw(int degrees) {
    const int d = degrees % 360;
    return d < 0 ? d + 360 : d;
}

Placed placedAt(PieceKind kind, Vec3 metres, int yaw) {
    return {kind, toQuarters(metres.x), toQuarters(metres.y), toQuarters(metres.z), normalYaw(yaw)};
}

Vec3 forwardOf(float yawDegrees) {
    const float a = yawDegrees * kDeg2Rad;
    return {std::sin(a), 0, std::cos(a)};
}

Vec3 rightOf(float yawDegrees) {
    const float a = yawDegrees * kDeg2Rad;
    return {std::cos(a), 0, -std::sin(a)};
}

// Only the yaw turns the point; height is added as it is. At yaw 90, local (5, 1, 20) lands 20 m
// along +X, 5 m along -Z and 1 m up.
Vec3 toCourse(const Placed& p, Vec3 local) {
    const float yaw = static_cast<float>(p.yaw);
    return p.position() + rightOf(yaw) * local.x + Vec3{0, local.y, 0} + forwardOf(yaw) * local.z;
}

Port entryOf(const Placed& p) {
    return {p.position(), static_cast<float>(p.yaw)};
}

// Wrapped again after the piece's own turn is added: a left bend at yaw 0 leaves at 270, not -90.
Port exitOf(const Placed& p) {
    const PieceInfo& info = pieceInfo(p.kind);
    return {toCourse(p, info.exit), static_cast<float>(normalYaw(p.yaw + static_cast<int>(info.exitYaw)))};
}

} // namespace ht::editor
