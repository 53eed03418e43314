/*
 * Checks the rules of the seeded generator: integer draws leave out the upper bound, float draws
 * may touch both bounds, and a seed fixes the sequence down to exact values. Every test builds its
 * own Random with a literal seed, so no state passes between tests and a failure repeats on each
 * run. Within a test the expected numbers depend on the order of the draws.
 */
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace ht {
namespace {

TEST(Random, IntegerRangeIncludesTheLowerBoundAndExcludesTheUpper) {
    Random r(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.range(2, 5);
        ASSERT_GE(v, 2);
        ASSERT_LT(v, 5);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
    EXPECT_EQ(r.range(3, 4), 3);
    EXPECT_EQ(r.range(3, 3), 3); // empty range: the lower bound
    // Reversed bounds count as empty too and give the first argument, not the smaller one.
    EXPECT_EQ(r.range(5, 1), 5);
    for (int i = 0; i < 100; ++i) {
        float f = r.range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
}

TEST(Random, SameSeedSameSequence) {
    auto draw = [](Random& r) {
        std::vector<int> v;
        for (int i = 0; i < 50; ++i)
            v.push_back(r.range(0, 1000));
        return v;
    };
    Random a(42), b(42), c(43);
    const auto first = draw(a);
    EXPECT_EQ(first, draw(b));
    EXPECT_NE(first, draw(c));
    // Reseeding must wipe out the 50 draws already taken from a, so that it starts over.
    a.seed(42);
    EXPECT_EQ(draw(a), first);
}

// The numbers a seed gives are fixed, whatever standard library the game is built with: a
// seeded run in the browser build plays out as it does natively.
TEST(Random, ASeedGivesTheSameNumbersOnEveryPlatform) {
    Random r(1);
    std::vector<int> ints;
    for (int i = 0; i < 8; ++i)
        ints.push_back(r.range(0, 1000));
    EXPECT_EQ(ints, (std::vector<int>{528, 462, 930, 246, 384, 409, 628, 665}));
    std::vector<int> signedInts;
    for (int i = 0; i < 6; ++i)
        signedInts.push_back(r.range(-3, 4));
    // These go on from the eight draws above, so an extra draw before them would change every
    // number.
    EXPECT_EQ(signedInts, (std::vector<int>{-1, -3, 2, -2, -1, 0}));
    std::vector<float> reals;
    for (int i = 0; i < 4; ++i)
        reals.push_back(r.range(-1.0f, 1.0f));
    // Hex literals state the floats exactly, so the comparison needs no tolerance.
    EXPECT_EQ(reals, (std::vector<float>{-0x1.4d224p-3f, -0x1.003a38p-1f, -0x1.aa42ep-2f, 0x1.368394p-1f}));
    Random fresh(1);
    std::vector<float> fractions;
    for (int i = 0; i < 4; ++i)
        fractions.push_back(fresh.value());
    EXPECT_EQ(fractions, (std::vector<float>{0x1.122de8p-3f, 0x1.175c9p-3f, 0x1.ce0b44p-2f, 0x1.5876p-6f}));
}

TEST(Random, TheWidestIntegerRangeStaysInside) {
    Random r(7);
    for (int i = 0; i < 1000; ++i) {
        // The width here is 4294967295, which does not fit an int.
        const int v = r.range(-2147483647 - 1, 2147483647);
        ASSERT_LT(v, 2147483647);
    }
    for (int i = 0; i < 1000; ++i) {
        const float f = r.range(0.5f, 0.50000006f); // one step between the bounds
        ASSERT_GE(f, 0.5f);
        ASSERT_LE(f, 0.50000006f);
    }
}

} // namespace
} // namespace ht
