// Several writes of one player action reach the save as one commit: all or nothing.
#include "platform/store/memory_store.h"
#include "platform/store/sqlite_store.h"
#include "support/crash_rounds.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace ht {
namespace {

namespace fs = std::filesystem;

// What another process would read from the file right now.
std::int64_t committedValue(const fs::path& path, const std::string& key) {
    // A separate read-only connection sees only committed data, whereas a read through the store
    // itself also shows values still pending in a batch.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // Stays -1 when the key has no row, and also when the statement cannot be prepared. The tests
    // here never store -1, so it cannot be mistaken for a value.
    std::int64_t out = -1;
    if (sqlite3_prepare_v2(db, "SELECT value FROM progress WHERE key = ?1", -1, &stmt, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) out = sqlite3_column_int64(stmt, 0);
    }
    // Finalizing comes first because sqlite3_close refuses with SQLITE_BUSY while a statement is
    // still open. On a null statement it does nothing, which covers a failed prepare.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// The inner batch's end must not show in the file: once it has closed, the store is still in a
// batch and the file still holds 8000 coins and no Car3. Both values land when the outer scope
// closes.
TEST(StoreBatch, NestedBatchesCommitOnceAtTheOutermostEnd) {
    test::TempDir dir;
    const fs::path path = dir / "save.db";
    auto store = SqliteStore::open(path).store;
    // Written outside a batch, so it is committed at once and gives the file an old value to
    // compare with.
    store->setInt("TotalCoins", 8000);
    {
        StoreBatch outer(*store);
        EXPECT_TRUE(store->inBatch());
        store->setInt("TotalCoins", 4500);
        EXPECT_EQ(store->getInt("TotalCoins"), 4500) << "reads see the write at once";
        {
            StoreBatch inner(*store);
            store->setInt("Car3", 1);
        }
        EXPECT_TRUE(store->inBatch());
        EXPECT_EQ(committedValue(path, "TotalCoins"), 8000) << "nothing reaches the file before the end";
        EXPECT_EQ(committedValue(path, "Car3"), -1);
    }
    EXPECT_FALSE(store->inBatch());
    EXPECT_EQ(committedValue(path, "TotalCoins"), 4500);
    EXPECT_EQ(committedValue(path, "Car3"), 1);
    EXPECT_EQ(store->unsavedCount(), 0u);
}

// Raw SQL run on the store's own connection between the start and end of a batch belongs to the
// same transaction, so the inserted row and the setting are committed together.
TEST(StoreBatch, SqlOnTheConnectionJoinsTheBatchCommit) {
    test::TempDir dir;
    const fs::path path = dir / "save.db";
    auto store = SqliteStore::open(path).store;
    ASSERT_EQ(sqlite3_exec(store->connection(), "CREATE TABLE records (level INTEGER, time REAL)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    {
        StoreBatch batch(*store);
        store->setInt("HighestLevel0", 1);
        ASSERT_EQ(sqlite3_exec(store->connection(), "INSERT INTO records VALUES (0, 41.5)", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        // sqlite3_get_autocommit returns zero while a transaction is open and nonzero outside one.
        EXPECT_FALSE(sqlite3_get_autocommit(store->connection())) << "the batch holds a transaction open";
    }
    EXPECT_TRUE(sqlite3_get_autocommit(store->connection()));
    // The store is closed before the check, so the count comes from a fresh connection reading the
    // file.
    store.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM records", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    EXPECT_EQ(committedValue(path, "HighestLevel0"), 1);
}

// Another connection holds the write lock for the whole batch.
TEST(StoreBatch, ARefusedBatchIsKeptWholeAndSavedWithTheNextWrite) {
    test::TempDir dir;
    const fs::path path = dir / "save.db";
    auto store = SqliteStore::open(path).store;
    std::vector<std::string> messages;
    // Collects the lines so that they can be counted: three held writes must give one line, not
    // three.
    store->setMessageHandler([&](const std::string& line) { messages.push_back(line); });
    store->setInt("TotalCoins", 8000);

    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &locker), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once instead of at the first write. Readers are
    // still let in, which is why committedValue works while it is held.
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        StoreBatch batch(*store);
        store->setInt("TotalCoins", 4500);
        store->setInt("Car3", 1);
        store->setInt("SelectedCar", 3);
    }
    EXPECT_EQ(store->unsavedCount(), 3u);
    ASSERT_EQ(messages.size(), 1u) << "one line when saving starts failing";
    EXPECT_NE(messages[0].find(path.string()), std::string::npos) << messages[0];
    EXPECT_EQ(committedValue(path, "TotalCoins"), 8000);
    EXPECT_EQ(committedValue(path, "Car3"), -1);
    ASSERT_EQ(sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(locker);

    // One ordinary write after the lock is gone brings the three held ones along, so the unsaved
    // count drops from 3 to 0. Before the ROLLBACK this write would be refused as well.
    store->setInt("GameMode", 1);
    EXPECT_EQ(store->unsavedCount(), 0u);
    EXPECT_EQ(messages.size(), 2u) << "one line when it works again";
    EXPECT_EQ(committedValue(path, "TotalCoins"), 4500);
    EXPECT_EQ(committedValue(path, "Car3"), 1);
    EXPECT_EQ(committedValue(path, "SelectedCar"), 3);
}

TEST(StoreBatch, TheMemoryStoreAcceptsBatches) {
    MemoryStore store;
    {
        StoreBatch batch(store);
        store.setInt("TotalCoins", 5);
        EXPECT_EQ(store.getInt("TotalCoins"), 5);
    }
    EXPECT_EQ(store.getInt("TotalCoins"), 5);
}

// A process that dies at any write or sync of a batch leaves the save as it was before the
// batch or as it is after it, never a mix.
TEST(StoreBatch, AKillAtAnyStepOfTheCommitLeavesAllOrNothing) {
    test::TempDir dir;
    const fs::path path = dir / "save.db";
    // Each round starts from a newly made save. A -wal file left by a killed round could be
    // replayed into the new database, so the side files go too; removing a missing file is no
    // error.
    auto prepare = [&] {
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(path.string() + suffix);
        auto store = SqliteStore::open(path).store;
        store->setInt("TotalCoins", 8000);
        store->setInt("Watchavideo3", 5);
    };
    auto action = [&](long step) {
        auto store = SqliteStore::open(path).store;
        // Armed only after the save is open, so that the steps under test are those of the batch
        // and not of opening the file.
        test::crash_vfs::arm(step);
        // Declared after the store, so it is destroyed first: the batch ends, and commits, while
        // the store is still alive.
        StoreBatch batch(*store);
        store->setInt("TotalCoins", 4500);
        store->setInt("Car3", 1);
        store->setInt("Watchavideo3", 1);
    };
    int before = 0, after = 0;
    auto check = [&](const test::CrashRound& round) {
        auto opened = SqliteStore::open(path);
        // The report is dereferenced only when the expectation fails, which is when it holds a
        // value.
        EXPECT_FALSE(opened.report) << "step " << round.step << ": " << *opened.report;
        const SqliteStore& s = *opened.store;
        // Car3 is not written by prepare, so before the batch it reads as 0 here. The old state is
        // therefore 8000, 0, 5 and the new one 4500, 1, 1; 4500, 0, 5, for instance, would be a
        // mix.
        const std::vector<int> state = {s.getInt("TotalCoins"), s.getInt("Car3"), s.getInt("Watchavideo3")};
        if (state == std::vector<int>{8000, 0, 5}) {
            ++before;
        } else if (state == std::vector<int>{4500, 1, 1}) {
            ++after;
        } else {
            ADD_FAILURE() << "step " << round.step << ": a mix of before and after: " << state[0]
                          << " coins, Car3 " << state[1] << ", Watchavideo3 " << state[2];
        }
        // A round that ran to its end without being killed must show the new state; the old one,
        // accepted above, is not enough.
        if (round.finished) {
            EXPECT_EQ(state, (std::vector<int>{4500, 1, 1}));
        }
    };
    const long steps = test::crashAtEveryStep(prepare, action, check);
    EXPECT_GT(steps, 1);
    // Both outcomes must have occurred, or the rounds would not have covered both sides of the
    // commit. The finished round counts towards the second.
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
}

} // namespace
} // namespace ht
