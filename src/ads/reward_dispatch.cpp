#include "ads/reward_dispatch.h"

#include "ads/primary_ads_script.h"
#include "rewards/coins.h"
#include "rewards/rewards.h"
#include "state/keys.h"
#include "state/mode_progress.h"

namespace ht {

namespace {

// The garage's video credits. The primary network pays them only while the garage is
// loaded; the backup network also after it was left.
void creditGarage(ProgressStore& s, RewardingNetwork network, bool car) {
    const bool open = RewardScreens::garage.get() != nullptr;
    if (!open && !(network == RewardingNetwork::Backup && RewardScreens::garageOpened)) return;
    car ? creditCarVideo(s, GarageChoice::car) : creditDriverVideo(s, GarageChoice::driver);
}

} // namespace

void payReward(Engine& engine, RewardingNetwork network) {
    auto* store = engine.service<ProgressStore>();
    if (!store) return; // nothing to pay into
    ProgressStore& s = *store;
    const std::string& code = PrimaryAdsScript::fromvideo;
    // Whatever one video pays (coins with a car, a credit or an unlock) lands in one commit.
    StoreBatch reward(s);
    if (code == rewardcodes::getcar) {
        creditGarage(s, network, true);
    } else if (code == rewardcodes::getchar) {
        creditGarage(s, network, false);
    } else if (code == rewardcodes::dailydoublereward) {
        if (DailyDoubleReceiver* daily = RewardScreens::daily.get()) daily->claimdoublereward();
    } else if (code == rewardcodes::leveldoublereward) {
        addCoins(s, kLevelDoubleRewardCoins);
    } else if (code == rewardcodes::skipmission) {
        // Unlocks the level after the one just played, as clearing it would, but only when
        // that level is the highest unlocked: a replayed earlier level unlocks nothing.
        const ModeProgress mode = modeProgress(s);
        if (playedLevel(s) >= mode.highest) s.setInt(mode.key, saturatingAdd(mode.highest, 1));
    }
}

} // namespace ht
