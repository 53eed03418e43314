#pragma once
// The ghost setting: which recorded run drives beside the player in a level.
#include <cstdint>

#include "state/keys.h"

namespace ht {

enum class GhostChoice : std::int32_t { MyBest = 0, Author = 1, Off = 2 };

// Stored as the choice + 1, so that 0 (absent) is a save from before the choice: it keeps what
// its older switch said, "ghostoff" 1 off, else my best.
[[nodiscard]] inline GhostChoice ghostChoice(const ProgressStore& s) {
    switch (s.getInt(keys::ghostcar)) {
    case 1:
        return GhostChoice::MyBest;
    case 2:
        return GhostChoice::Author;
    case 3:
        return GhostChoice::Off;
    default:
        return s.getInt(keys::ghostoff) == 1 ? GhostChoice::Off : GhostChoice::MyBest;
    }
}

// Keeps the old switch in step, so a build that knows only it still reads the save right.
inline void setGhostChoice(ProgressStore& s, GhostChoice c) {
    StoreBatch batch(s);
    s.setInt(keys::ghostcar, static_cast<std::int32_t>(c) + 1);
    s.setInt(keys::ghostoff, c == GhostChoice::Off ? 1 : 0);
}

[[nodiscard]] inline GhostChoice nextGhostChoice(GhostChoice c) {
    return c == GhostChoice::MyBest   ? GhostChoice::Author
           : c == GhostChoice::Author ? GhostChoice::Off
                                      : GhostChoice::MyBest;
}

[[nodiscard]] inline const char* ghostChoiceName(GhostChoice c) {
    return c == GhostChoice::MyBest ? "MY BEST" : c == GhostChoice::Author ? "AUTHOR" : "OFF";
}

} // namespace ht
