// The results payment and the best time land in the save together or not at all: a process
// killed at any write or sync of the payment leaves the coins, the next level and the record
// all as before or all as after; and the record only ever improves.
#include "results/game_over_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/store/record_store.h"
#include "platform/store/sqlite_store.h"
#include "state/keys.h"
#include "state/race_runs.h"
#include "support/crash_rounds.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

const std::string kCourse = "00000000000000aa";

struct SaveState {
    int coins = 0;
    int highest = 0;
    std::optional<std::int32_t> record;
    std::size_t recordingBytes = 0;
    bool operator==(const SaveState&) const = default;
};

SaveState readSave(const fs::path& path) {
    auto opened = SqliteStore::open(path);
    EXPECT_FALSE(opened.report) << *opened.report;
    std::string report;
    auto records = SqliteRecordStore::open(*opened.store, report);
    EXPECT_TRUE(records) << report;
    SaveState s;
    s.coins = opened.store->getInt(keys::TotalCoins);
    s.highest = opened.store->getInt("HighestLevel0");
    if (records)
        if (auto best = records->best(0, 4, kCourse)) {
            s.record = best->steps;
            s.recordingBytes = records->recording(0, 4, kCourse).size();
        }
    return s;
}

FinishedRun finishedRun(std::int32_t steps) {
    FinishedRun run;
    run.mode = 0;
    run.level = 4;
    run.levelHash = kCourse;
    run.outcome = kOutcomeComplete;
    run.finishSteps = steps;
    run.place = "1st";
    run.recording.assign(3000, 0x5A);
    return run;
}

class ResultsRecordKill : public ::testing::Test {
protected:
    fs::path dir = fs::path(HT_BINARY_DIR) / "results_record_kill" /
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::path path = dir / "save.db";

    // A save at the results of level 5 of Ramps, the newest level, with an earlier record of
    // `earlier` steps on the level when set.
    void prepare(std::optional<std::int32_t> earlier) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto save = SqliteStore::open(path).store;
        save->setInt(keys::TotalCoins, 1000);
        save->setInt(keys::GameMode, 0);
        save->setInt(keys::LevelSelected, 4);
        save->setInt("HighestLevel0", 4);
        save->setInt(keys::GameStatus, kOutcomeComplete);
        std::string report;
        auto records = SqliteRecordStore::open(*save, report);
        ASSERT_TRUE(records) << report;
        if (earlier) {
            ASSERT_TRUE(records->offer(BestRun{0, 4, kCourse, *earlier, "2026-01-01 00:00:00"}, {}));
        }
    }

    // The results screen settling a completion in `steps`: in the child, dying at `step`.
    void settle(std::int32_t steps, long step) {
        auto save = SqliteStore::open(path).store;
        std::string report;
        auto records = SqliteRecordStore::open(*save, report);
        if (!records) ::_exit(4);
        Engine e;
        e.provide<ProgressStore>(save.get());
        e.provide<RecordStore>(records.get());
        FinishedRun run = finishedRun(steps);
        test::crash_vfs::arm(step);
        (void)GameOverScript::settleRun(e, &run);
    }
};

TEST_F(ResultsRecordKill, AKillAtAnyStepLeavesThePaymentAndTheRecordBothOrNeither) {
    const struct {
        const char* name;
        std::optional<std::int32_t> earlier;
        std::int32_t steps;
        SaveState after;
    } cases[] = {
        {"first record", std::nullopt, 900, {8000, 5, 900, 3000}},
        {"a faster run", 1000, 900, {8000, 5, 900, 3000}},
        {"a slower run", 800, 900, {8000, 5, 800, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SaveState before{1000, 4, c.earlier, 0};
        int seenBefore = 0, seenAfter = 0;
        auto check = [&](const test::CrashRound& round) {
            const SaveState now = readSave(path);
            if (now == before) {
                ++seenBefore;
            } else if (now == c.after) {
                ++seenAfter;
            } else {
                ADD_FAILURE() << "step " << round.step << ": a mix: " << now.coins << " coins, highest "
                              << now.highest << ", record "
                              << (now.record ? std::to_string(*now.record) : "none");
            }
            if (round.finished) {
                EXPECT_EQ(now, c.after);
            }
        };
        const long steps = test::crashAtEveryStep([&] { prepare(c.earlier); },
                                                  [&](long step) { settle(c.steps, step); }, check);
        EXPECT_GT(steps, 1);
        EXPECT_GT(seenBefore, 0);
        EXPECT_GT(seenAfter, 0);
    }
}

} // namespace
} // namespace ht
