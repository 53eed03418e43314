#pragma once
// The backup network's rewarded video, on the persistent object tagged "backupads". It stands
// in when the primary network has no video loaded, and pays the reward code itself.
#include "ads/backup_ads_display.h"

namespace ht {

class backupadsdisplay1 : public BackupAdsDisplay {
public:
    backupadsdisplay1() : BackupAdsDisplay("rewardedVideo") {}

    // addisp: a reward is owed for the next finished video; cleared by the first finished result.
    // Low-memory devices: free the assets nothing uses any more at start-up.
    bool lowmem = false;

    void HandleAdResult(ShowResult result) override;

private:
    void onStart() override;
};

} // namespace ht
