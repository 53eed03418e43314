#pragma once
// What the game calls its two modes and their levels, wherever it names one: lines on the
// console, the log, the mode screen's captions, the command line and the level files' names.
#include <optional>
#include <string>
#include <string_view>

#include "state/keys.h"

namespace ht {

// "Ramps" or "Stunts". A code other than Ramps' is Stunts, as the level scene plays it.
[[nodiscard]] constexpr const char* modeName(int mode) {
    return mode == kModeRamps ? "Ramps" : "Stunts";
}

// The same in capitals, as the mode screen writes it: "RAMPS", "STUNTS".
[[nodiscard]] constexpr const char* modeTitle(int mode) {
    return mode == kModeRamps ? "RAMPS" : "STUNTS";
}

// The word for the mode in the command line (--replay ramps:4) and in the level files' names
// (ramps_07.json): "ramps", "stunts".
[[nodiscard]] constexpr const char* modeWord(int mode) {
    return mode == kModeRamps ? "ramps" : "stunts";
}

// The mode of one of those words; nothing for any other text (letter case counts).
[[nodiscard]] constexpr std::optional<int> modeOfWord(std::string_view word) {
    if (word == modeWord(kModeRamps)) return kModeRamps;
    if (word == modeWord(kModeStunts)) return kModeStunts;
    return std::nullopt;
}

// "Ramps level 4" for the level of index 3: levels count from 1 wherever a player reads them.
[[nodiscard]] inline std::string levelName(int mode, int level) {
    return std::string(modeName(mode)) + " level " + std::to_string(level + 1);
}

} // namespace ht
