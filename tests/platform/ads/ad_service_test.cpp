/*
 * Drives a simulated advert service by its own clock: time passes when advance() is called, so
 * latencies and lengths are exact. The tests ask a network to load or show something, advance, and
 * read the events that came out. The primary network answers through handler lists, by default on
 * a worker thread that advance() waits for, so results can be read straight afterwards; the backup
 * network calls back on the advancing thread. Events wait for the next advance(), and advance(0)
 * delivers them without moving the clock.
 */
#include "platform/ads/ad_service.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/engine.h"

namespace ht {
namespace {

// Short, fixed delays, a fixed seed and a fill rate of 1, so that a valid load succeeds unless a
// test changes the rate. A video can be closed from the start, an interstitial after 2 s.
AdsSettings quickSettings() {
    AdsSettings s;
    s.seed = 42;
    s.primary.appId = "test-app";
    s.primary.interstitialAdUnitId = "test-app/interstitial";
    s.primary.rewardedAdUnitId = "test-app/rewarded";
    s.backup.gameId = "test-game";
    s.primary.fillRate = 1.0;
    s.primary.loadLatency = 1.5;
    s.primary.videoLength = 10.0;
    s.primary.interstitialLength = 4.0;
    s.primary.videoSkippableAfter = 0.0;
    s.primary.interstitialSkippableAfter = 2.0;
    s.primary.rewardType = "coins";
    s.primary.rewardAmount = 3;
    s.backup.fillRate = 1.0;
    s.backup.readyDelay = 2.0;
    // Each entry is the placement's name, its length and the time after which it may be skipped.
    s.backup.placements = {{"video", 6.0, 1.0}, {"rewardedVideo", 8.0, 1.0}};
    return s;
}

// Records every primary event with the thread it arrived on.
struct Recorder {
    struct Entry {
        std::string what;
        std::thread::id thread;
    };
    // Handlers add entries on the worker while the test thread may be reading, so each access
    // takes this lock; mutable lets the const readers do so.
    mutable std::mutex m;
    std::vector<Entry> entries;

    void add(std::string what) {
        std::lock_guard lock(m);
        entries.push_back({std::move(what), std::this_thread::get_id()});
    }
    std::vector<std::string> names() const {
        std::lock_guard lock(m);
        std::vector<std::string> out;
        for (auto& e : entries)
            out.push_back(e.what);
        return out;
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard lock(m);
        std::vector<std::thread::id> out;
        for (auto& e : entries)
            out.push_back(e.thread);
        return out;
    }
    void clear() {
        std::lock_guard lock(m);
        entries.clear();
    }

    // The handlers keep a pointer to this recorder, so it must live as long as events can reach
    // them. One text per event lets a single comparison check order and payload: 3 coins become
    // "rewarded coins 3".
    void watch(RewardBasedVideoAd& v) {
        v.onAdLoaded.attach([this](auto&, auto&) { add("loaded"); });
        v.onAdFailedToLoad.attach(
            [this](auto&, const AdFailedToLoadEventArgs& a) { add("failed: " + a.message); });
        v.onAdOpening.attach([this](auto&, auto&) { add("opening"); });
        v.onAdStarted.attach([this](auto&, auto&) { add("started"); });
        v.onAdRewarded.attach([this](auto&, const Reward& r) {
            add("rewarded " + r.type + " " + std::to_string(static_cast<int>(r.amount)));
        });
        v.onAdClosed.attach([this](auto&, auto&) { add("closed"); });
        v.onAdLeavingApplication.attach([this](auto&, auto&) { add("left"); });
    }
    void watch(InterstitialAd& v) {
        v.onAdLoaded.attach([this](auto&, auto&) { add("loaded"); });
        v.onAdFailedToLoad.attach(
            [this](auto&, const AdFailedToLoadEventArgs& a) { add("failed: " + a.message); });
        v.onAdOpening.attach([this](auto&, auto&) { add("opening"); });
        v.onAdClosed.attach([this](auto&, auto&) { add("closed"); });
        v.onAdLeavingApplication.attach([this](auto&, auto&) { add("left"); });
    }
};

using Names = std::vector<std::string>;

class PrimaryNetworkTest : public ::testing::Test {
protected:
    AdService ads{quickSettings()};
    Recorder rec;
    RewardBasedVideoAd& video = ads.primary().rewardBasedVideo();

