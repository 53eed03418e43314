#include "ads/primary_ads_script.h"

#include <system_error>

#include "ads/advert_dispatch.h"
#include "ads/backupadsdisplay1.h"
#include "ads/backupadsdisplay2.h"
#include "ads/reward_dispatch.h"
#include "platform/core/number_text.h"

namespace ht {

namespace {

constexpr const char* kAgainRequest = "againRequest";

// Shortest decimal text that reads back as the same number, without an exponent:
// 1 → "1", 2.5 → "2.5", 1e9 → "1000000000".
std::string decimal(double v) {
    return fixedText(v);
}

// Queues each event of `ev` for the game thread, where `handler` runs when the queue drains.
// The network keeps its handlers for its whole life, so they hold the queue weakly: once the
// script is gone its events are dropped, and queued events (which hold their sender) never
// keep the network's objects alive through the handlers.
template <class Ad, class Args>
void relay(PrimaryAdsScript* self, const std::shared_ptr<GameThreadQueue>& queue, AdEvent<Ad, Args>& ev,
           void (PrimaryAdsScript::*handler)(Ad&, const Args&)) {
    std::weak_ptr<GameThreadQueue> weakQueue = queue;
    ev.attach([self, weakQueue, handler](Ad& sender, const Args& args) {
        // Only the queue is touched here, on the network's thread.
        auto q = weakQueue.lock();
        if (!q) return;
        q->push([self, handler, sender = sender.shared_from_this(), args] {
            dispatchAdvertEvent(self->engine(), [&] { (self->*handler)(*sender, args); });
        });
    });
}

} // namespace

AdService* PrimaryAdsScript::network() const {
    return engine().service<AdService>();
}

void PrimaryAdsScript::onStart() {
    // Without a network, or with one that refuses the app id, the game runs on without adverts.
    gameObject().markPersistent();
    AdService* ads = network();
    if (!ads) return;
    try {
        ads->primary().initialize(ads->settings().primary.appId);
    } catch (const AdNetworkError&) {
        return;
    }
    rewardBasedVideo = ads->primary().rewardBasedVideo().shared_from_this();
    // Attached once here, never again: every further attach would run a handler twice.
    relay(this, events_, rewardBasedVideo->onAdLoaded, &PrimaryAdsScript::HandleRewardBasedVideoLoaded);
    relay(this, events_, rewardBasedVideo->onAdFailedToLoad,
          &PrimaryAdsScript::HandleRewardBasedVideoFailedToLoad);
    relay(this, events_, rewardBasedVideo->onAdOpening, &PrimaryAdsScript::HandleRewardBasedVideoOpened);
    relay(this, events_, rewardBasedVideo->onAdStarted, &PrimaryAdsScript::HandleRewardBasedVideoStarted);
    relay(this, events_, rewardBasedVideo->onAdRewarded, &PrimaryAdsScript::HandleRewardBasedVideoRewarded);
    relay(this, events_, rewardBasedVideo->onAdClosed, &PrimaryAdsScript::HandleRewardBasedVideoClosed);
    relay(this, events_, rewardBasedVideo->onAdLeavingApplication,
          &PrimaryAdsScript::HandleRewardBasedVideoLeftApplication);
    loadInterstitial();
    loadRewardBasedVideo();
    invoke(kAgainRequest, 1.0f, &PrimaryAdsScript::againRequest);
}

void PrimaryAdsScript::onUpdate() {
    events_->drain();
}

// ---------------------------------------------------------------- rewarded video

AdRequest PrimaryAdsScript::CreateAdRequest() const {
    return AdRequest::Builder().build();
}

void PrimaryAdsScript::loadRewardBasedVideo() {
    AdService* ads = network();
    if (!rewardBasedVideo || !ads) return;
    rewardBasedVideo->loadAd(CreateAdRequest(), ads->settings().primary.rewardedAdUnitId);
}

void PrimaryAdsScript::RequestRewardBasedVideo() {
    loadRewardBasedVideo();
}

void PrimaryAdsScript::againRequest() {
    if (rewardBasedVideo && !rewardBasedVideo->isLoaded()) loadRewardBasedVideo();
}

void PrimaryAdsScript::ShowRewardBasedVideo() {
    if (rewardBasedVideo && rewardBasedVideo->isLoaded()) {
        rewardBasedVideo->show(); // pays later, through HandleRewardBasedVideoRewarded
        return;
    }
    RequestRewardBasedVideo();
    if (GameObject* backup = engine().findWithTag(kBackupAdsTag)) {
        if (auto* video = backup->get<backupadsdisplay1>()) video->freecoins();
        engine().log("Reward based video ad is not ready yet");
    }
}

void PrimaryAdsScript::HandleRewardBasedVideoLoaded(RewardBasedVideoAd&, const AdEventArgs&) {
    engine().log("HandleRewardBasedVideoLoaded event received");
}

void PrimaryAdsScript::HandleRewardBasedVideoFailedToLoad(RewardBasedVideoAd&,
                                                          const AdFailedToLoadEventArgs& args) {
    engine().log("HandleRewardBasedVideoFailedToLoad event received with message: " + args.message);
}

void PrimaryAdsScript::HandleRewardBasedVideoOpened(RewardBasedVideoAd&, const AdEventArgs&) {
    engine().log("HandleRewardBasedVideoOpened event received");
}

void PrimaryAdsScript::HandleRewardBasedVideoStarted(RewardBasedVideoAd&, const AdEventArgs&) {
    engine().log("HandleRewardBasedVideoStarted event received");
}

void PrimaryAdsScript::HandleRewardBasedVideoClosed(RewardBasedVideoAd&, const AdEventArgs&) {
    engine().log("HandleRewardBasedVideoClosed event received");
}

void PrimaryAdsScript::HandleRewardBasedVideoRewarded(RewardBasedVideoAd&, const Reward& reward) {
    // The network's type and amount are only logged: the reward code decides the payment.
    engine().log("HandleRewardBasedVideoRewarded event received for " + decimal(reward.amount) + " " +
                 reward.type);
    payReward(engine(), RewardingNetwork::Primary);
    RequestRewardBasedVideo();
}

void PrimaryAdsScript::HandleRewardBasedVideoLeftApplication(RewardBasedVideoAd&, const AdEventArgs&) {
    engine().log("HandleRewardBasedVideoLeftApplication event received");
}

// ---------------------------------------------------------------- interstitial

void PrimaryAdsScript::loadInterstitial() {
    if (!interstitial) {
        AdService* ads = network();
        if (!ads) return;
        auto created = ads->primary().createInterstitial(ads->settings().primary.interstitialAdUnitId);
        // Attached together with the creation, so once for the life of the process.
        relay(this, events_, created->onAdLoaded, &PrimaryAdsScript::HandleInterstitialLoaded);
        relay(this, events_, created->onAdFailedToLoad, &PrimaryAdsScript::HandleInterstitialFailedToLoad);
        relay(this, events_, created->onAdOpening, &PrimaryAdsScript::HandleInterstitialOpened);
        relay(this, events_, created->onAdClosed, &PrimaryAdsScript::HandleInterstitialClosed);
        relay(this, events_, created->onAdLeavingApplication,
              &PrimaryAdsScript::HandleInterstitialLeftApplication);
        interstitial = std::move(created);
    }
    interstitial->loadAd(CreateAdRequest());
}

void PrimaryAdsScript::RequestInterstitial() {
    loadInterstitial();
}

void PrimaryAdsScript::ShowInterstitial() {
    if (interstitial && interstitial->isLoaded()) {
        interstitial->show();
    } else if (GameObject* backup = engine().findWithTag(kBackupAdsTag)) {
        if (auto* video = backup->get<backupadsdisplay2>()) video->freecoins();
        engine().log("Interstitial is not ready yet");
    }
    // The next one loads at once, while this one may still be on screen.
    loadInterstitial();
}

void PrimaryAdsScript::HandleInterstitialLoaded(InterstitialAd&, const AdEventArgs&) {
    engine().log("HandleInterstitialLoaded event received");
}

void PrimaryAdsScript::HandleInterstitialFailedToLoad(InterstitialAd&, const AdFailedToLoadEventArgs& args) {
    engine().log("HandleInterstitialFailedToLoad event received with message: " + args.message);
}

void PrimaryAdsScript::HandleInterstitialOpened(InterstitialAd&, const AdEventArgs&) {
    engine().log("HandleInterstitialOpened event received");
}

void PrimaryAdsScript::HandleInterstitialClosed(InterstitialAd&, const AdEventArgs&) {
    engine().log("HandleInterstitialClosed event received");
}

void PrimaryAdsScript::HandleInterstitialLeftApplication(InterstitialAd&, const AdEventArgs&) {
    engine().log("HandleInterstitialLeftApplication event received");
}

} // namespace ht
