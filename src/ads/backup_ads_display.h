#pragma once
// What the two backup-network displays share: waiting for the network to have a video ready,
// showing it under their placement and handing the result back to the display.
#include "platform/ads/ad_service.h"
#include "platform/core/engine.h"

namespace ht {

class BackupAdsDisplay : public Script {
public:
    // Set by freecoins; what it means for the result is each display's own.
    bool addisp = false;

    void freecoins();
    // Starts the wait for a video (ShowAdWhenReady) without arming a reward; freecoins arms
    // one and starts the same wait.
    void Loadads();
    Routine ShowAdWhenReady();
    virtual void HandleAdResult(ShowResult result) = 0;

protected:
    explicit BackupAdsDisplay(const char* placement) : placement_(placement) {}
    // Starts the backup network (test mode); false when the game has no advertising service or
    // the network refuses the game id (the game then runs on without it).
    bool initializeBackup();

private:
    const char* placement_;
};

} // namespace ht