    void SetUp() override {
        ads.primary().initialize(ads.settings().primary.appId);
        rec.watch(video);
    }
    void loadVideo() { video.loadAd(AdRequest::Builder().build(), ads.settings().primary.rewardedAdUnitId); }
};

TEST_F(PrimaryNetworkTest, RewardedVideoEventsArriveOnTheWorkerThreadAfterTheirLatency) {
    loadVideo();
    EXPECT_FALSE(video.isLoaded());
    ads.advance(1.4);
    EXPECT_TRUE(rec.names().empty());
    // 1.4 + 0.1 just reaches the latency of 1.5; an event due at the new time is delivered in the
    // same call.
    ads.advance(0.1);
    EXPECT_EQ(rec.names(), Names{"loaded"});
    EXPECT_TRUE(video.isLoaded());

    video.show();
    EXPECT_FALSE(video.isLoaded()) << "a shown video is used up";
    // show() puts the advert on screen at once, while the opening event waits for the next
    // advance().
    ASSERT_TRUE(ads.shown());
    EXPECT_EQ(ads.shown()->format, AdFormat::RewardedVideo);
    EXPECT_DOUBLE_EQ(ads.shown()->timeLeft, 10.0);
    ads.advance(9.0);
    EXPECT_DOUBLE_EQ(ads.shown()->timeLeft, 1.0);
    ads.advance(1.0);
    EXPECT_FALSE(ads.shown());
    // The reward is delivered before the close, and both arrive in the advance() that uses up the
    // last second.
    EXPECT_EQ(rec.names(), (Names{"loaded", "opening", "started", "rewarded coins 3", "closed"}));

    for (auto id : rec.threads()) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(id, ads.workerThreadId());
    }
}

TEST_F(PrimaryNetworkTest, FreeDeliveryReturnsWithoutWaitingForTheHandlers) {
    // The loaded handler holds the worker until the test lets it go: in lock-step delivery
    // advance() would wait for it for ever.
    ads.setEventDelivery(EventDelivery::Free);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    video.onAdLoaded.attach([released](auto&, auto&) { released.wait(); });
    loadVideo();
    ads.advance(1.5);
    EXPECT_TRUE(video.isLoaded()); // the network's state moves at once ...
    release.set_value();
    ads.waitForDelivery(); // ... its handlers whenever the worker gets to them
    EXPECT_EQ(rec.names(), Names{"loaded"});
    EXPECT_EQ(rec.threads().front(), ads.workerThreadId());
}

TEST_F(PrimaryNetworkTest, ClosingEarlyPaysNothingAndClickingLeavesTheApplication) {
    loadVideo();
    ads.advance(1.5);
    video.show();
    ads.advance(3.0);
    EXPECT_TRUE(ads.clickShown());
    // Closing is allowed this early because videoSkippableAfter is 0. With 3 of 10 s watched there
    // is no reward, and the advance(0) below just delivers the waiting events.
    EXPECT_TRUE(ads.closeShown());
    ads.advance(0);
    EXPECT_EQ(rec.names(), (Names{"loaded", "opening", "started", "left", "closed"}));
}

TEST_F(PrimaryNetworkTest, FinishingByHandPaysThenCloses) {
    loadVideo();
    ads.advance(1.5);
    video.show();
    ads.advance(0.5);
    // Ends the video after 0.5 s as if it had run its length, so the reward is paid.
    EXPECT_TRUE(ads.finishShown());
    EXPECT_FALSE(ads.shown());
    ads.advance(0);
    EXPECT_EQ(rec.names(), (Names{"loaded", "opening", "started", "rewarded coins 3", "closed"}));
}

TEST_F(PrimaryNetworkTest, ALoadWhileOneIsUnderWayIsAnsweredOnce) {
    loadVideo();
    ads.advance(1.0);
    // The first load is due at 1.5 s. If this one counted by itself, a second "loaded" would
    // follow at 2.5 s, well within the 6 s run here.
    loadVideo();
    ads.advance(5.0);
    EXPECT_EQ(rec.names(), Names{"loaded"});
}

TEST_F(PrimaryNetworkTest, HandlersAttachedTwiceRunTwice) {
    int calls = 0;
    std::mutex m;
    auto h = [&](RewardBasedVideoAd&, const AdEventArgs&) {
        std::lock_guard lock(m);
        ++calls;
    };
    video.onAdLoaded.attach(h);
    video.onAdLoaded.attach(h);
    loadVideo();
    ads.advance(2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(video.onAdLoaded.handlerCount(), 3u);
}

TEST_F(PrimaryNetworkTest, RefusedLoadsReportWhy) {
    // A refused load doesn't throw; it reports through onAdFailedToLoad once the clock moves.
    video.loadAd(AdRequest::Builder().build(), "not-our-unit");
    ads.advance(2);
    EXPECT_EQ(rec.names(), Names{"failed: Invalid ad unit id: \"not-our-unit\""});

    // A second service that is never initialised, to see the other reason. An empty app id is
    // different: initialize() throws for it.
    AdService fresh{quickSettings()};
    Recorder r2;
    r2.watch(fresh.primary().rewardBasedVideo());
    fresh.primary().rewardBasedVideo().loadAd(AdRequest::Builder().build(),
                                              fresh.settings().primary.rewardedAdUnitId);
    fresh.advance(2);
    EXPECT_EQ(r2.names(), Names{"failed: Network not initialised"});
    EXPECT_THROW(fresh.primary().initialize(""), AdNetworkError);
}

TEST_F(PrimaryNetworkTest, InterstitialLifecycle) {
    auto inter = ads.primary().createInterstitial(ads.settings().primary.interstitialAdUnitId);
    Recorder r;
    r.watch(*inter);
    inter->show(); // nothing loaded: nothing happens
    ads.advance(0);
    EXPECT_FALSE(ads.shown());

    inter->loadAd(AdRequest::Builder().build());
    ads.advance(1.5);
    ASSERT_TRUE(inter->isLoaded());
    inter->show();
    ASSERT_TRUE(ads.shown());
    EXPECT_EQ(ads.shown()->format, AdFormat::Interstitial);
    EXPECT_FALSE(ads.shown()->skippable);
    EXPECT_FALSE(ads.closeShown()) << "no close button before 2 s";
    // The next load may start while the advert is on screen.
    inter->loadAd(AdRequest::Builder().build());
    // The new load takes 1.5 of these 2 s, so its "loaded" comes before the "closed" of the advert
    // on screen.
    ads.advance(2.0);
    EXPECT_TRUE(ads.shown()->skippable);
    EXPECT_TRUE(ads.closeShown());
    ads.advance(0);
    EXPECT_EQ(r.names(), (Names{"loaded", "opening", "loaded", "closed"}));
    EXPECT_TRUE(inter->isLoaded());
    EXPECT_TRUE(rec.names().empty()) << "the rewarded video saw nothing";
}

TEST_F(PrimaryNetworkTest, AdvertsShownTogetherPlayOneAfterTheOther) {
    auto inter = ads.primary().createInterstitial(ads.settings().primary.interstitialAdUnitId);
    Recorder r;
    r.watch(*inter);
    inter->loadAd(AdRequest::Builder().build());
    loadVideo();
    ads.advance(1.5);
    inter->show();
    // The video waits in line behind the interstitial. Its 10 s begin when it gets the screen, so
    // none of them are used up during the first 4.
    video.show();
    ads.advance(4.0); // the interstitial ends; the video starts at once
    ASSERT_TRUE(ads.shown());
    EXPECT_EQ(ads.shown()->format, AdFormat::RewardedVideo);
    EXPECT_DOUBLE_EQ(ads.shown()->timeLeft, 10.0);
    ads.advance(10.0);
    EXPECT_EQ(r.names(), (Names{"loaded", "opening", "closed"}));
    EXPECT_EQ(rec.names(), (Names{"loaded", "opening", "started", "rewarded coins 3", "closed"}));
}

// One video's life, each event with the service's clock when its handler ran.
Names videoLifeWithClock(AdEventThread thread, std::thread::id* handlersRanOn) {
    AdService ads{quickSettings(), thread};
    ads.primary().initialize(ads.settings().primary.appId);
    auto& video = ads.primary().rewardBasedVideo();
    Names seen;
    std::mutex m;
    // Stamps each event with now() as the handler sees it, which is the time at the end of the
    // advance() that releases it.
    auto note = [&](const std::string& what) {
        std::lock_guard lock(m);
        seen.push_back(what + " @" + std::to_string(ads.now()));
        *handlersRanOn = std::this_thread::get_id();
    };
    video.onAdLoaded.attach([&](auto&, auto&) {
        note("loaded");
        video.show(); // a handler calling back into the network
    });
    video.onAdOpening.attach([&](auto&, auto&) { note("opening"); });
    video.onAdRewarded.attach([&](auto&, auto&) { note("rewarded"); });
    video.onAdClosed.attach([&](auto&, auto&) { note("closed"); });
    video.loadAd(AdRequest::Builder().build(), ads.settings().primary.rewardedAdUnitId);
    // Steps of 1 s are coarser than the latency, so stamps fall on whole seconds: the load due at
    // 1.5 arrives at 2, the video shown there ends at 12, and its opening, raised during delivery,
    // comes out at 3. Sixteen steps leave room for all of it.
    for (int frame = 0; frame < 16; ++frame)
        ads.advance(1.0);
    ads.waitForDelivery();
    return seen;
}

TEST(AdEventThreads, WithoutAWorkerTheAdvancingThreadRunsTheSameHandlersInTheSameFrames) {
    std::thread::id workerRan, callerRan;
    const Names onWorker = videoLifeWithClock(AdEventThread::Worker, &workerRan);
    const Names onCaller = videoLifeWithClock(AdEventThread::Caller, &callerRan);
    EXPECT_EQ(onWorker,
              (Names{"loaded @2.000000", "opening @3.000000", "rewarded @12.000000", "closed @12.000000"}));
    EXPECT_EQ(onCaller, onWorker);
    EXPECT_NE(workerRan, std::this_thread::get_id());
    EXPECT_EQ(callerRan, std::this_thread::get_id());
}

TEST(AdEventThreads, AHandlerAdvancingTheClockQueuesItsEventsBehindTheOnesBeingDelivered) {
    AdService ads{quickSettings(), AdEventThread::Caller};
    EXPECT_EQ(ads.workerThreadId(), std::thread::id());
    auto first = ads.primary().createInterstitial("test-app/interstitial");
    auto second = ads.primary().createInterstitial("test-app/interstitial");
    ads.primary().initialize(ads.settings().primary.appId);
    Names seen;
    // The first load is due at 1.5 s; its handler starts the second, due at 3, and moves the clock
    // there itself. The nested advance() queues that event and returns, so the first handler
    // finishes before the second one runs.
    first->onAdLoaded.attach([&](auto&, auto&) {
        seen.push_back("first loaded");
        second->loadAd(AdRequest::Builder().build());
        ads.advance(1.5);      // releases the second's event while the first's are being delivered
        ads.waitForDelivery(); // must not wait for itself
        seen.push_back("first handler done");
    });
    first->onAdClosed.attach([&](auto&, auto&) { seen.push_back("never"); });
    second->onAdLoaded.attach([&](auto&, auto&) { seen.push_back("second loaded"); });
    first->loadAd(AdRequest::Builder().build());
    ads.advance(1.5);
    EXPECT_EQ(seen, (Names{"first loaded", "first handler done", "second loaded"}));
}

// Outcomes of `n` loads in a row with the given settings and seed.
std::vector<std::string> loadOutcomes(AdsSettings s, int n) {
    AdService ads{std::move(s)};
    ads.primary().initialize("app");
    Recorder r;
    auto& v = ads.primary().rewardBasedVideo();
    r.watch(v);
    // Each load gets exactly its latency before the next starts, so each is answered and the
    // result has n entries. Holding a loaded video doesn't stop a new load.
    for (int i = 0; i < n; ++i) {
        v.loadAd(AdRequest::Builder().build(), ads.settings().primary.rewardedAdUnitId);
        ads.advance(ads.settings().primary.loadLatency);
    }
    return r.names();
}

TEST(PrimaryFill, SeededRunsRepeatAndTheRateHolds) {
    AdsSettings s = quickSettings();
    s.primary.fillRate = 0.5;
    // The seed decides which loads are filled: the same seed gives the same 200 outcomes, another
    // seed a different list.
    auto a = loadOutcomes(s, 200);
    EXPECT_EQ(a, loadOutcomes(s, 200));
    s.seed = 43;
    EXPECT_NE(a, loadOutcomes(s, 200));

    auto filled = std::count(a.begin(), a.end(), "loaded");
    EXPECT_EQ(std::count(a.begin(), a.end(), "failed: No fill"), 200 - filled);
    // About 100 of 200 are expected at a rate of 0.5. The bounds lie more than five standard
    // deviations (about 7 each) away, so another seed would hardly break them.
    EXPECT_GT(filled, 60);
    EXPECT_LT(filled, 140);

    s.primary.fillRate = 0.0;
    auto none = loadOutcomes(s, 20);
    EXPECT_EQ(std::count(none.begin(), none.end(), "failed: No fill"), 20);
}

TEST(ForcedMode, DecidesWhichNetworkHasAdverts) {
    struct Case {
        AdsMode mode;
        bool primaryFills;
        bool backupReady;
    };
    for (Case c : {Case{AdsMode::Primary, true, false}, Case{AdsMode::Backup, false, true},
                   Case{AdsMode::None, false, false}, Case{AdsMode::Default, true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        AdsSettings s = quickSettings();
        // A rate of 0.5 gives the forced modes something to override: by chance, ten fills in a
        // row or ten misses would each come up once in 1024 runs. Default leaves the rate in
        // charge, so it gets 1 to be predictable.
        s.primary.fillRate = c.mode == AdsMode::Default ? 1.0 : 0.5;
        AdService ads{s};
        ads.setMode(c.mode);
        ads.primary().initialize("app");
        auto& v = ads.primary().rewardBasedVideo();
        ads.backup().initialize(s.backup.gameId, true);
        // Ten rounds of 1.5 s also take the clock to 15 s, far beyond the backup's delay of 2 s.
        for (int i = 0; i < 10; ++i) {
            v.loadAd(AdRequest::Builder().build(), s.primary.rewardedAdUnitId);
            ads.advance(s.primary.loadLatency);
            EXPECT_EQ(v.isLoaded(), c.primaryFills);
        }
        EXPECT_EQ(ads.backup().isReady(), c.backupReady);
    }
}

class BackupNetworkTest : public ::testing::Test {
protected:
    AdService ads{quickSettings()};
    // No lock here, unlike Recorder: backup results arrive on the thread that calls advance(), as
    // the first test below checks.
    std::vector<ShowResult> results;
    std::vector<std::thread::id> resultThreads;

    ShowOptions options() {
        return {[this](ShowResult r) {
            results.push_back(r);
            resultThreads.push_back(std::this_thread::get_id());
        }};
    }
};

TEST_F(BackupNetworkTest, ReadyAfterItsDelayThenEachVideoHasAResult) {
    EXPECT_FALSE(ads.backup().isInitialized());
    ads.backup().show("rewardedVideo", options());
    EXPECT_TRUE(results.empty()) << "results come from the clock, never from inside show()";
    ads.advance(0);
    EXPECT_EQ(results, std::vector{ShowResult::Failed});

    ads.backup().initialize(ads.settings().backup.gameId, true);
    EXPECT_TRUE(ads.backup().isInitialized());
    EXPECT_TRUE(ads.backup().testMode());
    ads.advance(1.9);
    EXPECT_FALSE(ads.backup().isReady());
    ads.advance(0.1);
    EXPECT_TRUE(ads.backup().isReady());
    EXPECT_TRUE(ads.backup().isReady("rewardedVideo"));
    EXPECT_FALSE(ads.backup().isReady("nosuchplacement"));

    ads.backup().show("rewardedVideo", options());
    ASSERT_TRUE(ads.shown());
    EXPECT_EQ(ads.shown()->network, AdNetworkKind::Backup);
    EXPECT_EQ(ads.shown()->unit, "rewardedVideo");
    EXPECT_FALSE(ads.backup().isReady()) << "the next video is fetched after this one";
    ads.advance(8.0);
    EXPECT_EQ(results, (std::vector{ShowResult::Failed, ShowResult::Finished}));

    // Initialising again changes nothing; the next video is ready readyDelay after the last ended.
    ads.backup().initialize(ads.settings().backup.gameId, true);
    ads.advance(2.0);
    ASSERT_TRUE(ads.backup().isReady());
    ads.backup().show("video", options());
    EXPECT_FALSE(ads.closeShown()) << "skip is offered after 1 s";
    ads.advance(1.0);
    EXPECT_TRUE(ads.closeShown());
    ads.advance(0);
    // Waits for the next video, so that the failure below is due to the unknown placement and not
    // to an empty network.
    ads.advance(2.0);
    ads.backup().show("nosuchplacement", options());
    ads.advance(0);
    EXPECT_EQ(results, (std::vector{ShowResult::Failed, ShowResult::Finished, ShowResult::Skipped,
                                    ShowResult::Failed}));
    for (auto id : resultThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_THROW(ads.backup().initialize("", true), AdNetworkError);
}

TEST_F(BackupNetworkTest, AShowBeforeTheNextFetchFails) {
    ads.backup().initialize(ads.settings().backup.gameId, false);
    ads.advance(2.0);
    ads.backup().show("video", options());
    // The first show has used up the video, and the next is fetched after it ends. This failure
    // needs no playing time, so it is reported ahead of the Finished of the 6 s video.
    ads.backup().show("video", options());
    ads.advance(6.0);
    EXPECT_EQ(results, (std::vector{ShowResult::Failed, ShowResult::Finished}));
}

TEST_F(BackupNetworkTest, AnUnknownGameIdIsNeverReady) {
    // Being initialised and having something to show are separate: an unknown id is accepted, but
    // no video is ready even after 30 s.
    ads.backup().initialize("not-our-game", true);
    ads.advance(30);
    EXPECT_TRUE(ads.backup().isInitialized());
    EXPECT_FALSE(ads.backup().isReady());
}

TEST(AdServiceEngine, AdvancesWithTheRealFrameTimeAndIsProvided) {
    Engine engine;
    AdService ads{quickSettings()};
    ads.attach(engine);
    EXPECT_EQ(engine.service<AdService>(), &ads);
    engine.setTimeScale(0.0f);
    // 30 frames of 0.05 s make 1.5 s. The time scale of 0 would have held the clock at 0 if scaled
    // time were used.
    engine.runFrames(30, 0.05f);
    EXPECT_NEAR(ads.now(), 1.5, 1e-6) << "adverts run while the game is paused";
    ads.detach();
    EXPECT_EQ(engine.service<AdService>(), nullptr);
    engine.runFrames(10, 0.05f);
    EXPECT_NEAR(ads.now(), 1.5, 1e-6);
}

TEST(AdServiceShutdown, PendingEventsAreDroppedAndLateCallsAreHarmless) {
    // Declared outside the block so that the advert outlives its service, which is destroyed with
    // a load still pending.
    std::shared_ptr<InterstitialAd> inter;
    {
        AdService ads{quickSettings()};
        ads.primary().initialize("app");
        inter = ads.primary().createInterstitial(ads.settings().primary.interstitialAdUnitId);
        inter->loadAd(AdRequest::Builder().build());
    }
    // The service is gone, so nothing can answer this load and the advert stays unloaded.
    inter->loadAd(AdRequest::Builder().build());
    EXPECT_FALSE(inter->isLoaded());
}

} // namespace
} // namespace ht
