#pragma once
// The primary advertising network as the game sees it: one persistent object tagged "ads"
// holding the shared rewarded video and the interstitial. Screens set `fromvideo` and call
// ShowRewardBasedVideo() or ShowInterstitial(); when no primary advert is ready the backup
// network on the object tagged "backupads" stands in.
//
// The network raises its events on its own thread. Each event is queued here and its
// handler runs on the game thread in the next frame, since the handlers write the progress
// store and call into screen scripts.
#include <memory>
#include <string>
#include <string_view>

#include "ads/game_thread_queue.h"
#include "platform/ads/ad_service.h"
#include "platform/core/engine.h"

namespace ht {

// Tags of the two persistent advert objects the start-up scene makes.
inline constexpr std::string_view kAdsTag = "ads";
inline constexpr std::string_view kBackupAdsTag = "backupads";

class PrimaryAdsScript : public Script {
public:
    std::shared_ptr<InterstitialAd> interstitial;
    // The network's single shared rewarded video, taken at start-up.
    std::shared_ptr<RewardBasedVideoAd> rewardBasedVideo;
    // Reward code of the video the player asked for last ("getcar", "getchar",
    // "dailydoublereward", "leveldoublereward", "skipmission"). Never cleared: a video pays the
    // code it finds here when its reward arrives.
    inline static std::string fromvideo;

    // ---- request surface ----
    void ShowRewardBasedVideo();
    void ShowInterstitial();

    void RequestRewardBasedVideo();
    void RequestInterstitial();
    void againRequest();
    [[nodiscard]] AdRequest CreateAdRequest() const;

    // ---- network events (run on the game thread) ----
    void HandleRewardBasedVideoLoaded(RewardBasedVideoAd& sender, const AdEventArgs& args);
    void HandleRewardBasedVideoFailedToLoad(RewardBasedVideoAd& sender, const AdFailedToLoadEventArgs& args);
    void HandleRewardBasedVideoOpened(RewardBasedVideoAd& sender, const AdEventArgs& args);
    void HandleRewardBasedVideoStarted(RewardBasedVideoAd& sender, const AdEventArgs& args);
    void HandleRewardBasedVideoClosed(RewardBasedVideoAd& sender, const AdEventArgs& args);
    void HandleRewardBasedVideoRewarded(RewardBasedVideoAd& sender, const Reward& reward);
    void HandleRewardBasedVideoLeftApplication(RewardBasedVideoAd& sender, const AdEventArgs& args);

    void HandleInterstitialLoaded(InterstitialAd& sender, const AdEventArgs& args);
    void HandleInterstitialFailedToLoad(InterstitialAd& sender, const AdFailedToLoadEventArgs& args);
    void HandleInterstitialOpened(InterstitialAd& sender, const AdEventArgs& args);
    void HandleInterstitialClosed(InterstitialAd& sender, const AdEventArgs& args);
    void HandleInterstitialLeftApplication(InterstitialAd& sender, const AdEventArgs& args);

private:
    void onStart() override;
    void onUpdate() override;

    // Null when the game has no advertising service; every step then does nothing.
    [[nodiscard]] AdService* network() const;
    void loadRewardBasedVideo();
    void loadInterstitial();

    // Events handed over from the network's thread; the network's handlers hold it weakly.
    std::shared_ptr<GameThreadQueue> events_ = std::make_shared<GameThreadQueue>();
};

} // namespace ht
