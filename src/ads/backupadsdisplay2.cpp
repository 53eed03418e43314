/*
 * Starts the backup network and disarms the request freecoins made once a video ends.
 */
#include "ads/backupadsdisplay2.h"

namespace ht {

void backupadsdisplay2::onStart() {
    gameObject().markPersistent();
    initializeBackup();
}

void backupadsdisplay2::HandleAdResult(ShowResult result) {
    // A skipped video passes here, unlike in backupadsdisplay1.
    if (result == ShowResult::Failed) return; // addisp stays set
    if (!addisp) return;
    addisp = false;
    initializeBackup();
}

} // namespace ht
