/*
 * Turns one placed catalogue piece into level pieces, trigger volumes and racing line points.
 * buildPiece picks the recipe by kind and an Emitter carries it out, taking places in the piece's
 * own frame (x right, y up, z ahead from the way in) and storing them in the course's. Road
 * recipes add line points in driving order, leaving out the way in; checkpoints and obstacles add
 * none.
 */
#include "editor/course_shapes.h"

#include <cmath>

namespace ht::editor {
namespace {

using K = LevelPiece::Kind;
using namespace shapes;

constexpr Colour kRoadColour{0.32f, 0.33f, 0.36f, 1};
constexpr Colour kRailColour{0.9f, 0.9f, 0.9f, 1};
constexpr Colour kRampColour{0.95f, 0.55f, 0.1f, 1};
constexpr Colour kDeckColour{0.55f, 0.5f, 0.45f, 1};
constexpr Colour kBlockColour{0.85f, 0.2f, 0.15f, 1};

float loopTurn() {
    return std::atan2(kLoopOffset, kPi * kLoopDiameter) * kRad2Deg;
}

// Adds pieces and volumes given in the piece's frame (position and yaw) to `out` in the course's.
struct Emitter {
    const Placed& at;
    PieceBuild& out;

    // The returned reference points into out.pieces, so callers must set angle, period and the
    // like before adding another piece, which may move the vector's storage.
    LevelPiece& piece(K kind, Vec3 local, float yaw, Vec3 size, Colour colour) {
        LevelPiece p;
        p.kind = kind;
        p.pose.position = toCourse(at, local);
        // fmod keeps the sign, so negative results are wrapped: a loop at yaw 0 turned by -14.5 is
        // stored as 345.5.
        float turned = std::fmod(static_cast<float>(at.yaw) + yaw, 360.0f);
        if (turned < 0) turned += 360;
        p.pose.rotation = {0, turned, 0};
        p.size = size;
        p.colour = colour;
        out.pieces.push_back(p);
        return out.pieces.back();
    }
    void volume(const char* tag, Vec3 local, Vec3 size) {
        LevelVolume v;
        v.tag = tag;
        v.pose.position = toCourse(at, local);
        v.pose.rotation = {0, static_cast<float>(at.yaw), 0};
        v.size = size;
        out.volumes.push_back(v);
    }
    void point(Vec3 local) { out.line.push_back(toCourse(at, local)); }

