#pragma once
// The editor's edits as plain functions over a course, and the history that undoes and redoes
// them. The editor screen calls these and only these, so every edit is tested here.
#include <functional>
#include <vector>

#include "editor/course.h"

namespace ht::editor {

inline constexpr float kGrid = 1.0f;      // metres: where a piece dropped in the open lands
inline constexpr float kSnapReach = 6.0f; // a way in this near a free way out is joined to it
inline constexpr float kRaiseStep = 1.0f; // metres a raise or a lower moves

// Indices into a course's pieces; out-of-range and repeated indices are ignored.
using Selection = std::vector<int>;

// Where a piece dropped at `at`, facing `yaw`, lands: its way in on the way out of a road piece
// within reach, facing along it (a road piece), else on the grid. Pieces in `ignore` are not
// joined to (the ones being moved).
[[nodiscard]] Placed snapped(const Course& course, PieceKind kind, Vec3 at, int yaw,
                             const Selection& ignore = {});

// Each returns what it changed: place the index of the new piece (or -1 past the course's
// bound), copy the indices of the copies.
int place(Course& course, PieceKind kind, Vec3 at, int yaw);
void move(Course& course, const Selection& pieces, Vec3 by);
// Turns the pieces about the first one's origin by `degrees`.
void turn(Course& course, const Selection& pieces, int degrees);
void raise(Course& course, const Selection& pieces, float metres);
void remove(Course& course, const Selection& pieces);
Selection copy(Course& course, const Selection& pieces, Vec3 by);
// Names are kept to printable ASCII and kMaxCourseName characters.
void rename(Course& course, std::string_view name);

// Every edit is kept until the editor closes: undo walks back through all of them.
class EditHistory {
public:
    explicit EditHistory(Course start = {}) : course_(std::move(start)) {}
    [[nodiscard]] const Course& course() const { return course_; }
    // Applies `change` to a copy; an edit that changes nothing is not kept.
    bool edit(const std::function<void(Course&)>& change);
    bool undo();
    bool redo();
    [[nodiscard]] bool canUndo() const { return !undo_.empty(); }
    [[nodiscard]] bool canRedo() const { return !redo_.empty(); }

private:
    Course course_;
    std::vector<Course> undo_, redo_;
};

} // namespace ht::editor
