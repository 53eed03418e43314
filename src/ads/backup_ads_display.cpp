#include "ads/backup_ads_display.h"

#include <stdexcept>

namespace ht {

void BackupAdsDisplay::initializeBackup() {
    auto* ads = engine().service<AdService>();
    if (!ads) throw std::runtime_error("no advertising service");
    ads->backup().initialize(ads->settings().backup.gameId, true);
}

void BackupAdsDisplay::tryInitializeBackup() {
    try {
        initializeBackup();
    } catch (...) {
    }
}

void BackupAdsDisplay::freecoins() {
    try {
        auto* ads = engine().service<AdService>();
        if (!ads) return;
        if (!ads->backup().isInitialized()) initializeBackup();
        addisp = true;
        startRoutine(ShowAdWhenReady());
    } catch (...) {
    }
}

void BackupAdsDisplay::Loadads() { startRoutine(ShowAdWhenReady()); }

Routine BackupAdsDisplay::ShowAdWhenReady() {
    // No time limit: a network that never gets a video leaves this waiting in the background.
    for (;;) {
        AdService* ads = engine().service<AdService>();
        if (ads && ads->backup().isReady()) {
            // The result may arrive after this object is gone (the end of the run).
            Weak<BackupAdsDisplay> self(this);
            ads->backup().show(placement_, ShowOptions{[self](ShowResult r) {
                                   if (auto* p = self.get()) p->HandleAdResult(r);
                               }});
            co_return;
        }
        co_await nextFrame();
    }
}

} // namespace ht
