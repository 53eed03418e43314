#include "app/autoplay.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/store/memory_store.h"
#include "platform/ui/widgets.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {
namespace {

// Stand-in screens with the buttons a player presses, so the autoplay's own walk (which button
// when, what it waits for, when it gives up) is checked apart from the real screens.
struct StandInGame {
    MemoryStore store;
    GameHost host{store};
    std::ostringstream out;
    int levelSeconds = 2;      // the stand-in level ends this long after it starts
    bool garageHasPlay = true; // take the play button away to see the run stop
    int outcome = kOutcomeComplete;

    StandInGame() {
        Engine& e = host.engine();
        auto button = [&e](std::string name, std::function<void()> fn) {
            e.create(std::move(name)).add<Button>().onClick = std::move(fn);
        };
        e.registerScene(std::string(scenes::CarSelection), [this, button](Engine& en) {
            if (garageHasPlay) button("Playbtn", [&en] { en.loadScene(scenes::TryRoom); });
        });
        e.registerScene(std::string(scenes::TryRoom), [this, button](Engine& en) {
            button("Ramps", [this, &en] {
                store.setInt(keys::GameMode, kModeRamps);
                en.loadScene(scenes::LevelSelection);
            });
            button("stunts", [this, &en] {
                store.setInt(keys::GameMode, kModeStunts);
                en.loadScene(scenes::LevelSelection);
            });
        });
        e.registerScene(std::string(scenes::LevelSelection), [this, button](Engine& en) {
            store.setInt(keys::LevelSelected, store.getInt(keys::indexed(keys::HighestLevel, store.getInt(keys::GameMode))));
            button("play_button", [&en] { en.loadScene(scenes::GamePlay); });
        });
        e.registerScene(std::string(scenes::GamePlay), [this](Engine& en) {
            auto& end = en.create("LevelEnd").add<Button>(); // a component to own the delayed call
            end.invoke("end", static_cast<float>(levelSeconds), [this, &en] {
                store.setInt(keys::GameStatus, outcome);
                en.loadScene(scenes::GameOver);
            });
        });
        e.registerScene(std::string(scenes::GameOver), [this, button](Engine& en) {
            if (store.getInt(keys::GameStatus) == kOutcomeComplete) {
                const std::string h = keys::indexed(keys::HighestLevel, store.getInt(keys::GameMode));
                if (store.getInt(keys::LevelSelected) >= store.getInt(h)) {
                    store.setInt(keys::TotalCoins, store.getInt(keys::TotalCoins) + 7000);
                    store.setInt(h, store.getInt(h) + 1);
                }
            }
            button("continuegame", [&en] { en.loadScene(scenes::CarSelection); });
        });
    }

    AutoplaySummary play(int runs) {
        AutoplayOptions o;
        o.runs = runs;
        Autoplay a(host, out, o);
        auto s = a.play();
        records = a.records();
        return s;
    }
    std::vector<AutoplayRecord> records;
};

TEST(Autoplay, WalksEveryScreenAndAlternatesTheModesByProgress) {
    StandInGame g;
    auto s = g.play(3);
    EXPECT_EQ(s.runs, 3);
    EXPECT_EQ(s.complete, 3);
    EXPECT_EQ(s.stopped, 0);
    ASSERT_EQ(g.records.size(), 3u);
    // Ramps first, then the mode that is behind.
    EXPECT_EQ(g.records[0].mode, kModeRamps);
    EXPECT_EQ(g.records[1].mode, kModeStunts);
    EXPECT_EQ(g.records[2].mode, kModeRamps);
    EXPECT_EQ(g.records[2].level, 1);
    EXPECT_EQ(g.records[0].levelCoins, 7000);
    EXPECT_EQ(g.store.getInt(keys::TotalCoins), 21000);
    const std::string text = g.out.str();
    EXPECT_NE(text.find("run 1: Ramps level 0 complete, +7000 coins, 7000 coins"), std::string::npos) << text;
    EXPECT_NE(text.find("run 3: Ramps level 1 complete"), std::string::npos) << text;
    EXPECT_NE(text.find("autoplay: 3 runs: 3 complete"), std::string::npos) << text;
}

TEST(Autoplay, ALostLevelPaysNothingAndTheNextRunReplaysIt) {
    StandInGame g;
    g.outcome = kOutcomeFailed;
    auto s = g.play(2);
    EXPECT_EQ(s.failed, 2);
    EXPECT_EQ(g.records[1].mode, kModeRamps);
    EXPECT_EQ(g.records[1].level, 0);
    EXPECT_EQ(g.records[1].levelCoins, 0);
    EXPECT_NE(g.out.str().find("run 1: Ramps level 0 failed, +0 coins"), std::string::npos) << g.out.str();
}

TEST(Autoplay, AMissingButtonEndsTheRunWithAClearLine) {
    StandInGame g;
    g.garageHasPlay = false;
    auto s = g.play(5);
    EXPECT_EQ(s.runs, 1);
    EXPECT_EQ(s.stopped, 1);
    EXPECT_NE(g.out.str().find("run 1: Ramps level 0 stopped, 0 coins (the garage has no play button to press)"),
              std::string::npos)
        << g.out.str();
    // The wait is bounded: a few seconds of frames, not forever.
    EXPECT_LT(s.simulatedSeconds, 30.0);
}

TEST(Autoplay, ALevelThatNeverEndsIsReportedAfterItsTimeLimit) {
    StandInGame g;
    g.levelSeconds = 100000;
    auto s = g.play(2);
    EXPECT_EQ(s.stopped, 1);
    ASSERT_EQ(g.records.size(), 1u);
    EXPECT_NE(g.records[0].stopped.find("did not end"), std::string::npos) << g.records[0].stopped;
}

TEST(Autoplay, APausedGameCannotMakeAWaitEndless) {
    StandInGame g;
    g.host.engine().registerScene(std::string(scenes::CarSelection), [](Engine& en) { en.setTimeScale(0); });
    auto s = g.play(1);
    EXPECT_EQ(s.stopped, 1);
    EXPECT_LT(s.frames, 60 * 60);
}

} // namespace
} // namespace ht
