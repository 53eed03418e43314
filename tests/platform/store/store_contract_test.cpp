// The rules every progress store keeps, run against both implementations.
#include "platform/store/memory_store.h"
#include "platform/store/sqlite_store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace ht {
namespace {

struct MemoryMaker {
    std::unique_ptr<ProgressStore> make() { return std::make_unique<MemoryStore>(); }
};

struct SqliteMaker {
    test::TempDir dir;
    std::unique_ptr<ProgressStore> make() {
        auto opened = SqliteStore::open(dir / "save.db");
        EXPECT_FALSE(opened.report) << *opened.report;
        return std::move(opened.store);
    }
};

template <typename Maker> class StoreContract : public ::testing::Test {
protected:
    Maker maker;
    std::unique_ptr<ProgressStore> store = maker.make();
};

using Makers = ::testing::Types<MemoryMaker, SqliteMaker>;
TYPED_TEST_SUITE(StoreContract, Makers);

TYPED_TEST(StoreContract, FreshStoreReadsDefaults) {
    ProgressStore& s = *this->store;
    for (const char* key : {"TotalCoins", "GameMode", "LevelSelected", "HighestLevel0", "HighestLevel1",
                            "GameStatus", "Car0", "Watchavideo40"})
        EXPECT_EQ(s.getInt(key), 0) << key;
    EXPECT_EQ(s.getFloat("gamemusic"), 0.0f);
    EXPECT_EQ(s.getFloat("gamesound"), 0.0f);
    EXPECT_TRUE(s.entries().empty()) << "reading must not create keys";
}

TYPED_TEST(StoreContract, AKeyReadAsTheOtherTypeReadsThatTypesDefault) {
    ProgressStore& s = *this->store;
    s.setInt("TotalCoins", 7000);
    s.setFloat("gamemusic", 0.5f);
    EXPECT_EQ(s.getInt("TotalCoins"), 7000);
    EXPECT_EQ(s.getFloat("TotalCoins"), 0.0f);
    EXPECT_EQ(s.getFloat("gamemusic"), 0.5f);
    EXPECT_EQ(s.getInt("gamemusic"), 0);

    // Writing the other type replaces the value and its type.
    s.setFloat("TotalCoins", 2.5f);
    EXPECT_EQ(s.getInt("TotalCoins"), 0);
    EXPECT_EQ(s.getFloat("TotalCoins"), 2.5f);
    s.setInt("gamemusic", -3);
    EXPECT_EQ(s.getInt("gamemusic"), -3);
    EXPECT_EQ(s.getFloat("gamemusic"), 0.0f);
    EXPECT_EQ(s.entries().size(), 2u);
}

TYPED_TEST(StoreContract, ExtremeValuesComeBackExactly) {
    ProgressStore& s = *this->store;
    s.setInt("min", std::numeric_limits<std::int32_t>::min());
    s.setInt("max", std::numeric_limits<std::int32_t>::max());
    s.setFloat("tiny", std::numeric_limits<float>::denorm_min());
    s.setFloat("big", std::numeric_limits<float>::max());
    s.setFloat("inf", -std::numeric_limits<float>::infinity());
    s.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
    s.setFloat("third", 1.0f / 3.0f);
    EXPECT_EQ(s.getInt("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(s.getInt("max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(s.getFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(s.getFloat("big"), std::numeric_limits<float>::max());
    EXPECT_EQ(s.getFloat("inf"), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(s.getFloat("nan")));
    EXPECT_EQ(s.getFloat("third"), 1.0f / 3.0f);
}

TYPED_TEST(StoreContract, EntriesAreSortedByKeyWithTheirTypes) {
    ProgressStore& s = *this->store;
    s.setInt("b", 1);
    s.setInt("a10", 2);
    s.setFloat("a2", 3.0f);
    s.setInt("A", 4);
    s.setInt("b", 5);
    const std::vector<StoredEntry> e = s.entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].key, "A");
    EXPECT_EQ(e[1].key, "a10");
    EXPECT_EQ(e[2].key, "a2");
    EXPECT_EQ(e[3].key, "b");
    EXPECT_EQ(std::get<std::int32_t>(e[3].value), 5);
    EXPECT_EQ(std::get<float>(e[2].value), 3.0f);
}

} // namespace
} // namespace ht
