// The results' medals on the shipped levels and their author runs: the medal a finishing
// time earns, the bonus of each medal paid once per level, in the batch of the first-clear
// payment and the record; nothing for a run on another version of the level.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gameplay/author_runs.h"
#include "gameplay/level_file.h"
#include "gameplay/medals.h"
#include "menus/menu_fixture.h"
#include "platform/store/record_store.h"
#include "results/game_over_script.h"
#include "state/keys.h"
#include "state/race_runs.h"

namespace ht {
namespace {

// Notes, for each write, how deep in batches it was made and which outermost batch it was in.
class BatchWatch final : public ProgressStore {
public:
    explicit BatchWatch(ProgressStore& inner) : inner_(inner) {}
    std::int32_t getInt(std::string_view key) const override { return inner_.getInt(key); }
    // The note is taken before the write is passed on, and a later write to the same key replaces
    // it, so the map holds the batch of each key's last integer write. Float writes are passed on
    // without a note.
    void setInt(std::string_view key, std::int32_t value) override {
        batchOf[std::string(key)] = depth_ > 0 ? batches_ : -1;
        inner_.setInt(key, value);
    }
    float getFloat(std::string_view key) const override { return inner_.getFloat(key); }
    void setFloat(std::string_view key, float value) override { inner_.setFloat(key, value); }
    std::uint64_t changeCount() const override { return inner_.changeCount(); }
    std::vector<StoredEntry> entries() const override { return inner_.entries(); }
    // Only the outermost begin takes a new number; nested ones share it. Begin, begin, end, end,
    // begin gives batches 1, 1 and 2. The calls stop here: the inner store gets each write on its
    // own and is never told of a batch.
    void beginBatch() override {
        if (depth_++ == 0) ++batches_;
    }
    void endBatch() override { --depth_; }
    std::map<std::string, int> batchOf; // -1: written outside any batch

private:
    ProgressStore& inner_;
    int depth_ = 0;
    int batches_ = 0;
};

// The engine is given the watch, while the setup writes go straight to the store beneath it, so
// the map starts without the setup's keys. Progress and records last as long as the world, so
// successive finishes build on each other.
struct MedalResultsWorld : test::MenuWorld {
    BatchWatch watch{store};
    MemoryRecordStore records;
    const LevelData* level = nullptr;
    const AuthorRun* author = nullptr;

