#pragma once
// A small world for the advertising scripts: the real start-up scene (which creates the two
// advertising objects), a garage scene with the garage and the daily reward, an empty scene to
// leave the garage for, quick and fully-filled simulated networks, and an in-memory store.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ads/backupadsdisplay1.h"
#include "ads/backupadsdisplay2.h"
#include "ads/primary_ads_script.h"
#include "menus/car_selection_script.h"
#include "menus/daily_reward.h"
#include "platform/store/memory_store.h"
#include "scenes/game_host.h"
#include "state/keys.h"
#include "support/quick_ads.h"

namespace ht::adstest {

inline constexpr std::string_view kGarageScene = "ads test garage";
inline constexpr std::string_view kElsewhereScene = "ads test elsewhere";

// The quick settings, with a known reward and placement lengths.
inline AdsSettings quickSettings() {
    AdsSettings s = test::quickAdsSettings(11);
    s.primary.rewardType = "coins";
    s.primary.rewardAmount = 1;
    s.backup.placements = {{"video", 1.0, 0.0}, {"rewardedVideo", 2.0, 0.0}};
    return s;
}

struct AdsWorld {
    MemoryStore store;
    std::unique_ptr<GameHost> host;
    Engine* e = nullptr;
    AdService* ads = nullptr;

    explicit AdsWorld(AdsMode mode = AdsMode::Default, AdsSettings settings = quickSettings()) {
        PrimaryAdsScript::fromvideo.clear();
        CarSelectionScript::selectcarno = 0;
        CarSelectionScript::selectcharno = 0;
        HostOptions o;
        o.ads = mode;
        o.adsSettings = std::move(settings);
        host = std::make_unique<GameHost>(store, o);
        e = &host->engine();
        ads = &host->ads();
        e->registerScene(std::string(kGarageScene), [](Engine& en) {
            GameObject& g = en.create("Garage");
            g.add<CarSelectionScript>();
            g.add<Daily_Reward1>();
        });
        e->registerScene(std::string(kElsewhereScene), [](Engine&) {});
    }

    // Start-up, then the garage; the networks have two seconds to load their first adverts
    // (and the start-up's second attempt a second later has been answered).
    void startInGarage() {
        host->startAt(kGarageScene);
        seconds(2.0f);
    }
    void startElsewhere() {
        host->startAt(kElsewhereScene);
        seconds(2.0f);
    }

    void frames(int n) { e->runFrames(n); }
    void seconds(float s) { e->runSeconds(s); }
    void leaveGarage() {
        e->loadScene(kElsewhereScene);
        frames(1);
    }

    [[nodiscard]] PrimaryAdsScript& primary() const {
        return *e->findWithTag("ads")->get<PrimaryAdsScript>();
    }
    [[nodiscard]] backupadsdisplay1& backup1() const {
        return *e->findWithTag("backupads")->get<backupadsdisplay1>();
    }
    [[nodiscard]] backupadsdisplay2& backup2() const {
        return *e->findWithTag("backupads")->get<backupadsdisplay2>();
    }
    [[nodiscard]] CarSelectionScript* garage() const { return CarSelectionScript::css.get(); }
    [[nodiscard]] DebugLog& log() const { return e->debugLog(); }

    // What a screen does: write the code, find the object tagged "ads", ask it.
    void askForVideo(std::string_view code) {
        PrimaryAdsScript::fromvideo = std::string(code);
        primary().ShowRewardBasedVideo();
    }

    [[nodiscard]] bool showing(AdNetworkKind net, AdFormat format) const {
        auto s = ads->shown();
        return s && s->network == net && s->format == format;
    }
    // Runs frames until the backup network has put a video on screen (at most `limit` s).
    bool waitForBackupVideo(float limit = 5.0f) {
        for (float t = 0; t < limit; t += Engine::kFixedDeltaTime) {
            if (auto s = ads->shown(); s && s->network == AdNetworkKind::Backup) return true;
            frames(1);
        }
        return false;
    }
    // The player watches the advert on screen to its end; its events and results are then
    // delivered and handled (they take one frame to reach the game thread).
    void watchToEnd() {
        ads->finishShown();
        frames(2);
    }
    void closeEarly() {
        ads->closeShown();
        frames(2);
    }

    // Handlers attached to each event of the shared rewarded video / of the interstitial.
    [[nodiscard]] std::vector<std::size_t> rewardedHandlers() const {
        RewardBasedVideoAd& v = ads->primary().rewardBasedVideo();
        return {v.onAdLoaded.handlerCount(),
                v.onAdFailedToLoad.handlerCount(),
                v.onAdOpening.handlerCount(),
                v.onAdStarted.handlerCount(),
                v.onAdRewarded.handlerCount(),
                v.onAdClosed.handlerCount(),
                v.onAdLeavingApplication.handlerCount()};
    }
    [[nodiscard]] std::vector<std::size_t> interstitialHandlers() const {
        const InterstitialAd& i = *primary().interstitial;
        return {i.onAdLoaded.handlerCount(), i.onAdFailedToLoad.handlerCount(), i.onAdOpening.handlerCount(),
                i.onAdClosed.handlerCount(), i.onAdLeavingApplication.handlerCount()};
    }

    [[nodiscard]] int coins() const { return store.getInt(keys::TotalCoins); }
};

} // namespace ht::adstest
