// Best times: both implementations keep only improvements, per level and course; the save
// file's table survives a reopen, leaves the progress table as it was, and skips rows it
// cannot believe with one line each.
#include "platform/store/record_store.h"
#include "platform/store/sqlite_store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace ht {
namespace {

// Exercises best-time stores in two stages: typed cases run the same expectations against an
// in-memory and an SQLite implementation, then further tests look at the SQLite one alone. Those
// open a SqliteStore on a temporary file and a SqliteRecordStore on top of it, while raw SQLite
// connections prepare the file, hold its write lock or read back what was committed. Records go
// through the save they were opened on, so they join its batches and show up in its unsavedCount()
// and finish(). The save must therefore be opened first and stay open while its records are used.
const std::string kCourse = "00000000000000aa";
const std::string kOtherCourse = "00000000000000bb";

// Mode 0 and level 3 are the defaults that the lookups best(0, 3, ...) rely on; changing them here
// breaks those lookups.
BestRun run(std::int32_t steps, const std::string& course = kCourse, int level = 3) {
    return BestRun{0, level, course, steps, "2026-12-25 10:00:00"};
}

// A single repeated byte makes recordings easy to tell apart: blob(9, 3000) is 3000 bytes of 9.
// The parentheses choose the count-and-value constructor, where braces would mean a list of two
// elements.
std::vector<std::uint8_t> blob(std::uint8_t fill, std::size_t n = 40) {
    return std::vector<std::uint8_t>(n, fill);
}

struct MemoryMaker {
    std::unique_ptr<RecordStore> make() { return std::make_unique<MemoryRecordStore>(); }
};

struct SqliteMaker {
    // Declared before the save so that it is destroyed after it; the database is closed while its
    // folder object still exists.
    test::TempDir dir;
    std::unique_ptr<SqliteStore> save;
    std::unique_ptr<RecordStore> make() {
        save = SqliteStore::open(dir / "save.db").store;
        std::string report;
        auto records = SqliteRecordStore::open(*save, report);
        // An ASSERT macro would not compile here, because it returns without a value and this
        // function must return one.
        EXPECT_TRUE(records) << report;
        return records;
    }
};

template <typename Maker> class RecordContract : public ::testing::Test {
protected:
    Maker maker;
    // The initializer calls the maker, so the maker must be declared first. The same order
    // destroys the records before the save they were opened on.
    std::unique_ptr<RecordStore> records = maker.make();
};

using Makers = ::testing::Types<MemoryMaker, SqliteMaker>;
TYPED_TEST_SUITE(RecordContract, Makers);

TYPED_TEST(RecordContract, ARecordOnlyImproves) {
    // The fixture is a dependent base class in a typed test, so its members are found only through
    // this->.
    RecordStore& r = *this->records;
    // The rows build on one another: 950 is slower than the standing 900, a second 900 only ties
    // and is refused, and 899 wins by a single step.
    const struct {
        std::int32_t steps;
        bool kept;
        std::int32_t bestAfter;
    } offers[] = {
        {900, true, 900}, {950, false, 900}, {900, false, 900}, {899, true, 899}, {2000, false, 899}};
    // Each offer carries its own fill byte. The 899 offer is the fourth, so keptFill becomes 4,
    // and the refused 2000 with fill 5 must leave that recording in place.
    std::uint8_t fill = 1;
    std::uint8_t keptFill = 0;
    for (const auto& o : offers) {
        SCOPED_TRACE(o.steps);
        EXPECT_EQ(r.offer(run(o.steps), blob(fill)), o.kept);
        if (o.kept) keptFill = fill;
        ++fill;
        // Stops the test if there is no record, since the next line dereferences the result.
        ASSERT_TRUE(r.best(0, 3, kCourse));
        EXPECT_EQ(r.best(0, 3, kCourse)->steps, o.bestAfter);
        EXPECT_EQ(r.recording(0, 3, kCourse), blob(keptFill)) << "the recording goes with its time";
    }
}

TYPED_TEST(RecordContract, EachCourseOfALevelKeepsItsOwnRecord) {
    RecordStore& r = *this->records;
    EXPECT_TRUE(r.offer(run(900, kCourse), blob(1)));
    EXPECT_TRUE(r.offer(run(1200, kOtherCourse), blob(2)))
        << "a slower time on the changed level is its first record";
    EXPECT_EQ(r.best(0, 3, kCourse)->steps, 900);
    EXPECT_EQ(r.best(0, 3, kOtherCourse)->steps, 1200);
    EXPECT_FALSE(r.best(1, 3, kCourse)) << "the modes are apart";
    EXPECT_FALSE(r.best(0, 4, kCourse));
    // Counted after the two failed lookups, so it also shows that asking for a missing record does
    // not create one.
    EXPECT_EQ(r.all().size(), 2u);
}

TYPED_TEST(RecordContract, AnUnbelievableRecordIsNotKept) {
    RecordStore& r = *this->records;
    // Starts from a run that is acceptable in its other fields, so a refusal can only be due to
    // the mode.
    BestRun badMode = run(100);
    badMode.mode = 5;
    for (const BestRun& bad : {run(0), run(-5), run(100, "not-a-hash"), badMode})
        EXPECT_FALSE(r.offer(bad, blob(1)));
    EXPECT_TRUE(r.all().empty());
}

class SqliteRecords : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path path = dir / "save.db";

