#include "ads/backupadsdisplay1.h"

#include <stdexcept>

#include "ads/reward_dispatch.h"

namespace ht {

namespace {

constexpr const char* kRewardedPlacement = "rewardedVideo";

AdService& adService(Engine& e) {
    auto* s = e.service<AdService>();
    if (!s) throw std::runtime_error("no advertising service");
    return *s;
}

void initializeBackup(Engine& e) {
    AdService& ads = adService(e);
    ads.backup().initialize(ads.settings().backup.gameId, true);
}

} // namespace

void backupadsdisplay1::onStart() {
    if (lowmem) engine().unloadUnusedAssets();
    try {
        initializeBackup(engine());
    } catch (...) {
    }
}

void backupadsdisplay1::freecoins() {
    try {
        if (!adService(engine()).backup().isInitialized()) initializeBackup(engine());
        addisp = true;
        startRoutine(ShowAdWhenReady());
    } catch (...) {
    }
}

void backupadsdisplay1::Loadads() { startRoutine(ShowAdWhenReady()); }

Routine backupadsdisplay1::ShowAdWhenReady() {
    // No time limit: a network that never gets a video leaves this waiting in the background.
    for (;;) {
        AdService* ads = engine().service<AdService>();
        if (ads && ads->backup().isReady()) {
            // The result may arrive after this object is gone (the end of the run).
            Weak<backupadsdisplay1> self(this);
            ads->backup().show(kRewardedPlacement, ShowOptions{[self](ShowResult r) {
                                   if (auto* p = self.get()) p->HandleAdResult(r);
                               }});
            co_return;
        }
        co_await nextFrame();
    }
}

void backupadsdisplay1::HandleAdResult(ShowResult result) {
    if (result != ShowResult::Finished) return; // skipped or failed: still owed
    if (!addisp) return;
    addisp = false;
    try {
        initializeBackup(engine());
        payReward(engine(), RewardingNetwork::Backup);
    } catch (...) {
    }
}

} // namespace ht
