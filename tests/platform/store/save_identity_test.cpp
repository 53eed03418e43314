// One game per save file, whatever name it is reached by; refusals that leave the folder byte
// for byte as it was; damage in the best times that costs only them.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "platform/store/record_store.h"
#include "platform/store/sqlite_store.h"
#include "support/crash_rounds.h"
#include "support/save_fixtures.h"
#include "temp_dir.h"

namespace ht {
namespace {

namespace fs = std::filesystem;
using test::folderSnapshot;

// Runs `fn` in a child; returns what it wrote to the pipe, or a line saying how it failed.
std::string inChild(const std::function<std::string()>& fn) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string answer;
        try {
            answer = fn();
        } catch (const StoreError& e) {
            answer = std::string("refused: ") + e.what();
        } catch (...) {
            answer = "threw something else";
        }
        const auto written = ::write(fds[1], answer.data(), answer.size());
        ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 4);
    }
    ::close(fds[1]);
    std::string answer;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        answer.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child failed, status " + std::to_string(status);
    return answer;
}

struct LinkCase {
    const char* name;
    // Makes another name for `save` and returns it.
    std::function<fs::path(const fs::path& dir, const fs::path& save)> otherName;
};

const LinkCase kLinks[] = {
    {"symbolic_link",
     [](const fs::path& dir, const fs::path& save) {
         fs::create_symlink(save, dir / "link.db");
         return dir / "link.db";
     }},
    {"relative_symbolic_link",
     [](const fs::path& dir, const fs::path&) {
         fs::create_symlink("save.db", dir / "rel.db");
         return dir / "rel.db";
     }},
    {"hard_link",
     [](const fs::path& dir, const fs::path& save) {
         fs::create_hard_link(save, dir / "hard.db");
         return dir / "hard.db";
     }},
    {"another_spelling",
     [](const fs::path& dir, const fs::path&) {
         fs::create_directory(dir / "sub");
         return dir / "sub" / ".." / "." / "save.db";
     }},
    {"link_to_the_folder",
     [](const fs::path& dir, const fs::path&) {
         fs::create_directory_symlink(dir, dir / "alias");
         return dir / "alias" / "save.db";
     }},
};

class SaveLockName : public ::testing::TestWithParam<LinkCase> {};

// A second game through another name of the same file is turned away, and the first one's
// progress is all there afterwards.
TEST_P(SaveLockName, ASecondGameThroughAnyNameIsRefused) {
    test::TempDir dir;
    const fs::path save = dir / "save.db";
    test::makeSaveWithRecords(save);
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto opened = SqliteStore::open(save);
        char c = 1;
        if (::write(ready[1], &c, 1) != 1) ::_exit(4);
        (void)::read(done[0], &c, 1);
        opened.store->setInt("TotalCoins", 9000); // the first game's purchase, acknowledged
        ::_exit(opened.store->unsavedCount() == 0 ? 0 : 5);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const fs::path other = GetParam().otherName(dir.path(), save);
    const std::string answer = inChild([&] {
        auto opened = SqliteStore::open(other);
        opened.store->setInt("TotalCoins", 1);
        return std::string("opened");
    });
    EXPECT_EQ(answer, "refused: the save " + other.string() + " is in use by another Hangtime");
    ASSERT_EQ(::write(done[1], &c, 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
    // The first game was killed, as it were: its last purchase is in its log only.
    if (fs::exists(dir / "hard.db")) fs::remove(dir / "hard.db");
    EXPECT_EQ(SqliteStore::open(save).store->getInt("TotalCoins"), 9000);
}

// SQLite names a save's log after the name it was opened by, so a game opening a file through
// a second hard link would not see the log the first name left (a killed game's last
// purchases) and the two logs would later overwrite each other. Such a save is refused.
TEST(SaveLock, ASaveWithTwoHardLinksIsRefused) {
    test::TempDir dir;
    const fs::path save = dir / "save.db";
    test::makeSaveWithRecords(save);
    fs::create_hard_link(save, dir / "hard.db");
    const auto before = folderSnapshot(dir.path());
    for (const fs::path& name : {save, dir / "hard.db"}) {
        try {
            (void)SqliteStore::open(name);
            ADD_FAILURE() << name << " was let in";
        } catch (const StoreError& e) {
            EXPECT_EQ(std::string(e.what()), "the save " + name.string() +
                                                 " has 2 names (hard links), and its log would follow only "
                                                 "one of them; left it as it is");
        }
    }
    EXPECT_EQ(test::snapshotDiff(before, folderSnapshot(dir.path())), "");
    // Reading it is harmless.
    EXPECT_EQ(SqliteStore::openReadOnly(dir / "hard.db")->getInt("TotalCoins"), 8000);
}

INSTANTIATE_TEST_SUITE_P(Names, SaveLockName, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::function<void(const fs::path& save)> make;
    const char* messagePart;
    rlim_t fileSizeLimit = RLIM_INFINITY; // a full disk, as far as writing goes
};

const RefusalCase kRefusals[] = {
    {"newer_format_in_wal_mode", test::makeNewerFormatInWalMode, "save format 7"},
    {"foreign_database_with_hot_journal", test::makeForeignWithHotJournal, "another program's database"},
    {"save_beside_a_stray_log", test::makeSaveWithStrayLog, "belongs to another database"},
    {"foreign_database_with_its_log", test::makeForeignDatabase, "another program's database"},
    {"no_save_and_a_full_disk", [](const fs::path&) {}, "", 0},
    {"damaged_save_and_a_full_disk",
     [](const fs::path& save) { test::putBytes(save, std::string(5000, '\x7f') + "not a save"); }, "", 0},
};

class SaveRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SaveRefusal, LeavesTheFolderByteForByteAsItWas) {
    const RefusalCase& c = GetParam();
    test::TempDir dir;
    const fs::path save = dir / "save.db";
    c.make(save);
    // An -shm index beside its log may be brought up to date by the read (it holds no data);
    // one that is not there must not appear.
    const auto before = folderSnapshot(dir.path(), false);
    const std::string answer = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{c.fileSizeLimit, c.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto opened = SqliteStore::open(save);
        return std::string("opened");
    });
    EXPECT_EQ(answer.rfind("refused: ", 0), 0u) << answer;
    EXPECT_NE(answer.find(c.messagePart), std::string::npos) << answer;
    EXPECT_EQ(answer.find('\n'), std::string::npos) << answer;
    EXPECT_EQ(test::snapshotDiff(before, folderSnapshot(dir.path(), false)), "") << answer;
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The link stays; the file it leads to is the one moved aside, and the fresh save is made
// where the link points.
TEST(SaveLink, ADamagedSaveBehindALinkIsMovedAsideAtItsRealPlace) {
    test::TempDir dir;
    fs::create_directory(dir / "real");
    const fs::path real = dir / "real" / "save.db";
    test::putBytes(real, std::string(5000, '\x7f') + "not a save");
    const fs::path link = dir / "save.db";
    fs::create_symlink(real, link);
    auto opened = SqliteStore::open(link);
    ASSERT_TRUE(opened.report);
    opened.store->setInt("TotalCoins", 5);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), real);
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir / "real"))
        if (e.path().filename().string().rfind("save.db.corrupt-", 0) == 0) {
            ++aside;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(e.path())));
            EXPECT_NE(opened.report->find(e.path().string()), std::string::npos) << *opened.report;
        }
    EXPECT_EQ(aside, 1);
    opened.store.reset();
    EXPECT_EQ(SqliteStore::open(real).store->getInt("TotalCoins"), 5);
}

