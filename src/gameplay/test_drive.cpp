#include "gameplay/test_drive.h"

#include <utility>

#include "state/keys.h"
#include "state/race_runs.h"
#include "state/scene_names.h"

namespace ht {

void TestDrive::start(Engine& e, const LevelData& level, std::string returnScene) {
    LevelSet set;
    // In both modes, so whatever mode the save was last in plays the course.
    for (auto& mode : set.modes)
        mode[0] = level;
    levels_ = std::move(set);
    returnScene_ = std::move(returnScene);
    lastOutcome_ = -1;
    e.loadScene(scenes::GamePlay);
}

bool TestDrive::finish(Engine& e, int outcome) {
    if (!on()) return false;
    lastOutcome_ = outcome;
    e.loadScene(returnScene_);
    return true;
}

TestDrive::Ending TestDrive::takeEnding(Engine& e) {
    Ending out;
    out.outcome = std::exchange(lastOutcome_, -1);
    const RaceRuns* runs = raceRuns(e);
    if (out.outcome == kOutcomeComplete && runs && runs->last) out.finishSteps = runs->last->finishSteps;
    return out;
}

void TestDrive::sceneLoaded(std::string_view name) {
    if (name != scenes::GamePlay) levels_.reset();
}

} // namespace ht
