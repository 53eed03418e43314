#include "ads/backup_ads_display.h"

#include "ads/advert_dispatch.h"

namespace ht {

bool BackupAdsDisplay::initializeBackup() {
    auto* ads = engine().service<AdService>();
    if (!ads) return false;
    try {
        ads->backup().initialize(ads->settings().backup.gameId, true);
    } catch (const AdNetworkError&) {
        return false;
    }
    return true;
}

void BackupAdsDisplay::freecoins() {
    auto* ads = engine().service<AdService>();
    if (!ads) return;
    if (!ads->backup().isInitialized() && !initializeBackup()) return;
    addisp = true;
    startRoutine(ShowAdWhenReady());
}

void BackupAdsDisplay::Loadads() {
    startRoutine(ShowAdWhenReady());
}

Routine BackupAdsDisplay::ShowAdWhenReady() {
    // No time limit: a network that never gets a video leaves this waiting in the background.
    for (;;) {
        AdService* ads = engine().service<AdService>();
        if (ads && ads->backup().isReady()) {
            // The result may arrive after this object is gone (the end of the run).
            Weak<BackupAdsDisplay> self(this);
            ads->backup().show(placement_, ShowOptions{[self](ShowResult r) {
                                   if (auto* p = self.get())
                                       dispatchAdvertEvent(p->engine(), [&] { p->HandleAdResult(r); });
                               }});
            co_return;
        }
        co_await nextFrame();
    }
}

} // namespace ht
