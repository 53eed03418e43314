#include "results/game_over_script.h"

#include <algorithm>
#include <cstdint>

#include "menus/ad_requests.h"
#include "menus/stars_rate.h"
#include "platform/core/show.h"
#include "platform/device/device.h"
#include "results/race_results.h"
#include "rewards/coins.h"
#include "state/keys.h"
#include "state/mode_progress.h"
#include "state/scene_names.h"

namespace ht {

namespace {
using objects::show;
} // namespace

bool GameOverScript::payFirstClear(Engine& e) {
    ProgressStore& s = store(e);
    // The level that was played: an edited index beyond the mode's levels played its last one.
    const int k = playedLevel(s);
    // A negative (edited) count reads as 0, or level 0 would be paid on every clear.
    const ModeProgress progress = modeProgress(s);
    if (k < progress.highest) return false; // already cleared: pays nothing
    // The caller's batch (settleRun) makes the coins and the next level land together.
    addCoins(s, kFirstClearCoins);
    s.setInt(progress.key, saturatingAdd(progress.highest, 1));
    return true;
}

ResultsShown GameOverScript::settleRun(Engine& e, FinishedRun* run) {
    ProgressStore& s = store(e);
    RecordStore* rs = records(e);
    ResultsShown r;
    r.totalBefore = s.getInt(keys::TotalCoins);
    const bool complete = s.getInt(keys::GameStatus) == kOutcomeComplete;
    {
        // The payment and the record land in the save together or not at all.
        StoreBatch batch(s);
        if (complete) payFirstClear(e);
        if (complete && run && run->outcome == kOutcomeComplete && run->finishSteps && rs) {
            const UtcDateTime now = device(e).utcNow();
            BestRun best{run->mode, run->level, run->levelHash, *run->finishSteps,
                         recordDate(now.year, now.month, now.day, now.hour, now.minute, now.second)};
            r.newBest = rs->offer(best, run->recording);
        }
    }
    r.coinsEarned =
        static_cast<int>(std::max<std::int64_t>(0, std::int64_t{s.getInt(keys::TotalCoins)} - r.totalBefore));
    if (run && rs)
        if (auto b = rs->best(run->mode, run->level, run->levelHash)) r.bestSteps = b->steps;
    if (run) run->settled = true;
    return r;
}

void GameOverScript::onStart() {
    show(TimeUpUI, false);
    show(Level_CompleteUI, false);
    show(Level_FailedUI, false);
    // Back from the replay of the run: the same screen again, with nothing paid or drawn anew.
    RaceRuns* runs = raceRuns(engine());
    const bool again = runs && runs->backFromReplay && runs->shown;
    if (runs) runs->backFromReplay = false;
    if (!again) requestInterstitial(engine());

    ProgressStore& s = store(engine());
    GameObject* offer = nullptr;
    GameObject* panel = nullptr;
    switch (s.getInt(keys::GameStatus)) {
    case kOutcomeFailed:
        panel = Level_FailedUI;
        offer = watchavideo_skiplevel;
        break;
    case kOutcomeComplete:
        panel = Level_CompleteUI;
        offer = watchavideo_doublereward;
        break;
    case kOutcomeTimeUp:
        panel = TimeUpUI;
        offer = watchavideo_skiplevel;
        break;
    default:
        return; // an unknown outcome: no panel and no offer
    }
    show(panel, true);

    // The run this screen reports: the one the level just handed over, not yet settled (or,
    // back from its replay, the one settled when the screen first opened).
    FinishedRun* run = runs && runs->last && (again || !runs->last->settled) ? &*runs->last : nullptr;
    if (!again) {
        ResultsShown shown = settleRun(engine(), run);
        if (runs) runs->shown = shown;
    }
    if (auto* tell = gameObject().get<RaceResults>())
        tell->tell(panel, run, runs && runs->shown ? *runs->shown : ResultsShown{}, !again);
    if (again) {
        show(offer, runs->shown->offerShown);
        return;
    }

    if (playedLevel(s) == kRatingLevel) {
        if (auto* rate = gameObject().get<Stars_rate>()) show(rate->Ratepop, true);
        return;
    }
    if (engine().random().range(0, 100) % 2 == 0) {
        engine().log("here");
        // The skip video opens the next level only when this one was the newest: on a level
        // already cleared the next one is open and the video would pay nothing, so it is not
        // offered.
        const bool pays = offer != watchavideo_skiplevel || playedLevel(s) >= modeProgress(s).highest;
        show(offer, pays);
    } else {
        show(offer, false);
    }
}

void GameOverScript::doublereward() {
    requestRewardedVideo(engine(), rewardcodes::leveldoublereward);
}
void GameOverScript::skipmissionwatchvedio() {
    requestRewardedVideo(engine(), rewardcodes::skipmission);
}
void GameOverScript::closewatchavideo_doublereward() {
    show(watchavideo_doublereward, false);
}
void GameOverScript::closewatchavideo_skiplevel() {
    show(watchavideo_skiplevel, false);
}

void GameOverScript::settings() {
    engine().log("settings");
    show(SettingsUI, true);
}

void GameOverScript::backsettings() {
    show(SettingsUI, false);
}

void GameOverScript::Home() {
    engine().loadScene(scenes::CarSelection);
}
void GameOverScript::back_button() {
    engine().loadScene(scenes::CarSelection);
}
void GameOverScript::continuegame() {
    engine().loadScene(scenes::CarSelection);
}
void GameOverScript::Restart() {
    engine().loadScene(scenes::GamePlay);
}

} // namespace ht
