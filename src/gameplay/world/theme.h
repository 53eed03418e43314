#pragma once
// The places a course stands in. A level file names its theme; a level without one gets a theme
// from its name (a "Canyon ..." is a canyon, "Rooftops" a city) or, failing that, from its mode
// and index, so every level always looks the same.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace ht {

struct LevelData;

namespace world {

enum class Theme { Canyon, Desert, Countryside, Seaside, City, NightCity, Quarry, Snow };

// The names used in level files: "canyon", "desert", "countryside", "seaside", "city",
// "nightcity", "quarry", "snow".
[[nodiscard]] std::optional<Theme> themeFromName(std::string_view name);
[[nodiscard]] const char* themeName(Theme t);
// "canyon, desert, ..." for messages.
[[nodiscard]] std::string themeNameList();
// The level's own theme, else one read from its name, else one by mode and index.
[[nodiscard]] Theme themeOf(const LevelData& level);

// Colours and shapes of a theme's place.
struct Palette {
    // ground: low and high ground, and a third colour mixed in here and there
    Colour groundLow, groundHigh, groundAccent;
    float hills = 40;      // height of the far hills, metres
    float flatRadius = 70; // ground stays flat this far from the course
    bool water = false;    // the low ground is the sea
    bool cityGrid = false; // streets and blocks instead of open land
    bool terraces = false; // quarry steps
    // the course
    Colour roadTop, roadSide, roadEdgeLine, roadCentreLine;
    Colour barrierA, barrierB, kerbA, kerbB, pillar;
    Colour accent; // arches and banners
    // the air
    Colour horizon, zenith, ambientSky, ambientGround, sunColour;
    Vec3 sunDirection;
    float sunStrength = 0.75f, ambientStrength = 0.55f;
    float skyTint = 0.35f;
    float fogDistance = 420;
    int clouds = 14;
    Colour cloudColour{1, 1, 1, 1};
    bool night = false;
};

[[nodiscard]] const Palette& paletteOf(Theme t);

} // namespace world
} // namespace ht
