/*
 * Plays rewarded videos to their end in an AdsWorld, once per ad network, and checks what the save
 * holds afterwards; a second group calls payReward directly on a bare engine with an in-memory
 * store. The reward code travels in the static PrimaryAdsScript::fromvideo, written by the
 * screens' buttons in the first group and by the fixture in the second. Order matters in the world
 * tests: the save is set up before the video is asked for, a backup video has to be waited for
 * before it can be watched, and a screen is left after its code is set but before the video pays.
 */
#include "ads/reward_dispatch.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>

#include "ads_world.h"
#include "results/game_over_script.h"
#include "state/scene_names.h"

namespace ht::adstest {
namespace {

// ---------------------------------------------------------------- each code, each network

struct RewardCase {
    const char* code;
    // Runs after startInGarage, so it may touch objects that exist in the garage, such as
    // Daily_Reward1::dr, which is dereferenced without a check.
    std::function<void(AdsWorld&)> setUp;
    // Called right after the video and again three seconds later, so it has to be a pure read
    // against absolute values; a second payment then shows up as a wrong total.
    std::function<void(AdsWorld&)> expectPaidOnce;
};

const RewardCase kRewardCases[] = {
    {"getcar",
     [](AdsWorld& w) {
         // The selected number picks the key: car 3 counts down Watchavideo3. One video takes it
         // from 5 to 4, and Car3 stays 0 because videos are still owed.
         CarSelectionScript::selectcarno = 3;
         w.store.setInt("Watchavideo3", 5);
     },
     [](AdsWorld& w) {
         EXPECT_EQ(w.store.getInt("Watchavideo3"), 4);
         EXPECT_EQ(w.store.getInt("Car3"), 0);
     }},
    {"getchar",
     [](AdsWorld& w) {
         CarSelectionScript::selectcharno = 2;
         w.store.setInt("WatchaCharvideo2", 2);
     },
     [](AdsWorld& w) {
         EXPECT_EQ(w.store.getInt("WatchaCharvideo2"), 1);
         EXPECT_EQ(w.store.getInt("Char2"), 0);
     }},
    {"dailydoublereward",
     [](AdsWorld& w) {
         w.store.setInt("TotalCoins", 100);
         // The video adds the day's 4000 coins to the 100 already there, giving 4100, and grants
         // car 22. Car23 is read as well to show that the neighbouring car is not given.
         Daily_Reward1::dr->currentday = 3; // 4000 coins and a car
     },
     [](AdsWorld& w) {
         EXPECT_EQ(w.coins(), 4100);
         EXPECT_EQ(w.store.getInt("Car22"), 1);
         EXPECT_EQ(w.store.getInt("Car23"), 0);
     }},
    {"leveldoublereward", [](AdsWorld& w) { w.store.setInt("TotalCoins", 250); },
     [](AdsWorld& w) { EXPECT_EQ(w.coins(), 5250); }},
    {"skipmission",
     [](AdsWorld& w) {
         // Level 5 is both selected and the highest of mode 1, so the skip raises HighestLevel1 to
         // 6. The other mode, the selected level and the coins must stay as they were.
         w.store.setInt("GameMode", 1);
         w.store.setInt("HighestLevel1", 5);
         w.store.setInt("LevelSelected", 5);
     },
     [](AdsWorld& w) {
         EXPECT_EQ(w.store.getInt("HighestLevel1"), 6);
         EXPECT_EQ(w.store.getInt("HighestLevel0"), 0);
         EXPECT_EQ(w.store.getInt("LevelSelected"), 5);
         EXPECT_EQ(w.coins(), 0);
     }},
};

TEST(RewardDispatch, EachCodeIsPaidOnceThroughEachNetwork) {
    for (const RewardCase& c : kRewardCases) {
        for (AdsMode mode : {AdsMode::Primary, AdsMode::Backup}) {
            const bool viaPrimary = mode == AdsMode::Primary;
            SCOPED_TRACE(std::string(c.code) + (viaPrimary ? " via primary" : " via backup"));
            // A new world for every pair of code and network, so a total left by one round cannot
            // satisfy or spoil the next.
            AdsWorld w(mode);
            w.startInGarage();
            c.setUp(w);
            w.askForVideo(c.code);
            if (viaPrimary) {
                ASSERT_TRUE(w.showing(AdNetworkKind::Primary, AdFormat::RewardedVideo));
            } else {
                // The backup video does not have to be up at once. The wait must succeed before
                // shown() is dereferenced below, which is why these are ASSERTs and not EXPECTs.
                ASSERT_TRUE(w.waitForBackupVideo());
                ASSERT_TRUE(w.showing(AdNetworkKind::Backup, AdFormat::RewardedVideo));
                EXPECT_EQ(w.ads->shown()->unit, "rewardedVideo");
            }
            w.watchToEnd();
            c.expectPaidOnce(w);
            // Nothing pays a second time later on.
            w.seconds(3.0f);
            c.expectPaidOnce(w);
        }
    }
}

// The networks differ once the garage is gone: the primary drops the code and leaves the counter
// at 5, while the backup still counts the video and takes it to 4.
TEST(RewardDispatch, GarageCodesAfterTheGarageWasLeftArePaidByTheBackupOnly) {
    for (AdsMode mode : {AdsMode::Primary, AdsMode::Backup}) {
        const bool viaPrimary = mode == AdsMode::Primary;
        SCOPED_TRACE(viaPrimary ? "primary" : "backup");
        AdsWorld w(mode);
        w.startInGarage();
        CarSelectionScript::selectcarno = 4;
        w.store.setInt("Watchavideo4", 5);
        ASSERT_NE(w.garage(), nullptr);
        w.garage()->watchavideomethod(); // the garage's own button
        EXPECT_EQ(PrimaryAdsScript::fromvideo, "getcar");
        // The code was set while the garage existed, and the reward falls due when it no longer
        // does. Leaving after watchToEnd would test nothing new.
        w.leaveGarage();
        EXPECT_EQ(w.garage(), nullptr);
        if (!viaPrimary) {
            ASSERT_TRUE(w.waitForBackupVideo());
        }
        w.watchToEnd();
        EXPECT_EQ(w.store.getInt("Watchavideo4"), viaPrimary ? 5 : 4);
    }
}

// Unlike the car code above, this one is dropped on the backup network too: with its screen gone
// the coins stay at 0 either way.
TEST(RewardDispatch, TheDailyDoubleRewardNeedsItsScreenOnEitherNetwork) {
    for (AdsMode mode : {AdsMode::Primary, AdsMode::Backup}) {
        SCOPED_TRACE(mode == AdsMode::Primary ? "primary" : "backup");
        AdsWorld w(mode);
        w.startInGarage();
        w.askForVideo("dailydoublereward");
        w.leaveGarage();
        if (mode == AdsMode::Backup) {
            ASSERT_TRUE(w.waitForBackupVideo());
        }
        w.watchToEnd();
        EXPECT_EQ(w.coins(), 0);
    }
}

TEST(RewardDispatch, TheResultsScreensCodesArePaidAfterItsSceneHasGone) {
    struct Case {
        const char* code;
        // A member pointer lets both buttons go through the same steps, called on the screen
        // instance found in the loaded scene.
        void (GameOverScript::*button)();
    };
    const Case cases[] = {{"leveldoublereward", &GameOverScript::doublereward},
                          {"skipmission", &GameOverScript::skipmissionwatchvedio}};
    for (const Case& c : cases) {
        for (AdsMode mode : {AdsMode::Primary, AdsMode::Backup}) {
            const bool viaPrimary = mode == AdsMode::Primary;
            SCOPED_TRACE(std::string(c.code) + (viaPrimary ? " via primary" : " via backup"));
            AdsWorld w(mode);
            w.startElsewhere();
            // A failed level on the newest unlocked level: the screen itself pays nothing.
            w.store.setInt("GameMode", 1);
            // Selected and highest are both 2, so a skip must end at 3, while the double reward
            // must leave 2 and add 5000 coins.
            w.store.setInt("HighestLevel1", 2);
            w.store.setInt("LevelSelected", 2);
            w.store.setInt("GameStatus", 0);
            w.e->loadScene(scenes::GameOver);
            w.frames(2);
            // The screen's own interstitial goes first.
            if (!viaPrimary) {
                ASSERT_TRUE(w.waitForBackupVideo());
            }
            // The interstitial has to be out of the way before the button is pressed, so that the
            // next ad to be watched is the rewarded video.
            w.closeEarly();
            auto screens = w.e->findComponents<GameOverScript>();
            // Exactly one screen is required, because front() on an empty list is undefined.
            ASSERT_EQ(screens.size(), 1u);
            (screens.front()->*c.button)();
            EXPECT_EQ(PrimaryAdsScript::fromvideo, c.code);
            w.leaveGarage(); // off the results screen before the video pays
            EXPECT_TRUE(w.e->findComponents<GameOverScript>().empty());
            if (!viaPrimary) {
                ASSERT_TRUE(w.waitForBackupVideo());
                EXPECT_EQ(w.ads->shown()->unit, "rewardedVideo");
            }
            w.watchToEnd();
            if (std::string_view(c.code) == "leveldoublereward") {
                EXPECT_EQ(w.coins(), 5000);
                EXPECT_EQ(w.store.getInt("HighestLevel1"), 2);
            } else {
                EXPECT_EQ(w.coins(), 0);
                EXPECT_EQ(w.store.getInt("HighestLevel1"), 3);
            }
            EXPECT_EQ(w.store.getInt("LevelSelected"), 2);
        }
    }
}

// ---------------------------------------------------------------- the codes themselves

struct Dispatch : ::testing::Test {
    Engine e;
    std::unique_ptr<MemoryStore> saved;
    // Non-owning view of the store held by saved; fresh() renews both together, so a copy of this
    // pointer must not be kept across a call to it.
    MemoryStore* s = nullptr;
    void SetUp() override { fresh(); }
    // Assigning saved destroys the previous store, so the engine must be handed the new pointer
    // before anything is paid again.
    void fresh() {
        saved = std::make_unique<MemoryStore>();
        s = saved.get();
        e.provide<ProgressStore>(s);
    }
    // payReward takes no code argument and reads the static instead. Writing it on each call keeps
    // one test's code from leaking into the next payment.
    void pay(std::string_view code, RewardingNetwork net = RewardingNetwork::Primary) {
        PrimaryAdsScript::fromvideo = std::string(code);
        payReward(e, net);
    }
};

TEST_F(Dispatch, LevelDoubleRewardTwiceAddsTenThousandAndNeverWraps) {
    pay("leveldoublereward");
    pay("leveldoublereward");
    EXPECT_EQ(s->getInt("TotalCoins"), 10000);
    // A save edited up to the limit stays at the limit rather than turning negative.
    s->setInt("TotalCoins", INT_MAX - 10);
    // INT_MAX - 10 plus 5000 does not fit in an int, so the sum has to be capped.
    pay("leveldoublereward");
    EXPECT_EQ(s->getInt("TotalCoins"), INT_MAX);
}

// A skip raises the highest level by one when the selected level is at or beyond it: highest 2
// with 7 selected gives 3, not 8, and highest 5 with 2 selected stays 5. Negative progress counts
// as 0, so -3 gives 1. A selected index past the end counts as 19, so 25 with highest 20 changes
// nothing, while 40 with highest 19 gives 20.
TEST_F(Dispatch, SkipMissionUnlocksTheNextLevelOnlyFromTheHighestOne) {
    struct Case {
        const char* what;
        int mode, highest, selected, expected;
    };
    const Case cases[] = {
        {"failed on the highest level", 0, 3, 3, 4},
        {"selected beyond the highest", 1, 2, 7, 3},
        {"replayed earlier level", 0, 5, 2, 5},
        {"fresh save, level 0", 1, 0, 0, 1},
        {"negative progress (edited save), level 0", 0, -3, 0, 1},
        // The level scene plays the last level (19) for an edited index past the mode's levels.
        {"edited index past the levels, every level open", 0, 20, 25, 20},
        {"edited index past the levels, the last level newest", 1, 19, 40, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        s->setInt("GameMode", c.mode);
        s->setInt("HighestLevel" + std::to_string(c.mode), c.highest);
        s->setInt("LevelSelected", c.selected);
        pay("skipmission");
        EXPECT_EQ(s->getInt("HighestLevel" + std::to_string(c.mode)), c.expected);
        // 1 - mode names the other of modes 0 and 1. It reads 0 because each row starts from a
        // fresh store.
        EXPECT_EQ(s->getInt("HighestLevel" + std::to_string(1 - c.mode)), 0);
        EXPECT_EQ(s->getInt("LevelSelected"), c.selected);
        EXPECT_EQ(s->getInt("TotalCoins"), 0);
    }
    // A second skip on the same level: it is no longer the highest.
    fresh();
    s->setInt("HighestLevel0", 3);
    s->setInt("LevelSelected", 3);
    pay("skipmission");
    pay("skipmission");
    EXPECT_EQ(s->getInt("HighestLevel0"), 4);
}

TEST_F(Dispatch, UnknownOrUnsetCodesAndMissingScreensPayNothing) {
    // Codes are matched exactly: a different case, a trailing space or an inner space makes an
    // unknown code, on both networks.
    for (const char* code : {"", "GetCar", "getcar ", "coins", "skip mission"}) {
        SCOPED_TRACE(code);
        pay(code);
        pay(code, RewardingNetwork::Backup);
    }
    // No garage and no daily reward in this engine: their codes are dropped too.
    pay("dailydoublereward");
    pay("dailydoublereward", RewardingNetwork::Backup);
    // Stricter than reading zeros: not even a key with the value 0 may have been written.
    EXPECT_TRUE(s->entries().empty());
}

} // namespace
} // namespace ht::adstest
