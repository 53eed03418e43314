#pragma once
// Whether a course can be raced: one start, one finish, and a road from the one to the other
// whose pieces meet end to end (or, after a kicker, across a gap a car can jump). Each problem
// names the piece and where it stands, as the editor shows it.
#include <string>
#include <vector>

#include "editor/course.h"

namespace ht::editor {

inline constexpr float kJoinReach = 0.6f;   // metres between a way out and the next way in
inline constexpr float kJoinTurn = 3.0f;    // degrees between their headings
inline constexpr float kLongestGap = 60.0f; // metres a jump may leave open ahead of a kicker

struct CourseProblem {
    int piece = -1; // -1: the course as a whole
    std::string text;
};

struct RoadCheck {
    std::vector<int> road; // the road's pieces from the start, in order (to the finish when ok)
    std::vector<CourseProblem> problems;
    [[nodiscard]] bool ok() const { return problems.empty(); }
};

[[nodiscard]] RoadCheck checkRoad(const Course& course);
// "ROAD at (12, 40)": how a problem names a piece.
[[nodiscard]] std::string describePiece(const Course& course, int index);

} // namespace ht::editor
