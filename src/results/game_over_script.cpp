#include "results/game_over_script.h"

#include <algorithm>
#include <cstdint>

#include "gameplay/author_runs.h"
#include "gameplay/level_file.h"
#include "gameplay/medals.h"
#include "menus/ad_requests.h"
#include "menus/stars_rate.h"
#include "platform/core/show.h"
#include "platform/device/device.h"
#include "results/medal_results.h"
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

int GameOverScript::payMedal(Engine& e, int mode, int level, int medal) {
    ProgressStore& s = store(e);
    const std::string key = keys::medalPaid(mode, level);
    const Medal paid = medalOfNumber(s.getInt(key));
    const Medal won = medalOfNumber(medal);
    if (won <= paid) return 0;
    const int bonus = medalBonus(paid, won);
    addCoins(s, bonus);
    s.setInt(key, static_cast<std::int32_t>(won));
    return bonus;
}

namespace {

// The medal times of the course the run was driven on, when that is the level as it reads now.
std::optional<MedalTimes> runMedalTimes(Engine& e, const FinishedRun& run) {
    const LevelData* level = gameLevels(e).playable(run.mode, run.level);
    if (!level || level->index != run.level || hashText(level->contentHash) != run.levelHash)
        return std::nullopt;
    return currentMedalTimes(e, run.mode, run.level);
}

} // namespace

ResultsShown GameOverScript::settleRun(Engine& e, FinishedRun* run) {
    ProgressStore& s = store(e);
    RecordStore* rs = records(e);
    ResultsShown r;
    r.totalBefore = s.getInt(keys::TotalCoins);
    const bool complete = s.getInt(keys::GameStatus) == kOutcomeComplete;
    const std::optional<MedalTimes> times = run ? runMedalTimes(e, *run) : std::nullopt;
    r.hasMedals = times.has_value();
    const bool finished = complete && run && run->outcome == kOutcomeComplete && run->finishSteps;
    const std::optional<BestRun> before =
        run && rs ? rs->best(run->mode, run->level, run->levelHash) : std::nullopt;
    {
        // The payments (first clear, medals) and the record land in the save together or not at all.
        StoreBatch batch(s);
        if (complete) payFirstClear(e);
        if (finished) {
            const Medal medal = times ? medalFor(*run->finishSteps, *times) : Medal::None;
            r.medal = static_cast<int>(medal);
            r.medalBonus = payMedal(e, run->mode, run->level, r.medal);
            if (rs) {
                const UtcDateTime now = device(e).utcNow();
                BestRun best{run->mode, run->level, run->levelHash, *run->finishSteps,
                             recordDate(now.year, now.month, now.day, now.hour, now.minute, now.second)};
                best.medal = r.medal;
                best.stuntBest = run->stunts ? run->stuntScore : 0;
                r.newBest = rs->offer(best, run->recording);
            }
        }
    }
    r.coinsEarned =
        static_cast<int>(std::max<std::int64_t>(0, std::int64_t{s.getInt(keys::TotalCoins)} - r.totalBefore));
    std::optional<BestRun> after = run && rs ? rs->best(run->mode, run->level, run->levelHash) : std::nullopt;
    if (after) r.bestSteps = after->steps;
    if (finished) r.runSteps = *run->finishSteps;
    if (times) {
        if (const AuthorRun* author = gameAuthorRuns(e).find(run->mode, run->level))
            r.authorSteps = author->steps;
        if (after) r.levelMedal = static_cast<int>(medalFor(after->steps, *times));
        if (finished)
            if (auto next = nextMedal(medalOfNumber(r.medal))) r.nextMedalSteps = times->of(*next);
    }
    if (run && run->stunts) {
        r.stunts = true;
        r.stuntScore = run->stuntScore;
        r.bestCombo = run->bestCombo;
        r.stuntBest = after ? after->stuntBest : 0;
        r.newStuntBest = finished && run->stuntScore > 0 && (!before || run->stuntScore > before->stuntBest);
    }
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
    const ResultsShown told = runs && runs->shown ? *runs->shown : ResultsShown{};
    if (auto* tell = gameObject().get<RaceResults>()) tell->tell(panel, run, told, !again);
    if (auto* medals = gameObject().get<MedalResults>()) medals->tell(panel, told, panel == Level_CompleteUI);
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
