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
        for (int i = 0; i < 50; ++i) v.push_back(r.range(0, 1000));
        return v;
    };
    Random a(42), b(42), c(43);
    const auto first = draw(a);
    EXPECT_EQ(first, draw(b));
    EXPECT_NE(first, draw(c));
    a.seed(42);
    EXPECT_EQ(draw(a), first);
}

} // namespace
} // namespace ht
