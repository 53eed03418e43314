#pragma once
// Level files (content/levels/<mode>_<NN>.json): the course pieces, trigger volumes, spawn
// point, opponents with their start places and paths, and the countdown's start values of one
// level. The format is described in content/README.md. Every file is checked as a whole when
// it is read; a file with any problem is refused with messages that name the file, the place
// in it (a JSON pointer such as /pieces/3/size) and the problem.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/content_dir.h"
#include "platform/core/math.h"
#include "state/mode_progress.h" // kLevelsPerMode

namespace ht {

class Engine;

// Bounds on one level, far above what a course needs: a file past them is refused, so that a
// damaged or hostile file cannot make loading or unloading a level take minutes.
inline constexpr std::size_t kMaxLevelPathPoints = 10000; // the racing line and each opponent's path
inline constexpr std::size_t kMaxLevelPieces = 5000;
inline constexpr std::size_t kMaxLevelVolumes = 2000;
inline constexpr std::size_t kMaxLevelOpponents = 16; // the two racers and the boost-zone cars

struct LevelPose {
    Vec3 position;
    Vec3 rotation; // Euler degrees (pitch, yaw, roll)
};

// A course piece. Box, Ramp and Cylinder are plain solids; the others are the stunt kit
// (content/README.md describes each one's shape, frame and numbers; src/gameplay/kit/ builds
// its look and collider).
struct LevelPiece {
    enum class Kind {
        Box,
        Ramp,
        Cylinder,
        // wedge ramps: width x height x length, rising along +Z from the piece's origin
        Kicker,
        Launch,
        TableTop,
        StepUp,
        QuarterPipe,
        HalfPipe,
        Loop,
        Bank,
        Tunnel,
        Ring,
        Plank,
        // moving obstacles, driven by the race's time (the seconds since GO)
        Hammer,
        Slider,
        Spinner,
        Lift,
        Drawbridge,
    };
    Kind kind = Kind::Box;
    LevelPose pose;
    Vec3 size{1, 1, 1}; // width (x), height (y), length (z)
    Colour colour{0.6f, 0.6f, 0.6f, 1};
    // Bank: degrees turned over its length (positive: to the right) and the tilt across it.
    float angle = 0;
    float bank = 0;
    // Loop: how far the way out lies to the right of the way in, metres.
    float offset = 0;
    // Moving pieces: seconds per cycle, seconds into the cycle at GO, and how
    // far it moves (metres for Slider and Lift, degrees for Hammer and Drawbridge; Spinner
    // turns a full circle each cycle).
    float period = 4;
    float phase = 0;
    float travel = 0;

    [[nodiscard]] bool moving() const { return kind >= Kind::Hammer; }
};

// The piece kinds as level files name them ("box", "kicker", "loop", ...).
[[nodiscard]] const char* pieceKindName(LevelPiece::Kind kind);
inline constexpr int kPieceKindCount = static_cast<int>(LevelPiece::Kind::Drawbridge) + 1;

struct LevelVolume {
    std::string
        tag; // "GameOver", "FinishPlace", "SpeedDown", "SpeedUp", "SavePoint", "Box", "speedbraker", "AINOS"
    LevelPose pose;
    Vec3 size{1, 1, 1};
    int speedValue = 0; // SpeedDown only, km/h
    Colour colour{1, 1, 1, 0.25f};
};

// An opponent's car, as the garage's stat bars (0 to 1) describe a car.
struct LevelRivalCar {
    float acceleration = 0.5f;
    float topSpeed = 0.5f;
    float handling = 0.5f;
};

// A start place given on the grid: metres ahead of the player's spawn (negative: behind) and
// to its right (negative: left), facing the way the player faces.
struct LevelGridPlace {
    float ahead = 0;
    float side = 0;
};

struct LevelOpponent {
    std::string tag; // "AIPlayer1", "AIPlayer2" or "AIPlayer"
    LevelPose start; // from "start", or worked out from "grid" and the spawn
    std::optional<LevelGridPlace> grid;
    float maxSpeed = 60; // km/h
    // The rival's speed unit: every limit it is given (its start limit, the speed zones'
    // values) is driven at pace times that many km/h.
    float pace = 1;
    LevelRivalCar car;
    bool boost = false; // the car has a boost (boost zones need one; rivals use it themselves)
    Colour colour{0.9f, 0.2f, 0.2f, 1};
    std::vector<Vec3> path; // empty: the level's path
};

// How the level's rivals race as a whole.
struct LevelRivals {
    // The catch-up: a rival far behind the player drives up to this share faster, one far
    // ahead up to this share slower (0 switches it off).
    float catchUp = 0.06f;
};
// The strongest catch-up a level may ask for.
inline constexpr float kMaxRivalCatchUp = 0.15f;

struct LevelData {
    std::string file;              // as given to the loader, for messages
    std::uint64_t contentHash = 0; // of the file's text: records are kept per course
    int mode = 0;                  // 0 Ramps, 1 Stunts
    int index = 0;                 // level index within the mode
    std::string name;
    std::string theme;              // empty: none given (the place is then chosen from the name)
    float minutes = 1, seconds = 0; // countdown start values
    std::optional<float> skySpeed;  // hue cycles per second; none: a still sky
    LevelPose spawn;                // the player's start and first spawn point
    std::vector<Vec3> path;         // the racing line (autopilot and opponents)
    std::vector<LevelPiece> pieces;
    std::vector<LevelVolume> volumes;
    std::vector<LevelOpponent> opponents;
    LevelRivals rivals;

    [[nodiscard]] const LevelVolume* finish() const;
    [[nodiscard]] const LevelOpponent* opponent(std::string_view tag) const;
};

struct LevelLoad {
    std::optional<LevelData> level;  // set only when the file has no problem at all
    std::vector<std::string> errors; // "file: /place: problem"
};

// The mark of a level file's content (FNV-1a of its bytes).
[[nodiscard]] std::uint64_t levelContentHash(std::string_view text);

// Checks and reads one level from text; `file` names it in messages and, by its name
// (ramps_03.json), gives the mode and index it must describe.
[[nodiscard]] LevelLoad parseLevel(std::string_view text, const std::string& file);
[[nodiscard]] LevelLoad loadLevelFile(const std::filesystem::path& path);

// File name of a level: ramps_00.json ... stunts_19.json.
[[nodiscard]] std::string levelFileName(int mode, int index);

// Every level of both modes found in a directory. Slot k of a mode holds level k; a missing or
// refused level is empty. Problems are collected, one line each.
struct LevelSet {
    std::array<std::array<std::optional<LevelData>, kLevelsPerMode>, 2> modes;
    std::vector<std::string> errors;
    [[nodiscard]] int count(int mode) const;
    // The level that index k of a mode plays: level k when it exists, else the last existing
    // level of the mode; nullptr when the mode has none.
    [[nodiscard]] const LevelData* playable(int mode, int k) const;
};
[[nodiscard]] LevelSet loadLevelSet(const std::filesystem::path& dir);

// The levels of the engine's content, read once per Content.
[[nodiscard]] const LevelSet& gameLevels(Engine& engine);

} // namespace ht
