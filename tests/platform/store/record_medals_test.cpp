// The records' medal and best stunt score: each kept apart from the time, only ever rising;
// and a save whose records table is of the first layout keeps every record when it is given
// the two columns.
#include "platform/store/record_store.h"
#include "platform/store/sqlite_store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace ht {
namespace {

// Runs the same offers against an in-memory and an SQLite record store, then takes one save file
// through several openings to follow a row written before the medal and stunt columns existed. The
// typed fixture gets its store from a maker, whose reopen() either gives a second store over the
// same save or null when there is nothing to reopen. The layout test builds its old table with raw
// SQL, and each stage closes its handles before the next opens the file, so later stages see only
// what reached the disk.
const std::string kCourse = "00000000000000aa";

// Mode 1, level 6 and the course are fixed, so every run made here competes for one record.
BestRun run(std::int32_t steps, int medal, std::int32_t stunts) {
    BestRun r{1, 6, kCourse, steps, "2026-12-25 10:00:00"};
    r.medal = medal;
    r.stuntBest = stunts;
    return r;
}

// Nothing outlives a memory store, so reopen() returns null and the test skips its second round of
// checks.
struct MemoryMaker {
    std::unique_ptr<RecordStore> make() { return std::make_unique<MemoryRecordStore>(); }
    std::unique_ptr<RecordStore> reopen() { return nullptr; }
};

// dir is declared before save, so it is destroyed after the store that has its file open.
struct SqliteMaker {
    test::TempDir dir;
    std::unique_ptr<SqliteStore> save;
    std::unique_ptr<RecordStore> make() {
        save.reset();
        save = SqliteStore::open(dir / "save.db").store;
        std::string report;
        auto records = SqliteRecordStore::open(*save, report);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(records) << report;
        return records;
    }
    std::unique_ptr<RecordStore> reopen() { return make(); }
};

template <typename Maker> class RecordMedals : public ::testing::Test {
protected:
    // Order matters: records is initialised by calling maker, and is destroyed before it.
    Maker maker;
    std::unique_ptr<RecordStore> records = maker.make();
};

using Makers = ::testing::Types<MemoryMaker, SqliteMaker>;
TYPED_TEST_SUITE(RecordMedals, Makers);

// The rows build on each other, so their order is part of the test. offer() answers only whether
// the time improved: row two returns false, yet its 1200 stunts replace 800 while 1500 steps and
// medal 1 stay.
TYPED_TEST(RecordMedals, TheMedalAndTheStuntScoreRiseApartFromTheTime) {
    const struct {
        std::int32_t steps;
        int medal;
        std::int32_t stunts;
        bool faster;
        std::int32_t wantSteps;
        int wantMedal;
        std::int32_t wantStunts;
    } offers[] = {
        {1500, 1, 800, true, 1500, 1, 800},
        {1600, 0, 1200, false, 1500, 1, 1200}, // slower, but more stunts
        {1400, 2, 300, true, 1400, 2, 1200},   // faster: the time and the medal, the stunts stay
        {1400, 2, 300, false, 1400, 2, 1200},  // the same again: nothing
    };
    std::uint8_t fill = 1;
    for (const auto& o : offers) {
        // Each offer carries its own fill byte, 1 to 4, so the stored recording tells which offer
        // it came from. The third is the last faster one, hence sixteen 3s below; the equal time
        // of the fourth must not replace it.
        const std::vector<std::uint8_t> blob(16, fill++);
        EXPECT_EQ(this->records->offer(run(o.steps, o.medal, o.stunts), blob), o.faster) << o.steps;
        auto best = this->records->best(1, 6, kCourse);
        ASSERT_TRUE(best);
        EXPECT_EQ(best->steps, o.wantSteps);
        EXPECT_EQ(best->medal, o.wantMedal);
        EXPECT_EQ(best->stuntBest, o.wantStunts);
    }
    EXPECT_EQ(this->records->recording(1, 6, kCourse), std::vector<std::uint8_t>(16, 3))
        << "the recording is the fastest run's";
    if (auto again = this->maker.reopen()) {
        auto best = again->best(1, 6, kCourse);
        ASSERT_TRUE(best);
        EXPECT_EQ(best->steps, 1400);
        EXPECT_EQ(best->medal, 2);
        EXPECT_EQ(best->stuntBest, 1200);
        EXPECT_EQ(again->recording(1, 6, kCourse), std::vector<std::uint8_t>(16, 3));
    }
}

// A failed ASSERT leaves only this helper, not the test that called it.
void exec(const std::filesystem::path& p, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    char* msg = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    // msg stays null on success, and sqlite3_free accepts null.
    sqlite3_free(msg);
    sqlite3_close(db);
}

TEST(RecordLayout, ASaveOfTheFirstLayoutKeepsItsRecordsAndGainsTheColumns) {
    test::TempDir dir;
    const auto path = dir / "save.db";
    {
        // The store creates the file first, so the old table is added to a real save with a value
        // of its own to keep.
        auto save = SqliteStore::open(path).store;
        save->setInt("TotalCoins", 7000);
    }
    exec(path,
         "CREATE TABLE records (mode INTEGER NOT NULL, level INTEGER NOT NULL, level_hash TEXT NOT NULL, "
         "steps INTEGER NOT NULL, set_at TEXT NOT NULL, recording BLOB, "
         "PRIMARY KEY (mode, level, level_hash)) STRICT; "
         "INSERT INTO records VALUES (0, 3, '" +
             kCourse + "', 1234, '2026-01-02 03:04:05', x'0102');");
    {
        // Opened only to be read (--records): read as it is, the file left unchanged.
        auto save = SqliteStore::openReadOnly(path);
        ASSERT_TRUE(save);
        std::string report;
        auto records = SqliteRecordStore::open(*save, report);
        ASSERT_TRUE(records) << report;
        ASSERT_TRUE(records->best(0, 3, kCourse));
        EXPECT_EQ(records->best(0, 3, kCourse)->steps, 1234);
        EXPECT_EQ(records->best(0, 3, kCourse)->medal, 0);
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(db, "SELECT count(*) FROM pragma_table_info('records')", -1, &s, nullptr),
            SQLITE_OK);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        // One row per column: the six created above. Added medal and stunt columns would make it
        // more.
        EXPECT_EQ(sqlite3_column_int(s, 0), 6) << "the read changed nothing";
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    {
        auto save = SqliteStore::open(path).store;
        ASSERT_TRUE(save);
        std::string report;
        auto records = SqliteRecordStore::open(*save, report);
        ASSERT_TRUE(records) << report;
        auto best = records->best(0, 3, kCourse);
        ASSERT_TRUE(best);
        EXPECT_EQ(best->steps, 1234);
        EXPECT_EQ(best->setAt, "2026-01-02 03:04:05");
        // The old row has no medal or stunt score, so both read as 0.
        EXPECT_EQ(best->medal, 0);
        EXPECT_EQ(best->stuntBest, 0);
        EXPECT_EQ(records->recording(0, 3, kCourse), (std::vector<std::uint8_t>{1, 2}));
        EXPECT_EQ(save->getInt("TotalCoins"), 7000);
        // 1200 steps beat 1234, so the offer is taken and fills both new columns.
        BestRun better{0, 3, kCourse, 1200, "2026-02-02 00:00:00"};
        better.medal = 3;
        better.stuntBest = 450;
        EXPECT_TRUE(records->offer(better, std::vector<std::uint8_t>{9}));
    }
    // A last opening shows that the better run was written to the file and not just held by the
    // store that took it.
    auto save = SqliteStore::open(path).store;
    ASSERT_TRUE(save);
    std::string report;
    auto records = SqliteRecordStore::open(*save, report);
    ASSERT_TRUE(records) << report;
    auto best = records->best(0, 3, kCourse);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->steps, 1200);
    EXPECT_EQ(best->medal, 3);
    EXPECT_EQ(best->stuntBest, 450);
    EXPECT_TRUE(records->problems().empty());
}

} // namespace
} // namespace ht
