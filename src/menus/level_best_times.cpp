/*
 * Turns stored race records into the times and medals shown on the menus. A record is looked up
 * under a hash of the level's present content, and its step count is then weighed against the
 * level's medal times. Both scripts do this once, in onStart, so the labels do not follow a record
 * made while the screen is up.
 */
#include "menus/level_best_times.h"

#include "gameplay/author_runs.h"
#include "gameplay/level_file.h"
#include "platform/core/show.h"
#include "platform/ui/widgets.h"
#include "state/keys.h"
#include "state/mode_progress.h"
#include "state/race_runs.h"

namespace ht {

namespace {

// The record of level k as its file reads now.
std::optional<BestRun> currentBest(Engine& e, int mode, std::size_t k) {
    RecordStore* rs = records(e);
    // Checked before modes[mode][k] is read, as there may be more labels than levels; mode itself
    // must already be a valid index.
    if (!rs || k >= static_cast<std::size_t>(kLevelsPerMode)) return std::nullopt;
    const auto& level = gameLevels(e).modes[static_cast<std::size_t>(mode)][k];
    if (!level) return std::nullopt;
    return rs->best(mode, static_cast<int>(k), hashText(level->contentHash));
}

} // namespace

std::vector<Medal> levelMedals(Engine& e, int mode) {
    std::vector<Medal> out(static_cast<std::size_t>(kLevelsPerMode), Medal::None);
    for (std::size_t k = 0; k < out.size(); ++k) {
        const auto best = currentBest(e, mode, k);
        const auto times = best ? currentMedalTimes(e, mode, static_cast<int>(k)) : std::nullopt;
        if (times) out[k] = medalFor(best->steps, *times);
    }
    return out;
}

void LevelBestTimes::onStart() {
    const int mode = playedMode(store(engine()));
    const std::vector<Medal> won = levelMedals(engine(), mode);
    for (std::size_t k = 0; k < labels.size(); ++k) {
        Text* label = labels[k];
        if (!label) continue;
        // Cleared first, so a level without a record shows no time.
        label->text.clear();
        if (auto best = currentBest(engine(), mode, k)) label->text = "BEST " + formatRaceTime(best->steps);
    }
    for (std::size_t k = 0; k < medals.size(); ++k) {
        const Medal m = k < won.size() ? won[k] : Medal::None;
        objects::show(medals[k], m != Medal::None);
        if (!medals[k] || m == Medal::None) continue;
        if (auto* disc = medals[k]->get<Image>()) disc->colour = medalColour(m);
        if (k < medalTexts.size() && medalTexts[k]) medalTexts[k]->text = std::string(1, medalName(m)[0]);
    }
}

void ModeMedals::onStart() {
    int n[3] = {0, 0, 0};
    // Medals number from bronze 1 to gold 3, so 3 - m gives the slot in names and counts: gold
    // goes to 0, bronze to 2.
    for (Medal m : levelMedals(engine(), mode))
        if (m != Medal::None) ++n[3 - static_cast<int>(m)];
    const char* names[3] = {"GOLD", "SILVER", "BRONZE"};
    for (int i = 0; i < 3; ++i)
        if (counts[static_cast<std::size_t>(i)])
            counts[static_cast<std::size_t>(i)]->text = std::to_string(n[i]) + " " + names[i];
}

} // namespace ht
