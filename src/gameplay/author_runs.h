#pragma once
// The author's runs: for each level, a run of the autopilot at full skill in a stated car,
// recorded as any race is and shipped in content/author_runs/. Its time sets the level's medal
// times and the run is the ghost "the author" drives. Each run is kept for the level file it
// was driven on (by its content hash): a level whose file has changed since has no author time
// until the runs are made again (hangtime --headless --make-author-runs).
//
//   content/author_runs/runs.json   {"runs": [{"level": "ramps_00", "car": 0, "carName": "Rookie",
//                                    "steps": 1234, "time": "0:20.567",
//                                    "levelHash": "0123456789abcdef", "file": "ramps_00.run"}, ...]}
//   content/author_runs/ramps_00.run  the recording (gameplay/run_recording.h)
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/medals.h"
#include "gameplay/run_recording.h"
#include "platform/core/engine.h"
#include "state/mode_progress.h"

namespace ht {

inline constexpr std::string_view kAuthorRunsFolder = "author_runs";
inline constexpr std::string_view kAuthorRunsIndex = "runs.json";
// What remakes the runs; every message about a stale or missing run names it.
inline constexpr std::string_view kMakeAuthorRunsCommand = "build/hangtime --headless --make-author-runs";

struct AuthorRun {
    int mode = 0;
    int level = 0;
    int car = 0; // the garage car it was driven in
    std::string carName;
    std::uint64_t levelHash = 0; // of the level file it was driven on
    std::int32_t steps = 0;      // finishing time in physics steps
    std::string file;            // the recording, beside the index
};

struct AuthorRuns {
    std::array<std::array<std::optional<AuthorRun>, kLevelsPerMode>, 2> modes;
    std::vector<std::string> errors; // the index refused, one line
    [[nodiscard]] const AuthorRun* find(int mode, int level) const;
};

// "ramps_00.run".
[[nodiscard]] std::string authorRunFileName(int mode, int level);
// Reads the index of `dir` (the author_runs folder). A missing index is no error (no medals);
// a damaged one is refused whole with one line.
[[nodiscard]] AuthorRuns loadAuthorRuns(const std::filesystem::path& dir);
// The index as the tool writes it.
[[nodiscard]] std::string authorRunsIndexText(const AuthorRuns& runs);

struct AuthorRecording {
    std::optional<RunRecording> run;
    std::vector<std::uint8_t> bytes;
    std::string error;
};
// The recording of `run`, checked against what the index says of it.
[[nodiscard]] AuthorRecording loadAuthorRecording(const std::filesystem::path& dir, const AuthorRun& run);

// The author runs of the engine's content, read once per Content.
[[nodiscard]] const AuthorRuns& gameAuthorRuns(Engine& engine);
[[nodiscard]] std::filesystem::path authorRunsDir(Engine& engine);
// The author run of the level as its file reads now (`levelHash`); none when there is none or
// it was made for another version of the file.
[[nodiscard]] const AuthorRun* currentAuthorRun(Engine& engine, int mode, int level, std::uint64_t levelHash);
// The level's medal times as its file reads now, from its author run.
[[nodiscard]] std::optional<MedalTimes> currentMedalTimes(Engine& engine, int mode, int level);

} // namespace ht
