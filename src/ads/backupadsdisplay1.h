#pragma once
// The backup network's rewarded video, on the persistent object tagged "backupads". It stands
// in when the primary network has no video loaded, and pays the reward code itself.
#include "platform/ads/ad_service.h"
#include "platform/core/engine.h"

namespace ht {

class backupadsdisplay1 : public Script {
public:
    // A reward is owed for the next finished video: set by freecoins, cleared by the first
    // finished result.
    bool addisp = false;
    // Low-memory devices: free the assets nothing uses any more at start-up.
    bool lowmem = false;

    void freecoins();
    Routine ShowAdWhenReady();
    void HandleAdResult(ShowResult result);
    // Waits for a video and shows it without owing a reward.
    void Loadads();

private:
    void onStart() override;
};

} // namespace ht
