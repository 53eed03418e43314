/*
 * Finds the road by walking from the start piece: at each way out it takes the nearest unused road
 * piece that fits, until it reaches a finish or nothing fits. Problems are gathered along the way
 * instead of stopping at the first, and road pieces the walk did not reach are reported last. The
 * order of the walk is the order in which the road is driven.
 */
#include "editor/course_check.h"

#include <cmath>
#include <cstdio>

namespace ht::editor {
namespace {

// The shorter way round the circle: headings 359 and 2 differ by 357, which gives 3.
float yawGap(float a, float b) {
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360 - d);
}

// How well `next` follows a way out: the distance to it, or a negative number when it does not.
float follows(const Port& out, bool afterJump, const Placed& next) {
    // -1 stands for "does not fit", since 0 is a perfect join. After a jump the heading may be off
    // by 5 degrees instead of 3, and a piece right at the lip still counts as joined.
    const Port in = entryOf(next);
    if (yawGap(out.yaw, in.yaw) > (afterJump ? 5.0f : kJoinTurn)) return -1;
    const float d = distance(out.at, in.at);
    if (d <= kJoinReach) return d;
    if (!afterJump) return -1;
    // Across a gap: straight ahead, not above the lip, not so far below that it is a fall.
    const Vec3 gap = in.at - out.at;
    // Splits the gap into ahead and sideways along the way out's heading; both are level, so
    // height is judged by itself. A landing 20 m ahead, 1 m aside and 3 m lower passes and scores
    // its straight distance, about 20.2.
    const float ahead = dot(gap, forwardOf(out.yaw));
    const float side = std::fabs(dot(gap, rightOf(out.yaw)));
    if (ahead < 2 || ahead > kLongestGap || side > 2.5f || gap.y > 0.5f || gap.y < -12) return -1;
    return d;
}

} // namespace

// The index must be a valid one, not the -1 of a whole-course problem. Coordinates are x and z in
// metres, and the height is left out at ground level.
std::string describePiece(const Course& course, int index) {
    const Placed& p = course.pieces[static_cast<std::size_t>(index)];
    const Vec3 at = p.position();
    char buf[96];
    std::snprintf(buf, sizeof buf, " at (%g, %g)", static_cast<double>(at.x), static_cast<double>(at.z));
    std::string out(pieceInfo(p.kind).label);
    out += buf;
    if (at.y != 0) {
        std::snprintf(buf, sizeof buf, ", %g m up", static_cast<double>(at.y));
        out += buf;
    }
    return out;
}

RoadCheck checkRoad(const Course& course) {
    RoadCheck check;
    const int n = static_cast<int>(course.pieces.size());
    auto problem = [&](int piece, std::string text) { check.problems.push_back({piece, std::move(text)}); };
    int start = -1, finishes = 0;
    // Pieces told of already (a second start or finish) are not told of again.
    std::vector<bool> told(static_cast<std::size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        const PieceKind k = course.pieces[static_cast<std::size_t>(i)].kind;
        // Worked out before start and finishes are updated, so the first of each kind is not taken
        // for a second one.
        const bool second = (k == PieceKind::Start && start >= 0) || (k == PieceKind::Finish && finishes > 0);
        if (k == PieceKind::Start && start < 0) start = i;
        if (k == PieceKind::Finish) ++finishes;
        if (second) {
            problem(i, std::string("a second ") + std::string(pieceInfo(k).label) + ", " +
                           describePiece(course, i) + ": a course has one");
            told[static_cast<std::size_t>(i)] = true;
        }
    }
    if (start < 0) problem(-1, "the course has no START: place one where the race begins");
    if (finishes == 0) problem(-1, "the course has no FINISH: place one where the race ends");
    // The walk needs a start; going on would also report every road piece as unreached.
    if (start < 0) return check;

    // Extra starts and finishes count as used from the outset, so the walk cannot end on a second
    // finish and the last loop does not name them again.
    std::vector<bool> onRoad = told;
    int at = start;
    onRoad[static_cast<std::size_t>(at)] = true;
    check.road.push_back(at);
    // Each turn either marks one more piece as used or breaks off, so the walk ends even where the
    // road closes on itself.
    while (course.pieces[static_cast<std::size_t>(at)].kind != PieceKind::Finish) {
        const Placed& here = course.pieces[static_cast<std::size_t>(at)];
        const Port out = exitOf(here);
        int next = -1;
        float best = 0;
        for (int i = 0; i < n; ++i) {
            const Placed& p = course.pieces[static_cast<std::size_t>(i)];
            if (onRoad[static_cast<std::size_t>(i)] || !pieceInfo(p.kind).road || p.kind == PieceKind::Start)
                continue;
            const float d = follows(out, pieceInfo(here.kind).jump, p);
            // The nearest fit wins, and the lower index on a tie. The choice is not taken back if
            // that branch turns out to be a dead end.
            if (d >= 0 && (next < 0 || d < best)) {
                next = i;
                best = d;
            }
        }
        if (next < 0) {
            problem(at, "the road ends after " + describePiece(course, at) + ": nothing joins its way out" +
                            (finishes > 0 ? " on the way to the FINISH" : ""));
            break;
        }
        at = next;
        onRoad[static_cast<std::size_t>(at)] = true;
        check.road.push_back(at);
    }
    for (int i = 0; i < n; ++i)
        if (!onRoad[static_cast<std::size_t>(i)] &&
            pieceInfo(course.pieces[static_cast<std::size_t>(i)].kind).road)
            problem(i, describePiece(course, i) + " is not on the road from the START");
    return check;
}

} // namespace ht::editor
