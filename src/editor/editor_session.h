#pragma once
// What the editor keeps between its screen and a test drive, for as long as the game runs:
// the course with its history, the cursor and the piece in hand, and the time of the last
// finished drive (a course is kept as playable only once its author has finished it).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "editor/edit_commands.h"

namespace ht::editor {

struct EditorSession {
    EditHistory history;
    Vec3 cursor{};
    int yaw = 0;
    PieceKind kind = PieceKind::Road;
    // The course as it was when its author last finished it, and the time it took.
    std::optional<Course> finishedCourse;
    std::optional<std::int32_t> finishSteps;
    // The drive under way started part way along the road: its finish does not count.
    bool partialDrive = false;
    // Where the player's courses are kept (beside the save); none: courses are not kept.
    std::optional<std::filesystem::path> folder;

    // The last finish counts only while the course is still the one that was finished.
    [[nodiscard]] bool finished() const { return finishSteps && finishedCourse == history.course(); }
};

} // namespace ht::editor