    // Changes the file behind the store's back, through its own connection. Callers let their
    // store go out of scope first. A failed ASSERT in here leaves only this helper, not the
    // calling test.
    static void exec(const std::filesystem::path& p, const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
        sqlite3_free(msg);
        sqlite3_close(db);
    }
};

TEST_F(SqliteRecords, RecordsSurviveAReopenBesideAnUntouchedProgressTable) {
    {
        // The inner scope destroys the records and then the save, so what is read further down
        // comes from the file and not from memory.
        auto save = SqliteStore::open(path).store;
        save->setInt("TotalCoins", 7000);
        std::string report;
        auto records = SqliteRecordStore::open(*save, report);
        ASSERT_TRUE(records) << report;
        EXPECT_TRUE(records->offer(run(1234), blob(9, 3000)));
    }
    auto opened = SqliteStore::open(path);
    EXPECT_FALSE(opened.report) << "the save with its records table is still a sound save";
    const auto entries = opened.store->entries();
    ASSERT_EQ(entries.size(), 1u) << "the records are no keys of the progress store";
    EXPECT_EQ(entries[0].key, "TotalCoins");
    std::string report;
    auto records = SqliteRecordStore::open(*opened.store, report);
    ASSERT_TRUE(records) << report;
    ASSERT_TRUE(records->best(0, 3, kCourse));
    EXPECT_EQ(records->best(0, 3, kCourse)->steps, 1234);
    EXPECT_EQ(records->best(0, 3, kCourse)->setAt, "2026-12-25 10:00:00");
    EXPECT_EQ(records->recording(0, 3, kCourse), blob(9, 3000));
    EXPECT_TRUE(records->problems().empty());
}

