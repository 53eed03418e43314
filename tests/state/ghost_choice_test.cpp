/*
 * Checks how the ghost choice is read from and written to a save, first in memory from the old
 * ghostoff value alone, then through a database file reopened after each change.
 */
#include "state/ghost_choice.h"

#include <gtest/gtest.h>

#include "platform/store/memory_store.h"
#include "platform/store/sqlite_store.h"

namespace ht {
namespace {

TEST(GhostChoice, ASaveFromBeforeTheChoiceKeepsWhatItsSwitchSaid) {
    // Only 1 means Off: 5 is nonzero too, yet reads as MyBest.
    const struct {
        int ghostoff;
        GhostChoice want;
    } cases[] = {{0, GhostChoice::MyBest}, {1, GhostChoice::Off}, {5, GhostChoice::MyBest}};
    for (const auto& c : cases) {
        MemoryStore s;
        s.setInt(keys::ghostoff, c.ghostoff);
        EXPECT_EQ(ghostChoice(s), c.want) << c.ghostoff;
    }
    MemoryStore fresh;
    EXPECT_EQ(ghostChoice(fresh), GhostChoice::MyBest);
}

TEST(GhostChoice, EachChoicePersistsAndTheOldSwitchFollows) {
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "ghost_choice_test.db";
    std::filesystem::remove(path);
    GhostChoice c = GhostChoice::MyBest;
    // Three presses complete the cycle; the fourth shows that it wraps.
    for (int press = 0; press < 4; ++press) {
        {
            // This scope closes the store, so the check below reads from a fresh open.
            auto save = SqliteStore::open(path).store;
            ASSERT_TRUE(save);
            c = nextGhostChoice(ghostChoice(*save));
            setGhostChoice(*save, c);
        }
        auto save = SqliteStore::open(path).store;
        EXPECT_EQ(ghostChoice(*save), c) << press;
        // Author and MyBest both leave 0 here, so this switch alone cannot tell them apart.
        EXPECT_EQ(save->getInt(keys::ghostoff), c == GhostChoice::Off ? 1 : 0)
            << "a build that knows only the old switch reads the same";
    }
    EXPECT_EQ(c, GhostChoice::Author) << "MY BEST -> AUTHOR -> OFF -> MY BEST -> AUTHOR";
    std::filesystem::remove(path);
}

} // namespace
} // namespace ht
