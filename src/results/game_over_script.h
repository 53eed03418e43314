#pragma once
// The results screen ("Game Over"): shows the outcome the level stored, pays the first clear
// of the newest level, offers one rewarded video and leads back to the garage or the level.
#include <string_view>

#include "platform/core/engine.h"
#include "state/race_runs.h"

namespace ht {

class GameOverScript : public Script {
public:
    static constexpr int kFirstClearCoins = 7000;
    // The third level of either mode asks for a rating instead of offering a video.
    static constexpr int kRatingLevel = 2;

    GameObject* TimeUpUI = nullptr;
    GameObject* Level_CompleteUI = nullptr;
    GameObject* Level_FailedUI = nullptr;
    GameObject* SettingsUI = nullptr;
    GameObject* watchavideo_doublereward = nullptr;
    GameObject* watchavideo_skiplevel = nullptr;

    // ---- buttons ----
    void doublereward();
    void skipmissionwatchvedio();
    void closewatchavideo_doublereward();
    void closewatchavideo_skiplevel();
    void settings();
    void backsettings();
    void Home();
    void back_button();
    void continuegame();
    void Restart();

    // The first clear of the newest level of the mode: coins first, then the next level.
    // Returns whether it paid.
    static bool payFirstClear(Engine& e);
    // The bonus of each medal that level has not paid for yet, up to `medal` (0 to 3): the
    // coins and the mark of what was paid, in the caller's batch. Returns the coins paid.
    static int payMedal(Engine& e, int mode, int level, int medal);
    // The results of a completion: the first-clear payment and the run's best time, in one
    // batch of the store; then what the screen tells of them. `run` (the run just driven, may
    // be null) is marked settled.
    static ResultsShown settleRun(Engine& e, FinishedRun* run);

private:
    void onStart() override;
};

} // namespace ht
