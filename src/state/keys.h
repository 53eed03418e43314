#pragma once
// Every key of the progress store, declared once. Composite keys are a prefix followed by a
// decimal index with no separator ("Car12", "HighestLevel0"), built at the moment of access.
#include <string>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/store/progress_store.h"

namespace ht::keys {

// Integers
inline constexpr std::string_view TotalCoins = "TotalCoins";
inline constexpr std::string_view GameMode = "GameMode";
inline constexpr std::string_view LevelSelected = "LevelSelected";
inline constexpr std::string_view HighestLevel = "HighestLevel"; // + mode
inline constexpr std::string_view GameStatus = "GameStatus";
inline constexpr std::string_view SelectedCar = "SelectedCar";
inline constexpr std::string_view SelectedChar = "SelectedChar";
inline constexpr std::string_view Car = "Car";                         // + car index
inline constexpr std::string_view Char = "Char";                       // + character index
inline constexpr std::string_view Watchavideo = "Watchavideo";         // + car index
inline constexpr std::string_view WatchaCharvideo = "WatchaCharvideo"; // + character index
inline constexpr std::string_view FirstTime = "FirstTime";
inline constexpr std::string_view FT = "FT";
inline constexpr std::string_view Time = "Time";
inline constexpr std::string_view Month = "Month";
inline constexpr std::string_view Day = "Day";
inline constexpr std::string_view Claim_Day1 = "Claim_Day1";
inline constexpr std::string_view Day_ = "Day_";
// Floats
inline constexpr std::string_view gamemusic = "gamemusic";
inline constexpr std::string_view gamesound = "gamesound";

// Settings beyond the catalogue above, each under a key of its own.
inline constexpr std::string_view ghostoff = "ghostoff"; // 1: no ghost car in the levels; absent: ghosts on
// Which ghost drives beside the player: 1 my best, 2 the author, 3 none; absent (0): as
// "ghostoff" says (state/ghost_choice.h).
inline constexpr std::string_view ghostcar = "ghostcar";
// + mode + "_" + level: the best medal whose bonus that level has paid (0 none .. 3 gold).
inline constexpr std::string_view MedalPaid = "MedalPaid";
// The window and the 3D picture (absent or 0: the automatic choice; the HT_RENDER_SCALE, HT_FXAA
// and HT_SHADOWS variables win over them).
inline constexpr std::string_view WindowMode = "WindowMode";   // 1: fullscreen; 0 or absent: a window
inline constexpr std::string_view RenderScale = "RenderScale"; // percent of the window, 50 to 100
inline constexpr std::string_view Smoothing = "Smoothing";     // 1 on, 2 off
inline constexpr std::string_view Shadows = "Shadows";         // 1 on, 2 off
// How quickly a held steering key or button turns the wheels towards full lock, percent of
// the usual (absent or 0: 100).
inline constexpr std::string_view SteeringSensitivity = "SteeringSensitivity";
// The key (an SDL scancode) the player bound to a control, "Key" + the control's name ("KeyGas",
// "KeyLeft" ...); absent or 0: the default key.
inline constexpr std::string_view KeyPrefix = "Key";
// The bindable controls in the settings' order, as they follow "Key".
inline constexpr std::string_view kBoundControls[] = {"Gas",       "Brake", "Left", "Right",
                                                      "Handbrake", "Boost", "Reset"};
[[nodiscard]] inline std::string boundKey(int control) {
    return std::string(KeyPrefix) + std::string(kBoundControls[control]);
}
inline constexpr int kSteeringMin = 50, kSteeringMax = 150;
// The sensitivity as a factor (1: full lock), whatever the save holds.
[[nodiscard]] inline float steeringFactor(int stored) {
    if (stored <= 0) return 1.0f;
    return static_cast<float>(stored < kSteeringMin ? kSteeringMin
                                                    : (stored > kSteeringMax ? kSteeringMax : stored)) /
           100.0f;
}

inline std::string indexed(std::string_view prefix, int index) {
    std::string k(prefix);
    k += std::to_string(index);
    return k;
}

inline std::string medalPaid(int mode, int level) {
    return indexed(MedalPaid, mode) + "_" + std::to_string(level);
}

} // namespace ht::keys

namespace ht {

// Mode codes under "GameMode".
inline constexpr int kModeRamps = 0;
inline constexpr int kModeStunts = 1;
// Outcome codes under "GameStatus".
inline constexpr int kOutcomeFailed = 0;
inline constexpr int kOutcomeComplete = 1;
inline constexpr int kOutcomeTimeUp = 2;

// The progress store of this engine; the doors always provide one.
inline ProgressStore& store(Engine& e) {
    return e.require<ProgressStore>();
}

} // namespace ht
