#include "menus/level_best_times.h"

#include "gameplay/level_file.h"
#include "platform/ui/widgets.h"
#include "state/keys.h"
#include "state/mode_progress.h"
#include "state/race_runs.h"

namespace ht {

// Only a record of the level as its file now reads counts: one set on a course since changed
// is not this level's time.
void LevelBestTimes::onStart() {
    const int mode = playedMode(store(engine()));
    RecordStore* rs = records(engine());
    const LevelSet& levels = gameLevels(engine());
    for (std::size_t k = 0; k < labels.size(); ++k) {
        Text* label = labels[k];
        if (!label) continue;
        label->text.clear();
        if (!rs || k >= static_cast<std::size_t>(kLevelsPerMode)) continue;
        const auto& level = levels.modes[static_cast<std::size_t>(mode)][k];
        if (!level) continue;
        if (auto best = rs->best(mode, static_cast<int>(k), hashText(level->contentHash)))
            label->text = "BEST " + formatRaceTime(best->steps);
    }
}

} // namespace ht
