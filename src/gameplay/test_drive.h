#pragma once
// A drive of a course from the level editor. While one is on, the level scene races that course
// (the game's level set is the course alone) and the race's end goes back to the editor instead
// of the results: nothing is paid, no record is kept, no level is unlocked. Loading any scene
// other than the level or the editor ends it (the pause's HOME, say).
#include <cstdint>
#include <optional>
#include <string>

#include "gameplay/level_file.h"
#include "platform/core/engine.h"

namespace ht {

class TestDrive : public EngineSystem {
public:
    // Races `level` from the next load of the level scene on; its end loads `returnScene`.
    void start(Engine& e, const LevelData& level, std::string returnScene);
    [[nodiscard]] bool on() const { return levels_.has_value(); }
    // The level set the game plays while the drive is on, else null.
    [[nodiscard]] const LevelSet* levels() const { return levels_ ? &*levels_ : nullptr; }

    // The race is over with `outcome` (the level's outcome code): back to the editor. False
    // when no drive is on, so the caller goes on to the results.
    bool finish(Engine& e, int outcome);
    // How the last drive ended, told once: its outcome code (-1 when there is nothing new) and,
    // when the car reached the finish, the time it took in physics steps.
    struct Ending {
        int outcome = -1;
        std::optional<std::int32_t> finishSteps;
    };
    Ending takeEnding(Engine& e);

    void sceneLoaded(std::string_view name) override;

private:
    std::optional<LevelSet> levels_;
    std::string returnScene_;
    int lastOutcome_ = -1;
};

} // namespace ht
