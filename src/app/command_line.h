#pragma once
// The command line of the hangtime executable. Parsing never exits: it returns the options or
// one clear error line, and main decides (exit code 2 for a bad option).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "gameplay/autopilot_mistakes.h"
#include "platform/ads/ads_mode.h"

namespace ht {

struct PressAt {
    std::string button; // object name
    float seconds = 0;  // game time
};

// A press-and-release button (gas, brake, steering, boost) held down from `start` to `end`
// seconds of game time.
struct HoldAt {
    std::string button; // object name
    float start = 0, end = 0;
};

// A picture of the window saved as PNG once the game time reaches `seconds`.
struct ScreenshotAt {
    std::string path;
    float seconds = 0;
};

struct SetValue {
    std::string key;
    std::variant<std::int32_t, float> value;
};

// A level named on the command line: mode code and level index (from 0).
struct LevelRef {
    int mode = 0;
    int level = 0;
    bool author = false; // the level's author run, not the player's best ("ramps:4:author")
};

struct CommandLine {
    bool headless = false;
    bool help = false;
    std::optional<float> seconds;
    std::optional<long long> frames;
    std::optional<std::string> save;
    std::uint64_t seed = 1;
    bool log = false;
    std::optional<std::string> scene;
    std::vector<PressAt> presses;
    std::vector<HoldAt> holds;
    bool autopilot = false;                 // in the window: the autopilot drives the player's car
    std::optional<float> skill;             // the autopilot's skill, 0 to 1
    std::vector<AutopilotMistake> mistakes; // scripted on top of the autopilot
    std::vector<SetValue> sets;
    bool dump = false;
    AdsMode ads = AdsMode::Default;
    bool autoplay = false;
    int runs = 1;
    int runsPerDay = 0; // with --autoplay: a new calendar day every N runs (0: the real clock)
    std::vector<ScreenshotAt> screenshots;
    std::optional<std::pair<int, int>> windowSize; // pixels
    bool records = false;                          // print every best time and exit
    std::optional<std::string> importCourse;       // a level file to keep among the player's courses
    std::optional<LevelRef> replay;                // play that level's best run back and print its time
    bool makeAuthorRuns = false;                   // drive the author runs again, rewrite what changed
    bool checkAuthorRuns = false;                  // drive them again, fail on any difference
    bool medalSurvey = false;                      // the medals the player's autopilot takes
};

struct ParseResult {
    CommandLine options;
    std::optional<std::string> error; // set: print it and exit with code 2
};

[[nodiscard]] ParseResult parseCommandLine(const std::vector<std::string>& args);
// The frames a run of `seconds` of game time takes at the fixed frame time (1/60 s).
[[nodiscard]] long long framesFor(double seconds);
[[nodiscard]] std::string usageText();

} // namespace ht
