#pragma once
// From an editor course to a level file and back. The level file is the one format every
// course is raced from (content/README.md); a course made in the editor keeps its pieces under
// the file's "editor" key, so the file opens in the editor again as it was saved. Everything
// built here goes through the same loader, with the same limits, as the shipped levels.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/course.h"
#include "editor/course_check.h"
#include "gameplay/level_file.h"

namespace ht::editor {

struct BuildOptions {
    bool rivals = true; // the two rivals on the grid (a course they cannot finish races without)
    // A test drive of one stretch: the car starts on this road piece (an index into the
    // course's pieces) instead of the grid, alone. Not kept in the file; -1: from the start.
    int from = -1;
};

struct CourseLevel {
    std::string text;               // the level file
    std::optional<LevelData> level; // as the loader read it back; set only when nothing is wrong
    std::vector<CourseProblem> problems;
};

// The level file of a course; problems when its road does not run from the start to the
// finish, or when the loader refuses what it makes (its message is kept).
[[nodiscard]] CourseLevel buildCourseLevel(const Course& course, const BuildOptions& options = {});

// The "editor" section of a level file, and a course read back from a level file's text:
// errors name `file` and the place, as the loader's do.
[[nodiscard]] std::string courseSection(const Course& course, const BuildOptions& options);
struct CourseRead {
    std::optional<Course> course;
    BuildOptions options;
    std::string error; // empty when read
};
[[nodiscard]] CourseRead readCourse(std::string_view levelText, const std::string& file);

// The file name a course is kept under: its name in lower case, words joined by '_'
// ("Big Loop!" -> "big_loop.json"); "course.json" for a name with no letter or digit.
[[nodiscard]] std::string courseFileName(std::string_view name);

} // namespace ht::editor
