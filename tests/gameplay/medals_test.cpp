/*
 * Checks how medal limits are derived from an author's time, which medal a finishing time earns,
 * and what a better medal pays. Times are whole steps, and fewer is better.
 */
#include "gameplay/medals.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

TEST(Medals, TimesFromTheAuthorsTime) {
    const struct {
        std::int32_t author;
        MedalTimes want;
    } cases[] = {
        {1000, {1003, 1010, 1050}},
        {1359, {1362, 1373, 1427}}, // rounded to the nearest step
        {100, {100, 101, 105}},
        {1, {1, 2, 3}}, // each medal at least a step over the one above
        {0, {1, 2, 3}}, // no time reads as one step
        {-5, {1, 2, 3}},
    };
    // The rows fit silver at 1% and bronze at 5% over the author's time: 1359 gives 1372.59 and
    // 1426.95, rounded to 1373 and 1427.
    for (const auto& c : cases) {
        const MedalTimes t = medalTimes(c.author);
        EXPECT_EQ(t.gold, c.want.gold) << c.author;
        EXPECT_EQ(t.silver, c.want.silver) << c.author;
        EXPECT_EQ(t.bronze, c.want.bronze) << c.author;
    }
}

TEST(Medals, ATimeEarnsTheMedalItIsAtOrUnder) {
    const MedalTimes t = medalTimes(1000); // 1003, 1010, 1050
    const struct {
        std::int32_t steps;
        Medal want;
    } cases[] = {
        {900, Medal::Gold},    {1003, Medal::Gold},   {1004, Medal::Silver},
        {1010, Medal::Silver}, {1011, Medal::Bronze}, {1050, Medal::Bronze},
        {1051, Medal::None},   {0, Medal::None},      {-1, Medal::None},
    };
    // Each limit belongs to its own medal: 1003 is still gold, 1004 is silver. Zero and negative
    // steps earn nothing, though they lie under every limit.
    for (const auto& c : cases)
        EXPECT_EQ(medalFor(c.steps, t), c.want) << c.steps;
}

TEST(Medals, EachMedalPassedPaysItsOwnBonusOnce) {
    EXPECT_EQ(medalBonus(Medal::None, Medal::Bronze), kBronzeBonus);
    EXPECT_EQ(medalBonus(Medal::None, Medal::Gold), kBronzeBonus + kSilverBonus + kGoldBonus);
    // Only medals above the old one pay, so bronze to gold leaves out the bronze bonus.
    EXPECT_EQ(medalBonus(Medal::Bronze, Medal::Gold), kSilverBonus + kGoldBonus);
    EXPECT_EQ(medalBonus(Medal::Silver, Medal::Silver), 0);
    EXPECT_EQ(medalBonus(Medal::Gold, Medal::Bronze), 0);
    EXPECT_EQ(nextMedal(Medal::None), Medal::Bronze);
    EXPECT_EQ(nextMedal(Medal::Silver), Medal::Gold);
    EXPECT_FALSE(nextMedal(Medal::Gold));
    EXPECT_EQ(medalOfNumber(7), Medal::None);
    EXPECT_EQ(medalOfNumber(-1), Medal::None);
    // 1093 is 33 steps over 1060, and 33 / 60 is 0.55 s. A time already under the limit reads as
    // zero, not as a negative.
    EXPECT_EQ(timeToFind(1093, 1060), "0.55 s");
    EXPECT_EQ(timeToFind(1000, 1060), "0.00 s");
}

} // namespace
} // namespace ht
