#include "app/autoplay.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "app/headless.h"
#include "gameplay/medals.h"
#include "menus/button_names.h"
#include "menus/garage_content.h"
#include "platform/store/memory_store.h"
#include "platform/store/sqlite_store.h"
#include "platform/ui/widgets.h"
#include "state/keys.h"
#include "state/scene_names.h"
#include "support/shipped_content.h"

namespace ht {
namespace {

// Stand-in screens with the buttons a player presses, so the autoplay's own walk (which button
// when, what it waits for, when it gives up) is checked apart from the real screens.
struct StandInGame {
    // The store comes before the host because members are built in declaration order and the host
    // is given the store; on destruction the host goes first, while the store is still there.
    MemoryStore store;
    GameHost host{store};
    std::ostringstream out;
    int levelSeconds = 2;      // the stand-in level ends this long after it starts
    bool garageHasPlay = true; // take the play button away to see the run stop
    // Outcome of a level by mode; every level of a mode ends the same way.
    int outcome[2] = {kOutcomeComplete, kOutcomeComplete};

    // The scene builders capture `this` and run at each load, not here. A test can therefore
    // change garageHasPlay, levelSeconds or outcome after construction and before play(), and the
    // object has to stay where it was built.
    StandInGame() {
        Engine& e = host.engine();
        // Makes an object that carries the button's name, which is what the autoplay has to find.
        // The engine belongs to the host member, so the captured reference outlives this
        // constructor.
        auto button = [&e](std::string_view name, std::function<void()> fn) {
            e.create(std::string(name)).add<Button>().onClick = std::move(fn);
        };
        e.registerScene(std::string(scenes::CarSelection), [this, button](Engine& en) {
            if (garageHasPlay) button(buttons::garage::Play, [&en] { en.loadScene(scenes::TryRoom); });
        });
        // Both buttons store the mode before they load the level screen: that screen asks
        // highest() which level to select, and highest() builds its key from the stored mode.
        e.registerScene(std::string(scenes::TryRoom), [this, button](Engine& en) {
            button(buttons::mode::Ramps, [this, &en] {
                store.setInt(keys::GameMode, kModeRamps);
                en.loadScene(scenes::LevelSelection);
            });
            button(buttons::mode::Stunts, [this, &en] {
                store.setInt(keys::GameMode, kModeStunts);
                en.loadScene(scenes::LevelSelection);
            });
        });
        e.registerScene(std::string(scenes::LevelSelection), [this, button](Engine& en) {
            // Selects the newest open level. With one level cleared the count is 1, which is also
            // the index of the next level to play.
            store.setInt(keys::LevelSelected, store.getInt(highest()));
            button(buttons::levels::Play, [&en] { en.loadScene(scenes::GamePlay); });
        });
        e.registerScene(std::string(scenes::GamePlay), [this](Engine& en) {
            auto& end = en.create("LevelEnd").add<Button>(); // a component to own the delayed call
            // The outcome is looked up when the delay is over. The stored mode code is the index
            // into the two entries of outcome, so it has to be 0 or 1, which holds after either
            // mode button.
            end.invoke("end", static_cast<float>(levelSeconds), [this, &en] {
                store.setInt(keys::GameStatus, outcome[store.getInt(keys::GameMode)]);
                en.loadScene(scenes::GameOver);
            });
        });
        e.registerScene(std::string(scenes::GameOver), [this, button](Engine& en) {
            const bool complete = store.getInt(keys::GameStatus) == kOutcomeComplete;
            // Pays and opens a level only for a clear of the newest open one: on a fresh save
            // level 0 meets a count of 0, so 7000 coins are paid and the count becomes 1.
            // Replaying level 0 after that would pay nothing.
            if (complete && store.getInt(keys::LevelSelected) >= store.getInt(highest())) {
                store.setInt(keys::TotalCoins, store.getInt(keys::TotalCoins) + 7000);
                store.setInt(highest(), store.getInt(highest()) + 1);
            }
            // The way back has a different button after a loss than after a clear, so a walk that
            // looked for one name alone would get stuck here on the other outcome.
            button(complete ? buttons::results::Continue : buttons::results::FailedBack,
                   [&en] { en.loadScene(scenes::CarSelection); });
        });
    }
    // The key is built anew at each call because the mode changes between runs; a key kept from an
    // earlier run would count the clear for the wrong mode.
    std::string highest() { return keys::indexed(keys::HighestLevel, store.getInt(keys::GameMode)); }