    // A straight deck from z0 to z1 with its top at road level, and rails when asked.
    void road(float z0, float z1, float width, bool rails) {
        const float length = z1 - z0;
        // The box is 1 m thick and centred half a metre down, which puts its top at y 0. The added
        // 0.5 m reaches 0.25 m past each end, so decks in a row overlap.
        piece(K::Box, {0, -0.5f, (z0 + z1) / 2}, 0, {width, 1, length + 0.5f}, kRoadColour);
        if (rails)
            for (const float s : {-1.0f, 1.0f})
                piece(K::Box, {s * (width / 2 + 0.3f), 0.6f, (z0 + z1) / 2}, 0, {0.6f, 1.2f, length + 0.5f},
                      kRailColour);
        supports(z0, z1);
    }
    // Pillars down to the ground under a deck standing high.
    void supports(float z0, float z1) {
        // Height of the deck's underside above y 0, taken as the ground. A piece at y 5 gets a
        // pillar 4 m tall, centred 3 m below the road; under 2 m there is none.
        const float height = at.position().y - 1;
        if (height < 2) return;
        piece(K::Cylinder, {0, -1 - height / 2, (z0 + z1) / 2}, 0, {1.6f, height, 1.6f}, kDeckColour);
    }
    void straight(float length, bool rails) {
        road(0, length, kRoadWidth, rails);
        // Equal steps of at most 20 m: a length of 30 gives ceil(1.5) = 2, so points at 15 and 30.
        const int n = std::max(1, static_cast<int>(std::ceil(length / 20)));
        for (int i = 1; i <= n; ++i)
            point({0, 0, length * static_cast<float>(i) / static_cast<float>(n)});
    }
    // A flat quarter turn of boxes, each a chord of the circle (sign: +1 right).
    void bend(float sign) {
        constexpr int kSegments = 6;
        const float d = 90.0f / kSegments * sign;
        const float chord = 2 * kBendRadius * std::sin(std::fabs(d) * kDeg2Rad / 2);
        // Square-ended boxes meeting at 15 degrees leave a wedge open on the outer edge. Adding 12
        // * tan(7.5) = 1.58 m to each closes it, and 0.4 m more makes them overlap.
        const float extra = kRoadWidth * std::tan(std::fabs(d) * kDeg2Rad / 2) + 0.4f;
        Vec3 pos{};
        float heading = 0;
        for (int i = 0; i < kSegments; ++i) {
            // Half the step before each box and half after gives headings of 7.5, 22.5 and so on
            // to 82.5, so each box lies along its chord and the turn ends at 90.
            heading += d / 2;
            const Vec3 mid = pos + forwardOf(heading) * (chord / 2);
            piece(K::Box, {mid.x, -0.5f, mid.z}, heading, {kRoadWidth, 1, chord + extra}, kRoadColour);
            pos = pos + forwardOf(heading) * chord;
            heading += d / 2;
            point(pos);
        }
        // One pillar, 12 m straight ahead, where the arc has moved only about 3 m sideways and the
        // deck is still overhead.
        supports(0, kBendRadius);
    }
    void bank(float sign) {
        const float length = kBankRadius * kPi / 2;
        LevelPiece& b = piece(K::Bank, {}, 0, {kRoadWidth, 1, length}, kRoadColour);
        b.angle = 90 * sign;
        b.bank = kBankTilt;
        for (int i = 1; i <= 6; ++i) {
            const float a = static_cast<float>(i) * 15 * kDeg2Rad;
            point({sign * kBankRadius * (1 - std::cos(a)), 0, kBankRadius * std::sin(a)});
        }
    }
    // The loop is yawed by -turn so that the car enters it straight ahead, although the track
    // shifts 13 m sideways in one round. Both decks keep the piece's own yaw, so the exit runs
    // parallel to the entry.
    void loop() {
        const float turn = loopTurn();
        road(0, kLoopFoot + 1, kLoopWidth, false);
        LevelPiece& l =
            piece(K::Loop, {0, 0, kLoopFoot}, -turn, {kLoopWidth, kLoopDiameter, kLoopDiameter}, kRampColour);
        l.offset = kLoopOffset;
        const float r = kLoopDiameter / 2;
        const Vec3 foot{0, 0, kLoopFoot};
        for (const float t : {0.25f, 0.5f, 0.75f}) {
            const float a = 2 * kPi * t;
            // The sideways shift grows evenly with t. The top point is lowered from 16 m to 14.5
            // m.
            const Vec3 inLoop{kLoopOffset * t, r - r * std::cos(a) - (t == 0.5f ? 1.5f : 0), r * std::sin(a)};
            point(foot + rightOf(-turn) * inLoop.x + Vec3{0, inLoop.y, 0} + forwardOf(-turn) * inLoop.z);
        }
        const Vec3 out = loopExit();
        const Vec3 wayOut = out - Vec3{0, 0, kLoopFoot};
        point(wayOut);
        piece(K::Box, {out.x, -0.5f, out.z - kLoopFoot / 2}, 0, {kLoopWidth, 1, kLoopFoot + 1}, kRoadColour);
        point(out);
    }
};

} // namespace

// loop() takes its exit deck and its last two line points from here, so a change of offset or foot
// moves them together.
Vec3 shapes::loopExit() {
    const float turn = loopTurn();
    const Vec3 wayOut = Vec3{0, 0, kLoopFoot} + rightOf(-turn) * kLoopOffset;
    return wayOut + Vec3{0, 0, kLoopFoot};
}

PieceBuild buildPiece(const Placed& p) {
    PieceBuild out;
    Emitter e{p, out};
    switch (p.kind) {
    case PieceKind::Start:
        e.straight(kStartLength, true);
        break;
    case PieceKind::Road:
        e.straight(20, true);
        break;
    case PieceKind::LongRoad:
        e.straight(40, true);
        break;
    case PieceKind::BendLeft:
    case PieceKind::BendRight:
        e.bend(p.kind == PieceKind::BendRight ? 1.0f : -1.0f);
        break;
    case PieceKind::BankLeft:
    case PieceKind::BankRight:
        e.bank(p.kind == PieceKind::BankRight ? 1.0f : -1.0f);
        break;
    case PieceKind::SlopeUp:
        e.piece(K::Ramp, {}, 0, {kRoadWidth, kSlopeRise, kSlopeLength}, kRoadColour);
        e.point({0, kSlopeRise / 2, kSlopeLength / 2});
        e.point({0, kSlopeRise, kSlopeLength});
        break;
    case PieceKind::SlopeDown:
        // The same ramp as SlopeUp, placed at the low far end and turned round, so that it climbs
        // back towards the way in.
        e.piece(K::Ramp, {0, -kSlopeRise, kSlopeLength}, 180, {kRoadWidth, kSlopeRise, kSlopeLength},
                kRoadColour);
        e.point({0, -kSlopeRise / 2, kSlopeLength / 2});
        e.point({0, -kSlopeRise, kSlopeLength});
        break;
    case PieceKind::Kicker:
        e.road(0, kKickerLength, kRoadWidth, false);
        e.piece(K::Kicker, {}, 0, {kRoadWidth - 2, kKickerHeight, kKickerLength}, kRampColour);
        e.point({0, kKickerHeight, kKickerLength});
        break;
    case PieceKind::TableTop:
        e.road(0, kTableLength, kRoadWidth, false);
        e.piece(K::TableTop, {}, 0, {kRoadWidth, kTableHeight, kTableLength}, kRampColour);
        e.point({0, kTableHeight, kTableLength / 2});
        e.point({0, 0, kTableLength});
        break;
    case PieceKind::Loop:
        e.loop();
        break;
    case PieceKind::Tunnel:
        e.road(0, kTunnelLength, kRoadWidth, false);
        e.piece(K::Tunnel, {}, 0, {kRoadWidth + 0.4f, 6, kTunnelLength}, kRailColour);
        e.point({0, 0, kTunnelLength / 2});
        e.point({0, 0, kTunnelLength});
        break;
    case PieceKind::Finish:
        e.road(0, kFinishLength, kRoadWidth, true);
        e.volume("FinishPlace", {0, 3, kFinishLine}, {kRoadWidth, 6, 3});
        e.piece(K::QuarterPipe, {0, 0, kFinishLength - 6}, 0, {kRoadWidth, 5, 6}, kRampColour);
        e.point({0, 0, kFinishLine});
        // The line stops at 60 m, short of the quarter pipe that fills the last 6 m.
        e.point({0, 0, kFinishLength - 20});
        break;
    case PieceKind::Checkpoint:
        e.volume("SavePoint", {0, 2, 0}, {kRoadWidth, 4, 3});
        break;
    case PieceKind::Hammer: {
        LevelPiece& h = e.piece(K::Hammer, {0, 6.1f, 0}, 0, {2, 5, 1.6f}, kBlockColour);
        h.period = 3;
        h.travel = 35;
        break;
    }
    case PieceKind::Slider: {
        LevelPiece& s = e.piece(K::Slider, {}, 0, {3, 2, 1.2f}, kBlockColour);
        s.period = 4;
        s.travel = 7;
        break;
    }
    case PieceKind::Spinner: {
        LevelPiece& s = e.piece(K::Spinner, {}, 0, {6, 1.2f, 0.6f}, kBlockColour);
        s.period = 4;
        break;
    }
    case PieceKind::Ring:
        e.piece(K::Ring, {0, 7, 0}, 0, {8, 8, 0.6f}, kBlockColour);
        break;
    }
    return out;
}

} // namespace ht::editor
