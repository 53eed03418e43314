// Every shipped level, car and driver passes the content checks, and every level can be driven:
// with real physics and nobody interfering, the autopilot in the player's first car reaches the
// finish before the countdown ends, and each opponent reaches the finish too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

#include "gameplay/gameplay_script.h"
#include "gameplay/level_file.h"
#include "gameplay/tags.h"
#include "menus/daily_reward.h"
#include "menus/garage_content.h"
#include "platform/store/memory_store.h"
#include "results/game_over_script.h"
#include "scenes/game_host.h"
#include "state/keys.h"
#include "state/scene_names.h"
#include "support/shipped_content.h"

namespace ht {
namespace {

std::filesystem::path levelsDir() {
    return contentDir() / "levels";
}

const char* modeWord(int mode) {
    return mode == 0 ? "ramps" : "stunts";
}

// ------------------------------------------------------------------ content checks

TEST(ContentChecks, EveryLevelFileOfBothModesIsPresentAndAccepted) {
    const LevelSet set = loadLevelSet(levelsDir());
    for (const auto& e : set.errors)
        ADD_FAILURE() << e;
    for (int mode = 0; mode < 2; ++mode) {
        EXPECT_EQ(set.count(mode), kLevelsPerMode) << modeWord(mode);
        for (int k = 0; k < kLevelsPerMode; ++k) {
            const auto& level = set.modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(k)];
            if (!level) {
                ADD_FAILURE() << levelFileName(mode, k) << " missing or refused";
                continue;
            }
            EXPECT_NE(level->finish(), nullptr) << level->file << " has no finish";
            EXPECT_GE(level->path.size(), 2u) << level->file << " has no racing line";
            EXPECT_GT(level->minutes * 60 + level->seconds, 0) << level->file << " has no countdown";
            // Opponents come in pairs or not at all (the standings and the outcome expect both).
            const bool one = level->opponent(tags::AIPlayer1) != nullptr;
            const bool two = level->opponent(tags::AIPlayer2) != nullptr;
            EXPECT_EQ(one, two) << level->file << " has only one of the two opponents";
        }
    }
}

TEST(ContentChecks, LevelsAreDistinctAndMostHaveOpponents) {
    const LevelSet set = loadLevelSet(levelsDir());
    std::map<std::string, std::string> seen; // pieces and volumes, as text -> file
    int withOpponents = 0, without = 0;
    for (int mode = 0; mode < 2; ++mode)
        for (int k = 0; k < kLevelsPerMode; ++k) {
            const auto& level = set.modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(k)];
            if (!level) continue;
            std::ostringstream shape;
            for (const auto& p : level->pieces)
                shape << int(p.kind) << ' ' << p.pose.position.x << ' ' << p.pose.position.y << ' '
                      << p.pose.position.z << ' ' << p.size.x << ' ' << p.size.y << ' ' << p.size.z << ';';
            for (const auto& v : level->volumes)
                shape << v.tag << ' ' << v.pose.position.x << ' ' << v.pose.position.z << ';';
            auto [it, inserted] = seen.emplace(shape.str(), level->file);
            EXPECT_TRUE(inserted) << level->file << " has the same course as " << it->second;
            (level->opponents.empty() ? without : withOpponents) += 1;
        }
    EXPECT_GT(withOpponents, 30);
    EXPECT_GE(without, 2);
}