// A broken page among the recordings costs the best times, not the coins, cars and levels; the
// file as it was is kept in a copy, and the player is told.
TEST(SaveDamage, DamageInTheBestTimesCostsOnlyThem) {
    test::TempDir dir;
    const fs::path save = dir / "save.db";
    test::makeSaveWithDamagedRecords(save);
    const std::string damaged = test::fileBytes(save);
    auto opened = SqliteStore::open(save);
    ASSERT_TRUE(opened.report);
    const std::string& report = *opened.report;
    EXPECT_NE(report.find("best times"), std::string::npos) << report;
    EXPECT_NE(report.find("reset"), std::string::npos) << report;
    EXPECT_EQ(report.find('\n'), std::string::npos);
    EXPECT_EQ(opened.store->getInt("TotalCoins"), 8000);
    EXPECT_EQ(opened.store->getInt("HighestLevel0"), 6);
    std::string why;
    auto records = SqliteRecordStore::open(*opened.store, why);
    ASSERT_TRUE(records) << why;
    EXPECT_TRUE(records->all().empty());
    EXPECT_TRUE(records->offer(BestRun{0, 0, test::kSomeHash, 500, "2027-01-01 00:00:00"}, {}));
    records.reset();
    opened.store.reset();
    // The copy is the damaged file byte for byte; the save itself is sound again.
    int copies = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("save.db.corrupt-", 0) == 0 &&
            !e.path().filename().string().ends_with("-wal")) {
            ++copies;
            EXPECT_EQ(test::fileBytes(e.path()), damaged);
            EXPECT_NE(report.find(e.path().string()), std::string::npos) << report;
        }
    EXPECT_EQ(copies, 1);
    auto again = SqliteStore::open(save);
    EXPECT_FALSE(again.report) << *again.report;
    EXPECT_EQ(again.store->getInt("TotalCoins"), 8000);
    auto kept = SqliteRecordStore::open(*again.store, why);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->all().size(), 1u);
}

// Taking damaged best times out is two commits; a game killed at any write or sync of them
// finds its progress whole, and the next start finishes the job.
TEST(SaveDamage, AGameKilledWhileTakingOutDamagedBestTimesKeepsItsProgress) {
    test::TempDir dir;
    const fs::path save = dir / "save.db";
    const fs::path pristine = dir / "pristine.db";
    test::makeSaveWithDamagedRecords(pristine);
    auto prepare = [&] {
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path() != pristine) fs::remove(e.path());
        fs::copy_file(pristine, save);
    };
    auto action = [&](long step) {
        test::crash_vfs::arm(step);
        (void)SqliteStore::open(save);
    };
    int rounds = 0;
    auto check = [&](const test::CrashRound& round) {
        ++rounds;
        auto opened = SqliteStore::open(save);
        EXPECT_EQ(opened.store->getInt("TotalCoins"), 8000) << "killed at step " << round.step;
        EXPECT_EQ(opened.store->getInt("HighestLevel0"), 6) << "killed at step " << round.step;
        opened.store.reset();
        EXPECT_FALSE(SqliteStore::open(save).report) << "killed at step " << round.step;
    };
    test::crashAtEveryStep(prepare, action, check);
    EXPECT_GT(rounds, 2);
}

} // namespace
} // namespace ht
