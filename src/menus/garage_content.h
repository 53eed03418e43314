#pragma once
// The garage's build data: the cars (stat bars, driving numbers, price, body look) and the
// driver characters (skin, price), read from content/cars.json and content/characters.json.
// Each file is checked as a whole; a refused file names the file, the place in it and the
// problem, and nothing of it is used.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "menus/car_selection_script.h"
#include "platform/core/math.h"
#include "platform/render/render.h"

namespace ht {

class GarageContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The car's physical numbers as the content file gives them. The level builds its controller
// from the bars and the mass (the vehicle package's own CarTuning); the rest documents the
// car and keeps the file honest. Named apart from that CarTuning on purpose: two classes of
// one name in one namespace would share inline members at link time.
struct CarTuningData {
    float massKg = 1200;
    float engineForceN = 6000; // drive force at full throttle, split over the driven wheels
    float brakeForceN = 300;   // per wheel
    float topSpeedKmh = 160;
    float maxSteerDeg = 30; // front wheel lock at low speed
    float grip = 2.0f;      // tyre friction slip
    float toughness = 1.0f; // 0.5 .. 2: how much a hit takes out of the car (the damage bar)
};

enum class BodyStyle {
    Hatch,
    Coupe,
    Muscle,
    Pickup,
    Buggy,
    Truck,
    Van,
    Formula,
    Kei,
    Rally,
    Fastback,
    Sedan,
    Wagon,
    Gt,
    Monster,
    Roadster,
    Proto,
    Wedge
};

// Optional touches on top of a body style ("look"."shape" in cars.json); unset values keep
// the style's own.
struct CarShape {
    std::optional<float> nose;         // top of the front face, as a share of the body's height
    std::optional<float> tail;         // the same at the back
    std::optional<float> roof;         // metres added to the roof height (negative: lower)
    std::optional<float> rake;         // windscreen lean, metres
    std::optional<float> rearRake;     // rear window lean, metres
    std::optional<float> flare;        // wheel arch flares, metres out of the body
    std::optional<std::string> wing;   // "none", "lip", "wing", "tall"
    std::optional<std::string> stripe; // "none", "centre", "twin", "side"
    std::vector<std::string>
        extras; // "hoodScoop", "roofLights", "bullBar", "exhausts", "roofRack", "rollCage"
};

// How a car looks: the body style and its sizes (the body box is also the car's collider in
// a level), colours and wheels. car_model.h turns it into meshes.
struct CarLook {
    BodyStyle style = BodyStyle::Coupe;
    Colour body{0.8f, 0.1f, 0.1f, 1};
    Colour accent{1, 1, 1, 1};
    Colour glass{0.15f, 0.22f, 0.30f, 1};
    Vec3 bodySize{1.8f, 0.55f, 4.0f}; // width, height, length in metres
    Vec3 cabinSize{1.5f, 0.45f, 1.8f};
    float cabinOffset = -0.2f; // along the length, from the body centre (negative: back)
    float wheelRadius = 0.34f;
    float wheelWidth = 0.25f;
    bool spoiler = false;
    CarShape shape;
};

struct CarEntry {
    std::string name;
    CarsData bars;
    CarTuningData tuning;
    int price = 0;
    CarLook look;
};

struct CharacterEntry {
    std::string name;
    int price = 0;
    Texture skin; // named "skin/<name>" once registered
    Colour suit{0.2f, 0.3f, 0.8f, 1};
};

inline constexpr std::size_t kMinCars = 24; // the daily reward's car groups reach car 23
inline constexpr std::size_t kMaxCars = 41; // video counters exist for cars 0 to 40
inline constexpr std::size_t kCharacters = 7;

// Throw GarageContentError; `source` names the text in messages (usually its path).
[[nodiscard]] std::vector<CarEntry> parseCars(std::string_view text, std::string_view source);
[[nodiscard]] std::vector<CharacterEntry> parseCharacters(std::string_view text, std::string_view source);
[[nodiscard]] std::vector<CarEntry> loadCars(const std::filesystem::path& file);
[[nodiscard]] std::vector<CharacterEntry> loadCharacters(const std::filesystem::path& file);
// cars.json and characters.json of the game's content folder (contentDir()).
[[nodiscard]] std::filesystem::path defaultCarsPath();
[[nodiscard]] std::filesystem::path defaultCharactersPath();

struct GarageContent {
    std::vector<CarEntry> cars;
    std::vector<CharacterEntry> characters;
    // Set when a shipped file was refused: the message, and the stand-in in use instead
    // (one free car, one free driver), so the menus still work.
    std::optional<std::string> problem;
};

// The cars and drivers of the engine's content, read and checked once per Content. Never throws.
[[nodiscard]] const GarageContent& garageContent(Engine& engine);
// cars.json and characters.json of `dir`, checked; a refused file gives the stand-ins.
[[nodiscard]] GarageContent loadGarageContent(const std::filesystem::path& dir);
// The shared skin texture of a character (registered in the engine's resources).
[[nodiscard]] const Texture* characterSkin(Engine& engine, const CharacterEntry& c);

} // namespace ht