// The stunt kit is in use: a set of different pieces across the game, a theme for the scenery
// of every level, and from the fifth Stunts level on a loop, a pipe or a moving obstacle in
// each (the mode's card promises them).
TEST(ContentChecks, LevelsUseTheStuntKitAndNameTheirTheme) {
    const LevelSet set = loadLevelSet(levelsDir());
    std::set<std::string> kinds;
    for (int mode = 0; mode < 2; ++mode)
        for (int k = 0; k < kLevelsPerMode; ++k) {
            const auto& level = set.modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(k)];
            if (!level) continue;
            EXPECT_FALSE(level->theme.empty()) << level->file << " names no theme";
            bool showpiece = false;
            for (const auto& p : level->pieces) {
                kinds.insert(pieceKindName(p.kind));
                using K = LevelPiece::Kind;
                showpiece = showpiece || p.kind == K::Loop || p.kind == K::HalfPipe ||
                            p.kind == K::QuarterPipe || p.moving();
            }
            if (mode == 1 && k >= 5) {
                EXPECT_TRUE(showpiece) << level->file << " has no loop, pipe or moving obstacle";
            }
        }
    std::string list;
    for (const auto& k : kinds)
        list += k + " ";
    EXPECT_GE(kinds.size(), 8u) << list;
}

TEST(ContentChecks, HostileLevelFilesAreRefusedWithFileAndPlace) {
    struct Case {
        const char* what;
        std::string text;
        const char* place; // part of the message that names the place
    };
    // A small course whose one box has the given size; with a sound size it is accepted, so
    // each refusal below is for the one fault put in.
    auto level = [](const std::string& size) {
        return "{\"timer\":{\"minutes\":1,\"seconds\":0},\"spawn\":{\"position\":[0,0,0]},"
               "\"path\":[[0,0,0],[0,0,10]],\"pieces\":[{\"shape\":\"box\",\"position\":[0,0,0],\"size\":" +
               size + "}],\"volumes\":[{\"tag\":\"FinishPlace\",\"position\":[0,2,10],\"size\":[4,4,2]}]}";
    };
    {
        const LevelLoad sound = parseLevel(level("[4,1,4]"), "content/levels/ramps_05.json");
        ASSERT_TRUE(sound.level) << (sound.errors.empty() ? "" : sound.errors.front());
    }
    const std::vector<Case> cases = {
        {"not JSON", "{ \"timer\": ", "ramps_05.json"},
        {"nesting bomb", std::string(100000, '[') + std::string(100000, ']'), "ramps_05.json"},
        {"array at top", "[1, 2, 3]", "ramps_05.json"},
        {"timer of the wrong type",
         "{\"timer\": \"soon\", \"spawn\": {}, \"path\": [], \"pieces\": [], \"volumes\": []}", "/timer"},
        // A number past the range of a double stops the JSON reader itself; the message names
        // the number and the line it is on.
        {"a number too large for a double", level("[1e999,1,1]"), "1e999"},
        {"a piece larger than any course", level("[1e300,1,1]"), "/pieces/0"},
        {"a piece of negative size", level("[-2,1,1]"), "/pieces/0"},
    };
    for (const auto& c : cases) {
        LevelLoad load;
        ASSERT_NO_THROW(load = parseLevel(c.text, "content/levels/ramps_05.json")) << c.what;
        EXPECT_FALSE(load.level) << c.what;
        ASSERT_FALSE(load.errors.empty()) << c.what;
        EXPECT_NE(load.errors.front().find("ramps_05.json"), std::string::npos)
            << c.what << ": " << load.errors.front();
        EXPECT_NE(load.errors.front().find(c.place), std::string::npos)
            << c.what << ": " << load.errors.front();
    }
}

TEST(ContentChecks, CarsAndDriversAreAcceptedAndDiffer) {
    const auto cars = loadCars(defaultCarsPath());
    const auto drivers = loadCharacters(defaultCharactersPath());
    ASSERT_GE(cars.size(), kMinCars);
    EXPECT_EQ(drivers.size(), kCharacters);
    EXPECT_EQ(cars.front().price, 0) << "the first car is the free one";
    std::set<std::tuple<float, float, float, float>> stats;
    std::set<std::tuple<int, float, float, float>> looks;
    for (const auto& c : cars) {
        EXPECT_TRUE(
            stats.emplace(c.bars.accelaration, c.bars.damage, c.bars.handling, c.bars.topspeed).second)
            << c.name << " has the stats of another car";
        EXPECT_TRUE(looks.emplace(int(c.look.style), c.look.body.r, c.look.body.g, c.look.body.b).second)
            << c.name << " looks like another car";
    }
    std::set<std::string> skins;
    for (const auto& d : drivers)
        EXPECT_TRUE(skins.insert(d.skin.name + d.name).second) << d.name;
    EXPECT_FALSE(test::shippedGarage().problem) << *test::shippedGarage().problem;
}