    MedalResultsWorld() {
        engine.provide<ProgressStore>(&watch);
        engine.provide<RecordStore>(&records);
        level = gameLevels(engine).playable(kModeRamps, 0);
        author = gameAuthorRuns(engine).find(kModeRamps, 0);
        store.setInt(keys::GameMode, kModeRamps);
        store.setInt(keys::LevelSelected, 0);
        store.setInt(keys::GameStatus, kOutcomeComplete);
    }
    // A completion of Ramps level 1 in `steps`, settled as the results screen settles it.
    ResultsShown finish(std::int32_t steps, std::string hash = {}) {
        FinishedRun run;
        run.mode = kModeRamps;
        run.level = 0;
        // An empty hash means the level as it ships; any other text plays the part of a run on a
        // different version, and the level is then not read at all.
        run.levelHash = hash.empty() ? hashText(level->contentHash) : hash;
        run.outcome = kOutcomeComplete;
        run.finishSteps = steps;
        return GameOverScript::settleRun(engine, &run);
    }
};

TEST(MedalResults, EachMedalPaysOnceAndOnlyTheFirstTime) {
    MedalResultsWorld w;
    ASSERT_TRUE(w.level && w.author) << "Ramps level 1 ships with an author run";
    ASSERT_EQ(w.author->levelHash, w.level->contentHash)
        << "the author runs are out of date: " << kMakeAuthorRunsCommand;
    const MedalTimes t = medalTimes(w.author->steps);
    // The rows run in order on one world, so each bonus depends on the rows before it. Gold after
    // bronze pays silver and gold together, as bronze is already paid; silver after gold pays
    // nothing.
    const struct {
        std::int32_t steps;
        Medal medal;
        int bonus;
        int coins; // earned in all
    } runs[] = {
        {t.bronze, Medal::Bronze, kBronzeBonus, GameOverScript::kFirstClearCoins + kBronzeBonus},
        {t.bronze - 1, Medal::Bronze, 0, 0}, // the same medal again: nothing
        {t.bronze + 100, Medal::None, 0, 0},
        {t.gold, Medal::Gold, kSilverBonus + kGoldBonus, kSilverBonus + kGoldBonus},
        {t.gold, Medal::Gold, 0, 0},
        {t.silver, Medal::Silver, 0, 0},
    };
    for (const auto& r : runs) {
        const ResultsShown shown = w.finish(r.steps);
        EXPECT_TRUE(shown.hasMedals);
        EXPECT_EQ(medalOfNumber(shown.medal), r.medal) << r.steps;
        EXPECT_EQ(shown.medalBonus, r.bonus) << r.steps;
        EXPECT_EQ(shown.coinsEarned, r.coins) << r.steps;
    }
    // The highest medal paid is kept as a number, 3 for gold, and the slower silver run at the end
    // does not lower it.
    EXPECT_EQ(w.getInt(keys::medalPaid(kModeRamps, 0)), 3);
    EXPECT_EQ(w.store.getInt(keys::TotalCoins),
              GameOverScript::kFirstClearCoins + kBronzeBonus + kSilverBonus + kGoldBonus);
    EXPECT_EQ(w.records.best(kModeRamps, 0, hashText(w.level->contentHash))->medal, 3);
}

TEST(MedalResults, TheBonusLandsInThePaymentsBatch) {
    MedalResultsWorld w;
    ASSERT_TRUE(w.author);
    // A first finish at silver also pays the bronze below it.
    const ResultsShown shown = w.finish(medalTimes(w.author->steps).silver);
    EXPECT_EQ(shown.medalBonus, kBronzeBonus + kSilverBonus);
    const int payment = w.watch.batchOf.at(std::string(keys::TotalCoins));
    // Batches count from 1 and an unbatched write is -1, so this keeps the comparisons below from
    // passing when all three keys were written outside a batch.
    EXPECT_GT(payment, 0);
    EXPECT_EQ(w.watch.batchOf.at(keys::medalPaid(kModeRamps, 0)), payment);
    EXPECT_EQ(w.watch.batchOf.at("HighestLevel0"), payment);
}

TEST(MedalResults, TheNextMedalAndHowFar) {
    MedalResultsWorld w;
    ASSERT_TRUE(w.author);
    const MedalTimes t = medalTimes(w.author->steps);
    // One step over the silver limit still earns bronze, and the next medal is given as silver's
    // own limit, not as the one step missing.
    ResultsShown shown = w.finish(t.silver + 1);
    EXPECT_EQ(medalOfNumber(shown.medal), Medal::Bronze);
    EXPECT_EQ(shown.nextMedalSteps, t.silver);
    shown = w.finish(t.gold);
    EXPECT_FALSE(shown.nextMedalSteps) << "nothing above gold";
    EXPECT_EQ(shown.authorSteps, w.author->steps);
}

TEST(MedalResults, ARunOnAnotherVersionOfTheLevelEarnsNoMedal) {
    MedalResultsWorld w;
    // A one-step finish rules out slowness as the reason for no medal; only the hash differs.
    const ResultsShown shown = w.finish(1, "00000000000000aa");
    EXPECT_FALSE(shown.hasMedals);
    EXPECT_EQ(shown.medal, 0);
    EXPECT_EQ(shown.medalBonus, 0);
    EXPECT_EQ(w.getInt(keys::medalPaid(kModeRamps, 0)), 0);
}

} // namespace
} // namespace ht
