#include "ads/reward_dispatch.h"

#include <stdexcept>

#include "ads/primary_ads_script.h"
#include "rewards/coins.h"
#include "rewards/rewards.h"
#include "state/keys.h"
#include "state/mode_progress.h"

namespace ht {

namespace {

ProgressStore& progress(Engine& engine) {
    auto* s = engine.service<ProgressStore>();
    if (!s) throw std::runtime_error("no progress store");
    return *s;
}

// The garage's video credits. The primary network pays them only while the garage is
// loaded; the backup network also after it was left.
void creditGarage(Engine& engine, RewardingNetwork network, bool car) {
    const bool open = RewardScreens::garage.get() != nullptr;
    if (!open && !(network == RewardingNetwork::Backup && RewardScreens::garageOpened)) return;
    ProgressStore& s = progress(engine);
    car ? creditCarVideo(s, GarageChoice::car) : creditDriverVideo(s, GarageChoice::driver);
}

} // namespace

void payReward(Engine& engine, RewardingNetwork network) {
    const std::string& code = PrimaryAdsScript::fromvideo;
    if (code == rewardcodes::getcar) {
        creditGarage(engine, network, true);
    } else if (code == rewardcodes::getchar) {
        creditGarage(engine, network, false);
    } else if (code == rewardcodes::dailydoublereward) {
        if (DailyDoubleReceiver* daily = RewardScreens::daily.get()) daily->claimdoublereward();
    } else if (code == rewardcodes::leveldoublereward) {
        addCoins(progress(engine), kLevelDoubleRewardCoins);
    } else if (code == rewardcodes::skipmission) {
        // Unlocks the level after the one just played, as clearing it would, but only when
        // that level is the highest unlocked: a replayed earlier level unlocks nothing.
        ProgressStore& s = progress(engine);
        const ModeProgress mode = modeProgress(s);
        if (s.getInt(keys::LevelSelected) >= mode.highest) s.setInt(mode.key, saturatingAdd(mode.highest, 1));
    }
}

} // namespace ht