// The prices against the income: a first clear buys the cheapest car, and the coins of a whole
// playthrough (every level's first clear and one week of the daily calendar) buy most of the
// garage, so buying goes on through the game and the rest is left for replays and videos.
TEST(ContentChecks, PricesFitTheIncomeOfAPlaythrough) {
    const auto cars = loadCars(defaultCarsPath());
    const auto drivers = loadCharacters(defaultCharactersPath());
    ASSERT_GE(cars.size(), 2u);
    int cheapest = cars[1].price, dearest = 0;
    long long garage = 0;
    for (std::size_t i = 1; i < cars.size(); ++i) {
        cheapest = std::min(cheapest, cars[i].price);
        dearest = std::max(dearest, cars[i].price);
        garage += cars[i].price;
    }
    for (const auto& d : drivers)
        garage += d.price;
    const long long week =
        std::accumulate(Daily_Reward1::kRewardCoins.begin(), Daily_Reward1::kRewardCoins.end(), 0LL);
    const long long playthrough = 2LL * kLevelsPerMode * GameOverScript::kFirstClearCoins + week;
    EXPECT_LE(cheapest, GameOverScript::kFirstClearCoins) << "the first clear buys no car";
    EXPECT_LE(dearest, playthrough / 4) << "the dearest car takes more than a quarter of the game's income";
    EXPECT_GE(garage, playthrough / 2) << "half a playthrough buys every car and driver";
    EXPECT_LE(garage, 2 * playthrough) << "two playthroughs do not buy the garage";
    std::printf("garage %lld coins; a playthrough pays %lld\n", garage, playthrough);
}

// ------------------------------------------------------------------ drivable

// Notes when its car drives into the finish. The time is kept outside the component, which
// dies with the level when the countdown runs out and the results screen replaces it.
class FinishWatch : public Script {
public:
    double* arrived = nullptr; // seconds since the level was loaded; stays negative until then

private:
    void onTriggerEnter(GameObject& volume) override {
        if (arrived && *arrived < 0 && volume.compareTag(tags::FinishPlace))
            *arrived = engine().timeSinceLevelLoad();
    }
};

// A level driven in the garage's cheapest or dearest car.
struct LevelCase {
    int mode;
    int index;
    bool dearest;
};

std::string caseName(const ::testing::TestParamInfo<LevelCase>& info) {
    return std::string(modeWord(info.param.mode)) + "_" + (info.param.index < 10 ? "0" : "") +
           std::to_string(info.param.index) + (info.param.dearest ? "_dearest" : "_cheapest");
}

// The garage's cheapest and dearest car, by price.
int carByPrice(bool dearest) {
    const auto& cars = test::shippedGarage().cars;
    int best = 0;
    for (std::size_t i = 1; i < cars.size(); ++i) {
        const bool better = dearest ? cars[i].price > cars[static_cast<std::size_t>(best)].price
                                    : cars[i].price < cars[static_cast<std::size_t>(best)].price;
        if (better) best = static_cast<int>(i);
    }
    return best;
}

class Drivable : public ::testing::TestWithParam<LevelCase> {};

