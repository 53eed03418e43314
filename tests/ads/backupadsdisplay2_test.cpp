/*
 * Runs backupadsdisplay2 against the simulated backup network, where it plays the "video"
 * placement and pays no coins. Calls to freecoins() and Loadads() each wait for the network and
 * show one video, but freecoins() alone sets addisp, which a finished or skipped result clears.
 */
#include "ads/backupadsdisplay2.h"

#include <gtest/gtest.h>

#include "ads_world.h"

namespace ht::adstest {
namespace {

TEST(BackupInterstitial, StartUpMakesTheObjectOutliveLoadsAndInitialises) {
    AdsWorld w(AdsMode::Backup);
    // An object that only carries backupadsdisplay2 is made persistent by its start-up.
    w.host->start();
    GameObject& o = w.e->create("Other");
    o.add<backupadsdisplay2>();
    EXPECT_FALSE(o.persistent());
    w.frames(1);
    EXPECT_TRUE(o.persistent());
    EXPECT_TRUE(w.ads->backup().isInitialized());
    EXPECT_TRUE(w.ads->backup().testMode());
}

TEST(BackupInterstitial, ResultsClearWhatWasAskedForExceptAFailureAndNeverPay) {
    struct Case {
        const char* what;
        bool skip;
    };
    for (const Case& c : {Case{"finished", false}, Case{"skipped", true}}) {
        SCOPED_TRACE(c.what);
        AdsWorld w(AdsMode::Backup);
        w.startInGarage();
        PrimaryAdsScript::fromvideo = "leveldoublereward";
        w.backup2().freecoins();
        EXPECT_TRUE(w.backup2().addisp);
        ASSERT_TRUE(w.waitForBackupVideo());
        EXPECT_EQ(w.ads->shown()->unit, "video");
        // Passed in by hand while the video is still on screen: a failure must leave addisp set,
        // so that the real result below is what clears it.
        w.backup2().HandleAdResult(ShowResult::Failed);
        EXPECT_TRUE(w.backup2().addisp);
        c.skip ? w.closeEarly() : w.watchToEnd();
        EXPECT_FALSE(w.backup2().addisp);
        EXPECT_EQ(w.coins(), 0);
        EXPECT_FALSE(w.backup1().addisp);
    }
}

TEST(BackupInterstitial, EachFreecoinsWaitsOnItsOwnAndLoadadsArmsNothing) {
    AdsSettings s = quickSettings();
    // Start-up uses two of these three seconds, so both calls below are made before a video is
    // ready.
    s.backup.readyDelay = 3.0;
    AdsWorld w(AdsMode::Backup, s);
    w.startElsewhere();
    w.backup2().Loadads();
    EXPECT_FALSE(w.backup2().addisp);
    w.backup2().freecoins();
    ASSERT_TRUE(w.waitForBackupVideo());
    w.watchToEnd();
    // Both waits share the one flag, so the first video's result clears it while the second video
    // is still to come.
    EXPECT_FALSE(w.backup2().addisp);
    ASSERT_TRUE(w.waitForBackupVideo(10.0f)); // the second routine's video
    EXPECT_EQ(w.ads->shown()->unit, "video");
    w.watchToEnd();
    w.seconds(10.0f);
    EXPECT_FALSE(w.ads->shown()); // nothing else was waiting
}

} // namespace
} // namespace ht::adstest