    AutoplaySummary play(int runs) {
        AutoplayOptions o;
        o.runs = runs;
        Autoplay a(host, out, o);
        auto s = a.play();
        // The Autoplay ends with this function, so its records are copied out for the test to
        // read.
        records = a.records();
        return s;
    }
    std::vector<AutoplayRecord> records;
};

// Run 1 takes Ramps while both counts are 0. Ramps then leads 1 to 0, so run 2 is Stunts; at 1 to
// 1 the tie goes to Ramps again, now at level 1. Three first clears make 3 x 7000 = 21000 coins.
// The printed lines give the level's index, so the first level reads "level 0".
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

// A balance edited to the integer's lowest value: the level's earnings are counted without
// overflow (the sanitizer build catches the negation of INT_MIN).
TEST(Autoplay, ABalanceAtTheIntegerLimitCountsTheLevelsCoins) {
    StandInGame g;
    // The clear takes the balance from -2147483648 to -2147476648. The difference of 7000 fits an
    // int easily, but the negated start does not, so the way the difference is computed matters.
    g.store.setInt(keys::TotalCoins, INT32_MIN);
    auto s = g.play(1);
    ASSERT_EQ(g.records.size(), 1u);
    EXPECT_EQ(g.records[0].levelCoins, 7000);
    EXPECT_EQ(s.coinsAtStart, INT32_MIN);
    EXPECT_NE(g.out.str().find("+7000 coins"), std::string::npos) << g.out.str();
}

// After run 3 Ramps is still behind, 0 levels to 1, yet run 4 goes to Stunts: a loss just suffered
// outweighs the progress rule. Ramps level 0 is played in runs 1, 3 and 5, which gives three
// failures, and the last two of those are the retries.
TEST(Autoplay, ALostLevelPaysNothingAndIsRetriedAfterARunOfTheOtherMode) {
    StandInGame g;
    g.outcome[kModeRamps] = kOutcomeFailed;
    auto s = g.play(5);
    EXPECT_EQ(s.stopped, 0);
    EXPECT_EQ(s.failed, 3);
    EXPECT_EQ(s.complete, 2);
    EXPECT_EQ(s.retries, 2);
    ASSERT_EQ(g.records.size(), 5u);
    // Ramps 0 lost, Stunts 0, Ramps 0 again, and so on: a lost level never blocks the other mode.
    const int modes[] = {kModeRamps, kModeStunts, kModeRamps, kModeStunts, kModeRamps};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g.records[static_cast<std::size_t>(i)].mode, modes[i]) << "run " << i + 1;
    EXPECT_EQ(g.records[2].level, 0);
    EXPECT_EQ(g.records[3].level, 1);
    EXPECT_EQ(g.records[0].levelCoins, 0);
    EXPECT_NE(g.out.str().find("run 1: Ramps level 0 failed, +0 coins"), std::string::npos) << g.out.str();
}

// With nothing cleared the modes simply alternate on level 0. The first try of each mode is no
// retry, so six runs count 6 - 2 = 4 retries, and run 6 falls to Stunts.
TEST(Autoplay, EveryLevelLostStillEndsAfterTheRunsAsked) {
    StandInGame g;
    g.outcome[kModeRamps] = g.outcome[kModeStunts] = kOutcomeTimeUp;
    auto s = g.play(6);
    EXPECT_EQ(s.runs, 6);
    EXPECT_EQ(s.timeUp, 6);
    EXPECT_EQ(s.stopped, 0);
    EXPECT_EQ(s.retries, 4);
    EXPECT_NE(g.out.str().find("run 6: Stunts level 0 time up"), std::string::npos) << g.out.str();
}

// A run that gets stuck counts as a run and ends the whole play, so the other four of the five
// asked for are not begun. Its line still names the mode and level it was heading for, and gives
// the reason in brackets.
TEST(Autoplay, AMissingButtonEndsTheRunWithAClearLine) {
    StandInGame g;
    g.garageHasPlay = false;
    auto s = g.play(5);
    EXPECT_EQ(s.runs, 1);
    EXPECT_EQ(s.stopped, 1);
    EXPECT_NE(
        g.out.str().find("run 1: Ramps level 0 stopped, 0 coins (the garage has no play button to press)"),
        std::string::npos)
        << g.out.str();
    // The wait is bounded: a few seconds of frames, not forever.
    EXPECT_LT(s.simulatedSeconds, 30.0);
}

TEST(Autoplay, ALevelThatNeverEndsIsReportedAfterItsTimeLimit) {
    StandInGame g;
    // The scene reads this when it is built, so the call that ends the level is put off by 100000
    // seconds and the autoplay's own limit has to end the wait. One record for two runs asked
    // shows that the second was not started.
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

// ------------------------------------------------------------------ the real game

struct RealGame {
    MemoryStore store;
    GameHost host;
    std::ostringstream out;
    std::vector<AutoplayRecord> records;

    explicit RealGame(std::uint64_t seed = 1, bool drawn = true) : host(store, hostOptions(seed, drawn)) {}
    // Static because the constructor calls it to build the host, before that member exists. The
    // autopilot option is on since no one is at the controls to drive the level.
    static HostOptions hostOptions(std::uint64_t seed, bool drawn) {
        HostOptions o;
        o.seed = seed;
        o.autopilot = true;
        o.drawn = drawn;
        return o;
    }
    AutoplaySummary play(AutoplayOptions o) {
        Autoplay a(host, out, o);
        auto s = a.play();
        records = a.records();
        return s;
    }
};

TEST(AutoplayRealGame, AFreshSaveClearsRampsLevelZeroAndEarnsItsSevenThousand) {
    RealGame g;
    AutoplayOptions o;
    o.runs = 1;
    const auto s = g.play(o);
    ASSERT_EQ(g.records.size(), 1u) << g.out.str();
    const AutoplayRecord& r = g.records[0];
    EXPECT_EQ(r.stopped, "") << g.out.str();
    EXPECT_EQ(r.mode, kModeRamps);
    EXPECT_EQ(r.level, 0);
    EXPECT_EQ(r.outcome, kOutcomeComplete) << g.out.str();
    // The first clear, and the bonus of each medal the time won.
    const int medals = medalBonus(Medal::None, medalOfNumber(g.store.getInt(keys::medalPaid(kModeRamps, 0))));
    EXPECT_EQ(r.levelCoins, 7000 + medals);
    EXPECT_GT(r.timeLeft, 0);
    // The daily reward of a first start (1000) was claimed in the garage on the way.
    EXPECT_EQ(s.dailyClaims, 1);
    EXPECT_EQ(g.store.getInt(keys::TotalCoins), 7000 + medals + 1000);
    EXPECT_EQ(g.store.getInt(keys::indexed(keys::HighestLevel, kModeRamps)), 1);
    EXPECT_NE(g.out.str().find("run 1: Ramps level 0 complete, "), std::string::npos) << g.out.str();
}

// What an undrawn game skips (the wheels' spin, the camera's rays, the sky's hues) is only for
// the eye: the race runs step for step as in a window.
TEST(AutoplayRealGame, AnUndrawnGameRacesExactlyAsADrawnOne) {
    // Both games get the same seed and a fresh save, so drawing is the one difference between
    // them. The times are compared for exact equality, with no tolerance: a single step of
    // difference in the race should show.
    RealGame drawn(1, true), headless(1, false);
    ASSERT_FALSE(headless.host.engine().drawn());
    AutoplayOptions o;
    o.runs = 1;
    drawn.play(o);
    headless.play(o);
    ASSERT_EQ(drawn.records.size(), 1u) << drawn.out.str();
    ASSERT_EQ(headless.records.size(), 1u) << headless.out.str();
    EXPECT_EQ(headless.records[0].outcome, drawn.records[0].outcome);
    EXPECT_EQ(headless.records[0].timeLeft, drawn.records[0].timeLeft);
    EXPECT_EQ(headless.records[0].levelCoins, drawn.records[0].levelCoins);
    EXPECT_EQ(headless.records[0].finishSeconds, drawn.records[0].finishSeconds);
    // Cuts out the one line of the first run. If no line break follows, the count passed to substr
    // is far too large and substr stops at the end of the text.
    const auto runLine = [](const std::string& out) {
        const auto at = out.find("run 1:");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    // Without this check two outputs that both lack the line would give two empty strings and pass
    // as equal.
    EXPECT_NE(runLine(drawn.out.str()), "") << drawn.out.str();
    EXPECT_EQ(runLine(headless.out.str()), runLine(drawn.out.str()));
}

TEST(AutoplayRealGame, BuysACarWithTheFirstClearAndDrivesItAndWatchesOfferedVideos) {
    RealGame g;
    AutoplayOptions o;
    o.runs = 3;
    o.videoEvery = 1; // every offer taken
    const auto s = g.play(o);
    ASSERT_EQ(s.stopped, 0) << g.out.str();
    // After the first clear the cheapest car is affordable: run 2 buys it and drives it.
    const auto& cars = test::shippedGarage().cars;
    ASSERT_GE(cars.size(), 2u);
    // The search leaves out index 0, and the strict comparison keeps the lower index when two
    // prices are equal. The price check after it is a condition on the shipped content: should no
    // car cost 7000 or less, the test stops there with its own message.
    int cheapest = 1;
    for (std::size_t i = 1; i < cars.size(); ++i)
        if (cars[i].price < cars[static_cast<std::size_t>(cheapest)].price) cheapest = static_cast<int>(i);
    ASSERT_LE(cars[static_cast<std::size_t>(cheapest)].price, 7000) << "the first clear buys no car at all";
    EXPECT_GE(s.carsBought, 1) << g.out.str();
    EXPECT_EQ(g.store.getInt(keys::indexed(keys::Car, cheapest)), 1);
    ASSERT_EQ(g.records.size(), 3u);
    EXPECT_EQ(g.records[1].car, cheapest) << g.out.str();
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the car and "for", and leaves the price open.
    EXPECT_EQ(g.records[1].bought.rfind("car " + std::to_string(cheapest) + " for ", 0), 0u)
        << g.records[1].bought;
    // Every offer is taken and every video taken plays to its end and pays.
    EXPECT_GE(s.videosOffered, 1) << g.out.str();
    EXPECT_EQ(s.videosWatched, s.videosOffered) << g.out.str();
    for (const auto& r : g.records) {
        if (r.video == "double reward") {
            // The first clear may have paid medals beside its 7000 (each medal once).
            const int first = r.levelCoins - 5000;
            bool known = false;
            for (int clear : {0, 7000})
                for (int a = 0; a <= 3; ++a)
                    for (int b = a; b <= 3; ++b)
                        known = known || first == clear + medalBonus(medalOfNumber(a), medalOfNumber(b));
            EXPECT_TRUE(known) << r.levelCoins;
        }
    }
}

TEST(AutoplayRealGame, WithEveryCarOwnedTheCoinsBuyADriverWhoIsThenChosen) {
    RealGame g;
    // With no car left to buy, the coins can go to nothing but a driver.
    for (std::size_t i = 0; i < test::shippedGarage().cars.size(); ++i)
        g.store.setInt(keys::indexed(keys::Car, int(i)), 1);
    const auto& drivers = test::shippedGarage().characters;
    ASSERT_GE(drivers.size(), 2u);
    int cheapest = 1;
    for (std::size_t k = 1; k < drivers.size(); ++k)
        if (drivers[k].price < drivers[static_cast<std::size_t>(cheapest)].price)
            cheapest = static_cast<int>(k);
    const int price = drivers[static_cast<std::size_t>(cheapest)].price;
    // With the first day's reward of 1000 the coins pay for that driver exactly.
    g.store.setInt(keys::TotalCoins, price - 1000);
    AutoplayOptions o;
    o.runs = 1;
    o.videoEvery = 0;
    const auto s = g.play(o);
    ASSERT_EQ(s.stopped, 0) << g.out.str();
    EXPECT_EQ(s.carsBought, 0);
    EXPECT_EQ(s.driversBought, 1) << g.out.str();
    EXPECT_EQ(g.store.getInt(keys::indexed(keys::Char, cheapest)), 1);
    EXPECT_EQ(g.store.getInt(keys::SelectedChar), cheapest);
    const int medals = medalBonus(Medal::None, medalOfNumber(g.store.getInt(keys::medalPaid(kModeRamps, 0))));
    EXPECT_EQ(g.store.getInt(keys::TotalCoins), 7000 + medals)
        << "the driver cost all the coins, the level paid 7000 and its medals";
    EXPECT_NE(g.out.str().find("bought driver " + std::to_string(cheapest) + " for " + std::to_string(price) +
                               " coins"),
              std::string::npos)
        << g.out.str();
}

TEST(AutoplayRealGame, ANewDayEveryRunBringsTheDailyRewardBackEachTime) {
    RealGame g;
    AutoplayOptions o;
    o.runs = 3;
    // A day passes after each run, so three runs meet three daily rewards and the stored day moves
    // from 0 to 3.
    o.runsPerDay = 1;
    o.videoEvery = 0;
    const auto s = g.play(o);
    ASSERT_EQ(s.stopped, 0) << g.out.str();
    EXPECT_EQ(s.dailyClaims, 3) << g.out.str();
    EXPECT_EQ(g.store.getInt(keys::Day_), 3); // the next reward of the cycle
    // The second day's reward is a car: it was given, and driven from then on.
    int owned = 0;
    for (std::size_t i = 1; i < test::shippedGarage().cars.size(); ++i)
        owned += g.store.getInt(keys::indexed(keys::Car, static_cast<int>(i))) == 1;
    // One car was given and the others were bought. The sum comes out only if no purchase or gift
    // went to a car already owned.
    EXPECT_EQ(owned, 1 + s.carsBought) << g.out.str();
    EXPECT_NE(g.records[1].car, 0) << g.out.str();
}

TEST(AutoplayRealGame, LevelsThatRunOutOfTimeAreRetriedAndAStuckPlayerTakesTheSkipVideo) {
    RealGame g;
    // Every level runs out of time a moment after it starts; the rest is the real game.
    g.host.engine().registerScene(std::string(scenes::GamePlay), [&g](Engine& en) {
        auto& end = en.create("LevelEnd").add<Button>(); // a component to own the delayed call
        end.invoke("end", 1.0f, [&g, &en] {
            g.store.setInt(keys::GameStatus, kOutcomeTimeUp);
            en.loadScene(scenes::GameOver);
        });
    });
    AutoplayOptions o;
    o.runs = 10;
    o.videoEvery = 0; // only the video a stuck player takes
    const auto s = g.play(o);
    ASSERT_EQ(s.stopped, 0) << g.out.str();
    EXPECT_EQ(s.timeUp, 10);
    EXPECT_GE(s.retries, 1);
    int skips = 0;
    for (const auto& r : g.records) {
        // Picks the records whose video text begins with "skip level"; the exact comparison below
        // then fails for one with anything added, which marks a skip that opened no level.
        if (r.video.rfind("skip level", 0) != 0) continue;
        ++skips;
        EXPECT_EQ(r.video, "skip level") << "run " << r.run << " opened nothing";
    }
    EXPECT_GE(skips, 1) << g.out.str();
    // Each skip opened the next level of its mode without a clear, so without any coins.
    EXPECT_EQ(g.store.getInt(keys::indexed(keys::HighestLevel, kModeRamps)) +
                  g.store.getInt(keys::indexed(keys::HighestLevel, kModeStunts)),
              skips);
    EXPECT_EQ(g.store.getInt(keys::TotalCoins), 1000) << "only the daily reward";
}

TEST(AutoplayRealGame, OutOfRangeSaveValuesArePlayedThroughWithoutACrash) {
    struct Case {
        const char* key;
        int value;
    };
    // Each entry spoils one value of an otherwise fresh save. TotalCoins stands here twice, once
    // below zero and once 647 short of the integer's limit of 2147483647, where adding a level's
    // 7000 would overflow.
    const Case cases[] = {{"TotalCoins", -500},  {"GameMode", 7},      {"LevelSelected", 99},
                          {"SelectedCar", 500},  {"SelectedChar", -2}, {"HighestLevel0", 99},
                          {"HighestLevel1", -3}, {"Day_", 9},          {"TotalCoins", 2147483000}};
    for (const auto& c : cases) {
        RealGame g;
        g.store.setInt(c.key, c.value);
        AutoplayOptions o;
        o.runs = 1;
        const auto s = g.play(o);
        EXPECT_EQ(s.stopped, 0) << c.key << "=" << c.value << "\n" << g.out.str();
        ASSERT_EQ(g.records.size(), 1u);
        const AutoplayRecord& r = g.records[0];
        EXPECT_GE(r.mode, 0) << c.key;
        EXPECT_LE(r.mode, 1) << c.key;
        // The two comparisons form a range check, so they rely on the outcome codes lying together
        // between kOutcomeFailed and kOutcomeTimeUp. A run that stored no outcome would fall
        // outside it.
        EXPECT_GE(r.outcome, kOutcomeFailed) << c.key << "\n" << g.out.str();
        EXPECT_LE(r.outcome, kOutcomeTimeUp) << c.key;
    }
}

// Sets an environment variable for as long as it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied into a string because the pointer from getenv may no longer hold
        // once setenv changes the variable. The name is kept as a bare pointer, so it has to
        // outlive the object, as a string literal does.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // An empty optional means the variable was not set before, which is not the same as set to
        // empty text: the first is removed again, the second is put back as it was.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(AutoplayDoor, WithoutSaveTheDemoPlaysOnAThrowawaySaveItNamesFirst) {
    const auto dir = std::filesystem::path(HT_BINARY_DIR) / "autoplay_test" / "throwaway";
    // Leftovers of an earlier run would spoil the checks: a stray file would make the emptiness
    // tests fail, and an old mine.db could already hold the cleared level.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data");
    std::filesystem::create_directories(dir / "tmp");
    // Points the player's data folder and the temporary folder at two empty directories before the
    // game runs, so whatever it writes to either can be seen, and the real ones are left out of
    // the test.
    const ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    const ScopedEnv tmp("TMPDIR", (dir / "tmp").string());
    auto parsed = parseCommandLine({"--headless", "--autoplay"});
    ASSERT_FALSE(parsed.error);
    std::ostringstream out, err;
    EXPECT_EQ(runHeadless(parsed.options, out, err), 0) << err.str();
    const std::string text = out.str();
    const std::string firstLine = text.substr(0, text.find('\n'));
    const std::string prefix =
        "autoplay: playing on a throwaway save, " + (dir / "tmp").string() + "/hangtime-demo-";
    EXPECT_EQ(firstLine.rfind(prefix, 0), 0u) << firstLine;
    EXPECT_NE(text.find("run 1: Ramps level 0 complete"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "data")) << "the player's save is not touched";
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp")) << "the throwaway save is removed";

    // --save plays on the save it names, and says nothing of a throwaway one.
    parsed = parseCommandLine({"--headless", "--autoplay", "--save", (dir / "mine.db").string()});
    // The first run's text has to go, or its line about the throwaway save would be found by the
    // check on the second run.
    out.str("");
    EXPECT_EQ(runHeadless(parsed.options, out, err), 0) << err.str();
    EXPECT_EQ(out.str().find("throwaway"), std::string::npos) << out.str();
    EXPECT_EQ(SqliteStore::open(dir / "mine.db").store->getInt("HighestLevel0"), 1);
}

TEST(AutoplayDoor, AnotherProgramsDatabaseIsRefusedAndLeftAlone) {
    const auto dir = std::filesystem::path(HT_BINARY_DIR) / "autoplay_test" / "foreign";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto path = dir / "save.db";
    {
        // Builds a valid SQLite file that holds another program's table, so the refusal has to
        // come from what is in the database and not from a file that cannot be opened. It is
        // closed before the game runs, so the test's own connection cannot be the cause.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES('keep me');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    auto parsed = parseCommandLine({"--headless", "--autoplay", "--save", path.string()});
    ASSERT_FALSE(parsed.error);
    std::ostringstream out, err;
    EXPECT_EQ(runHeadless(parsed.options, out, err), 1) << err.str();
    EXPECT_NE(err.str().find(path.string()), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("not a Hangtime save"), std::string::npos) << err.str();
    EXPECT_EQ(out.str().find("run 1:"), std::string::npos) << "nothing is played: " << out.str();
    // The other program's database is still where it was, and nothing else was made.
    std::vector<std::string> names;
    // Lists the whole folder, so a journal, a backup copy or a renamed file beside the database
    // would show up as an extra name. The iterator's order is unspecified, hence the sort before
    // comparing.
    for (const auto& f : std::filesystem::directory_iterator(dir))
        names.push_back(f.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"save.db"}));
}

} // namespace
} // namespace ht
