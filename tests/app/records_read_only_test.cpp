// --records and --replay only read: whatever the save path holds, the folder is byte for byte
// as it was afterwards (an -shm index beside a log left by a killed game may be brought up to
// date, nothing more), and a save that cannot be read is one line and exit 1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/headless.h"
#include "support/save_fixtures.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

// Builds one state of the save path per table row and runs the headless program on it twice, once
// with --records and once with --replay. The test wipes the case's folder, lets make fill it,
// takes a snapshot, runs runDoor, then compares a second snapshot with the first. Whatever make
// writes is therefore part of the starting state, and only changes made by the run count. Exit
// code and message are checked after that, by different rules for the two options.
struct ReadCase {
    // Becomes part of both the folder name and the test name, so it must be unique in the table
    // and hold only letters, digits and underscores.
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& save)> make;
    int recordsExit;      // --records; --replay ramps:1 always ends 1 here (no course matches)
    const char* message;  // in stdout or stderr of --records
    // Passed negated to folderSnapshot before and after the run, so both snapshots follow the same
    // rule.
    bool logLeft = false; // a killed game's -wal and -shm lie beside the save
};

void withRecords(const fs::path&, const fs::path& s) {
    test::makeSaveWithRecords(s);
}

const ReadCase kCases[] = {
    {"save_with_best_times", withRecords, 0, "Ramps  level  1"},
    {"save_without_best_times",
     [](const fs::path&, const fs::path& s) { SqliteStore::open(s).store->setInt("TotalCoins", 3); }, 0,
     "no best times yet"},
    {"empty_file", [](const fs::path&, const fs::path& s) { test::putBytes(s, ""); }, 0, "no best times yet"},
    {"not_a_database",
     [](const fs::path&, const fs::path& s) { test::putBytes(s, std::string(5000, '\x7f') + "x"); }, 1,
     "it is damaged"},
    {"damaged_progress",
     [](const fs::path&, const fs::path& s) {
         test::makeSaveWithRecords(s, 40);
         std::string b = test::fileBytes(s);
         // Overwrites bytes 4104 to 12287, or up to the end of a shorter file. The first 4096
         // bytes stay whole, so the file still starts as an SQLite database and the damage shows
         // only further in. The filler depends on the position and is the same in each run: at i =
         // 4104 the product's low byte is 0xF8, and 0xA5 ^ 0xF8 gives 0x5D.
         for (std::size_t i = 4096 + 8; i < 3 * 4096 && i < b.size(); ++i)
             b[i] = static_cast<char>(0xA5 ^ (i * 31));
         test::putBytes(s, b);
     },
     1, "it is damaged"},
    {"damaged_best_times", [](const fs::path&, const fs::path& s) { test::makeSaveWithDamagedRecords(s); }, 1,
     "it is damaged"},
    {"another_programs_database", [](const fs::path&, const fs::path& s) { test::makeForeignDatabase(s); }, 1,
     "another program's database", true},
    {"newer_save_format", [](const fs::path&, const fs::path& s) { test::makeNewerFormatInWalMode(s); }, 1,
     "save format 7"},
    {"hot_journal", [](const fs::path&, const fs::path& s) { test::makeForeignWithHotJournal(s); }, 1,
     "was cut off"},
    {"stray_log", [](const fs::path&, const fs::path& s) { test::makeSaveWithStrayLog(s); }, 1,
     "belongs to another database"},
    {"directory",
     [](const fs::path&, const fs::path& s) {
         fs::create_directory(s);
         test::putBytes(s / "mine.txt", "keep");
     },
     1, "is a directory"},
    {"named_pipe", [](const fs::path&, const fs::path& s) { ASSERT_EQ(::mkfifo(s.c_str(), 0644), 0); }, 1,
     "is a named pipe"},
    {"link_to_a_save",
     [](const fs::path& d, const fs::path& s) {
         test::makeSaveWithRecords(d / "real.db");
         fs::create_symlink(d / "real.db", s);
     },
     0, "Ramps  level  1"},
    {"link_to_nothing", [](const fs::path& d, const fs::path& s) { fs::create_symlink(d / "gone.db", s); }, 1,
     "a symbolic link to nothing"},
    {"nothing_there", [](const fs::path&, const fs::path&) {}, 1, "there is no save at"},
    {"level_past_32_bits",
     [](const fs::path&, const fs::path& s) {
         test::makeSaveWithRecords(s);
         // 4294967296 is 2^32, which cut to 32 bits would become 0, a level that exists. The
         // message must show the full number, and the exit code stays 0.
         test::rawExec(s, "UPDATE records SET level = 4294967296 WHERE level = 1");
     },
     0, "level 4294967296 is out of range"},
    {"steps_past_32_bits",
     [](const fs::path&, const fs::path& s) {
         test::makeSaveWithRecords(s);
         // One more than the largest signed 32-bit value, 2147483647.
         test::rawExec(s, "UPDATE records SET steps = 2147483648 WHERE level = 1");
     },
     0, "its time of 2147483648 steps"},
    {"escape_codes_in_a_date",
     [](const fs::path&, const fs::path& s) {
         test::makeSaveWithRecords(s);
         // Puts an escape sequence that clears a terminal, and a line break, into every row's
         // date. Both control bytes must come out as visible \x1b and \x0a text.
         test::rawExec(s, "UPDATE records SET set_at = char(27) || '[2J' || char(10) || 'x'");
     },
     0, "\\x1b[2J\\x0ax"},
    {"read_only_file",
     [](const fs::path&, const fs::path& s) {
         test::makeSaveWithRecords(s);
         fs::permissions(s, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     0, "Ramps  level  1"},
    {"log_left_by_a_killed_game",
     [](const fs::path&, const fs::path& s) {
         test::makeSaveWithRecords(s);
         // The change touches only the coins, so the best times listed stay the same while a log
         // lies beside the save.
         test::rawExec(s, "UPDATE progress SET value = 9 WHERE key = 'TotalCoins'", true);
         ASSERT_TRUE(fs::exists(s.string() + "-wal"));
     },
     0, "Ramps  level  1", true},
    {"log_without_its_index",
     [](const fs::path&, const fs::path& s) {
         test::makeSaveWithRecords(s);
         // At 60 steps a second, 555 steps are 9.25 s, hence the expected 0:09.25. Finding that
         // time shows that the log's content was read although its index is gone.
         test::rawExec(s, "UPDATE records SET steps = 555 WHERE level = 0", true);
         fs::remove(s.string() + "-shm");
     },
     0, "0:09.25"},
    {"records_of_another_layout",
     [](const fs::path&, const fs::path& s) {
         SqliteStore::open(s).store->setInt("TotalCoins", 3);
         test::rawExec(s, "CREATE TABLE records(a, b)");
     },
     1, "unknown layout"},
};

struct DoorRun {
    int code;
    std::string out, err;
};

// Takes args by value because it puts the common options in front, giving for example --headless
// --save <path> --records. The run happens inside the test process, with string streams in place
// of the real output.
DoorRun runDoor(const fs::path& save, std::vector<std::string> args) {
    args.insert(args.begin(), {"--headless", "--save", save.string()});
    auto parsed = parseCommandLine(args);
    EXPECT_FALSE(parsed.error);
    std::ostringstream out, err;
    const int code = runHeadless(parsed.options, out, err);
    return DoorRun{code, out.str(), err.str()};
}

class RecordsReadOnly : public ::testing::TestWithParam<std::tuple<ReadCase, bool>> {};

TEST_P(RecordsReadOnly, OnlyReadsTheSave) {
    const auto& [c, replay] = GetParam();
    // Each case and option gets its own folder, so tests running side by side never share a save.
    const fs::path dir =
        fs::path(HT_BINARY_DIR) / "records_read_only" / (std::string(c.name) + (replay ? "_replay" : ""));
    // Files left by an earlier run would otherwise mix with what make builds.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path save = dir / "save.db";
    c.make(dir, save);
    const auto before = test::folderSnapshot(dir, !c.logLeft);
    const DoorRun r = replay ? runDoor(save, {"--replay", "ramps:1"}) : runDoor(save, {"--records"});
    EXPECT_EQ(test::snapshotDiff(before, test::folderSnapshot(dir, !c.logLeft)), "") << r.err;
    if (replay) {
        // A save that cannot be read says so as --records does; one that can has no best time of
        // this course to replay.
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        // For a readable save the error must name the course asked for, here with single spaces,
        // unlike the padded columns of the --records table.
        EXPECT_NE(r.err.find(c.recordsExit != 0 ? c.message : "Ramps level 1"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    } else {
        EXPECT_EQ(r.code, c.recordsExit) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
        if (c.recordsExit != 0) {
            // One line break means one line of complaint; readable saves are not held to this.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        EXPECT_EQ((r.out + r.err).find('\x1b'), std::string::npos);
    }
}

// Combine pairs each case with false and true, the replay flag, giving names such as
// empty_file_records and empty_file_replay.
INSTANTIATE_TEST_SUITE_P(Saves, RecordsReadOnly,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_replay" : "_records");
                         });

} // namespace
} // namespace ht
