// The save file: persistence, bad files kept aside, paths that cannot hold a save, and writes
// the file refuses for a while.
#include "platform/store/save_path.h"
#include "platform/store/sqlite_store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace ht {
namespace {

using test::readBytes;
using test::writeBytes;

namespace fs = std::filesystem;

// A raw connection for building files the way other programs would.
struct RawDb {
    // SQLite can hand back a handle even when opening fails, and closing a null one does nothing,
    // so the destructor closes it without a check.
    sqlite3* db = nullptr;
    explicit RawDb(const fs::path& p) { EXPECT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK); }
    ~RawDb() { sqlite3_close(db); }
    int exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
};

// Directory order is unspecified, so the result is sorted to make it the same on each run. Only
// the start of the name is compared, and subfolders are not entered.
std::vector<fs::path> filesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SqliteStore, EveryWriteIsInTheFileAfterReopen) {
    test::TempDir dir;
    const fs::path path = dir / "nested" / "folders" / "save.db"; // parents are created
    // Pasted into SQL text, the quote would end the literal and the rest would drop the table; it
    // has to come back as an ordinary key.
    const std::string sneaky = "x'); DROP TABLE progress; --";
    {
        auto opened = SqliteStore::open(path);
        ASSERT_FALSE(opened.report);
        SqliteStore& s = *opened.store;
        s.setInt("TotalCoins", 7000);
        s.setInt("TotalCoins", 14000);
        s.setInt("HighestLevel0", 4);
        s.setFloat("gamemusic", 0.25f);
        s.setInt("gamesound", 1); // written as an int, then replaced by a float
        s.setFloat("gamesound", 1.0f);
        s.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
        s.setInt("min", std::numeric_limits<std::int32_t>::min());
        s.setInt(sneaky, 9);
        s.setInt("", 3);
        // Checked before the store closes, so a write held back until then would show up here.
        EXPECT_EQ(s.unsavedCount(), 0u);
    }
    auto reopened = SqliteStore::open(path);
    ASSERT_FALSE(reopened.report) << *reopened.report;
    const SqliteStore& s = *reopened.store;
    EXPECT_EQ(s.getInt("TotalCoins"), 14000);
    EXPECT_EQ(s.getInt("HighestLevel0"), 4);
    EXPECT_EQ(s.getFloat("gamemusic"), 0.25f);
    EXPECT_EQ(s.getFloat("gamesound"), 1.0f);
    // A key holds one value of one type: the float written last replaced the int, so reading it as
    // an int gives 0. The key that holds NaN answers the same way.
    EXPECT_EQ(s.getInt("gamesound"), 0);
    // NaN is unequal to itself, so EXPECT_EQ cannot check it. SQLite also turns a bound NaN into
    // NULL, which makes it an easy value to lose.
    EXPECT_TRUE(std::isnan(s.getFloat("nan")));
    EXPECT_EQ(s.getInt("nan"), 0);
    EXPECT_EQ(s.getInt("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(s.getInt(sneaky), 9);
    EXPECT_EQ(s.getInt(""), 3);
    // The ten writes above used eight different keys; the second writes to TotalCoins and
    // gamesound replaced entries instead of adding them.
    EXPECT_EQ(s.entries().size(), 8u);
}

TEST(SqliteStore, AnEmptyFileBecomesASave) {
    test::TempDir dir;
    writeBytes(dir / "save.db", "");
    auto opened = SqliteStore::open(dir / "save.db");
    EXPECT_FALSE(opened.report);
    opened.store->setInt("a", 1);
    opened.store.reset();
    EXPECT_EQ(SqliteStore::open(dir / "save.db").store->getInt("a"), 1);
}

struct BadFileCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reasonPart; // expected in the report
};
void PrintTo(const BadFileCase& c, std::ostream* os) {
    *os << c.name;
}

// Writes enough rows for the file to pass the size that damagePages insists on.
void fillSave(const fs::path& p) {
    auto opened = SqliteStore::open(p);
    StoreBatch batch(*opened.store);
    for (int i = 0; i < 400; ++i)
        opened.store->setInt("Watchavideo" + std::to_string(i), 5);
}

// Overwrites bytes 4104 to 12287, that is the second and third 4096-byte blocks except for the
// first 8 bytes. The first block, with SQLite's file header, stays whole, so the file still looks
// like a database and the damage lies further in.
void damagePages(const fs::path& p) {
    std::string bytes = readBytes(p);
    ASSERT_GT(bytes.size(), 3 * 4096u);
    // Mixing in the index makes the filler vary: at 4104 the low byte of i * 31 is 0xF8, and 0xA5
    // ^ 0xF8 writes 0x5D.
    for (std::size_t i = 4096 + 8; i < 3 * 4096; ++i)
        bytes[i] = static_cast<char>(0xA5 ^ (i * 31));
    writeBytes(p, bytes);
}

void makeDamagedSave(const fs::path& p) {
    fillSave(p);
    damagePages(p);
}

// A damaged save whose log still holds a commit: the log must travel with it.
void makeDamagedSaveWithLog(const fs::path& p) {
    fillSave(p);
    {
        RawDb raw(p);
        // The last connection to close normally copies the log into the database and deletes it;
        // this switch leaves the -wal file in place.
        sqlite3_db_config(raw.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_EQ(raw.exec("INSERT INTO progress VALUES ('TotalCoins', 9)"), SQLITE_OK);
    }
    ASSERT_TRUE(fs::exists(p.string() + "-wal"));
    damagePages(p);
}

// Rows that slipped past the table's checks, as a hand edit could leave them.
void makeHandEditedSave(const fs::path& p) {
    {
        auto opened = SqliteStore::open(p);
        opened.store->setInt("TotalCoins", 300);
    }
    RawDb raw(p);
    // With this on, SQLite accepts rows that the table's CHECK constraints would refuse.
    raw.exec("PRAGMA ignore_check_constraints = ON");
    // One value is text, the other is 2^32, too large for a 32-bit int. The valid TotalCoins row
    // stays beside them, so a good row does not make the file acceptable.
    ASSERT_EQ(raw.exec("INSERT INTO progress VALUES ('text', 'seven'), ('huge', 4294967296)"), SQLITE_OK);
}

const BadFileCase kBadFiles[] = {
    {"garbage", [](const fs::path& p) { writeBytes(p, std::string(5000, '\x7f') + "not a save"); },
     "not a database"},
    {"damaged_pages", makeDamagedSave, ""},
    {"hand_edited", makeHandEditedSave, "holds neither an integer nor a float"},
    {"damaged_with_log", makeDamagedSaveWithLog, ""},
};

class SqliteStoreBadFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(SqliteStoreBadFile, IsMovedAsideUntouchedAndAFreshSaveStarts) {
    test::TempDir dir;
    const fs::path path = dir / "save.db";
    GetParam().make(path);
    const bool isFile = fs::is_regular_file(path);
    const std::string before = isFile ? readBytes(path) : "";
    const bool hadLog = fs::exists(dir / "save.db-wal");
    const std::string logBefore = hadLog ? readBytes(dir / "save.db-wal") : "";

    auto opened = SqliteStore::open(path);
    ASSERT_TRUE(opened.report);
    const std::string& report = *opened.report;
    EXPECT_EQ(report.find('\n'), std::string::npos) << "one line";
    EXPECT_NE(report.find(path.string()), std::string::npos) << report;
    EXPECT_NE(report.find(GetParam().reasonPart), std::string::npos) << report;

    const std::vector<fs::path> aside = filesStartingWith(dir.path(), "save.db.corrupt-");
    ASSERT_FALSE(aside.empty());
    // The names are sorted, so the file itself comes ahead of its log: "save.db.corrupt-1" is
    // before "save.db.corrupt-1-wal".
    const fs::path& moved = aside.front();
    EXPECT_NE(report.find(moved.string()), std::string::npos) << report;
    if (isFile) {
        EXPECT_EQ(readBytes(moved), before) << "the bad file must stay as it was";
    }
    if (hadLog) {
        // SQLite finds a log by adding -wal to the database's name, so the moved log has to take
        // the moved file's new name to stay with it.
        ASSERT_TRUE(fs::exists(moved.string() + "-wal"));
        EXPECT_EQ(readBytes(moved.string() + "-wal"), logBefore)
            << "the log travels with its file, unchanged";
    }

    // Nothing is carried over, not even the valid TotalCoins row of the hand-edited save.
    EXPECT_TRUE(opened.store->entries().empty());
    opened.store->setInt("TotalCoins", 5);
    opened.store.reset();
    auto again = SqliteStore::open(path);
    EXPECT_FALSE(again.report) << *again.report;
    EXPECT_EQ(again.store->getInt("TotalCoins"), 5);
}

INSTANTIATE_TEST_SUITE_P(Files, SqliteStoreBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteStore, ASecondBadFileDoesNotReplaceTheFirstOneKeptAside) {
    test::TempDir dir;
    const fs::path path = dir / "save.db";
    writeBytes(path, "first bad file");
    (void)SqliteStore::open(path);
    // Opening the first bad file starts a fresh save at this path. Its log must go too, or SQLite
    // could pair it with the second bad file. Removing a file that does not exist is no error.
    fs::remove(path);
    fs::remove(dir / "save.db-wal");
    fs::remove(dir / "save.db-shm");
    writeBytes(path, "second bad file");
    (void)SqliteStore::open(path);

    std::vector<std::string> contents;
    for (const fs::path& p : filesStartingWith(dir.path(), "save.db.corrupt-"))
        contents.push_back(readBytes(p));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first bad file", "second bad file"}));
}

TEST(SqliteStore, APathThatCannotHoldASaveIsAClearError) {
    test::TempDir dir;
    writeBytes(dir / "plainfile", "x");
    const fs::path path = dir / "plainfile" / "hangtime" / "save.db";
    try {
        (void)SqliteStore::open(path);
        FAIL() << "expected StoreError";
    } catch (const StoreError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find((dir / "plainfile").string()), std::string::npos) << what;
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
    EXPECT_EQ(readBytes(dir / "plainfile"), "x");
}

// Another connection holds the write lock, so the store's writes fail for a while.
TEST(SqliteStore, WritesRefusedByTheFileAreKeptAndSavedOnceItAcceptsThemAgain) {
    test::TempDir dir;
    const fs::path path = dir / "save.db";
    std::vector<std::string> messages;
    {
        auto opened = SqliteStore::open(path);
        SqliteStore& s = *opened.store;
        // The handler keeps a reference to messages, which is declared outside the block so that
        // it outlives the store, including its close.
        s.setMessageHandler([&](const std::string& line) { messages.push_back(line); });
        s.setInt("TotalCoins", 100);

        RawDb locker(path);
        // IMMEDIATE takes the write lock at once instead of at the first write, so the store's
        // next writes are refused.
        ASSERT_EQ(locker.exec("BEGIN IMMEDIATE"), SQLITE_OK);
        s.setInt("TotalCoins", 7100);
        s.setInt("HighestLevel0", 1);
        EXPECT_EQ(s.getInt("TotalCoins"), 7100) << "the run goes on with the new value";
        EXPECT_EQ(s.unsavedCount(), 2u);
        ASSERT_EQ(messages.size(), 1u) << "one line when saving starts failing";
        EXPECT_NE(messages[0].find("TotalCoins"), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(path.string()), std::string::npos) << messages[0];
        ASSERT_EQ(locker.exec("ROLLBACK"), SQLITE_OK);

        // A write to an unrelated key is enough to bring the two held ones into the file.
        s.setInt("Car3", 1);
        EXPECT_EQ(s.unsavedCount(), 0u);
        EXPECT_EQ(messages.size(), 2u) << "one line when it works again";

        // A write still held back when the store closes is saved by the close.
        ASSERT_EQ(locker.exec("BEGIN IMMEDIATE"), SQLITE_OK);
        s.setInt("Day_", 4);
        EXPECT_EQ(s.unsavedCount(), 1u);
        // The lock has to be gone before the block ends, since the close makes the last attempt to
        // save.
        ASSERT_EQ(locker.exec("ROLLBACK"), SQLITE_OK);
    }
    auto reopened = SqliteStore::open(path);
    EXPECT_EQ(reopened.store->getInt("TotalCoins"), 7100);
    EXPECT_EQ(reopened.store->getInt("HighestLevel0"), 1);
    EXPECT_EQ(reopened.store->getInt("Car3"), 1);
    EXPECT_EQ(reopened.store->getInt("Day_"), 4) << "saved on close";
}

TEST(StoreSavePath, FollowsXdgThenHomeThenTheCurrentDirectory) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // A relative XDG path is passed over for the home directory, and a relative home for the
    // current directory.
    const Case cases[] = {
        {"/data", "/home/p", "/data/hangtime/save.db"},
        {"", "/home/p", "/home/p/.local/share/hangtime/save.db"},
        {nullptr, "/home/p", "/home/p/.local/share/hangtime/save.db"},
        {"relative/data", "/home/p", "/home/p/.local/share/hangtime/save.db"},
        {nullptr, nullptr, "/cwd/hangtime/save.db"},
        {nullptr, "", "/cwd/hangtime/save.db"},
        {nullptr, "home", "/cwd/hangtime/save.db"},
    };
    // The values go in as arguments, so the test does not touch the real environment. A null char
    // pointer must not be streamed, hence "(unset)".
    for (const Case& c : cases)
        EXPECT_EQ(savePathFor(c.xdg, c.home, "/cwd"), fs::path(c.expected))
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

} // namespace
} // namespace ht