TEST_P(Drivable, AutopilotAndOpponentsReachTheFinishInTime) {
    const auto [mode, index, dearest] = GetParam();
    const LevelData* level = test::shippedLevels().playable(mode, index);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->index, index) << levelFileName(mode, index) << " is missing";
    const double countdown = level->minutes * 60.0 + level->seconds;

    MemoryStore store;
    store.setInt(keys::GameMode, mode);
    store.setInt(keys::LevelSelected, index);
    store.setInt(keys::SelectedCar, carByPrice(dearest));
    HostOptions options;
    options.autopilot = true;
    GameHost host(store, options);
    Engine& e = host.engine();
    host.startAt(scenes::GamePlay);
    e.frame(Engine::kFixedDeltaTime); // the level controller shows the chosen car and level

    GameObject* player = e.findWithTag(tags::Player);
    ASSERT_NE(player, nullptr);
    std::vector<std::pair<std::string, GameObject*>> racers{{"the autopilot", player}};
    for (auto tag : {tags::AIPlayer1, tags::AIPlayer2, tags::AIPlayer})
        for (GameObject* car : e.findAllWithTag(tag))
            racers.emplace_back(std::string(tag), car);
    if (level->opponent(tags::AIPlayer1)) {
        EXPECT_GE(racers.size(), 3u) << "the level's opponents are not on the course";
    }
    std::vector<double> arrived(racers.size(), -1.0);
    for (std::size_t i = 0; i < racers.size(); ++i)
        racers[i].second->add<FinishWatch>().arrived = &arrived[i];

    auto allArrived = [&] {
        return std::all_of(arrived.begin(), arrived.end(), [](double t) { return t >= 0; });
    };
    // Step until everybody is in or the countdown (and a little grace for the opponents) has
    // passed. The results screen would replace the level 3 s after its outcome, so the test
    // keeps the level open by cancelling that call: the opponents race on to the finish. A
    // level nobody finishes in time ends on time, and the results screen replaces it.
    const int maxFrames = static_cast<int>((countdown + 30.0) * 60.0);
    for (int f = 0; f < maxFrames && !allArrived() && e.sceneName() == scenes::GamePlay; ++f) {
        if (GamePlayScript* gp = GamePlayScript::gps.get()) gp->cancelInvoke("Gameoverscene");
        e.frame(Engine::kFixedDeltaTime);
        // TRACE_LEVEL=N prints every racer's position each N frames (a designer's view of where a
        // car leaves the course).
        if (const char* trace = std::getenv("TRACE_LEVEL");
            trace && std::atoi(trace) > 0 && f % std::atoi(trace) == 0) {
            std::printf("t %.1f", f / 60.0);
            for (auto& r : racers) {
                const Vec3 p = r.second->position();
                std::printf(" | %s %.0f %.0f %.0f", r.first.c_str(), p.x, p.y, p.z);
            }
            std::printf("\n");
        }
    }

    std::ostringstream times;
    for (std::size_t i = 0; i < racers.size(); ++i)
        times << racers[i].first << " " << arrived[i] << " s; ";
    times << "outcome " << store.getInt(keys::GameStatus);
    SCOPED_TRACE(level->file + (dearest ? " (dearest car)" : " (cheapest car)") + ": countdown " +
                 std::to_string(countdown) + " s; " + times.str());
    EXPECT_GT(arrived[0], 0) << "the autopilot never reached the finish";
    EXPECT_LT(arrived[0], countdown) << "the autopilot reached the finish after the countdown";
    for (std::size_t i = 1; i < racers.size(); ++i)
        EXPECT_GT(arrived[i], 0) << racers[i].first << " never reached the finish";
    // A level an untroubled autopilot cannot win would stop a player's progress for good.
    EXPECT_EQ(store.getInt(keys::GameStatus), kOutcomeComplete) << "the autopilot did not win the level";
    RecordProperty("arrivals", times.str());
    std::printf("%s %s: countdown %.0f s; %s\n", level->file.c_str(), dearest ? "dearest" : "cheapest",
                countdown, times.str().c_str());
}

std::vector<LevelCase> everyLevel() {
    std::vector<LevelCase> all;
    for (int mode = 0; mode < 2; ++mode)
        for (int k = 0; k < kLevelsPerMode; ++k)
            for (bool dearest : {false, true})
                all.push_back({mode, k, dearest});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Levels, Drivable, ::testing::ValuesIn(everyLevel()), caseName);

} // namespace
} // namespace ht
