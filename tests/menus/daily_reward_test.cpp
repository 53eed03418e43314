/*
 * Drives the garage's daily reward calendar through starts on chosen dates and through its
 * buttons, then checks the saved keys and the panels shown. Calendar::open stands for one start:
 * it pins the clock, destroys the earlier component and wires up a new one. The store outlives
 * each reopening, so a test can seed keys before open or carry them from one start to the next.
 * Two counters move separately: "Claim_Day1" changes when the panel opens on a new day, while
 * "Day_", the index of the reward on offer, moves on when a reward is claimed.
 */
#include "menus/daily_reward.h"

#include <gtest/gtest.h>

#include "menus/menu_fixture.h"
#include "state/keys.h"

namespace ht {
namespace {

using test::shown;

// Opens the garage's calendar on the pinned date: a new Daily_Reward1 runs its check when its
// object is created.
struct Calendar : test::MenuWorld {
    Daily_Reward1* dr = nullptr;
    GameObject* screen = nullptr;
    GameObject* success = nullptr;
    std::vector<GameObject*> tiles;

    Daily_Reward1& open(UtcDateTime date) {
        device.setUtcNow(date);
        if (dr) engine.destroy(dr->gameObject());
        // Lets the destroyed component go before its successor is built, so a reopening starts
        // with one calendar.
        frames(1);
        screen = &object("Screen");
        success = &object("Success", false);
        tiles = objects("Tile", 7);
        GameObject& host = object("Calendar");
        dr = &host.add<Daily_Reward1>();
        // The references are filled in before the frame below runs, because that frame must find
        // the panels and tiles in place.
        dr->Daily_Rewardscreen = screen;
        dr->DailyReward_sucess = success;
        dr->Selected_reward = tiles;
        dr->coinsandtrucks = &object("CoinsAndCar");
        dr->coinsonly = &object("CoinsOnly");
        dr->coinsandtruck_txt = &object("CoinsAndCarText");
        dr->coins_txt = &object("CoinsText");
        frames(1);
        return *dr;
    }
    bool panelOpen() const { return shown(screen); }
    // Index of the single enabled tile, -1 when none is enabled and -2 when several are: with
    // tiles 2 and 5 enabled, marked goes from 2 to -2 and stays there.
    int markedTile() const {
        int marked = -1;
        for (int k = 0; k < 7; ++k)
            if (tiles[static_cast<std::size_t>(k)]->get<Image>()->enabled()) marked = marked == -1 ? k : -2;
        return marked;
    }
};

constexpr UtcDateTime date(int y, int m, int d) {
    return {y, m, d, 9, 30, 0};
}

TEST(DailyReward, TheVeryFirstStartOpensThePanelOnRewardZero) {
    Calendar c;
    c.open(date(2026, 3, 10));
    EXPECT_TRUE(c.panelOpen());
    EXPECT_EQ(Daily_Reward1::dr.get(), c.dr);
    EXPECT_EQ(c.getInt("Time"), 1);
    EXPECT_EQ(c.getInt("Claim_Day1"), 1);
    EXPECT_EQ(c.getInt("Month"), 3);
    EXPECT_EQ(c.getInt("Day"), 10);
    EXPECT_EQ(c.getInt("Day_"), 0);
    EXPECT_EQ(c.markedTile(), 0);
    EXPECT_TRUE(shown(c.dr->coinsonly));
    EXPECT_FALSE(shown(c.dr->coinsandtrucks));
}

TEST(DailyReward, OpensOncePerNewDayAndComparesOnlyMonthAndDay) {
    struct Step {
        UtcDateTime when;
        bool opens;
        int claimDay; // "Claim_Day1" after the check
    };
    const std::vector<Step> steps = {
        {date(2026, 3, 10), true, 1},                                // first start
        {date(2026, 3, 10), false, 1},                               // same day
        {date(2026, 3, 11), true, 2},                                // next day
        {date(2026, 3, 11), false, 2}, {date(2026, 3, 15), true, 3}, // days missed: one panel
        {date(2026, 3, 12), false, 3},                               // clock moved back within the month
        {date(2026, 3, 31), true, 4},  {date(2026, 4, 1), true, 5},  // month change
        {date(2027, 4, 1), false, 5},                                // a year later, same month and day
        {date(2027, 4, 2), true, 6},   {date(2027, 2, 20), true, 7}, // month moved back: still a new month
        {date(2027, 2, 21), true, 0},                                // same month at 7 only wraps
    };
    // One Calendar serves all the steps, so each start is judged against the month and day saved
    // by earlier ones; reordering the rows changes their expected results.
    Calendar c;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        c.open(steps[i].when);
        EXPECT_EQ(c.panelOpen(), steps[i].opens) << "step " << i;
        EXPECT_EQ(c.getInt("Claim_Day1"), steps[i].claimDay) << "step " << i;
        EXPECT_EQ(c.getInt("Time"), 1) << "step " << i;
    }
}

// An edited "Day" at the integer limits: the difference to today is worked out without
// wrapping, so the far past still counts as a new day and the far future does not.
TEST(DailyReward, ADayAtTheIntegerLimitsDoesNotWrapTheDifference) {
    // With today at 10, 10 - INT32_MIN is 2147483658, too large for 32 bits; wrapped, it would
    // turn negative and look like a future day. INT32_MIN + 5 overflows too, while 10 - INT32_MAX
    // fits and is negative.
    for (const auto& [stored, opens] :
         {std::pair{INT32_MIN, true}, std::pair{INT32_MIN + 5, true}, std::pair{INT32_MAX, false}}) {
        Calendar c;
        // "Time" at 1 rules out the first-start path and the matching month rules out a month
        // change, leaving the day difference to decide.
        c.store.setInt("Time", 1);
        c.store.setInt("Month", 3);
        c.store.setInt("Day", stored);
        c.store.setInt("Claim_Day1", 2);
        c.open(date(2026, 3, 10));
        EXPECT_EQ(c.panelOpen(), opens) << stored;
        EXPECT_EQ(c.getInt("Day"), opens ? 10 : stored) << stored;
    }
}

TEST(DailyReward, AMonthChangeAtSevenRestartsTheCalendar) {
    Calendar c;
    c.open(date(2026, 5, 1));
    // Seeds the last count directly instead of opening on seven days. Unlike the wrap within one
    // month, which leaves "Time" at 1, a month change at 7 also clears "Time".
    c.store.setInt("Claim_Day1", 7);
    c.open(date(2026, 6, 1));
    EXPECT_TRUE(c.panelOpen());
    EXPECT_EQ(c.getInt("Time"), 0);
    EXPECT_EQ(c.getInt("Claim_Day1"), 0);
    // The next start runs the first-start steps again: the panel opens on the same day.
    c.open(date(2026, 6, 1));
    EXPECT_TRUE(c.panelOpen());
    EXPECT_EQ(c.getInt("Time"), 1);
    EXPECT_EQ(c.getInt("Claim_Day1"), 1);
}

TEST(DailyReward, ClaimsPayTheTableAndCycle) {
    Calendar c;
    c.open(date(2026, 3, 10));
    c.store.setInt("Car0", 1);
    const int coins[7] = {1000, 2000, 3000, 4000, 5000, 6000, 7000};
    int total = 0;
    // The running total goes 1000, 3000, 6000 and so on up to 28000; the seventh claim takes
    // "Day_" from 6 back to 0.
    for (int k = 0; k < 7; ++k) {
        c.dr->Claim();
        total += coins[k];
        EXPECT_EQ(c.getInt("TotalCoins"), total) << k;
        EXPECT_EQ(c.getInt("Day_"), k == 6 ? 0 : k + 1) << k;
        // currentday keeps the index just paid, while "Day_" already points at the next reward.
        EXPECT_EQ(c.dr->currentday, k);
        EXPECT_FALSE(c.panelOpen());
        EXPECT_TRUE(shown(c.success));
    }
    // Three car steps: 22, 23, then 18.
    EXPECT_EQ(c.getInt("Car22"), 1);
    EXPECT_EQ(c.getInt("Car23"), 1);
    EXPECT_EQ(c.getInt("Car18"), 1);
    EXPECT_NE(c.getInt("Car19"), 1);
}

TEST(DailyReward, CarRewardsTakeTheHighestGroupWithALockedCarFirst) {
    Calendar c;
    c.open(date(2026, 3, 10));
    // Car0 together with the 23 picks below makes Car0 to Car23 all owned, which the last call of
    // this test relies on.
    c.store.setInt("Car0", 1);
    std::vector<int> order;
    for (int n = 0; n < 23; ++n) {
        // Car_Reward leaves its pick in unlockcarno; the loop stores the car as owned so that the
        // next call moves on.
        c.dr->Car_Reward();
        order.push_back(c.dr->unlockcarno);
        c.store.setInt("Car" + std::to_string(c.dr->unlockcarno), 1);
    }
    // Runs ascend inside a group while the groups descend: 22-23, 18-21, 12-17, 8-11, 4-7, then
    // 1-3.
    const std::vector<int> expected = {22, 23, 18, 19, 20, 21, 12, 13, 14, 15, 16, 17,
                                       8,  9,  10, 11, 4,  5,  6,  7,  1,  2,  3};
    EXPECT_EQ(order, expected);
    // Everything owned: the pick keeps its value.
    c.dr->Car_Reward();
    EXPECT_EQ(c.dr->unlockcarno, 3);
}

TEST(DailyReward, TheDoubleRewardPaysTheLastClaimAgainAndClosesBothPanels) {
    Calendar c;
    c.open(date(2026, 3, 10));
    c.store.setInt("Day_", 1);
    c.dr->Claim(); // 2000 and car 22
    // Repeats the reward at currentday, which is 1, rather than the one at "Day_", now 2. The
    // coins come to 2000 + 2000, and the car is picked afresh: 22 is owned by now, so 23 follows.
    c.dr->claimdoublereward();
    EXPECT_EQ(c.getInt("TotalCoins"), 4000);
    EXPECT_EQ(c.getInt("Car22"), 1);
    EXPECT_EQ(c.getInt("Car23"), 1);
    EXPECT_EQ(c.getInt("Day_"), 2);
    EXPECT_FALSE(c.panelOpen());
    EXPECT_FALSE(shown(c.success));
}

TEST(DailyReward, ADoubleRewardBeforeAnyClaimPaysRewardZero) {
    Calendar c;
    c.open(date(2026, 3, 10));
    c.store.setInt("Day_", 4);
    // No claim has set currentday, so it is still 0 and pays 1000, not the 5000 that index 4 would
    // give; "Day_" is left alone.
    c.dr->claimdoublereward();
    EXPECT_EQ(c.getInt("TotalCoins"), 1000);
    EXPECT_EQ(c.getInt("Day_"), 4);
}

TEST(DailyReward, OddStepsShowTheCarPicture) {
    Calendar c;
    // Must be stored before open, since the tile and the picture are chosen during the opening.
    c.store.setInt("Day_", 3);
    c.open(date(2026, 3, 10));
    EXPECT_EQ(c.markedTile(), 3);
    EXPECT_TRUE(shown(c.dr->coinsandtrucks));
    EXPECT_TRUE(shown(c.dr->coinsandtruck_txt));
    EXPECT_FALSE(shown(c.dr->coinsonly));
    EXPECT_FALSE(shown(c.dr->coins_txt));
}

TEST(DailyReward, AnOutOfRangeSavedIndexPaysNothingAndRestartsTheCycle) {
    // One value below the range, the first index past the last tile, and one far beyond it.
    for (int bad : {-3, 7, 99}) {
        Calendar c;
        c.store.setInt("Day_", bad);
        c.open(date(2026, 3, 10));
        EXPECT_EQ(c.markedTile(), -1) << bad;
        c.dr->Claim();
        EXPECT_EQ(c.getInt("TotalCoins"), 0) << bad;
        EXPECT_EQ(c.getInt("Day_"), 0) << bad;
    }
}

TEST(DailyReward, ClosingWithoutClaimingKeepsTheRewardOnOffer) {
    Calendar c;
    c.open(date(2026, 3, 10));
    c.dr->Back_Btn();
    EXPECT_FALSE(c.panelOpen());
    // Shows the success panel on its own, without paying, as the zero coin total below confirms.
    c.dr->onSucessReward();
    EXPECT_TRUE(shown(c.success));
    c.dr->close_reward();
    EXPECT_FALSE(shown(c.success));
    EXPECT_EQ(c.getInt("TotalCoins"), 0);
    // A new day opens the panel again, but with nothing claimed "Day_" is still 0, so the same
    // tile is marked.
    c.open(date(2026, 3, 11));
    EXPECT_TRUE(c.panelOpen());
    EXPECT_EQ(c.markedTile(), 0);
}

TEST(DailyReward, TheStaticReadsEmptyOnceTheGarageIsGone) {
    Calendar c;
    c.open(date(2026, 3, 10));
    c.engine.destroy(c.dr->gameObject());
    c.frames(1);
    EXPECT_FALSE(Daily_Reward1::dr);
    // Unlike the static handle, this raw pointer doesn't notice the destruction, and open would
    // dereference it if it were left set.
    c.dr = nullptr;
}

} // namespace
} // namespace ht
