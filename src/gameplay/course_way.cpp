#include "gameplay/course_way.h"

#include "gameplay/kit/kit_pieces.h"
#include "gameplay/level_file.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ht {

CourseWay::CourseWay(std::vector<Vec3> points) : points_(std::move(points)) {
    along_.reserve(points_.size());
    float s = 0;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        if (i > 0) s += distance(points_[i - 1], points_[i]);
        along_.push_back(s);
    }
}

CourseWay::Place CourseWay::onSegment(Vec3 p, std::size_t i) const {
    const Vec3 a = points_[i], b = points_[i + 1];
    const Vec3 ab = b - a;
    const float len2 = ab.lengthSq();
    float t = len2 > 1e-8f ? dot(p - a, ab) / len2 : 0.0f;
    // The line runs on straight before its first point and after its last (the grid stands
    // behind the start, the run-out goes on past the finish).
    if (i > 0) t = std::max(t, 0.0f);
    if (i + 2 < points_.size()) t = std::min(t, 1.0f);
    Place out;
    out.segment = i;
    out.along = along_[i] + t * std::sqrt(len2);
    out.off = distance(p, a + ab * t);
    return out;
}

CourseWay::Place CourseWay::nearest(Vec3 p) const {
    if (empty()) return {};
    constexpr float kTie = 0.5f;
    float nearestOff = 1e30f;
    for (std::size_t i = 0; i + 1 < points_.size(); ++i)
        nearestOff = std::min(nearestOff, onSegment(p, i).off);
    Place best;
    best.along = -1e30f;
    for (std::size_t i = 0; i + 1 < points_.size(); ++i)
        if (const Place c = onSegment(p, i); c.off <= nearestOff + kTie && c.along > best.along) best = c;
    return best;
}

CourseWay::Place CourseWay::follow(Vec3 p, const Place& last) const {
    if (empty()) return last;
    Place best;
    float bestCost = 1e30f;
    // The first segment that ends no further back than kBehind: `along_` never decreases, so
    // the segments behind it form a prefix, found by halving rather than walked every step.
    const auto from = std::lower_bound(along_.begin() + 1, along_.end(), last.along - kBehind);
    for (auto i = static_cast<std::size_t>(from - along_.begin()) - 1; i + 1 < points_.size(); ++i) {
        if (along_[i] > last.along + kAhead) break;
        const Place c = onSegment(p, i);
        const float cost = c.off + std::max(last.along - c.along, 0.0f);
        if (cost < bestCost) {
            bestCost = cost;
            best = c;
        }
    }
    if (bestCost > kLost) return nearest(p);
    return best;
}

std::vector<Vec3> drivenLine(const LevelData& level) {
    std::vector<Vec3> line = level.path;
    for (const LevelPiece& loop : level.pieces) {
        if (loop.kind != LevelPiece::Kind::Loop || line.size() < 2) continue;
        const Quat rot = Quat::euler(loop.pose.rotation);
        const float r = loop.size.y / 2, w = loop.size.x;
        // The line's points over the loop's road (its top) make way for the road itself.
        auto inside = [&](Vec3 p) {
            const Vec3 l = rot.conjugate() * (p - loop.pose.position);
            return l.y > 1.0f && l.y < 2 * r + 2 && std::fabs(l.z) < r + 1 && l.x > -w &&
                   l.x < loop.offset + w;
        };
        // The line's point nearest the loop's entry is where the road goes in.
        std::size_t entry = 0;
        for (std::size_t i = 1; i < line.size(); ++i)
            if (distance(line[i], loop.pose.position) < distance(line[entry], loop.pose.position)) entry = i;
        if (distance(line[entry], loop.pose.position) > r) continue; // the line does not drive it
        std::size_t end = entry + 1;
        while (end + 1 < line.size() && inside(line[end]))
            ++end;
        std::vector<Vec3> road;
        const std::vector<Vec3> local = loopRoad(loop, 48);
        for (std::size_t i = 1; i < local.size(); ++i)
            road.push_back(loop.pose.position + rot * local[i]);
        line.erase(line.begin() + static_cast<std::ptrdiff_t>(entry + 1),
                   line.begin() + static_cast<std::ptrdiff_t>(end));
        line.insert(line.begin() + static_cast<std::ptrdiff_t>(entry + 1), road.begin(), road.end());
    }
    return line;
}

} // namespace ht
