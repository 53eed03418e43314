/*
 * Exercises PrimaryAdsScript against the simulated networks, from start-up through rewarded videos
 * and interstitials to the handlers it attaches. Apart from one test on a bare engine, each builds
 * an AdsWorld, starts a scene, makes requests and reads the log, the store and the advert on
 * screen. The static fromvideo holds the code that decides what a rewarded video pays, while
 * interstitials pay nothing. The network raises events on a worker thread and their handlers run
 * on the game thread a frame later, so effects are checked only after enough frames. With nothing
 * loaded, a request passes to the "backupads" object.
 */
#include "ads/primary_ads_script.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ads_world.h"
#include "gameplay/gameplay_script.h"
#include "state/scene_names.h"

namespace ht::adstest {
namespace {

constexpr const char* kRewardedLoaded = "HandleRewardBasedVideoLoaded event received";
// Stops where the network's own message begins, so countPrefix finds a failure whatever its
// reason.
constexpr const char* kRewardedFailedPrefix =
    "HandleRewardBasedVideoFailedToLoad event received with message: ";
constexpr const char* kInterLoaded = "HandleInterstitialLoaded event received";

TEST(PrimaryAdsStartUp, PersistsInitialisesAndLoadsBothFormats) {
    AdsWorld w(AdsMode::Primary);
    w.startElsewhere();
    PrimaryAdsScript& p = w.primary();
    EXPECT_TRUE(p.gameObject().persistent());
    EXPECT_TRUE(w.ads->primary().isInitialized());
    ASSERT_TRUE(p.rewardBasedVideo);
    // The script must hold the network's one shared video and not a copy, because
    // rewardedHandlers() counts the handlers on the network's object.
    EXPECT_EQ(p.rewardBasedVideo.get(), &w.ads->primary().rewardBasedVideo());
    ASSERT_TRUE(p.interstitial);
    EXPECT_EQ(p.interstitial->adUnitId(), w.ads->settings().primary.interstitialAdUnitId);
    EXPECT_TRUE(p.rewardBasedVideo->isLoaded());
    EXPECT_TRUE(p.interstitial->isLoaded());
    EXPECT_EQ(w.log().count(kRewardedLoaded), 1u);
    EXPECT_EQ(w.log().count(kInterLoaded), 1u);
    // Nothing of this touches the save.
    EXPECT_TRUE(w.store.entries().empty());
}

TEST(PrimaryAdsStartUp, AgainRequestRunsOnceASecondLater) {
    // No fill at all: the start-up load fails, the second attempt a second later fails, and
    // nothing retries after that until a screen asks.
    AdsWorld w(AdsMode::None);
    w.host->startAt(kElsewhereScene);
    // Long enough for the start-up load to have failed, but short of the one second after which
    // againRequest runs, so the invoke is still pending.
    w.seconds(0.9f);
    EXPECT_EQ(w.log().countPrefix(kRewardedFailedPrefix), 1u);
    EXPECT_TRUE(w.log().contains(std::string(kRewardedFailedPrefix) + "No fill"));
    EXPECT_TRUE(w.primary().isInvoking("againRequest"));
    w.seconds(6.0f);
    EXPECT_EQ(w.log().countPrefix(kRewardedFailedPrefix), 2u);
    // Still one, against two for the rewarded video: againRequest renews the rewarded request
    // only.
    EXPECT_EQ(w.log().countPrefix("HandleInterstitialFailedToLoad event received with message: "), 1u);
    EXPECT_FALSE(w.primary().isInvoking("againRequest"));
}

TEST(PrimaryAdsStartUp, AgainRequestLeavesALoadedVideoAlone) {
    AdsWorld w(AdsMode::Primary);
    w.host->startAt(kElsewhereScene);
    // Well past the second attempt at one second. Had it reloaded the video, a second loaded line
    // would be in the log.
    w.seconds(4.0f);
    EXPECT_EQ(w.log().count(kRewardedLoaded), 1u);
}

TEST(PrimaryAdsStartUp, WithoutANetworkNothingHappensAndNothingBreaks) {
    // An engine with no advertising service: the start-up fails at its first network call and
    // every later request is swallowed.
    Engine e;
    MemoryStore store;
    // The store is provided although the advertising service is not, so anything paid by mistake
    // would show up as an entry in it.
    e.provide<ProgressStore>(&store);
    GameObject& o = e.create("PrimaryAds");
    o.setTag("ads");
    PrimaryAdsScript& p = o.add<PrimaryAdsScript>();
    e.runFrames(2);
    EXPECT_TRUE(o.persistent()); // step 1 ran before the failure
    EXPECT_FALSE(p.rewardBasedVideo);
    EXPECT_FALSE(p.isInvoking("againRequest"));
    PrimaryAdsScript::fromvideo = "leveldoublereward";
    p.ShowRewardBasedVideo();
    p.ShowInterstitial();
    p.RequestRewardBasedVideo();
    p.RequestInterstitial();
    p.againRequest();
    e.runFrames(2);
    EXPECT_TRUE(store.entries().empty());
    EXPECT_TRUE(e.debugLog().lines().empty());
}

TEST(PrimaryAdsStartUp, ARefusedAppIdEndsTheStartUpSilently) {
    AdsSettings s = quickSettings();
    s.primary.appId.clear(); // the network refuses to initialise
    AdsWorld w(AdsMode::Primary, s);
    w.startElsewhere();
    EXPECT_FALSE(w.primary().rewardBasedVideo);
    EXPECT_FALSE(w.primary().interstitial);
    // One zero for each of the seven rewarded events: the start-up stopped before it attached a
    // handler.
    EXPECT_EQ(w.rewardedHandlers(), std::vector<std::size_t>(7, 0));
    EXPECT_TRUE(w.log().lines().empty());
}

TEST(PrimaryAdsRequests, CreateAdRequestHasNoOptions) {
    AdsWorld w;
    w.startElsewhere();
    AdRequest r = w.primary().CreateAdRequest();
    EXPECT_TRUE(r.keywords().empty());
    EXPECT_TRUE(r.testDevices().empty());
}

TEST(PrimaryAdsRewarded, ALoadedVideoIsShownAndEveryEventLogsOneLine) {
    AdsWorld w(AdsMode::Primary);
    w.startInGarage();
    // Drops the start-up's lines, so the exact list below holds this video's events alone.
    w.log().clear();
    w.askForVideo("leveldoublereward");
    EXPECT_TRUE(w.showing(AdNetworkKind::Primary, AdFormat::RewardedVideo));
    // Clicked before a frame has run, so the opening, the click and the end are all delivered
    // during watchToEnd(). The list below therefore also fixes their order, with the reward ahead
    // of the closing.
    w.ads->clickShown();
    w.watchToEnd();
    EXPECT_EQ(w.coins(), 5000);
    const std::vector<std::string> expected = {
        "HandleRewardBasedVideoOpened event received",
        "HandleRewardBasedVideoStarted event received",
        "HandleRewardBasedVideoLeftApplication event received",
        "HandleRewardBasedVideoRewarded event received for 1 coins",
        "HandleRewardBasedVideoClosed event received",
    };
    EXPECT_EQ(std::vector<std::string>(w.log().lines().begin(), w.log().lines().end()), expected);
    // The payment asked for the next video at once.
    w.seconds(1.0f);
    EXPECT_EQ(w.log().count(kRewardedLoaded), 1u);
    EXPECT_TRUE(w.primary().rewardBasedVideo->isLoaded());
}

TEST(PrimaryAdsRewarded, TheRewardsTypeAndAmountAreLoggedButNeverChangeThePayment) {
    struct Case {
        double amount;
        const char* line;
    };
    // The amounts also pin how the number is written: 2.5 keeps its fraction, 0 has none, and 1e9
    // comes out as 1000000000 and not with an exponent.
    for (const Case& c : {Case{2.5, "HandleRewardBasedVideoRewarded event received for 2.5 gems"},
                          Case{0, "HandleRewardBasedVideoRewarded event received for 0 gems"},
                          Case{1e9, "HandleRewardBasedVideoRewarded event received for 1000000000 gems"}}) {
        SCOPED_TRACE(c.line);
        AdsSettings s = quickSettings();
        s.primary.rewardType = "gems";
        s.primary.rewardAmount = c.amount;
        AdsWorld w(AdsMode::Primary, s);
        w.startInGarage();
        w.askForVideo("leveldoublereward");
        w.watchToEnd();
        EXPECT_TRUE(w.log().contains(c.line));
        EXPECT_EQ(w.coins(), 5000);
    }
}

TEST(PrimaryAdsRewarded, ARewardWhileNoCodeIsSetPaysNothingButTheNextVideoIsRequested) {
    AdsWorld w(AdsMode::Primary);
    w.startInGarage();
    w.primary().ShowRewardBasedVideo(); // fromvideo still empty
    w.log().clear();
    w.watchToEnd();
    EXPECT_TRUE(w.log().contains("HandleRewardBasedVideoRewarded event received for 1 coins"));
    // Taken after the reward was handled, so the later comparison covers the second in which the
    // next video loads. The coin check covers the reward itself.
    const auto written = w.store.entries().size();
    w.seconds(1.0f);
    EXPECT_EQ(w.log().count(kRewardedLoaded), 1u);
    EXPECT_TRUE(w.primary().rewardBasedVideo->isLoaded());
    EXPECT_EQ(w.store.entries().size(), written);
    EXPECT_EQ(w.coins(), 0);
}

TEST(PrimaryAdsRewarded, ClosingBeforeTheEndPaysNothingAndRequestsNothing) {
    AdsWorld w(AdsMode::Primary);
    w.startInGarage();
    w.askForVideo("leveldoublereward");
    w.log().clear();
    w.closeEarly();
    w.seconds(2.0f);
    EXPECT_EQ(w.coins(), 0);
    EXPECT_TRUE(w.log().contains("HandleRewardBasedVideoClosed event received"));
    EXPECT_EQ(w.log().countPrefix("HandleRewardBasedVideoRewarded"), 0u);
    EXPECT_EQ(w.log().count(kRewardedLoaded), 0u); // the next load waits for a screen
    // A reward is what asks for the next video. Closing early brings none, so the video stays
    // unloaded until a screen asks again.
    EXPECT_FALSE(w.primary().rewardBasedVideo->isLoaded());
}

TEST(PrimaryAdsRewarded, NoVideoLoadedRenewsTheRequestAndHandsOverToTheBackup) {
    AdsWorld w(AdsMode::Backup);
    w.startInGarage();
    w.log().clear();
    w.askForVideo("leveldoublereward");
    EXPECT_TRUE(w.log().contains("Reward based video ad is not ready yet"));
    // The flag on backupadsdisplay1 shows that the reward is now owed by the backup's video.
    EXPECT_TRUE(w.backup1().addisp);
    w.seconds(1.0f);
    EXPECT_EQ(w.log().countPrefix(kRewardedFailedPrefix), 1u); // the renewed request
}

TEST(PrimaryAdsRewarded, WithoutTheBackupObjectTheFallbackAndItsLogLineAreSkipped) {
    AdsWorld w(AdsMode::None);
    w.startElsewhere();
    // Both backup scripts sit on the one object with this tag, so destroying it removes the
    // fallback for rewarded videos and for interstitials alike.
    w.e->destroy(*w.e->findWithTag("backupads"));
    w.frames(1);
    w.log().clear();
    w.askForVideo("leveldoublereward");
    EXPECT_FALSE(w.log().contains("Reward based video ad is not ready yet"));
    w.seconds(1.0f);
    EXPECT_EQ(w.log().countPrefix(kRewardedFailedPrefix), 1u); // still renewed
}

TEST(PrimaryAdsRewarded, TwoRequestsWithDifferentCodesPayTheSecondCode) {
    // The first request shows the loaded video; the second, made while it plays, finds none
    // loaded. The video that pays pays the code asked for last.
    AdsWorld w(AdsMode::Primary);
    w.startInGarage();
    CarSelectionScript::selectcarno = 1;
    // The key ends in the selected car's number, so the unchanged 5 at the end shows that the
    // first code, "getcar", was not paid.
    w.store.setInt("Watchavideo1", 5);
    w.askForVideo("getcar");
    // There is a single fromvideo, so this call replaces "getcar" although the video on screen was
    // opened for it.
    w.askForVideo("leveldoublereward");
    w.watchToEnd();
    EXPECT_EQ(w.coins(), 5000);
    EXPECT_EQ(w.store.getInt("Watchavideo1"), 5);
}

TEST(PrimaryAdsRewarded, ACodeWrittenOnAScreenWithoutTheAdsObjectWaitsForTheNextVideo) {
    AdsWorld w(AdsMode::Primary);
    w.startInGarage();
    // Mode 0 with level 2 both selected and highest is a state in which "skipmission" pays by
    // raising HighestLevel0 from 2 to 3.
    w.store.setInt("GameMode", 0);
    w.store.setInt("HighestLevel0", 2);
    w.store.setInt("LevelSelected", 2);
    PrimaryAdsScript::fromvideo = "skipmission"; // a screen with no "ads" object stops here
    w.primary().ShowRewardBasedVideo();          // a later screen asks without changing it
    w.watchToEnd();
    EXPECT_EQ(w.store.getInt("HighestLevel0"), 3);
}

TEST(PrimaryAdsRewarded, HandlersRunOnTheGameThreadAfterTheWorkerRaisedTheEvent) {
    AdsWorld w(AdsMode::Primary);
    // Guards both vectors: the watcher below appends on the network's worker thread while the sink
    // appends on whichever thread logs.
    std::mutex m;
    std::vector<std::thread::id> raisedOn;
    std::vector<std::pair<std::string, std::thread::id>> loggedOn;
    w.log().setSink([&](std::string_view line) {
        std::lock_guard lock(m);
        loggedOn.emplace_back(std::string(line), std::this_thread::get_id());
    });
    // A watcher of our own on the network's event sees the thread the network uses.
    w.ads->primary().rewardBasedVideo().onAdRewarded.attach([&](auto&, auto&) {
        std::lock_guard lock(m);
        raisedOn.push_back(std::this_thread::get_id());
    });
    w.startInGarage();
    w.askForVideo("leveldoublereward");
    w.ads->finishShown();
    w.frames(1); // the network raises the events in this frame ...
    {
        // The block gives the lock back before the next frame. The sink takes the same mutex on
        // this thread when the handlers log, so holding it across w.frames(1) would deadlock.
        std::lock_guard lock(m);
        ASSERT_EQ(raisedOn.size(), 1u);
        EXPECT_EQ(raisedOn[0], w.ads->workerThreadId());
        EXPECT_NE(raisedOn[0], std::this_thread::get_id());
    }
    EXPECT_EQ(w.coins(), 0); // ... and the handler waits for the game thread
    w.frames(1);
    EXPECT_EQ(w.coins(), 5000);
    std::lock_guard lock(m);
    ASSERT_FALSE(loggedOn.empty());
    for (auto& [line, thread] : loggedOn) {
        SCOPED_TRACE(line);
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
}

TEST(PrimaryAdsRewarded, AHandlerThatFailsLosesNoneOfTheEventsQueuedBehindIt) {
    AdsWorld w(AdsMode::Primary);
    w.startInGarage();
    // The opening event's handler fails; the events of the same frame behind it still run.
    w.log().setSink([](std::string_view line) {
        // Throwing from the sink makes the handler fail while it writes its line, with no change
        // needed to the script.
        if (line == "HandleRewardBasedVideoOpened event received") throw std::runtime_error("log full");
    });
    w.askForVideo("leveldoublereward");
    w.frames(2);
    w.watchToEnd();
    EXPECT_TRUE(w.log().contains("HandleRewardBasedVideoStarted event received"));
    EXPECT_TRUE(w.log().contains("HandleRewardBasedVideoClosed event received"));
    EXPECT_EQ(w.coins(), 5000);
}

TEST(PrimaryAdsRewarded, WithFreeRunningNetworkEventsEveryVideoStillPaysOnceOnTheGameThread) {
    // The worker delivers while the game thread runs its frames, as a real network's does.
    AdsWorld w(AdsMode::Primary);
    w.ads->setEventDelivery(EventDelivery::Free);
    std::mutex m;
    std::vector<std::thread::id> loggedOn;
    w.log().setSink([&](std::string_view) {
        std::lock_guard lock(m);
        loggedOn.push_back(std::this_thread::get_id());
    });
    // Events still on their way are waited for at each step that reads what they did.
    auto settle = [&] {
        // The order matters: waiting first makes sure the events are queued, and the frame then
        // runs their handlers. A frame run first could find the queue still empty.
        w.ads->waitForDelivery();
        w.frames(1);
    };
    w.startElsewhere();
    settle();
    constexpr int kVideos = 12;
    for (int i = 0; i < kVideos; ++i) {
        SCOPED_TRACE("video " + std::to_string(i + 1));
        ASSERT_TRUE(w.primary().rewardBasedVideo->isLoaded());
        w.askForVideo("leveldoublereward");
        ASSERT_TRUE(w.showing(AdNetworkKind::Primary, AdFormat::RewardedVideo));
        w.ads->finishShown();
        w.frames(1);
        settle(); // paid, and the next video asked for
        // Shown only after the rewarded video has ended and been paid, so each round uses both
        // formats and leaves both reloading.
        w.primary().ShowInterstitial();
        w.closeEarly();
        // Longer than the quick network needs for a load, so the next round starts with both
        // formats ready.
        w.seconds(0.6f); // both loads answer while the frames run
        settle();
    }
    // Twelve videos at 5000 each make 60000. A reward handled twice or lost between the threads
    // would change the sum.
    EXPECT_EQ(w.coins(), kVideos * 5000);
    EXPECT_EQ(w.log().count("HandleRewardBasedVideoRewarded event received for 1 coins"),
              std::size_t{kVideos});
    // Thirteen loads of each format: one at start-up and one after each of the twelve shows.
    EXPECT_EQ(w.log().count(kRewardedLoaded), std::size_t{kVideos + 1});
    EXPECT_EQ(w.log().count(kInterLoaded), std::size_t{kVideos + 1});
    std::lock_guard lock(m);
    for (auto id : loggedOn)
        EXPECT_EQ(id, std::this_thread::get_id());
}

// ---------------------------------------------------------------- interstitials

TEST(PrimaryAdsInterstitial, ALoadedOneIsShownAndTheNextIsRequestedInTheSameCall) {
    AdsWorld w(AdsMode::Primary);
    w.startElsewhere();
    PrimaryAdsScript& p = w.primary();
    ASSERT_TRUE(p.interstitial->isLoaded());
    // Kept to compare with the pointer after the show, since the same object must be loaded again
    // and not replaced.
    auto first = p.interstitial;
    w.log().clear();
    p.ShowInterstitial();
    EXPECT_TRUE(w.showing(AdNetworkKind::Primary, AdFormat::Interstitial));
    EXPECT_EQ(p.interstitial, first);         // created once, reloaded
    EXPECT_FALSE(p.interstitial->isLoaded()); // loading already
    EXPECT_FALSE(w.log().contains("Interstitial is not ready yet"));
    w.frames(2);
    EXPECT_TRUE(w.log().contains("HandleInterstitialOpened event received"));
    w.ads->clickShown();
    w.watchToEnd();
    // Gives the reload begun by ShowInterstitial() time to finish, which puts its loaded line last
    // in the list.
    w.seconds(0.6f);
    const std::vector<std::string> expected = {
        "HandleInterstitialOpened event received",
        "HandleInterstitialLeftApplication event received",
        "HandleInterstitialClosed event received",
        kInterLoaded,
    };
    EXPECT_EQ(std::vector<std::string>(w.log().lines().begin(), w.log().lines().end()), expected);
    EXPECT_TRUE(p.interstitial->isLoaded());
    EXPECT_TRUE(w.store.entries().empty());
}

TEST(PrimaryAdsInterstitial, NoneLoadedPlaysTheBackupVideoAndPaysNothing) {
    AdsWorld w(AdsMode::Backup);
    w.startInGarage();
    PrimaryAdsScript::fromvideo = "leveldoublereward"; // left over from an earlier video
    w.log().clear();
    w.primary().ShowInterstitial();
    EXPECT_TRUE(w.log().contains("Interstitial is not ready yet"));
    EXPECT_TRUE(w.backup2().addisp);
    // The request went to backupadsdisplay2 alone. With nothing owed on backupadsdisplay1, the
    // code left in fromvideo has no way to be paid.
    EXPECT_FALSE(w.backup1().addisp);
    ASSERT_TRUE(w.waitForBackupVideo());
    EXPECT_EQ(w.ads->shown()->unit, "video");
    w.watchToEnd();
    EXPECT_FALSE(w.backup2().addisp);
    EXPECT_EQ(w.coins(), 0);
    w.seconds(1.0f); // the renewed primary request fails: no fill on the primary
    EXPECT_EQ(w.log().countPrefix("HandleInterstitialFailedToLoad event received with message: "), 1u);
}

TEST(PrimaryAdsInterstitial, WithoutTheBackupObjectOnlyTheRequestIsMade) {
    AdsWorld w(AdsMode::None);
    w.startElsewhere();
    w.e->destroy(*w.e->findWithTag("backupads"));
    w.frames(1);
    w.log().clear();
    w.primary().ShowInterstitial();
    // The line is written on the way to the backup, so without that object it is missing even
    // though no interstitial was ready.
    EXPECT_FALSE(w.log().contains("Interstitial is not ready yet"));
    w.seconds(1.0f);
    EXPECT_EQ(w.log().countPrefix("HandleInterstitialFailedToLoad event received with message: "), 1u);
}

// The two callers: the results screen each time it opens, and the level on every second fall.
TEST(PrimaryAdsInterstitial, EveryResultsScreenAsksForOneWhicheverNetworkHasIt) {
    for (AdsMode mode : {AdsMode::Primary, AdsMode::Backup}) {
        const bool viaPrimary = mode == AdsMode::Primary;
        SCOPED_TRACE(viaPrimary ? "primary" : "backup");
        AdsWorld w(mode);
        w.startElsewhere();
        // Status 1 comes twice, so a repeated outcome is seen to bring an advert again.
        for (int outcome : {0, 1, 2, 1}) {
            SCOPED_TRACE("outcome " + std::to_string(outcome));
            w.store.setInt("GameStatus", outcome);
            w.log().clear();
            w.e->loadScene(scenes::GameOver);
            w.frames(2);
            if (viaPrimary) {
                EXPECT_TRUE(w.showing(AdNetworkKind::Primary, AdFormat::Interstitial));
                EXPECT_FALSE(w.log().contains("Interstitial is not ready yet"));
            } else {
                EXPECT_EQ(w.log().count("Interstitial is not ready yet"), 1u);
                ASSERT_TRUE(w.waitForBackupVideo());
                EXPECT_EQ(w.ads->shown()->unit, "video");
            }
            w.closeEarly();
            EXPECT_FALSE(w.ads->shown());
            // Counted after closeEarly(), whose two frames deliver the events. A backup video
            // raises none of the interstitial's events, so its counts stay at zero.
            EXPECT_EQ(w.log().count("HandleInterstitialOpened event received"), viaPrimary ? 1u : 0u);
            EXPECT_EQ(w.log().count("HandleInterstitialClosed event received"), viaPrimary ? 1u : 0u);
            w.e->loadScene(kElsewhereScene);
            w.seconds(1.0f); // the next interstitial (primary) or backup video has loaded
        }
        // After four results screens each of the five events still has one handler, on either
        // network, so showing and requesting again attach nothing.
        EXPECT_EQ(w.interstitialHandlers(), std::vector<std::size_t>(5, 1));
    }
}

TEST(PrimaryAdsInterstitial, FallsTwoFourAndSixShowOneAndTheOddFallsDoNot) {
    AdsWorld w(AdsMode::Primary);
    w.e->registerScene("ads test level", [](Engine& en) { en.create("StaticObject").add<GamePlayScript>(); });
    w.host->startAt("ads test level");
    w.seconds(2.0f);
    GamePlayScript* level = GamePlayScript::gps.get();
    ASSERT_NE(level, nullptr);
    for (int fall = 1; fall <= 6; ++fall) {
        SCOPED_TRACE("fall " + std::to_string(fall));
        // Called directly in place of a real fall. The script keeps the count from call to call,
        // so the same level object must serve all six.
        level->AdDisplay();
        const bool even = fall % 2 == 0;
        EXPECT_EQ(w.showing(AdNetworkKind::Primary, AdFormat::Interstitial), even);
        // The advert has to leave the screen before the next fall, or the odd fall after it would
        // still find one showing.
        if (even) w.closeEarly();
        w.seconds(1.0f); // a fresh interstitial is loaded before the next fall
        EXPECT_TRUE(w.primary().interstitial->isLoaded());
    }
    EXPECT_EQ(w.log().count("HandleInterstitialOpened event received"), 3u);
    EXPECT_EQ(w.log().count("HandleInterstitialClosed event received"), 3u);
    EXPECT_EQ(w.log().count(kInterLoaded), 4u); // start-up and after each of the three shows
}

TEST(PrimaryAdsHandlers, ManyRequestsAttachNothingMoreAndEachEventLogsOneLine) {
    AdsWorld w(AdsMode::Primary);
    w.startElsewhere();
    PrimaryAdsScript& p = w.primary();
    for (int i = 0; i < 10; ++i) {
        p.ShowInterstitial();
        w.watchToEnd();
        // Without this wait the next ShowInterstitial() would find nothing loaded and turn to the
        // backup, which the last check of this test rules out.
        w.seconds(0.6f);
    }
    // Requests in a row while one is under way are answered once.
    for (int i = 0; i < 10; ++i) {
        // Both formats are already loaded here, yet the first request of each kind starts a new
        // load. The other nine find it under way and add nothing.
        p.RequestInterstitial();
        p.RequestRewardBasedVideo();
        p.againRequest();
    }
    w.seconds(1.0f);
    EXPECT_EQ(w.rewardedHandlers(), std::vector<std::size_t>(7, 1));
    EXPECT_EQ(w.interstitialHandlers(), std::vector<std::size_t>(5, 1));
    EXPECT_EQ(w.log().count("HandleInterstitialOpened event received"), 10u);
    EXPECT_EQ(w.log().count("HandleInterstitialClosed event received"), 10u);
    EXPECT_EQ(w.log().count(kInterLoaded), 12u); // start-up, ten after showing, one request
    // One from start-up and one from the burst of requests. The calls to againRequest() add none.
    EXPECT_EQ(w.log().count(kRewardedLoaded), 2u);
    EXPECT_FALSE(w.log().contains("Interstitial is not ready yet"));
}

} // namespace
} // namespace ht::adstest
