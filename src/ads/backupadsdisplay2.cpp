#include "ads/backupadsdisplay2.h"

#include <stdexcept>

namespace ht {

namespace {

constexpr const char* kVideoPlacement = "video";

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

void backupadsdisplay2::onStart() {
    gameObject().markPersistent();
    try {
        initializeBackup(engine());
    } catch (...) {
    }
}

void backupadsdisplay2::freecoins() {
    try {
        if (!adService(engine()).backup().isInitialized()) initializeBackup(engine());
        addisp = true;
        startRoutine(ShowAdWhenReady());
    } catch (...) {
    }
}

void backupadsdisplay2::Loadads() { startRoutine(ShowAdWhenReady()); }

Routine backupadsdisplay2::ShowAdWhenReady() {
    for (;;) {
        AdService* ads = engine().service<AdService>();
        if (ads && ads->backup().isReady()) {
            Weak<backupadsdisplay2> self(this);
            ads->backup().show(kVideoPlacement, ShowOptions{[self](ShowResult r) {
                                   if (auto* p = self.get()) p->HandleAdResult(r);
                               }});
            co_return;
        }
        co_await nextFrame();
    }
}

void backupadsdisplay2::HandleAdResult(ShowResult result) {
    if (result == ShowResult::Failed) return; // addisp stays set
    if (!addisp) return;
    addisp = false;
    try {
        initializeBackup(engine());
    } catch (...) {
    }
}

} // namespace ht
