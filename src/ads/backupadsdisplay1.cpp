/*
 * Starts the backup network, then pays once for a finished video that freecoins armed.
 */
#include "ads/backupadsdisplay1.h"

#include "ads/reward_dispatch.h"

namespace ht {

void backupadsdisplay1::onStart() {
    if (lowmem) engine().unloadUnusedAssets();
    initializeBackup();
}

void backupadsdisplay1::HandleAdResult(ShowResult result) {
    if (result != ShowResult::Finished) return; // skipped or failed: still owed
    if (!addisp) return;
    // Cleared before paying, so a repeated result pays nothing.
    addisp = false;
    if (initializeBackup()) payReward(engine(), RewardingNetwork::Backup);
}

} // namespace ht
