#pragma once
// Tags and object names that the level scripts look up, declared once.
#include <string_view>

namespace ht::tags {

// Cars
inline constexpr std::string_view Player = "Player";
inline constexpr std::string_view AIPlayer1 = "AIPlayer1";
inline constexpr std::string_view AIPlayer2 = "AIPlayer2";
inline constexpr std::string_view AIPlayer = "AIPlayer"; // an opponent that boost zones affect

// Course volumes
inline constexpr std::string_view GameOver = "GameOver";
inline constexpr std::string_view FinishPlace = "FinishPlace";
inline constexpr std::string_view SpeedDown = "SpeedDown";
inline constexpr std::string_view SpeedUp = "SpeedUp";
inline constexpr std::string_view SavePoint = "SavePoint";
inline constexpr std::string_view Box = "Box";
inline constexpr std::string_view speedbraker = "speedbraker";
inline constexpr std::string_view AINOS = "AINOS";

// Scene objects
inline constexpr std::string_view PD = "PD";
inline constexpr std::string_view Parachute = "Parachute";
inline constexpr std::string_view spawnpoint = "spawnpoint";
inline constexpr std::string_view MainCamera = "MainCamera";
inline constexpr std::string_view ads = "ads";

} // namespace ht::tags

namespace ht::names {

inline constexpr std::string_view StaticObject = "StaticObject";
inline constexpr std::string_view MysticExplosionGreen = "MysticExplosionGreen";
inline constexpr std::string_view BoxBroken = "Box Broken"; // object template

} // namespace ht::names
