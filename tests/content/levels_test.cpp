// Every shipped level, car and driver passes the content checks, and every level can be driven:
// with real physics and nobody interfering, the autopilot in the player's first car reaches the
// finish before the countdown ends, and each opponent reaches the finish too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "gameplay/gameplay_script.h"
#include "gameplay/level_file.h"
#include "gameplay/tags.h"
#include "menus/garage_content.h"
#include "platform/store/memory_store.h"
#include "scenes/game_host.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {
namespace {

std::filesystem::path levelsDir() { return contentDir() / "levels"; }

std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const char* modeWord(int mode) { return mode == 0 ? "ramps" : "stunts"; }

// ------------------------------------------------------------------ content checks

TEST(ContentChecks, EveryLevelFileOfBothModesIsPresentAndAccepted) {
    const LevelSet set = loadLevelSet(levelsDir());
    for (const auto& e : set.errors) ADD_FAILURE() << e;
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

TEST(ContentChecks, HostileLevelFilesAreRefusedWithFileAndPlace) {
    struct Case {
        const char* what;
        std::string text;
        const char* place; // part of the message that names the place
    };
    const std::string good = readText(levelsDir() / "ramps_00.json");
    ASSERT_FALSE(good.empty());
    const std::vector<Case> cases = {
        {"not JSON", "{ \"timer\": ", "ramps_05.json"},
        {"nesting bomb", std::string(100000, '[') + std::string(100000, ']'), "ramps_05.json"},
        {"array at top", "[1, 2, 3]", "ramps_05.json"},
        {"timer of the wrong type", "{\"timer\": \"soon\", \"spawn\": {}, \"path\": [], \"pieces\": [], \"volumes\": []}",
         "/timer"},
        {"a NaN-sized piece", "{\"timer\":{\"minutes\":1,\"seconds\":0},\"spawn\":{\"position\":[0,0,0]},"
                              "\"path\":[[0,0,0],[0,0,10]],\"pieces\":[{\"shape\":\"box\",\"position\":[0,0,0],"
                              "\"size\":[1e999,1,1]}],\"volumes\":[]}",
         "/pieces/0"},
    };
    for (const auto& c : cases) {
        LevelLoad load;
        ASSERT_NO_THROW(load = parseLevel(c.text, "content/levels/ramps_05.json")) << c.what;
        EXPECT_FALSE(load.level) << c.what;
        ASSERT_FALSE(load.errors.empty()) << c.what;
        EXPECT_NE(load.errors.front().find("ramps_05.json"), std::string::npos) << c.what << ": " << load.errors.front();
        EXPECT_NE(load.errors.front().find(c.place), std::string::npos) << c.what << ": " << load.errors.front();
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
        EXPECT_TRUE(stats.emplace(c.bars.accelaration, c.bars.damage, c.bars.handling, c.bars.topspeed).second)
            << c.name << " has the stats of another car";
        EXPECT_TRUE(looks.emplace(int(c.look.style), c.look.body.r, c.look.body.g, c.look.body.b).second)
            << c.name << " looks like another car";
    }
    std::set<std::string> skins;
    for (const auto& d : drivers) EXPECT_TRUE(skins.insert(d.skin.name + d.name).second) << d.name;
    EXPECT_FALSE(garageContent().problem) << *garageContent().problem;
}

// ------------------------------------------------------------------ drivable

// Notes when its car drives into the finish.
class FinishWatch : public Script {
public:
    double arrived = -1; // seconds since the level was loaded

private:
    void onTriggerEnter(GameObject& volume) override {
        if (arrived < 0 && volume.compareTag(tags::FinishPlace)) arrived = engine().timeSinceLevelLoad();
    }
};

struct LevelCase {
    int mode;
    int index;
};

std::string caseName(const ::testing::TestParamInfo<LevelCase>& info) {
    return std::string(modeWord(info.param.mode)) + "_" + (info.param.index < 10 ? "0" : "") +
           std::to_string(info.param.index);
}

class Drivable : public ::testing::TestWithParam<LevelCase> {};

TEST_P(Drivable, AutopilotAndOpponentsReachTheFinishInTime) {
    const auto [mode, index] = GetParam();
    const LevelData* level = gameLevels().playable(mode, index);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->index, index) << levelFileName(mode, index) << " is missing";
    const double countdown = level->minutes * 60.0 + level->seconds;

    MemoryStore store;
    store.setInt(keys::GameMode, mode);
    store.setInt(keys::LevelSelected, index);
    store.setInt(keys::SelectedCar, 0);
    HostOptions options;
    options.autopilot = true;
    GameHost host(store, options);
    Engine& e = host.engine();
    host.startAt(scenes::GamePlay);
    e.frame(Engine::kFixedDeltaTime); // the level controller shows the chosen car and level

    GameObject* player = e.findWithTag(tags::Player);
    ASSERT_NE(player, nullptr);
    std::vector<std::pair<std::string, FinishWatch*>> watches{{"the autopilot", &player->add<FinishWatch>()}};
    for (auto tag : {tags::AIPlayer1, tags::AIPlayer2, tags::AIPlayer})
        for (GameObject* car : e.findAllWithTag(tag)) watches.emplace_back(std::string(tag), &car->add<FinishWatch>());

    auto allArrived = [&] {
        for (auto& [who, w] : watches)
            if (w->arrived < 0) return false;
        return true;
    };
    // Step until everybody is in or the countdown (and a little grace for the opponents) has
    // passed. The results screen would replace the level 3 s after its outcome, so the test
    // keeps the level open by cancelling that call: the opponents race on to the finish.
    const int maxFrames = static_cast<int>((countdown + 30.0) * 60.0);
    for (int f = 0; f < maxFrames && !allArrived() && e.sceneName() == scenes::GamePlay; ++f) {
        if (GamePlayScript* gp = GamePlayScript::gps.get()) gp->cancelInvoke("Gameoverscene");
        e.frame(Engine::kFixedDeltaTime);
    }

    std::ostringstream times;
    for (auto& [who, w] : watches) times << who << " " << w->arrived << " s; ";
    SCOPED_TRACE(level->file + ": countdown " + std::to_string(countdown) + " s; " + times.str());
    EXPECT_GT(watches[0].second->arrived, 0) << "the autopilot never reached the finish";
    EXPECT_LT(watches[0].second->arrived, countdown) << "the autopilot reached the finish after the countdown";
    for (std::size_t i = 1; i < watches.size(); ++i)
        EXPECT_GT(watches[i].second->arrived, 0) << watches[i].first << " never reached the finish";
    RecordProperty("arrivals", times.str());
    std::printf("%s: countdown %.0f s; %s\n", level->file.c_str(), countdown, times.str().c_str());
}

std::vector<LevelCase> everyLevel() {
    std::vector<LevelCase> all;
    for (int mode = 0; mode < 2; ++mode)
        for (int k = 0; k < kLevelsPerMode; ++k) all.push_back({mode, k});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Levels, Drivable, ::testing::ValuesIn(everyLevel()), caseName);

} // namespace
} // namespace ht
