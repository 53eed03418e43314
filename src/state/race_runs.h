#pragma once
// The run just driven, carried from the level to the results screen and to its replay, and
// the records service the level, the level screen and the results read best times from.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/store/record_store.h"

namespace ht {

struct FinishedRun {
    int mode = 0;
    int level = 0;
    std::string levelHash;                   // hashText() of the level file's content hash
    int outcome = -1;                        // the outcome code the level stored
    std::optional<std::int32_t> finishSteps; // set when the player reached the finish
    std::string place;                       // the player's place when the race ended: "1st" ...
    std::vector<std::uint8_t> recording;     // the encoded run (gameplay/run_recording.h)
    bool settled = false;                    // the results screen has paid and recorded it
    bool stunts = false;                     // stunts were scored (Stunts mode)
    std::int32_t stuntScore = 0;             // the stunt points of the run, up to its end
    int bestCombo = 0;                       // the longest combo of the run
};

// What the results screen showed on opening, so that coming back from the replay shows the
// same again without paying or writing anything.
struct ResultsShown {
    std::optional<std::int32_t> bestSteps; // the record after this run, if there is one
    bool newBest = false;
    int coinsEarned = 0;
    int totalBefore = 0;
    bool offerShown = false;
    // Medals: the one this run earned, the level's best now, the bonus paid for medals won for
    // the first time, and the next medal's time when there is one above the run's.
    int medal = 0;
    int levelMedal = 0;
    int medalBonus = 0;
    std::optional<std::int32_t> nextMedalSteps;
    std::optional<std::int32_t> authorSteps; // the author's time, the target once gold is won
    std::optional<std::int32_t> runSteps;    // this run's finishing time
    bool hasMedals = false; // the level has medal times (an author run for its file as it is)
    // Stunts: this run's points and the level's best stunt score after it.
    bool stunts = false;
    std::int32_t stuntScore = 0;
    std::int32_t stuntBest = 0;
    bool newStuntBest = false;
    int bestCombo = 0;
};

class RaceRuns {
public:
    std::optional<FinishedRun> last;
    bool replayNext = false;     // the next "GamePlay" load plays `last` back instead of a race
    bool backFromReplay = false; // the next "Game Over" shows `shown` again
    std::optional<ResultsShown> shown;
};

// The engine's services; null in engines that have none (small tests).
[[nodiscard]] inline RaceRuns* raceRuns(Engine& e) {
    return e.service<RaceRuns>();
}
[[nodiscard]] inline RecordStore* records(Engine& e) {
    return e.service<RecordStore>();
}

// "m:ss.mmm" of a time in physics steps of 1/60 s (milliseconds rounded).
[[nodiscard]] inline std::string formatRaceTime(std::int32_t steps) {
    const long long ms = (static_cast<long long>(steps < 0 ? 0 : steps) * 1000 + 30) / 60;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02lld.%03lld", ms / 60000, (ms / 1000) % 60, ms % 1000);
    return buf;
}

[[nodiscard]] inline std::string hashText(std::uint64_t h) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

} // namespace ht
