#pragma once
// The backup network's stand-in for an interstitial, beside backupadsdisplay1 on the object
// tagged "backupads". It makes that object outlive scene loads. Nothing is paid on this path.
#include "platform/ads/ad_service.h"
#include "platform/core/engine.h"

namespace ht {

class backupadsdisplay2 : public Script {
public:
    // A video has been asked for and not yet skipped or finished.
    bool addisp = false;

    void freecoins();
    Routine ShowAdWhenReady();
    void HandleAdResult(ShowResult result);
    void Loadads();

private:
    void onStart() override;
};

} // namespace ht
