/*
 * Decides which place a level is set in and supplies the colours and shapes for it. themeOf tries
 * the level's own theme name first, then the words of its title, then a fixed table picked by mode
 * and index, so it has an answer for any level. paletteOf turns that answer into a Palette from an
 * array filled once, on the first call, and shared afterwards. Names are matched by searching a
 * table, while palettes are indexed by the enum's numeric value, so the enum's order and the array
 * size of 8 have to stay in step.
 */
#include "gameplay/world/theme.h"

#include <array>
#include <cctype>

#include "gameplay/level_file.h"

namespace ht::world {

namespace {

// One row serves both directions: themeFromName searches by name, themeName by theme.
struct Named {
    const char* name;
    Theme theme;
};
// Row order matters only to themeNameList, since lookups compare values. The count of 8 is
// repeated in makePalettes and paletteOf, so a new theme has to raise it in all three places.
constexpr std::array<Named, 8> kNames{{{"canyon", Theme::Canyon},
                                       {"desert", Theme::Desert},
                                       {"countryside", Theme::Countryside},
                                       {"seaside", Theme::Seaside},
                                       {"city", Theme::City},
                                       {"nightcity", Theme::NightCity},
                                       {"quarry", Theme::Quarry},
                                       {"snow", Theme::Snow}}};

// Words in a level's title that say where it is.
struct Hint {
    // Has to be lower case, because themeOf lowers the title before searching it.
    const char* word;
    Theme theme;
};
// Earlier rows win over later ones wherever the words stand in the title: "City Night" is
// NightCity because "night" is tried before "city", and "Snow Canyon" is a canyon. A word also
// matches as the beginning of a longer one, so "sea" covers "seaside" and "ice" would match
// "iceberg".
constexpr std::array<Hint, 30> kHints{{
    {"night", Theme::NightCity},    {"neon", Theme::NightCity},
    {"canyon", Theme::Canyon},      {"gorge", Theme::Canyon},
    {"ridge", Theme::Canyon},       {"razor", Theme::Canyon},
    {"desert", Theme::Desert},      {"dune", Theme::Desert},
    {"sand", Theme::Desert},        {"mesa", Theme::Desert},
    {"farm", Theme::Countryside},   {"field", Theme::Countryside},
    {"meadow", Theme::Countryside}, {"country", Theme::Countryside},
    {"sea", Theme::Seaside},        {"beach", Theme::Seaside},
    {"coast", Theme::Seaside},      {"harbour", Theme::Seaside},
    {"pier", Theme::Seaside},       {"roof", Theme::City},
    {"skyline", Theme::City},       {"city", Theme::City},
    {"street", Theme::City},        {"tower", Theme::City},
    {"quarry", Theme::Quarry},      {"girder", Theme::Quarry},
    {"crane", Theme::Quarry},       {"snow", Theme::Snow},
    {"ice", Theme::Snow},           {"ascent", Theme::Snow},
}};

// Lowers a copy, leaving the caller's text as it is. The cast to unsigned char is needed because
// tolower is undefined for negative values, which plain char can hold for bytes outside ASCII.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Alpha is fixed at 1, the ordinary lit surface; the world builder marks glowing faces with alpha
// 0.
constexpr Colour rgb(float r, float g, float b) {
    return {r, g, b, 1};
}

// The starting point shared by all the themes. It leaves the three ground colours, the horizon and
// the zenith unset, so a new theme has to give them itself; numbers left out here, such as hills
// (40) or clouds (14), keep the defaults from the struct.
Palette basePalette() {
    Palette p;
    p.roadTop = rgb(0.23f, 0.23f, 0.25f);
    p.roadSide = rgb(0.58f, 0.56f, 0.53f);
    p.roadEdgeLine = rgb(0.95f, 0.95f, 0.92f);
    p.roadCentreLine = rgb(0.98f, 0.8f, 0.18f);
    p.barrierA = rgb(0.86f, 0.16f, 0.13f);
    p.barrierB = rgb(0.96f, 0.96f, 0.96f);
    p.kerbA = rgb(0.88f, 0.12f, 0.1f);
    p.kerbB = rgb(0.97f, 0.97f, 0.97f);
    p.pillar = rgb(0.66f, 0.64f, 0.6f);
    p.accent = rgb(0.98f, 0.45f, 0.08f);
    p.ambientSky = rgb(0.8f, 0.86f, 0.95f);
    p.ambientGround = rgb(0.6f, 0.55f, 0.48f);
    p.sunColour = rgb(1.0f, 0.95f, 0.85f);
    p.sunDirection = {0.45f, 0.62f, -0.55f};
    // Replaces the struct's default of 0.35 for the themes that don't set their own.
    p.skyTint = 0.28f;
    return p;
}

// Fills all the slots with the base first, then lets each theme overwrite what differs. Slots are
// addressed through the enum, so the order of the blocks is free except that the night city has to
// follow the city it copies.
std::array<Palette, 8> makePalettes() {
    std::array<Palette, 8> all{};
    for (Palette& p : all)
        p = basePalette();

    Palette& canyon = all[static_cast<std::size_t>(Theme::Canyon)];
    canyon.groundLow = rgb(0.78f, 0.46f, 0.28f);
    canyon.groundHigh = rgb(0.66f, 0.33f, 0.2f);
    canyon.groundAccent = rgb(0.9f, 0.68f, 0.45f);
    canyon.hills = 110;
    // The land starts to rise 45 m from the racing line, and Land::height gives this theme a short
    // slope of 60 m, so the walls reach full height at 105 m.
    canyon.flatRadius = 45;
    canyon.roadSide = rgb(0.6f, 0.48f, 0.4f);
    canyon.pillar = rgb(0.62f, 0.5f, 0.42f);
    canyon.horizon = rgb(0.99f, 0.83f, 0.64f);
    canyon.zenith = rgb(0.3f, 0.52f, 0.86f);
    canyon.ambientGround = rgb(0.75f, 0.5f, 0.35f);
    canyon.sunColour = rgb(1.0f, 0.9f, 0.74f);
    canyon.fogDistance = 560;
    canyon.clouds = 8;

    Palette& desert = all[static_cast<std::size_t>(Theme::Desert)];
    desert.groundLow = rgb(0.93f, 0.8f, 0.55f);
    desert.groundHigh = rgb(0.86f, 0.66f, 0.42f);
    desert.groundAccent = rgb(0.78f, 0.6f, 0.4f);
    desert.hills = 28;
    desert.flatRadius = 55;
    desert.horizon = rgb(0.97f, 0.91f, 0.76f);
    desert.zenith = rgb(0.26f, 0.54f, 0.9f);
    desert.ambientGround = rgb(0.82f, 0.68f, 0.48f);
    desert.sunDirection = {0.2f, 0.85f, -0.45f};
    desert.fogDistance = 650;
    desert.clouds = 5;

    Palette& country = all[static_cast<std::size_t>(Theme::Countryside)];
    country.groundLow = rgb(0.45f, 0.68f, 0.3f);
    country.groundHigh = rgb(0.33f, 0.56f, 0.26f);
    country.groundAccent = rgb(0.72f, 0.74f, 0.32f);
    country.hills = 50;
    country.flatRadius = 60;
    country.horizon = rgb(0.84f, 0.91f, 0.97f);
    country.zenith = rgb(0.27f, 0.53f, 0.92f);
    country.ambientGround = rgb(0.45f, 0.58f, 0.35f);
    country.clouds = 20;

    Palette& sea = all[static_cast<std::size_t>(Theme::Seaside)];
    sea.groundLow = rgb(0.12f, 0.5f, 0.72f);
    sea.groundHigh = rgb(0.93f, 0.85f, 0.62f);
    sea.groundAccent = rgb(0.46f, 0.7f, 0.36f);
    // With water, groundLow colours the sheet of sea and groundHigh the sand of its bed and shore.
    sea.water = true;
    sea.hills = 45;
    sea.flatRadius = 60;
    sea.roadSide = rgb(0.9f, 0.88f, 0.82f);
    sea.barrierA = rgb(0.1f, 0.42f, 0.8f);
    sea.kerbA = rgb(0.1f, 0.42f, 0.8f);
    sea.horizon = rgb(0.86f, 0.93f, 0.98f);
    sea.zenith = rgb(0.18f, 0.5f, 0.9f);
    sea.ambientGround = rgb(0.45f, 0.6f, 0.7f);
    sea.clouds = 16;

    Palette& city = all[static_cast<std::size_t>(Theme::City)];
    city.groundLow = rgb(0.32f, 0.33f, 0.35f);
    city.groundHigh = rgb(0.55f, 0.55f, 0.56f);
    city.groundAccent = rgb(0.38f, 0.56f, 0.32f);
    // Makes Land::height return one flat level and changes the meaning of the ground colours: low
    // is streets, high is pavement, accent is the odd park.
    city.cityGrid = true;
    city.hills = 0;
    city.pillar = rgb(0.6f, 0.6f, 0.62f);
    city.barrierA = rgb(0.98f, 0.78f, 0.08f);
    city.barrierB = rgb(0.14f, 0.14f, 0.15f);
    city.accent = rgb(0.15f, 0.55f, 0.95f);
    city.horizon = rgb(0.84f, 0.87f, 0.92f);
    city.zenith = rgb(0.32f, 0.52f, 0.85f);
    city.ambientGround = rgb(0.5f, 0.5f, 0.52f);
    city.fogDistance = 440;
    city.clouds = 12;

    Palette& night = all[static_cast<std::size_t>(Theme::NightCity)];
    // Takes over the finished city, so this has to stay after the last city line and before the
    // first night one. What is not set again below, such as cityGrid, the zero hills and the
    // pillar colour, follows any change made to the city.
    night = city;
    night.groundLow = rgb(0.1f, 0.1f, 0.13f);
    night.groundHigh = rgb(0.2f, 0.2f, 0.25f);
    night.groundAccent = rgb(0.12f, 0.22f, 0.18f);
    night.roadTop = rgb(0.16f, 0.16f, 0.2f);
    night.roadSide = rgb(0.3f, 0.3f, 0.36f);
    night.barrierA = rgb(1.0f, 0.2f, 0.6f);
    night.barrierB = rgb(0.2f, 0.9f, 1.0f);
    night.kerbA = rgb(1.0f, 0.2f, 0.6f);
    night.accent = rgb(1.0f, 0.25f, 0.7f);
    night.horizon = rgb(0.3f, 0.2f, 0.42f);
    night.zenith = rgb(0.03f, 0.04f, 0.14f);
    night.ambientSky = rgb(0.45f, 0.5f, 0.85f);
    night.ambientGround = rgb(0.35f, 0.25f, 0.4f);
    night.sunColour = rgb(0.65f, 0.75f, 1.0f);
    night.sunDirection = {-0.4f, 0.7f, -0.5f};
    // Less sun and more ambient light than the struct's 0.75 and 0.55, so shaded sides stay
    // readable.
    night.sunStrength = 0.5f;
    night.ambientStrength = 0.7f;
    night.skyTint = 0.16f;
    night.fogDistance = 420;
    night.clouds = 7;
    night.cloudColour = rgb(0.32f, 0.3f, 0.45f);
    // Read by the world builder to light windows and boards, hide the sun's disc and weaken
    // shadows.
    night.night = true;

    Palette& quarry = all[static_cast<std::size_t>(Theme::Quarry)];
    quarry.groundLow = rgb(0.7f, 0.66f, 0.58f);
    quarry.groundHigh = rgb(0.58f, 0.53f, 0.47f);
    quarry.groundAccent = rgb(0.84f, 0.72f, 0.44f);
    // Land::height rounds the hills down to steps of 9 m: a peak of 70 * 1.2 = 84 m becomes 81 m
    // before the small ripple is added.
    quarry.terraces = true;
    quarry.hills = 70;
    quarry.flatRadius = 55;
    quarry.barrierA = rgb(0.98f, 0.76f, 0.08f);
    quarry.barrierB = rgb(0.12f, 0.12f, 0.12f);
    quarry.kerbA = rgb(0.98f, 0.76f, 0.08f);
    quarry.kerbB = rgb(0.12f, 0.12f, 0.12f);
    quarry.accent = rgb(0.98f, 0.76f, 0.08f);
    quarry.horizon = rgb(0.92f, 0.9f, 0.84f);
    quarry.zenith = rgb(0.38f, 0.57f, 0.84f);
    quarry.ambientGround = rgb(0.65f, 0.6f, 0.52f);
    quarry.clouds = 12;

    Palette& snow = all[static_cast<std::size_t>(Theme::Snow)];
    snow.groundLow = rgb(0.92f, 0.95f, 0.99f);
    snow.groundHigh = rgb(0.82f, 0.87f, 0.95f);
    snow.groundAccent = rgb(0.55f, 0.6f, 0.68f);
    snow.hills = 95;
    snow.flatRadius = 55;
    snow.roadSide = rgb(0.62f, 0.66f, 0.72f);
    snow.accent = rgb(0.1f, 0.5f, 0.95f);
    snow.horizon = rgb(0.9f, 0.93f, 0.99f);
    snow.zenith = rgb(0.42f, 0.6f, 0.9f);
    snow.ambientSky = rgb(0.8f, 0.86f, 1.0f);
    snow.ambientGround = rgb(0.8f, 0.84f, 0.92f);
    snow.sunDirection = {0.6f, 0.38f, -0.55f};
    snow.sunColour = rgb(1.0f, 0.9f, 0.8f);
    snow.fogDistance = 480;
    snow.clouds = 16;
    return all;
}

} // namespace

// The match is exact and case-sensitive: "Canyon" or an empty name gives nullopt, which themeOf
// takes as no theme given.
std::optional<Theme> themeFromName(std::string_view name) {
    for (const Named& n : kNames)
        if (name == n.name) return n.theme;
    return std::nullopt;
}

// The fallback is reached only by a value outside the table, so the result is never null. The
// returned pointer is to a string literal and needs no freeing.
const char* themeName(Theme t) {
    for (const Named& n : kNames)
        if (n.theme == t) return n.name;
    return "countryside";
}

std::string themeNameList() {
    std::string out;
    for (const Named& n : kNames) {
        if (!out.empty()) out += ", ";
        out += n.name;
    }
    return out;
}

Theme themeOf(const LevelData& level) {
    if (auto t = themeFromName(level.theme)) return *t;
    // Each occurrence of a word is tried, not just the first: in "Oversea Sea Road" the "sea" at 4
    // follows a letter and is passed over, the one at 8 follows a space and counts.
    const std::string title = lower(level.name);
    // A hint counts at the start of a word: "Rooftops" is a city, "Sky Bridge" no ridge.
    for (const Hint& h : kHints)
        for (std::size_t at = title.find(h.word); at != std::string::npos; at = title.find(h.word, at + 1))
            if (at == 0 || !std::isalpha(static_cast<unsigned char>(title[at - 1]))) return h.theme;
    // Used for mode 0; the table below serves the other modes. Both need six entries to match the
    // remainder taken below.
    static constexpr std::array<Theme, 6> ramps{Theme::Countryside, Theme::Desert, Theme::Seaside,
                                                Theme::Canyon,      Theme::Snow,   Theme::Quarry};
    static constexpr std::array<Theme, 6> stunts{Theme::City,      Theme::Canyon, Theme::Quarry,
                                                 Theme::NightCity, Theme::Snow,   Theme::Seaside};
    // A negative index is taken as 0 before the cast, which would otherwise turn it into a huge
    // number. Index 7 gives k = 1: Desert in mode 0, Canyon in the other modes.
    const auto k = static_cast<std::size_t>(level.index < 0 ? 0 : level.index) % 6;
    return level.mode == 0 ? ramps[k] : stunts[k];
}

// The array is built on the first call, which the language makes safe across threads, and lives
// until the program ends, so callers such as Land may keep the reference.
const Palette& paletteOf(Theme t) {
    static const std::array<Palette, 8> all = makePalettes();
    return all[static_cast<std::size_t>(t)];
}

} // namespace ht::world
