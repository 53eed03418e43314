/*
 * Drives runHeadless as a command line would: arguments are parsed, the game runs without a
 * window, and the tests read its exit code, its two output streams and the save it leaves behind.
 * The HeadlessDoor fixture gives each test a fresh folder, and its run helper uses the same
 * save.db throughout a test, so a later run sees what an earlier one stored. Tests that need
 * another save path, or none, build their arguments themselves. FullDisk adds a tiny mounted file
 * system for the case where writes no longer fit.
 */
#include "app/headless.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/store/sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>

namespace ht {
namespace {

class HeadlessDoor : public ::testing::Test {
protected:
    void SetUp() override {
        // There is no clean-up afterwards, so a test's files stay in the build tree until the same
        // test runs again and clears them here.
        dir = std::filesystem::path(HT_BINARY_DIR) / "headless_test" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    // Puts --headless and the test's save in front of the given arguments. The streams are emptied
    // before each run, so out and err hold the text of the latest run only; copy what a later
    // check still needs.
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--headless", "--save", (dir / "save.db").string()});
        auto parsed = parseCommandLine(args);
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns int.
        EXPECT_FALSE(parsed.error);
        out.str("");
        err.str("");
        return runHeadless(parsed.options, out, err);
    }
    std::filesystem::path dir;
    std::ostringstream out, err;
};

TEST_F(HeadlessDoor, ColdStartReachesTheGarageAfterOneSecond) {
    EXPECT_EQ(run({"--seconds", "1.5"}), 0);
    EXPECT_NE(out.str().find("scene \"carselection\""), std::string::npos) << out.str();
    EXPECT_EQ(err.str(), "");
}

TEST_F(HeadlessDoor, SetWritesTheSaveAndDumpPrintsItSorted) {
    // Zeta is set before Alpha, so finding Alpha first in the dump shows sorting and not the order
    // of the arguments.
    EXPECT_EQ(run({"--frames", "1", "--set", "Zeta=3", "--set", "Alpha=0.25", "--dump"}), 0);
    auto s = out.str();
    auto a = s.find("Alpha float 0.25"), z = s.find("Zeta int 3");
    ASSERT_NE(a, std::string::npos) << s;
    ASSERT_NE(z, std::string::npos) << s;
    EXPECT_LT(a, z);
    // Opening the save a second time works here because the run has returned and let go of it; a
    // save still in use is refused.
    auto reopened = SqliteStore::open(dir / "save.db");
    EXPECT_EQ(reopened.store->getInt("Zeta"), 3);
}

TEST_F(HeadlessDoor, PressOfAMissingButtonIsReportedNotFatal) {
    // The first press comes due at 0.1 s and finds no button. The second is set for 5 s, after the
    // run has ended at 0.5 s, so it is reported as not reached. Neither changes the exit code.
    EXPECT_EQ(run({"--seconds", "0.5", "--press", "NoSuchButton@0.1", "--press", "Late@5"}), 0);
    EXPECT_NE(out.str().find("no active button named \"NoSuchButton\""), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("\"Late\" at 5.000 s not reached"), std::string::npos) << out.str();
}

// A level's driving door: the gas held from the start of the race moves the car; a click on a
// button that only acts while held says so instead of claiming a press.
TEST_F(HeadlessDoor, HoldingTheGasDrivesTheCarAndAPressOfAHeldButtonIsRefused) {
    // In order of time: the skip button at 1 s, gas from 5.2 to 8 s, a hold of a button that is
    // not there at 5.5 s, a click on Boost at 6 s, and the brake from 9 to 9.5 s. The run ends at
    // 10 s, after both pedals have been released and their speeds printed.
    EXPECT_EQ(run({"--scene", "GamePlay", "--set", "GameMode=0", "--set", "LevelSelected=2", "--press",
                   "skip_button@1", "--hold", "Accelerator@5.2-8", "--hold", "Brake@9-9.5", "--press",
                   "Boost@6", "--hold", "PlayButton@5.5-6", "--seconds", "10"}),
              0);
    const std::string s = out.str();
    EXPECT_NE(s.find("holding \"Accelerator\""), std::string::npos) << s;
    const auto released = s.find("released \"Accelerator\" (player car at ");
    ASSERT_NE(released, std::string::npos) << s;
    // 38 is the length of the text searched for above, so the substring starts at the speed, and
    // stoi stops at the first character that is not a digit. A change to the wording of that line
    // has to change this number too.
    EXPECT_GT(std::stoi(s.substr(released + 38)), 40) << "three seconds of gas: km/h";
    // The brake slows it again: nobody else drives (the autopilot is off when a run holds the
    // pedals).
    const auto braked = s.find("released \"Brake\" (player car at ");
    ASSERT_NE(braked, std::string::npos) << s;
    // "Brake" is six letters shorter than "Accelerator", hence 32 in place of 38. The speed must
    // have dropped by more than 10 km/h between the two releases.
    EXPECT_LT(std::stoi(s.substr(braked + 32)), std::stoi(s.substr(released + 38)) - 10);
    EXPECT_NE(s.find("\"Boost\" has no click; hold it with --hold Boost@START-END"), std::string::npos) << s;
    EXPECT_EQ(s.find("pressed \"Boost\""), std::string::npos) << s;
    EXPECT_NE(s.find("no active button named \"PlayButton\" to hold"), std::string::npos) << s;
}

TEST_F(HeadlessDoor, AHoldThatStandsStillIsRefusedOnTheCommandLine) {
    // In turn: no time at all, no end, an end before the start, times that are not numbers, no
    // button name, and a negative start.
    for (const char* bad :
         {"Accelerator", "Accelerator@3", "Accelerator@5-2", "Accelerator@a-b", "@1-2", "Accelerator@-1-2"}) {
        const auto parsed = parseCommandLine({"--headless", "--hold", bad});
        ASSERT_TRUE(parsed.error) << bad;
        EXPECT_NE(parsed.error->find("--hold"), std::string::npos) << *parsed.error;
    }
}

TEST_F(HeadlessDoor, ACorruptSaveIsMovedAsideAndReported) {
    {
        // The inner block closes the stream, so the bytes are in the file before the game opens
        // it.
        std::ofstream f(dir / "save.db", std::ios::binary);
        f << "this is not a database, just some bytes that are long enough to look like a header";
    }
    EXPECT_EQ(run({"--frames", "1"}), 0);
    EXPECT_NE(err.str().find("save.db"), std::string::npos);
    int asides = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find("corrupt") != std::string::npos) ++asides;
    // Exactly one file set aside: none would mean the damaged save was lost, more than one that it
    // was moved twice.
    EXPECT_EQ(asides, 1);
}

// A level driven to the end leaves its best time; --records lists it and --replay plays the
// stored run back to the same time, to the step.
TEST_F(HeadlessDoor, RecordsListsTheBestTimeAndReplayReachesItToTheStep) {
    // This short run only creates the save. Without it --records would fail on a missing file
    // instead of reporting an empty list.
    ASSERT_EQ(run({"--frames", "1"}), 0);
    EXPECT_EQ(run({"--records"}), 0);
    EXPECT_EQ(out.str(), "no best times yet\n");
    ASSERT_EQ(
        run({"--scene", "GamePlay", "--set", "GameMode=0", "--set", "LevelSelected=0", "--seconds", "60"}),
        0);
    ASSERT_NE(out.str().find("scene \"Game Over\""), std::string::npos) << out.str();

    ASSERT_EQ(run({"--records"}), 0) << err.str();
    const std::string listed = out.str();
    std::istringstream words(listed);
    std::string mode, level, number, time, date;
    // Reads the line word by word: "Ramps", "level", "1", the time, then a date of ten characters.
    // A clock and a medal follow. The level was selected as 0 and is listed as 1.
    words >> mode >> level >> number >> time >> date;
    EXPECT_EQ(mode + " " + level + " " + number, "Ramps level 1") << listed;
    EXPECT_NE(time.find(':'), std::string::npos) << listed;
    EXPECT_EQ(date.size(), 10u) << listed;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1);
    std::string clock, medal;
    words >> clock >> medal;
    EXPECT_TRUE(medal == "GOLD" || medal == "SILVER" || medal == "BRONZE" || medal == "-") << listed;

