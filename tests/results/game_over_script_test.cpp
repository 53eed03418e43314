#include "results/game_over_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "ads/primary_ads_script.h"
#include "menus/menu_fixture.h"
#include "menus/stars_rate.h"
#include "platform/core/random.h"
#include "platform/store/sqlite_store.h"
#include "state/keys.h"
#include "state/scene_names.h"
#include "support/crash_rounds.h"

namespace ht {
namespace {

using test::shown;

// Remembers the order in which keys are written, on top of an ordinary store.
class RecordingStore final : public ProgressStore {
public:
    explicit RecordingStore(ProgressStore& inner) : inner_(inner) {}
    std::int32_t getInt(std::string_view key) const override { return inner_.getInt(key); }
    void setInt(std::string_view key, std::int32_t value) override {
        writes.emplace_back(key);
        inner_.setInt(key, value);
    }
    float getFloat(std::string_view key) const override { return inner_.getFloat(key); }
    void setFloat(std::string_view key, float value) override {
        writes.emplace_back(key);
        inner_.setFloat(key, value);
    }
    std::uint64_t changeCount() const override { return inner_.changeCount(); }
    std::vector<StoredEntry> entries() const override { return inner_.entries(); }
    std::vector<std::string> writes;

private:
    ProgressStore& inner_;
};

// The results screen's object with its panels and the rating popup beside it. The screen
// starts on the first frame after open().
struct Results : test::MenuWorld {
    GameOverScript* over = nullptr;
    Stars_rate* rate = nullptr;
    std::string loaded;

