#pragma once
// The backup network's stand-in for an interstitial, beside backupadsdisplay1 on the object
// tagged "backupads". It makes that object outlive scene loads. Nothing is paid on this path.
#include "ads/backup_ads_display.h"

namespace ht {

class backupadsdisplay2 : public BackupAdsDisplay {
public:
    backupadsdisplay2() : BackupAdsDisplay("video") {}

    // addisp: a video has been asked for and not yet skipped or finished.
    void HandleAdResult(ShowResult result) override;

private:
    void onStart() override;
};

} // namespace ht
