#pragma once
#include <string_view>

namespace ht::scenes {

// The first scene of the run; never loaded by name from the game.
inline constexpr std::string_view Startup = "";
inline constexpr std::string_view CarSelection = "carselection";
inline constexpr std::string_view TryRoom = "Try Room";
inline constexpr std::string_view LevelSelection = "LevelSelection";
inline constexpr std::string_view GamePlay = "GamePlay";
inline constexpr std::string_view GameOver = "Game Over";
// The level editor, reached from the mode screen.
inline constexpr std::string_view Editor = "Editor";

} // namespace ht::scenes