    ASSERT_EQ(run({"--replay", "ramps:1"}), 0) << err.str();
    // The time is compared as the text taken from the list, so the replay has to print the same
    // digits and not just a close value.
    EXPECT_NE(out.str().find("the replay reaches the finish at " + time), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("the stored best time is " + time), std::string::npos) << out.str();

    EXPECT_EQ(run({"--replay", "stunts:5"}), 1);
    EXPECT_EQ(err.str(), "hangtime: no best time of Stunts level 5 to replay\n");
    // The author's run is the game's own, there without a best time of the player's.
    ASSERT_EQ(run({"--replay", "stunts:5:author"}), 0) << err.str();
    EXPECT_NE(out.str().find("the author's time is"), std::string::npos) << out.str();

    // A recording damaged on the disk is refused in one line; a course changed since is marked.
    auto damage = [&](const char* sql) {
        // Edits the save directly through SQLite between runs, while no game has it open. The
        // ASSERTs are allowed because the lambda returns nothing; a failure leaves the lambda but
        // not the test.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "save.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    damage("UPDATE records SET recording = substr(recording, 1, length(recording) / 2)");
    EXPECT_EQ(run({"--replay", "ramps:1"}), 1);
    EXPECT_NE(err.str().find("cannot be replayed: the recording is cut short"), std::string::npos)
        << err.str();
    const std::string refused = err.str();
    EXPECT_EQ(std::count(refused.begin(), refused.end(), '\n'), 1) << refused;
    // The recording is still cut in half at this point, yet the replay below must name the changed
    // level, so the level's hash has to be checked no later than the recording.
    damage("UPDATE records SET level_hash = '0123456789abcdef'");
    ASSERT_EQ(run({"--records"}), 0);
    EXPECT_NE(out.str().find("(set on an earlier version of the level)"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(" " + medal + " "), std::string::npos)
        << "its medal is listed with it: " << out.str();
    EXPECT_EQ(run({"--replay", "ramps:1"}), 1);
    EXPECT_NE(err.str().find("earlier version of the level"), std::string::npos) << err.str();
}

// Listing and replaying only read: a save path that names nothing is refused in one line naming
// it, and no save (nor its folder) comes into being.
TEST_F(HeadlessDoor, RecordsAndReplayOfAMissingSaveAreRefusedAndCreateNothing) {
    struct Case {
        std::vector<std::string> args;
        std::filesystem::path save;
        const char* nothing;
    };
    const Case cases[] = {
        {{"--records"}, dir / "typo.db", "no best times to list"},
        {{"--records"}, dir / "no_such_folder" / "save.db", "no best times to list"},
        {{"--replay", "ramps:1"}, dir / "typo.db", "no best run to replay"},
    };
    for (const Case& c : cases) {
        // Built by hand because the fixture's run would put its own save.db in front.
        std::vector<std::string> args = {"--headless", "--save", c.save.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto parsed = parseCommandLine(args);
        ASSERT_FALSE(parsed.error);
        out.str("");
        err.str("");
        EXPECT_EQ(runHeadless(parsed.options, out, err), 1) << c.save;
        EXPECT_EQ(err.str(), "hangtime: there is no save at " + c.save.string() + "; " + c.nothing + "\n");
        EXPECT_EQ(out.str(), "");
        // The folder is shared by the cases, so anything created by one would also fail those
        // after it.
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << "nothing is created for " << c.save;
    }
}

// With no --save, the default save missing means nothing has been played yet: the list says so
// and succeeds, a replay has nothing to show; either way no save comes into being.
TEST_F(HeadlessDoor, RecordsWithoutADefaultSaveSayNothingPlayedAndCreateNothing) {
    const char* before = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned. From here on, before
    // only tells whether the variable was set at all.
    const std::string kept = before ? before : "";
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    // Leaves out --save, so the default path is used, which the variable set above moves into the
    // test's folder.
    const auto runDefault = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "--headless");
        auto parsed = parseCommandLine(args);
        EXPECT_FALSE(parsed.error);
        out.str("");
        err.str("");
        return runHeadless(parsed.options, out, err);
    };
    EXPECT_EQ(runDefault({"--records"}), 0);
    EXPECT_EQ(out.str(), "no best times yet\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(runDefault({"--replay", "ramps:1"}), 1);
    EXPECT_NE(err.str().find("no best time of"), std::string::npos) << err.str();
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    // The environment belongs to the whole process, so later tests would see the change. A
    // variable that was unset is removed again, since an empty value is not the same as none.
    if (before)
        ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// A small file system of its own, mounted for the test (root only) and filled up.
class FullDisk {
public:
    // Mounts a 1 MB tmpfs over the folder. Without root the mount is not tried, and mounted()
    // stays false.
    explicit FullDisk(const std::filesystem::path& at) : dir_(at) {
        std::filesystem::create_directories(dir_);
        mounted_ = ::getuid() == 0 && ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~FullDisk() {
        // MNT_DETACH takes the mount out of the tree at once even if a file on it is still open,
        // so the folder can be deleted by the next run.
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    // Ask this before calling fill: with no mount, the folder lies on the real disk, and fill
    // would write until that one is full.
    [[nodiscard]] bool mounted() const { return mounted_; }
    // Fills the disk, then gives back `spare` bytes.
    void fill(off_t spare) {
        const auto filler = dir_ / "filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        std::vector<char> block(4096, 'x');
        // A short write still returns a positive count and goes round again; the loop ends when
        // nothing more fits and write returns -1.
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        // Cutting the end off the filler frees that much room: a spare of 32 * 1024 gives back
        // 32768 bytes, eight blocks of 4096.
        const off_t size = ::lseek(fd, 0, SEEK_END);
        ASSERT_EQ(::ftruncate(fd, size - spare), 0);
        ::close(fd);
    }
    void empty() { std::filesystem::remove(dir_ / "filler"); }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
};

TEST_F(HeadlessDoor, OnAFullDiskTheAutoplaySaysItsProgressWasNotSavedAndFails) {
    // Declared before the store opened at the end of the test, so it is destroyed after it and the
    // save is closed before the unmount.
    FullDisk disk(dir / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small file system";
    const auto save = dir / "disk" / "save.db";
    // The store is a temporary and closes at the end of this statement. It has to be written
    // before the disk fills up, and closed before the game opens the same save.
    SqliteStore::open(save).store->setInt("TotalCoins", 5);
    // Room for SQLite's shared index only: the save opens, and no write fits.
    disk.fill(32 * 1024);

    auto parsed = parseCommandLine({"--headless", "--autoplay", "--save", save.string()});
    ASSERT_FALSE(parsed.error);
    // The level itself is completed, as the next check shows; the exit code is 1 because the
    // progress could not be kept. The autoplay counts levels from 0, unlike the list of records.
    EXPECT_EQ(runHeadless(parsed.options, out, err), 1);
    EXPECT_NE(out.str().find("run 1: Ramps level 0 complete"), std::string::npos) << out.str();
    const std::string notSaved = "autoplay: NOT SAVED: could not save ";
    EXPECT_NE(out.str().find(notSaved), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(save.string() + " (database or disk is full)"), std::string::npos) << out.str();
    EXPECT_NE(err.str().find("hangtime: could not save "), std::string::npos) << err.str();

    // The save is as it was before the run, and sound.
    disk.empty();
    // Opening needs room on the disk too, so the filler goes first. An empty report means the save
    // was opened without a complaint.
    auto reopened = SqliteStore::open(save);
    EXPECT_FALSE(reopened.report);
    EXPECT_EQ(reopened.store->getInt("TotalCoins"), 5);
}

TEST_F(HeadlessDoor, AFolderGivenAsTheSaveStopsTheGameAndIsLeftAlone) {
    std::filesystem::create_directory(dir / "save.db");
    { std::ofstream(dir / "save.db" / "photo.jpg") << "the player's own"; }
    EXPECT_EQ(run({"--frames", "1"}), 1);
    EXPECT_EQ(err.str(), "hangtime: the save " + (dir / "save.db").string() +
                             " is a directory, not a save file; left it as it is\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(std::filesystem::exists(dir / "save.db" / "photo.jpg"));
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // The folder keeps its name and nothing appears beside it, unlike a corrupt save, which is
    // moved aside.
    EXPECT_EQ(names, (std::vector<std::string>{"save.db"}));
}

TEST_F(HeadlessDoor, ASaveInUseByAnotherGameStopsTheSecondOne) {
    // Kept open through the run below, as it is this store that holds the save.
    auto first = SqliteStore::open(dir / "save.db");
    first.store->setInt("TotalCoins", 300);
    EXPECT_EQ(run({"--frames", "1", "--set", "TotalCoins=99999"}), 1);
    EXPECT_EQ(err.str(),
              "hangtime: the save " + (dir / "save.db").string() + " is in use by another Hangtime\n");
    EXPECT_EQ(out.str(), "");
    // Lets go of the save, so that it can be opened again to look for the value of 300.
    first.store.reset();
    EXPECT_EQ(SqliteStore::open(dir / "save.db").store->getInt("TotalCoins"), 300) << "nothing written";
}

} // namespace
} // namespace ht
