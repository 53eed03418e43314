/*
 * Changes a course by selection and keeps its undo history. Edits on a selection first pass it
 * through valid(), so they work on sorted, unique, in-range indices; place and move also go
 * through snapped(), which joins road pieces to a nearby way out. EditHistory runs any such edit
 * on a copy of the course and stores whole courses, so the edits themselves need no inverse.
 */
#include "editor/edit_commands.h"

#include <algorithm>
#include <cmath>

namespace ht::editor {
namespace {

// Sorting makes front() the lowest index, whatever order the pieces were selected in; move and
// turn take that piece as their lead.
Selection valid(const Course& course, const Selection& pieces) {
    Selection out;
    for (const int i : pieces)
        if (i >= 0 && i < static_cast<int>(course.pieces.size())) out.push_back(i);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

float onGrid(float v, float step) {
    return std::round(v / step) * step;
}

} // namespace

Placed snapped(const Course& course, PieceKind kind, Vec3 at, int yaw, const Selection& ignore) {
    if (pieceInfo(kind).road) {
        const Port* best = nullptr;
        Port bestPort;
        float bestDistance = kSnapReach;
        for (std::size_t i = 0; i < course.pieces.size(); ++i) {
            const Placed& other = course.pieces[i];
            if (!pieceInfo(other.kind).road || other.kind == PieceKind::Finish) continue;
            if (std::find(ignore.begin(), ignore.end(), static_cast<int>(i)) != ignore.end()) continue;
            const Port out = exitOf(other);
            const float d = (out.at - at).length();
            // Strictly less, so a way out exactly 6 m off does not join, and of two equally near
            // the earlier piece wins.
            if (d < bestDistance) {
                bestDistance = d;
                bestPort = out;
                best = &bestPort;
            }
        }
        if (best) return placedAt(kind, best->at, static_cast<int>(std::lround(best->yaw)));
    }
    return placedAt(kind, {onGrid(at.x, kGrid), onGrid(at.y, kRaiseStep / 2), onGrid(at.z, kGrid)}, yaw);
}

int place(Course& course, PieceKind kind, Vec3 at, int yaw) {
    if (course.pieces.size() >= static_cast<std::size_t>(kMaxCoursePieces)) return -1;
    course.pieces.push_back(snapped(course, kind, at, yaw));
    return static_cast<int>(course.pieces.size()) - 1;
}

void move(Course& course, const Selection& pieces, Vec3 by) {
    const Selection sel = valid(course, pieces);
    if (sel.empty()) return;
    // The first piece snaps (to the grid or to a road end); the others keep their places to it.
    Placed& lead = course.pieces[static_cast<std::size_t>(sel.front())];
    const Placed moved = snapped(course, lead.kind, lead.position() + by, lead.yaw, sel);
    // The shift is taken before turn() rewrites the pieces that lead refers to. It still holds
    // afterwards, because turn() pivots on the lead's own position and leaves that in place.
    const std::int32_t dx = moved.x - lead.x, dy = moved.y - lead.y, dz = moved.z - lead.z;
    const std::int32_t dyaw = moved.yaw - lead.yaw;
    if (dyaw != 0) turn(course, sel, dyaw);
    for (const int i : sel) {
        Placed& p = course.pieces[static_cast<std::size_t>(i)];
        p = placedAt(p.kind,
                     p.position() +
                         Vec3{static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(dz)} *
                             kQuantum,
                     p.yaw);
    }
}

void turn(Course& course, const Selection& pieces, int degrees) {
    const Selection sel = valid(course, pieces);
    if (sel.empty() || normalYaw(degrees) == 0) return;
    // A copy, since the loop rewrites the pivot piece first and the others must still turn about
    // the old point.
    const Vec3 pivot = course.pieces[static_cast<std::size_t>(sel.front())].position();
    const float a = static_cast<float>(degrees);
    for (const int i : sel) {
        Placed& p = course.pieces[static_cast<std::size_t>(i)];
        const Vec3 d = p.position() - pivot;
        const Vec3 r = rightOf(a) * d.x + forwardOf(a) * d.z;
        p = placedAt(p.kind, pivot + Vec3{r.x, d.y, r.z}, p.yaw + degrees);
    }
}

void raise(Course& course, const Selection& pieces, float metres) {
    for (const int i : valid(course, pieces)) {
        Placed& p = course.pieces[static_cast<std::size_t>(i)];
        p.y = toQuarters(p.position().y + metres);
    }
}

void remove(Course& course, const Selection& pieces) {
    const Selection sel = valid(course, pieces);
    // Highest index first, so an erase does not shift those still to go: with 2 and 5, erasing 2
    // first would leave 5 naming the next piece along.
    for (auto it = sel.rbegin(); it != sel.rend(); ++it)
        course.pieces.erase(course.pieces.begin() + *it);
}

Selection copy(Course& course, const Selection& pieces, Vec3 by) {
    Selection out;
    for (const int i : valid(course, pieces)) {
        if (course.pieces.size() >= static_cast<std::size_t>(kMaxCoursePieces)) break;
        // Copied by value because push_back may move the vector's storage. At the course's bound
        // the loop stops, so fewer indices than selected may come back.
        const Placed p = course.pieces[static_cast<std::size_t>(i)];
        course.pieces.push_back(placedAt(p.kind, p.position() + by, p.yaw));
        out.push_back(static_cast<int>(course.pieces.size()) - 1);
    }
    return out;
}

void rename(Course& course, std::string_view name) {
    std::string kept;
    // Other characters are dropped, not replaced, and only kept ones count towards the limit.
    for (const char c : name)
        if (c >= 0x20 && c < 0x7f && kept.size() < kMaxCourseName) kept += c;
    course.name = kept;
}

// If `change` throws, the current course and both stacks are untouched. A kept edit clears redo,
// whose courses followed from the state now left behind.
bool EditHistory::edit(const std::function<void(Course&)>& change) {
    Course next = course_;
    change(next);
    if (next == course_) return false;
    undo_.push_back(std::move(course_));
    course_ = std::move(next);
    redo_.clear();
    return true;
}

bool EditHistory::undo() {
    if (undo_.empty()) return false;
    redo_.push_back(std::move(course_));
    course_ = std::move(undo_.back());
    undo_.pop_back();
    return true;
}

bool EditHistory::redo() {
    if (redo_.empty()) return false;
    undo_.push_back(std::move(course_));
    course_ = std::move(redo_.back());
    redo_.pop_back();
    return true;
}

} // namespace ht::editor
