#pragma once
// Making and checking the author's runs (gameplay/author_runs.h):
//   hangtime --headless --make-author-runs    drives every level's run again and rewrites the
//                                             runs that came out otherwise (a changed level, a
//                                             changed autopilot); the others are left untouched
//   hangtime --headless --check-author-runs   drives them again and fails, naming the level and
//                                             the command that remakes them, when a stored run
//                                             is missing, made for another version of its level
//                                             file, or not what the drive gives to the step
// Levels are driven in parallel, each in a process of its own (the scripts' statics are one
// per process).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "scenes/game_host.h"

namespace ht {

// The car each level's author drives: one a player could have bought by the time the level
// opens (every first clear pays 7000 coins), so its medals can be won in a car of that class.
[[nodiscard]] int authorCar(int mode, int level);

struct AuthorDrive {
    std::vector<std::uint8_t> recording; // encoded, as shipped
    std::int32_t steps = 0;              // finishing time
    std::string error;                   // why there is no run
    double simulatedSeconds = 0;
};

// What a drive may change of the game it drives in (the survey's driver); nothing for the author.
using DriveSetup = std::function<void(HostOptions&, ProgressStore&)>;

// One author run, driven headless on the content in `contentDir`.
[[nodiscard]] AuthorDrive driveAuthorRun(const std::filesystem::path& contentDir, int mode, int level,
                                         int car, const DriveSetup& setup = {});

// The command-line tools; return the exit code.
int makeAuthorRuns(const CommandLine& options, std::ostream& out, std::ostream& err);
int checkAuthorRuns(const CommandLine& options, std::ostream& out, std::ostream& err);
// hangtime --headless --medal-survey: every level driven in its author's car by the player's
// autopilot at the command line's --skill and --seed (and as `setup` makes it), with the medal
// each time earns and the share of levels of each medal: what
// the medal margins are set by.
int surveyMedals(const CommandLine& options, std::ostream& out, std::ostream& err,
                 const DriveSetup& setup = {});

} // namespace ht
