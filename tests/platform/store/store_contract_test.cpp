// The rules every progress store keeps, run against both implementations.
#include "platform/store/memory_store.h"
#include "platform/store/sqlite_store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace ht {
namespace {

// Each maker offers the same make(), which is all the fixture needs to run one set of tests on
// both stores. This one needs no folder.
struct MemoryMaker {
    std::unique_ptr<ProgressStore> make() { return std::make_unique<MemoryStore>(); }
};

// Owns the folder its store writes to, so the maker must outlive the store.
struct SqliteMaker {
    test::TempDir dir;
    std::unique_ptr<ProgressStore> make() {
        auto opened = SqliteStore::open(dir / "save.db");
        EXPECT_FALSE(opened.report) << *opened.report;
        // The explicit move is needed because a member of a local object is not moved on return by
        // itself.
        return std::move(opened.store);
    }
};

// Instantiated once per maker type, with a new maker and a new store for each test.
template <typename Maker> class StoreContract : public ::testing::Test {
protected:
    // Must stay above `store`: members are built in order and destroyed in reverse, so the folder
    // exists before the save is opened and is removed only after the store has closed.
    Maker maker;
    std::unique_ptr<ProgressStore> store = maker.make();
};

using Makers = ::testing::Types<MemoryMaker, SqliteMaker>;
TYPED_TEST_SUITE(StoreContract, Makers);

TYPED_TEST(StoreContract, FreshStoreReadsDefaults) {
    // The base class depends on the type parameter, so `store` is found only through `this->`.
    ProgressStore& s = *this->store;
    for (const char* key : {"TotalCoins", "GameMode", "LevelSelected", "HighestLevel0", "HighestLevel1",
                            "GameStatus", "Car0", "Watchavideo40"})
        EXPECT_EQ(s.getInt(key), 0) << key;
    EXPECT_EQ(s.getFloat("gamemusic"), 0.0f);
    EXPECT_EQ(s.getFloat("gamesound"), 0.0f);
    EXPECT_TRUE(s.entries().empty()) << "reading must not create keys";
}

// Readers that show stored values skip frames on this count: it must move with every change,
// and only then.
TYPED_TEST(StoreContract, TheChangeCountMovesWithEveryChangeAndOnlyThen) {
    ProgressStore& s = *this->store;
    struct Step {
        const char* what;
        std::function<void(ProgressStore&)> act;
        bool changes;
    };
    // The steps build on one another and must keep their order: "the same value again" changes
    // nothing only because the step before it stored 100. Going from the integer 90 to the float
    // 90.0 counts as a change, since the type differs.
    const Step steps[] = {
        {"a new key", [](ProgressStore& p) { p.setInt("TotalCoins", 100); }, true},
        {"the same value again", [](ProgressStore& p) { p.setInt("TotalCoins", 100); }, false},
        {"reads", [](ProgressStore& p) { (void)(p.getInt("TotalCoins") + p.getFloat("gamesound")); }, false},
        {"another value", [](ProgressStore& p) { p.setInt("TotalCoins", 90); }, true},
        {"a float", [](ProgressStore& p) { p.setFloat("gamesound", 0.5f); }, true},
        {"the same float", [](ProgressStore& p) { p.setFloat("gamesound", 0.5f); }, false},
        {"the other type", [](ProgressStore& p) { p.setFloat("TotalCoins", 90.0f); }, true},
        {"a batch of two",
         [](ProgressStore& p) {
             // The batch ends with the lambda, before the count is read again.
             StoreBatch b(p);
             p.setInt("Car1", 1);
             p.setInt("TotalCoins", 0);
         },
         true},
    };
    for (const Step& step : steps) {
        const std::uint64_t before = s.changeCount();
        step.act(s);
        // Only a rise is required, not a step of one, so a batch may move the count by any amount.
        if (step.changes)
            EXPECT_GT(s.changeCount(), before) << step.what;
        else
            EXPECT_EQ(s.changeCount(), before) << step.what;
    }
}

// No conversion takes place between the types: once TotalCoins holds 2.5f, getInt gives 0, not 2.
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
    // Four writes went to two keys, so a change of type must replace the entry and not add a
    // second one.
    EXPECT_EQ(s.entries().size(), 2u);
}

// Compares with exact equality, so a value that passed through rounded text or lost its smallest
// bits would fail. NaN never equals itself and needs isnan.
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

// Keys are compared character by character: "A" comes before lower case, and "a10" before "a2"
// because '1' is less than '2'.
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
    // std::get throws when the variant holds another type, so this checks the type along with the
    // value. The 5 shows that the second write to "b" replaced the first.
    EXPECT_EQ(std::get<std::int32_t>(e[3].value), 5);
    EXPECT_EQ(std::get<float>(e[2].value), 3.0f);
}

} // namespace
} // namespace ht
