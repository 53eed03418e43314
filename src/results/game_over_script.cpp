#include "results/game_over_script.h"

#include "menus/ad_requests.h"
#include "menus/stars_rate.h"
#include "platform/core/show.h"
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
    // The coins and the next level land together or not at all.
    StoreBatch payment(s);
    addCoins(s, kFirstClearCoins);
    s.setInt(progress.key, saturatingAdd(progress.highest, 1));
    return true;
}

void GameOverScript::onStart() {
    show(TimeUpUI, false);
    show(Level_CompleteUI, false);
    show(Level_FailedUI, false);
    requestInterstitial(engine());

    ProgressStore& s = store(engine());
    GameObject* offer = nullptr;
    switch (s.getInt(keys::GameStatus)) {
    case kOutcomeFailed:
        show(Level_FailedUI, true);
        offer = watchavideo_skiplevel;
        break;
    case kOutcomeComplete:
        show(Level_CompleteUI, true);
        payFirstClear(engine());
        offer = watchavideo_doublereward;
        break;
    case kOutcomeTimeUp:
        show(TimeUpUI, true);
        offer = watchavideo_skiplevel;
        break;
    default:
        return; // an unknown outcome: no panel and no offer
    }

    if (playedLevel(s) == kRatingLevel) {
        if (auto* rate = gameObject().get<Stars_rate>()) show(rate->Ratepop, true);
        return;
    }
    if (engine().random().range(0, 100) % 2 == 0) {
        engine().log("here");
        show(offer, true);
    } else {
        show(offer, false);
    }
}

void GameOverScript::doublereward() { requestRewardedVideo(engine(), rewardcodes::leveldoublereward); }
void GameOverScript::skipmissionwatchvedio() { requestRewardedVideo(engine(), rewardcodes::skipmission); }
void GameOverScript::closewatchavideo_doublereward() { show(watchavideo_doublereward, false); }
void GameOverScript::closewatchavideo_skiplevel() { show(watchavideo_skiplevel, false); }

void GameOverScript::settings() {
    engine().log("settings");
    show(SettingsUI, true);
}

void GameOverScript::backsettings() { show(SettingsUI, false); }

void GameOverScript::Home() { engine().loadScene(scenes::CarSelection); }
void GameOverScript::back_button() { engine().loadScene(scenes::CarSelection); }
void GameOverScript::continuegame() { engine().loadScene(scenes::CarSelection); }
void GameOverScript::Restart() { engine().loadScene(scenes::GamePlay); }

} // namespace ht
