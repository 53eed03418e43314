// A seeded race is the same race however the level is loaded: the same places, the same time
// and the same line, pose for pose, as the one kept in data/seeded_races.txt (recorded before
// the level scene built only what it plays), with a window to draw it or without.
//
// The file is tied to the level files and the drivers: when a level file changes its race is
// skipped as not comparable; when the driving itself changes on purpose, write the file anew
// with HT_WRITE_SEEDED_RACES=1 and say why in the commit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "gameplay/level_file.h"
#include "gameplay/run_recording.h"
#include "platform/store/memory_store.h"
#include "scenes/game_host.h"
#include "state/keys.h"
#include "state/race_runs.h"
#include "state/scene_names.h"
#include "support/quick_ads.h"

namespace ht {
namespace {

const std::filesystem::path kFile =
    std::filesystem::path(HT_CONTENT_DIR).parent_path() / "tests/scenes/data/seeded_races.txt";
constexpr int kEvery = 20; // poses kept: every this many steps, and the last

struct Case {
    int mode;
    int level;
    int car;
    const char* why;
};
// Landings, banks, a loop, moving pieces; the player in a heavy car and a light one.
constexpr Case kCases[] = {
    {0, 0, 0, "a ramp and a tabletop: landings"},
    {0, 6, 5, "banks and a ring"},
    {0, 19, 11, "a loop"},
    {1, 4, 2, "banks, a tunnel, pillars"},
    {1, 18, 7, "a drawbridge, a lift, spinners"},
};

std::string key(const Case& c) {
    return std::to_string(c.mode) + ":" + std::to_string(c.level) + ":" + std::to_string(c.car);
}

// The race as text: what the results would say, then the poses.
std::string raceText(const Case& c, bool drawn) {
    MemoryStore store;
    MemoryRecordStore records;
    store.setInt(keys::GameMode, c.mode);
    store.setInt(keys::LevelSelected, c.level);
    store.setInt(keys::SelectedCar, c.car);
    HostOptions o;
    o.ads = AdsMode::None;
    o.adsSettings = test::quickAdsSettings(5);
    o.autopilot = true;
    o.records = &records;
    o.seed = 7;
    o.drawn = drawn;
    GameHost host(store, o);
    Engine& e = host.engine();
    host.startAt(scenes::GamePlay);
    for (int f = 0; f < 60 * 200 && e.sceneName() != scenes::GameOver; ++f)
        e.frame(Engine::kFixedDeltaTime);
    std::ostringstream out;
    const RaceRuns* runs = raceRuns(e);
    if (!runs || !runs->last) return "no run\n";
    const FinishedRun& run = *runs->last;
    out << "level " << run.levelHash << " outcome " << run.outcome << " finish "
        << (run.finishSteps ? std::to_string(*run.finishSteps) : "-") << " place " << run.place << "\n";
    const DecodedRun decoded = decodeRun(run.recording);
    if (!decoded.run) return out.str() + "undecodable: " + decoded.error + "\n";
    const RunRecording& r = *decoded.run;
    out << "cars " << r.carCount << " frames " << r.frameCount() << "\n";
    for (int f = 0; f < r.frameCount(); ++f) {
        if (f % kEvery != 0 && f + 1 != r.frameCount()) continue;
        out << f;
        for (int car = 0; car < r.carCount; ++car)
            for (std::int32_t v : r.pose(f, car).v)
                out << ' ' << v;
        out << "\n";
    }
    return out.str();
}

// Sections of the file by case key.
std::map<std::string, std::string> readFile() {
    std::map<std::string, std::string> out;
    std::ifstream in(kFile);
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind("== ", 0) == 0) {
            current = line.substr(3);
            continue;
        }
        if (!current.empty()) out[current] += line + "\n";
    }
    return out;
}

std::string firstLine(const std::string& s) {
    return s.substr(0, s.find('\n'));
}

TEST(SeededRace, DrivesAsRecordedWithAWindowOrWithout) {
    if (std::getenv("HT_WRITE_SEEDED_RACES")) {
        std::filesystem::create_directories(kFile.parent_path());
        std::ofstream out(kFile);
        for (const Case& c : kCases)
            out << "== " << key(c) << "\n" << raceText(c, false);
        GTEST_SKIP() << "wrote " << kFile;
    }
    const auto kept = readFile();
    ASSERT_FALSE(kept.empty()) << "no seeded races in " << kFile;
    const LevelSet levels = loadLevelSet(std::filesystem::path(HT_CONTENT_DIR) / "levels");
    for (const Case& c : kCases) {
        SCOPED_TRACE(key(c) + " (" + c.why + ")");
        const auto it = kept.find(key(c));
        ASSERT_NE(it, kept.end()) << "not in " << kFile;
        const auto& slot = levels.modes[static_cast<std::size_t>(c.mode)][static_cast<std::size_t>(c.level)];
        ASSERT_TRUE(slot);
        if (firstLine(it->second).find(hashText(slot->contentHash)) == std::string::npos) {
            std::cout << "[ skipped  ] " << key(c) << ": its level file changed since the race was kept\n";
            continue;
        }
        const std::string headless = raceText(c, false);
        EXPECT_EQ(firstLine(headless), firstLine(it->second));
        EXPECT_EQ(headless, it->second) << "the line driven differs";
        EXPECT_EQ(raceText(c, true), headless) << "the window's race differs from the headless one";
    }
}

} // namespace
} // namespace ht