TEST_F(SqliteRecords, RowsThatCannotBeBelievedAreSkippedWithOneLineEach) {
    {
        auto save = SqliteStore::open(path).store;
        std::string report;
        auto records = SqliteRecordStore::open(*save, report);
        ASSERT_TRUE(records);
        // The one valid row, which has to survive beside the bad ones.
        EXPECT_TRUE(records->offer(run(500), blob(1)));
    }
    // Raw SQL gets past the checks in offer(). The rows fail on mode 7, on steps -3 and on the
    // hash 'zz' in turn, and their levels 1, 2 and 4 keep them clear of the valid row at level 3.
    exec(path, "INSERT INTO records (mode, level, level_hash, steps, set_at, recording) VALUES (7, 1, "
               "'00000000000000aa', 100, 'x', NULL);"
               "INSERT INTO records (mode, level, level_hash, steps, set_at, recording) VALUES (0, 2, "
               "'00000000000000aa', -3, 'x', NULL);"
               "INSERT INTO records (mode, level, level_hash, steps, set_at, recording) VALUES (0, 4, 'zz', "
               "100, 'x', NULL);");
    auto save = SqliteStore::open(path).store;
    std::string report;
    auto records = SqliteRecordStore::open(*save, report);
    ASSERT_TRUE(records) << report;
    EXPECT_EQ(records->all().size(), 1u);
    // Three bad rows give exactly three lines, so no row is reported twice or dropped silently.
    EXPECT_EQ(records->problems().size(), 3u);
    for (const std::string& line : records->problems()) {
        EXPECT_NE(line.find("skipped"), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
    EXPECT_EQ(records->best(0, 3, kCourse)->steps, 500);
}

// What another connection reads from the file now: the record's steps, or -1.
std::int64_t committedSteps(const std::filesystem::path& p) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // Stays -1 both when the table does not exist, because the prepare fails, and when it is
    // empty. The query has no ordering, so the answer is only meaningful while the table holds at
    // most one row.
    std::int64_t out = -1;
    if (sqlite3_prepare_v2(db, "SELECT steps FROM records", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        out = sqlite3_column_int64(s, 0);
    // After a failed prepare the statement is still null, which sqlite3_finalize accepts as a
    // no-op.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// The same probe for the progress table: a separate connection sees only committed data, and -1
// means that no coins have been committed.
std::int64_t committedCoins(const std::filesystem::path& p) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    std::int64_t out = -1;
    if (sqlite3_prepare_v2(db, "SELECT value FROM progress WHERE key = 'TotalCoins'", -1, &s, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        out = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// The file refuses the batch of a payment and its record (another connection holds the write
// lock): the two are held back together and land together, never one without the other, also
// when the lock goes away between the payment and the record.
TEST_F(SqliteRecords, ARecordRefusedWithItsBatchLandsWithTheBatchsRetry) {
    for (bool lockGoesMidBatch : {false, true}) {
        SCOPED_TRACE(lockGoesMidBatch ? "the lock goes before the record is written" : "the lock stays");
        // Each round needs a fresh file: with the first round's 900 still stored, the second
        // round's 900 would be a tie and offer() would refuse it.
        std::filesystem::remove(path);
        auto save = SqliteStore::open(path).store;
        save->setMessageHandler([](const std::string&) {});
        std::string report;
        auto records = SqliteRecordStore::open(*save, report);
        ASSERT_TRUE(records) << report;
        sqlite3* locker = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &locker), SQLITE_OK);
        // IMMEDIATE takes the write lock at once instead of at the first write, while other
        // connections can still read, as the committed... probes below do.
        ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        {
            // The batch lives until the end of this scope, so the checks after it see the outcome
            // of the whole batch.
            StoreBatch batch(*save);
            save->setInt("TotalCoins", 7000);
            if (lockGoesMidBatch) {
                // The payment has already met the lock at this point, while the record has not
                // been offered yet.
                ASSERT_EQ(sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
            }
            EXPECT_TRUE(records->offer(run(900), blob(3)));
        }
        EXPECT_EQ(records->best(0, 3, kCourse)->steps, 900) << "the run goes on with it";
        // Compares two yes-or-no answers: neither committed passes as well as both, but coins at
        // 7000 with steps at -1 fails.
        EXPECT_EQ(committedCoins(path) == 7000, committedSteps(path) == 900) << "both or neither";
        if (!lockGoesMidBatch) {
            EXPECT_EQ(committedSteps(path), -1);
            EXPECT_GT(save->unsavedCount(), 0u);
            ASSERT_EQ(sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
            // An unrelated write is enough to make the store retry what it held back. The other
            // round gets no such write, so its batch must have landed by itself.
            save->setInt("GameMode", 1);
        }
        EXPECT_EQ(save->unsavedCount(), 0u);
        EXPECT_EQ(committedSteps(path), 900);
        EXPECT_EQ(committedCoins(path), 7000);
        sqlite3_close(locker);
    }
}

TEST_F(SqliteRecords, AForeignRecordsTableIsLeftAlone) {
    { (void)SqliteStore::open(path); }
    // The save is created beforehand, so the records table is the only foreign thing in an
    // otherwise proper file.
    exec(path,
         "CREATE TABLE records (who TEXT, what TEXT); INSERT INTO records VALUES ('someone', 'something');");
    auto save = SqliteStore::open(path).store;
    std::string report;
    EXPECT_FALSE(SqliteRecordStore::open(*save, report));
    EXPECT_NE(report.find("unknown layout"), std::string::npos) << report;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // The result needs no check of its own: if the column were gone, the statement would stay null
    // and the step below would not return a row.
    sqlite3_prepare_v2(db, "SELECT who FROM records", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // The text belongs to the statement, so it has to be compared before the statement is
    // finalized.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "someone");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

} // namespace
} // namespace ht

namespace ht {
namespace {

// The file refused to make the table when the game started (another connection held the write
// lock, as a failed sync or a full disk would): best times are still kept, and the table is
// made with the first record once the file takes writes again.
TEST_F(SqliteRecords, ATableTheFileRefusedAtStartIsMadeWithTheFirstRecord) {
    { (void)SqliteStore::open(path); }
    auto save = SqliteStore::open(path).store;
    save->setMessageHandler([](const std::string&) {});
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &locker), SQLITE_OK);
    // Taken before the record store is opened, so that creating the table is what gets refused;
    // open() must still return a usable store.
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string report;
    auto records = SqliteRecordStore::open(*save, report);
    ASSERT_TRUE(records) << report;
    EXPECT_TRUE(records->offer(run(900), blob(3)));
    EXPECT_GT(save->unsavedCount(), 0u) << "held back while the file refuses it";
    ASSERT_EQ(sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(locker);
    save->setInt("GameMode", 1); // the next write takes the record with it
    EXPECT_EQ(save->unsavedCount(), 0u);
    // Also proves that the table now exists, since the probe would give -1 without it.
    EXPECT_EQ(committedSteps(path), 900);
    EXPECT_FALSE(save->finish());
}

// A best time the table turns away for good is kept for the run, and the run ends as not
// saved, as it does for progress the file refused.
TEST_F(SqliteRecords, ABestTimeNotStoredByTheEndIsReportedAsNotSaved) {
    { (void)SqliteStore::open(path); }
    // The layout is one that open() accepts, but the trigger aborts every insert. Unlike a lock,
    // this refusal does not go away with a retry.
    exec(path,
         "CREATE TABLE records (mode INTEGER NOT NULL, level INTEGER NOT NULL, level_hash TEXT NOT NULL, "
         "steps INTEGER NOT NULL, set_at TEXT NOT NULL, recording BLOB, PRIMARY KEY (mode, level, "
         "level_hash)) STRICT; CREATE TRIGGER no_records BEFORE INSERT ON records BEGIN SELECT "
         "RAISE(ABORT, 'refused'); END;");
    auto save = SqliteStore::open(path).store;
    std::string report;
    auto records = SqliteRecordStore::open(*save, report);
    ASSERT_TRUE(records) << report;
    std::vector<std::string> lines;
    records->setMessageHandler([&](const std::string& l) { lines.push_back(l); });
    EXPECT_TRUE(records->offer(run(900), blob(3)));
    EXPECT_EQ(records->best(0, 3, kCourse)->steps, 900);
    ASSERT_EQ(lines.size(), 1u);
    const auto end = save->finish();
    ASSERT_TRUE(end);
    // The message counts levels from 1 while the stored level counts from 0, so level 3 from run()
    // appears as level 4. The mode is printed unchanged.
    EXPECT_NE(end->find("1 best time was not saved (the best time of mode 0 level 4)"), std::string::npos)
        << *end;
}

// What finish() says when the file refused progress: what happened, not a guess at the rest
// (the commit may have reached the file before its sync failed).
TEST_F(SqliteRecords, TheUnsavedLineSaysWhatHappened) {
    auto save = SqliteStore::open(path).store;
    save->setMessageHandler([](const std::string&) {});
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    save->setInt("TotalCoins", 5);
    // Called while the lock is still held, so the last attempt to save fails as well. The result
    // is checked only after the locker is closed, so a failed assertion cannot leave that
    // connection open.
    const auto end = save->finish();
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    ASSERT_TRUE(end);
    EXPECT_NE(end->find("could not save 1 changed entries to " + path.string()), std::string::npos) << *end;
    EXPECT_NE(end->find("the file may not hold them"), std::string::npos) << *end;
    // The wording must stay at "may not hold them" and not claim a loss.
    EXPECT_EQ(end->find("lost"), std::string::npos) << *end;
}

} // namespace
} // namespace ht
