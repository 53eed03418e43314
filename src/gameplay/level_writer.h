#pragma once
// Writes a level back out in the level file format (content/README.md): what the editor saves,
// and how a shipped level becomes a player's own copy. Reading the text back with parseLevel
// gives the same level; numbers are written in their shortest exact form, one piece, volume or
// point a line, so the files diff well.
#include <string>
#include <string_view>

#include "gameplay/level_file.h"

namespace ht {

// `editor` is JSON text (an object) kept under the file's "editor" key, where the level editor
// keeps the course it was built from; empty: none.
[[nodiscard]] std::string writeLevel(const LevelData& level, std::string_view editor = {});

} // namespace ht
