// The medals of the level and mode screens: a record of the level as its file reads now earns
// the medal its time beats; one set on a course since changed earns none there (its medal is
// kept with it, for the course it was set on).
#include "menus/level_best_times.h"

#include <gtest/gtest.h>

#include "gameplay/author_runs.h"
#include "gameplay/level_file.h"
#include "menu_fixture.h"
#include "platform/store/record_store.h"
#include "state/race_runs.h"

namespace ht {
namespace {

TEST(LevelMedals, OnlyARecordOfTheLevelAsItReadsNowShowsItsMedal) {
    test::MenuWorld w;
    MemoryRecordStore records;
    w.engine.provide<RecordStore>(&records);
    const LevelData* level = gameLevels(w.engine).playable(kModeStunts, 3);
    const AuthorRun* author = gameAuthorRuns(w.engine).find(kModeStunts, 3);
    ASSERT_TRUE(level && author);
    ASSERT_EQ(author->levelHash, level->contentHash) << "remake the author runs: " << kMakeAuthorRunsCommand;
    const MedalTimes t = medalTimes(author->steps);
    BestRun old{kModeStunts, 3, "00000000000000aa", t.gold, "2026-01-01 00:00:00"};
    old.medal = 3;
    ASSERT_TRUE(records.offer(old, {}));
    EXPECT_EQ(levelMedals(w.engine, kModeStunts)[3], Medal::None) << "a medal for an older course";

    ASSERT_TRUE(records.offer(
        BestRun{kModeStunts, 3, hashText(level->contentHash), t.silver, "2026-01-02 00:00:00"}, {}));
    ASSERT_TRUE(records.offer(BestRun{kModeStunts, 4,
                                      hashText(gameLevels(w.engine).playable(kModeStunts, 4)->contentHash),
                                      t.bronze * 10, "2026-01-02 00:00:00"},
                              {}));
    const std::vector<Medal> medals = levelMedals(w.engine, kModeStunts);
    EXPECT_EQ(medals[3], Medal::Silver);
    EXPECT_EQ(medals[4], Medal::None) << "too slow for bronze";
    EXPECT_EQ(levelMedals(w.engine, kModeRamps)[3], Medal::None) << "the other mode";

    GameObject& card = w.object("Card");
    auto& count = card.add<ModeMedals>();
    count.mode = kModeStunts;
    for (int i = 0; i < 3; ++i)
        count.counts[static_cast<std::size_t>(i)] = &w.text("Count" + std::to_string(i));
    w.frames(1);
    EXPECT_EQ(count.counts[0]->text, "0 GOLD");
    EXPECT_EQ(count.counts[1]->text, "1 SILVER");
    EXPECT_EQ(count.counts[2]->text, "0 BRONZE");
}

} // namespace
} // namespace ht
