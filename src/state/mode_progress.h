#pragma once
// How far the player has come in the mode being played: the "HighestLevel" key of the stored
// "GameMode" and the level count under it.
#include <algorithm>
#include <string>
#include <utility>

#include "state/keys.h"

namespace ht {

// The levels of each mode (the level screen's four pages of five).
inline constexpr int kLevelsPerMode = 20;

// The level the level scene plays for the stored "LevelSelected": an index the mode does not
// hold (an edited save) plays its last level, and is paid and skipped as that level.
[[nodiscard]] inline int playedLevel(const ProgressStore& s) {
    const int stored = s.getInt(keys::LevelSelected);
    return stored >= 0 && stored < kLevelsPerMode ? stored : kLevelsPerMode - 1;
}

// The mode the level scene plays for the stored "GameMode": a code other than Ramps' is Stunts.
[[nodiscard]] inline int playedMode(const ProgressStore& s) {
    return s.getInt(keys::GameMode) != kModeRamps ? kModeStunts : kModeRamps;
}

struct ModeProgress {
    std::string key; // "HighestLevel" + mode
    int highest = 0; // levels cleared, so the index of the newest open level
};

// The first level is always open: an edited save's negative count reads as a fresh one.
[[nodiscard]] inline ModeProgress modeProgress(const ProgressStore& s) {
    std::string key = keys::indexed(keys::HighestLevel, s.getInt(keys::GameMode));
    const int highest = std::max(0, s.getInt(key));
    return {std::move(key), highest};
}

} // namespace ht