    Results() {
        for (auto name : {scenes::CarSelection, scenes::GamePlay})
            engine.registerScene(std::string(name), [this, name](Engine&) { loaded = name; });
    }
    // `offersShown` is how the scene has the two offer panels before the screen starts.
    void open(int status, int mode, int level, int highest, std::uint64_t seed = 1,
              bool offersShown = false) {
        store.setInt("GameStatus", status);
        store.setInt("GameMode", mode);
        store.setInt("LevelSelected", level);
        store.setInt("HighestLevel" + std::to_string(mode), highest);
        engine.random().seed(seed);
        GameObject& host = object("GameOver");
        over = &host.add<GameOverScript>();
        rate = &host.add<Stars_rate>();
        over->TimeUpUI = &object("TimeUp");
        over->Level_CompleteUI = &object("Complete");
        over->Level_FailedUI = &object("Failed");
        over->SettingsUI = &object("Settings", false);
        over->watchavideo_doublereward = &object("DoubleOffer", offersShown);
        over->watchavideo_skiplevel = &object("SkipOffer", offersShown);
        rate->Ratepop = &object("RatePopup", false);
        frames(1);
    }
    // What the screen shows, as one word per shown panel.
    std::string panels() const {
        std::string s;
        if (shown(over->Level_CompleteUI)) s += "complete ";
        if (shown(over->Level_FailedUI)) s += "failed ";
        if (shown(over->TimeUpUI)) s += "timeup ";
        if (shown(over->watchavideo_doublereward)) s += "double ";
        if (shown(over->watchavideo_skiplevel)) s += "skip ";
        if (shown(rate->Ratepop)) s += "rate ";
        return s;
    }
};

// The draw the screen will make with that seed: even offers a video.
bool evenDraw(std::uint64_t seed) {
    Random r;
    r.seed(seed);
    return r.range(0, 100) % 2 == 0;
}
std::uint64_t seedWithDraw(bool even) {
    for (std::uint64_t s = 1;; ++s)
        if (evenDraw(s) == even) return s;
}

TEST(GameOver, PaysTheFirstClearOfTheNewestLevelOnceAndPerMode) {
    struct Case {
        const char* what;
        int status, mode, level, highest;
        int coins;        // "TotalCoins" after, from 0
        int highestAfter; // "HighestLevel" + mode after
    };
    const Case cases[] = {
        {"fresh install, Ramps level 0 complete", 1, 0, 0, 0, 7000, 1},
        {"Ramps level 0 again", 1, 0, 0, 1, 0, 1},
        {"an earlier Stunts level replayed", 1, 1, 3, 6, 0, 6},
        {"the newest Stunts level", 1, 1, 6, 6, 7000, 7},
        {"a level past the newest (edited save)", 1, 0, 9, 4, 7000, 5},
        {"a negative progress (edited save) is a fresh one", 1, 0, 0, -3, 7000, 1},
        // The level scene played the last level (19) for these edited indexes.
        {"an index past the levels once every level is cleared", 1, 0, 25, 20, 0, 20},
        {"an index past the levels with the last level newest", 1, 1, 20, 19, 7000, 20},
        {"failed", 0, 1, 5, 5, 0, 5},
        {"time up", 2, 0, 0, 0, 0, 0},
        {"unknown outcome", 7, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Results r;
        r.open(c.status, c.mode, c.level, c.highest);
        EXPECT_EQ(r.getInt("TotalCoins"), c.coins) << c.what;
        EXPECT_EQ(r.getInt("HighestLevel" + std::to_string(c.mode)), c.highestAfter) << c.what;
        EXPECT_EQ(r.getInt("HighestLevel" + std::to_string(1 - c.mode)), 0) << c.what << ": the other mode";
    }
}

// The level scene plays the mode's last level for an edited "LevelSelected" of 20 or more; its
// replays pay as replays of that level do.
TEST(GameOver, AnIndexPastTheLevelsPaysTheLastLevelOnceAndReplaysNothing) {
    Results r;
    r.store.setInt("HighestLevel0", 19);
    for (int replay = 0; replay < 3; ++replay)
        r.open(1, 0, 23, r.getInt("HighestLevel0")); // the screen opens again after each replay
    EXPECT_EQ(r.getInt("TotalCoins"), 7000);
    EXPECT_EQ(r.getInt("HighestLevel0"), 20);
}

// The payment is one commit: a game killed at any write or sync of it keeps neither the coins
// nor the next level, or both.
TEST(GameOver, AGameKilledDuringThePaymentKeepsAllOfItOrNone) {
    const auto dir = std::filesystem::path(HT_BINARY_DIR) / "results_test" / "payment";
    const auto path = dir / "save.db";
    auto prepare = [&] {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        auto store = SqliteStore::open(path).store;
        StoreBatch batch(*store);
        store->setInt("GameStatus", 1);
        store->setInt("GameMode", 1);
        store->setInt("LevelSelected", 4);
        store->setInt("HighestLevel1", 4);
        store->setInt("TotalCoins", 250);
    };
    auto action = [&](long step) {
        auto store = SqliteStore::open(path).store;
        test::MenuWorld w;
        w.engine.provide<ProgressStore>(store.get());
        w.object("GameOver").add<GameOverScript>();
        test::crash_vfs::arm(step);
        w.frames(1);
    };
    int before = 0, after = 0;
    auto check = [&](const test::CrashRound& round) {
        auto store = SqliteStore::open(path).store;
        const std::pair<int, int> state{store->getInt("TotalCoins"), store->getInt("HighestLevel1")};
        if (state == std::pair{250, 4}) {
            ++before;
        } else if (state == std::pair{7250, 5}) {
            ++after;
        } else {
            ADD_FAILURE() << "killed at step " << round.step << ": " << state.first
                          << " coins, HighestLevel1 " << state.second;
        }
    };
    test::crashAtEveryStep(prepare, action, check);
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
}

TEST(GameOver, TheCoinsAreWrittenBeforeTheUnlockedLevel) {
    Results r;
    RecordingStore recording(r.store);
    r.engine.provide<ProgressStore>(&recording);
    r.store.setInt("TotalCoins", 250);
    r.open(1, 1, 4, 4);
    recording.writes.erase(
        std::remove_if(recording.writes.begin(), recording.writes.end(),
                       [](const std::string& k) { return k != "TotalCoins" && k != "HighestLevel1"; }),
        recording.writes.end());
    EXPECT_EQ(recording.writes, (std::vector<std::string>{"TotalCoins", "HighestLevel1"}));
    EXPECT_EQ(r.getInt("TotalCoins"), 7250);
    EXPECT_EQ(r.getInt("HighestLevel1"), 5);
}

TEST(GameOver, EachOutcomeShowsItsPanelAndOffersItsVideoOnAnEvenDraw) {
    struct Case {
        int status;
        bool even;
        const char* panels;
    };
    // The scene shows both offers beforehand: the outcome's own offer is shown on an even draw
    // and hidden on an odd one; the other offer is left as the scene has it.
    const Case cases[] = {
        {1, true, "complete double skip "}, {1, false, "complete skip "},
        {0, true, "failed double skip "},   {0, false, "failed double "},
        {2, true, "timeup double skip "},   {2, false, "timeup double "},
    };
    for (const Case& c : cases) {
        Results r;
        r.open(c.status, 0, 4, 4, seedWithDraw(c.even), true);
        EXPECT_EQ(r.panels(), c.panels) << "status " << c.status << (c.even ? " even" : " odd");
        EXPECT_EQ(r.engine.debugLog().count("here"), c.even ? 1u : 0u);
    }
}

// Failing or running out of time on a level already cleared: the next level is open, so a
// video that would open it is not offered; the double reward after a replayed clear still is.
TEST(GameOver, NoSkipVideoIsOfferedWhenTheNextLevelIsAlreadyOpen) {
    struct Case {
        int status, level, highest;
        const char* panels;
    };
    const Case cases[] = {
        {0, 3, 4, "failed double "},
        {2, 3, 4, "timeup double "},
        {0, 4, 4, "failed double skip "},
        {1, 3, 4, "complete double skip "},
    };
    for (const Case& c : cases) {
        Results r;
        r.open(c.status, 0, c.level, c.highest, seedWithDraw(true), true);
        EXPECT_EQ(r.panels(), c.panels) << "status " << c.status << " level " << c.level;
    }
}

TEST(GameOver, TheThirdLevelAsksForARatingAndLeavesTheOfferAlone) {
    for (int status : {0, 1, 2})
        for (bool offersShown : {false, true}) {
            Results r;
            r.open(status, status == 2 ? 1 : 0, 2, 2, seedWithDraw(true), offersShown);
            EXPECT_TRUE(shown(r.rate->Ratepop)) << status;
            EXPECT_EQ(shown(r.over->watchavideo_doublereward), offersShown) << status;
            EXPECT_EQ(shown(r.over->watchavideo_skiplevel), offersShown) << status;
            EXPECT_EQ(r.engine.debugLog().count("here"), 0u);
        }
}

TEST(GameOver, AnUnknownOutcomeShowsNothingAndTouchesNoOffer) {
    Results r;
    r.open(5, 0, 2, 0, seedWithDraw(true), true);
    EXPECT_EQ(r.panels(), "double skip ");
    EXPECT_EQ(r.getInt("TotalCoins"), 0);
}

TEST(GameOver, VideoButtonsWriteTheirCodeEvenWithoutTheAdvertObject) {
    Results r;
    r.open(1, 0, 0, 0);
    r.over->doublereward();
    EXPECT_EQ(PrimaryAdsScript::fromvideo, "leveldoublereward");
    r.over->skipmissionwatchvedio();
    EXPECT_EQ(PrimaryAdsScript::fromvideo, "skipmission");
    // Paying is the reward dispatch's part: nothing changed here.
    EXPECT_EQ(r.getInt("TotalCoins"), 7000);
    EXPECT_EQ(r.getInt("HighestLevel0"), 1);
}

TEST(GameOver, PanelButtonsAndTheWayOut) {
    Results r;
    r.open(1, 0, 0, 0, seedWithDraw(true), true);
    r.over->closewatchavideo_doublereward();
    r.over->closewatchavideo_skiplevel();
    EXPECT_FALSE(shown(r.over->watchavideo_doublereward));
    EXPECT_FALSE(shown(r.over->watchavideo_skiplevel));
    r.over->settings();
    EXPECT_TRUE(shown(r.over->SettingsUI));
    EXPECT_EQ(r.engine.debugLog().count("settings"), 1u);
    r.over->backsettings();
    EXPECT_FALSE(shown(r.over->SettingsUI));

    using Handler = void (GameOverScript::*)();
    const std::pair<Handler, std::string_view> ways[] = {
        {&GameOverScript::Home, scenes::CarSelection},
        {&GameOverScript::back_button, scenes::CarSelection},
        {&GameOverScript::continuegame, scenes::CarSelection},
        {&GameOverScript::Restart, scenes::GamePlay}};
    for (auto [handler, scene] : ways) {
        Results w;
        w.open(1, 0, 0, 0);
        (w.over->*handler)();
        w.frames(1); // no overlay, no wait: the load happens at the end of this frame
        EXPECT_EQ(w.loaded, scene);
    }
}

TEST(GameOver, ARestartedClearIsNotPaidTwice) {
    Results r;
    r.open(1, 1, 0, 0);
    EXPECT_EQ(r.getInt("TotalCoins"), 7000);
    Results again;
    again.store.setInt("TotalCoins", r.getInt("TotalCoins"));
    again.open(1, 1, 0, r.getInt("HighestLevel1"));
    EXPECT_EQ(again.getInt("TotalCoins"), 7000);
    EXPECT_EQ(again.getInt("HighestLevel1"), 1);
}

} // namespace
} // namespace ht
