#include "ads/backupadsdisplay1.h"

#include <gtest/gtest.h>

#include "ads_world.h"

namespace ht::adstest {
namespace {

TEST(BackupRewarded, StartUpInitialisesInTestModeAndFreesAssetsOnlyOnLowMemory) {
    for (bool lowmem : {false, true}) {
        SCOPED_TRACE(lowmem ? "lowmem" : "normal");
        AdsWorld w(AdsMode::Backup);
        w.host->start();
        w.backup1().lowmem = lowmem; // set in the scene, before the first update
        const int before = w.e->assetUnloadRequests();
        w.frames(1);
        EXPECT_EQ(w.e->assetUnloadRequests() - before, lowmem ? 1 : 0);
        EXPECT_TRUE(w.ads->backup().isInitialized());
        EXPECT_TRUE(w.ads->backup().testMode());
        EXPECT_TRUE(w.e->findWithTag("backupads")->persistent());
    }
}

TEST(BackupRewarded, TheRoutineWaitsForReadinessWithoutALimitThenShowsOnce) {
    AdsSettings s = quickSettings();
    s.backup.readyDelay = 30.0; // a network that takes its time
    AdsWorld w(AdsMode::Backup, s);
    w.startElsewhere();
    w.askForVideo("leveldoublereward");
    w.seconds(25.0f);
    EXPECT_FALSE(w.ads->shown());
    EXPECT_TRUE(w.backup1().addisp);
    ASSERT_TRUE(w.waitForBackupVideo(10.0f));
    EXPECT_EQ(w.ads->shown()->unit, "rewardedVideo");
    w.watchToEnd();
    EXPECT_EQ(w.coins(), 5000);
    EXPECT_FALSE(w.backup1().addisp);
    // The routine ended with its show: the next ready video is not shown by itself.
    w.seconds(40.0f);
    EXPECT_FALSE(w.ads->shown());
    EXPECT_EQ(w.coins(), 5000);
}

TEST(BackupRewarded, TwoRequestsBeforeReadyBothShowAndOnlyTheFirstFinishedPaysTheLatestCode) {
    AdsSettings s = quickSettings();
    s.backup.readyDelay = 3.0;
    AdsWorld w(AdsMode::Backup, s);
    w.startInGarage();
    w.store.setInt("GameMode", 0);
    w.store.setInt("HighestLevel0", 4);
    w.store.setInt("LevelSelected", 4);
    // Two screens ask in turn while the backup network is still fetching.
    w.askForVideo("leveldoublereward");
    w.askForVideo("skipmission");
    EXPECT_FALSE(w.ads->shown());
    ASSERT_TRUE(w.waitForBackupVideo());
    w.watchToEnd();
    EXPECT_EQ(w.store.getInt("HighestLevel0"), 5); // the code held when the reward came
    EXPECT_EQ(w.coins(), 0);
    // The second routine asks again as soon as the network has its next video.
    ASSERT_TRUE(w.waitForBackupVideo(10.0f));
    EXPECT_EQ(w.ads->shown()->unit, "rewardedVideo");
    w.store.setInt("LevelSelected", 5);
    w.watchToEnd();
    EXPECT_EQ(w.store.getInt("HighestLevel0"), 5); // nothing owed any more
    EXPECT_EQ(w.coins(), 0);
}

TEST(BackupRewarded, SkippedAndFailedResultsPayNothingAndTheRewardStaysOwed) {
    AdsWorld w(AdsMode::Backup);
    w.startInGarage();
    w.askForVideo("leveldoublereward");
    ASSERT_TRUE(w.waitForBackupVideo());
    w.closeEarly(); // skipped
    EXPECT_EQ(w.coins(), 0);
    EXPECT_TRUE(w.backup1().addisp);
    w.backup1().HandleAdResult(ShowResult::Failed);
    EXPECT_EQ(w.coins(), 0);
    EXPECT_TRUE(w.backup1().addisp);
    // The owed reward goes to the next finished video, whoever asked for it.
    w.backup1().Loadads();
    ASSERT_TRUE(w.waitForBackupVideo());
    w.watchToEnd();
    EXPECT_EQ(w.coins(), 5000);
    EXPECT_FALSE(w.backup1().addisp);
}

TEST(BackupRewarded, LoadadsShowsAVideoThatPaysNothing) {
    AdsWorld w(AdsMode::Backup);
    w.startInGarage();
    PrimaryAdsScript::fromvideo = "leveldoublereward";
    w.backup1().Loadads();
    EXPECT_FALSE(w.backup1().addisp);
    ASSERT_TRUE(w.waitForBackupVideo());
    w.watchToEnd();
    EXPECT_EQ(w.coins(), 0);
}

TEST(BackupRewarded, AFinishedResultWithNothingOwedPaysNothing) {
    AdsWorld w(AdsMode::Backup);
    w.startInGarage();
    PrimaryAdsScript::fromvideo = "leveldoublereward";
    w.backup1().HandleAdResult(ShowResult::Finished);
    w.backup1().HandleAdResult(ShowResult::Skipped);
    EXPECT_EQ(w.coins(), 0);
}

TEST(BackupRewarded, FreecoinsInitialisesANetworkThatWasNotYet) {
    AdsSettings s = quickSettings();
    s.backup.gameId.clear(); // the start-up's initialisation is refused and swallowed
    AdsWorld w(AdsMode::Backup, s);
    w.startElsewhere();
    EXPECT_FALSE(w.ads->backup().isInitialized());
    PrimaryAdsScript::fromvideo = "leveldoublereward";
    w.backup1().freecoins(); // refused again: swallowed, nothing armed
    EXPECT_FALSE(w.backup1().addisp);

    AdsWorld v(AdsMode::Backup);
    v.host->startAt(kElsewhereScene); // no frame yet: the start-ups have not run
    v.backup1().freecoins();
    EXPECT_TRUE(v.ads->backup().isInitialized());
    EXPECT_TRUE(v.backup1().addisp);
}

} // namespace
} // namespace ht::adstest
