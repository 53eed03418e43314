// The shipped courses need a driver: their racing lines turn, a checkpoint is never far, holding
// only the gas loses, both ways of a split route reach the finish (the fast one quicker), and
// skipping the intro changes nothing of the race (the moving pieces keep race time).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gameplay/gameplay_script.h"
#include "gameplay/intro.h"
#include "gameplay/level_file.h"
#include "gameplay/tags.h"
#include "platform/store/memory_store.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/ai_driver.h"
#include "scenes/game_host.h"
#include "state/keys.h"
#include "state/scene_names.h"
#include "support/shipped_content.h"

namespace ht {
namespace {

constexpr double kPi = 3.14159265358979323846;

double flatDist(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Metres along the line to the place on it nearest `p` (on a leg, not only at a point).
double along(const std::vector<Vec3>& path, Vec3 p) {
    double best = 1e18, at = 0, run = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const Vec3 a = path[i], b = path[i + 1];
        const double len = flatDist(a, b);
        double u = 0;
        if (len > 1e-6)
            u = std::clamp(((p.x - a.x) * (b.x - a.x) + (p.z - a.z) * (b.z - a.z)) / (len * len), 0.0, 1.0);
        const Vec3 q{static_cast<float>(a.x + (b.x - a.x) * u), static_cast<float>(a.y + (b.y - a.y) * u),
                     static_cast<float>(a.z + (b.z - a.z) * u)};
        const double d = flatDist(q, p) + std::abs(q.y - p.y) * 0.5;
        if (d < best) best = d, at = run + len * u;
        run += len;
    }
    return at;
}

// Degrees the racing line turns through up to the finish; legs that climb steeply (into a
// loop's top) are not turns on the ground.
double turning(const LevelData& level) {
    const double finishAt = along(level.path, level.finish()->pose.position);
    double total = 0, run = 0, last = std::nan("");
    for (std::size_t i = 1; i < level.path.size() && run < finishAt; ++i) {
        const Vec3 a = level.path[i - 1], b = level.path[i];
        run += flatDist(a, b);
        if (flatDist(a, b) < 0.5 || std::abs(b.y - a.y) > 4.0) {
            last = std::nan("");
            continue;
        }
        const double head = std::atan2(b.x - a.x, b.z - a.z);
        if (!std::isnan(last)) {
            double d = head - last;
            while (d > kPi)
                d -= 2 * kPi;
            while (d < -kPi)
                d += 2 * kPi;
            total += std::abs(d) * 180 / kPi;
        }
        last = head;
    }
    return total;
}

const LevelData& shipped(int mode, int k) {
    const LevelData* level = test::shippedLevels().playable(mode, k);
    EXPECT_NE(level, nullptr);
    return *level;
}

TEST(Courses, MostRacingLinesTurnAndCheckpointsAreNeverFarApart) {
    int turning180 = 0;
    for (int mode = 0; mode < 2; ++mode)
        for (int k = 0; k < kLevelsPerMode; ++k) {
            const LevelData& level = shipped(mode, k);
            const double t = turning(level);
            if (t >= 180) ++turning180;
            std::vector<double> marks{0, along(level.path, level.finish()->pose.position)};
            for (const auto& v : level.volumes)
                if (v.tag == tags::SavePoint) marks.push_back(along(level.path, v.pose.position));
            std::sort(marks.begin(), marks.end());
            for (std::size_t i = 1; i < marks.size(); ++i)
                EXPECT_LE(marks[i] - marks[i - 1], 200.0)
                    << level.file << ": no checkpoint from " << marks[i - 1] << " m to " << marks[i] << " m";
        }
    EXPECT_GE(turning180, 30) << "racing lines that turn through 180 degrees or more";
}

// ------------------------------------------------------------------ races

enum class Drive { Autopilot, GasOnly, SafeWay };

struct RaceRun {
    double go = -1;     // seconds since the level loaded
    double player = -1; // arrival, seconds since the level loaded
    double rival = -1;  // the first rival's arrival
    double countdown = 0;
    [[nodiscard]] double raceTime() const { return player - go; }
    [[nodiscard]] bool won() const {
        return player >= 0 && player < countdown && (rival < 0 || player < rival);
    }
};

class ArrivalWatch : public Script {
public:
    double* arrived = nullptr;

private:
    void onTriggerEnter(GameObject& volume) override {
        if (arrived && *arrived < 0 && volume.compareTag(tags::FinishPlace))
            *arrived = engine().timeSinceLevelLoad();
    }
};

// One race of `level` in the garage's first car: the autopilot, the gas held from GO with
// nobody steering, or the autopilot on the first rival's line (a split's safe way). Without
// rivals (`alone`), the course alone is measured.
RaceRun race(const LevelData& level, Drive drive, bool skipIntro, bool alone) {
    RaceRun r;
    r.countdown = level.minutes * 60.0 + level.seconds;
    MemoryStore store;
    store.setInt(keys::GameMode, level.mode);
    store.setInt(keys::LevelSelected, level.index);
    store.setInt(keys::SelectedCar, 0);
    HostOptions options;
    options.autopilot = drive != Drive::GasOnly;
    options.drawn = false;
    GameHost host(store, options);
    Engine& e = host.engine();
    host.startAt(scenes::GamePlay);
    e.frame(Engine::kFixedDeltaTime);
    GameObject* player = e.findWithTag(tags::Player);
    if (!player) return r;
    std::vector<double> arrived{-1.0};
    for (auto tag : {tags::AIPlayer1, tags::AIPlayer2, tags::AIPlayer})
        for (GameObject* car : e.findAllWithTag(tag)) {
            if (!car->activeInHierarchy()) continue;
            if (alone || tag == tags::AIPlayer) {
                car->setActive(false);
                continue;
            }
            arrived.push_back(-1.0);
        }
    // Pointers into `arrived` only once it has all its slots (a push_back may move it).
    player->add<ArrivalWatch>().arrived = &arrived[0];
    std::size_t slot = 1;
    for (auto tag : {tags::AIPlayer1, tags::AIPlayer2})
        for (GameObject* car : e.findAllWithTag(tag))
            if (car->activeInHierarchy() && slot < arrived.size())
                car->add<ArrivalWatch>().arrived = &arrived[slot++];
    const int frames = static_cast<int>((r.countdown + 2) * 60);
    for (int f = 0; f < frames && e.sceneName() == scenes::GamePlay && arrived[0] < 0; ++f) {
        if (skipIntro && f == 60)
            if (Button* b = findButton(e, "skip_button")) b->click();
        if (GamePlayScript* gp = GamePlayScript::gps.get()) gp->cancelInvoke("Gameoverscene");
        e.frame(Engine::kFixedDeltaTime);
        if (e.sceneName() != scenes::GamePlay) break;
        startingGame* intro = startingGame::startgame.get();
        if (r.go < 0 && intro && intro->controller_UI && intro->controller_UI->activeInHierarchy()) {
            r.go = e.timeSinceLevelLoad();
            if (drive == Drive::GasOnly)
                if (Button* gas = findButton(e, "Accelerator")) gas->press();
            const LevelOpponent* first = level.opponent(tags::AIPlayer1);
            if (drive == Drive::SafeWay && first && !first->path.empty())
                if (auto* d = player->get<AIDriver>()) {
                    d->waypoints = first->path;
                    d->driveOnFromHere();
                }
        }
    }
    r.player = arrived[0];
    for (std::size_t i = 1; i < arrived.size(); ++i)
        if (arrived[i] >= 0 && (r.rival < 0 || arrived[i] < r.rival)) r.rival = arrived[i];
    return r;
}

// A split route: somewhere the first rival's line runs far from the racing line.
bool hasSplit(const LevelData& level) {
    const LevelOpponent* first = level.opponent(tags::AIPlayer1);
    if (!first) return false;
    for (const Vec3& q : first->path) {
        double best = 1e18;
        for (const Vec3& p : level.path)
            best = std::min(best, flatDist(p, q));
        if (best > 10) return true;
    }
    return false;
}

TEST(Courses, BothWaysOfEverySplitRouteFinishAndTheFastWayIsQuicker) {
    int splits = 0, worthIt = 0;
    for (int mode = 0; mode < 2; ++mode)
        for (int k = 0; k < kLevelsPerMode; ++k) {
            const LevelData& level = shipped(mode, k);
            if (!hasSplit(level)) continue;
            ++splits;
            const RaceRun fast = race(level, Drive::Autopilot, false, true);
            const RaceRun safe = race(level, Drive::SafeWay, false, true);
            SCOPED_TRACE(level.file);
            ASSERT_GT(fast.player, 0) << "the fast way does not reach the finish";
            ASSERT_GT(safe.player, 0) << "the safe way does not reach the finish";
            EXPECT_LT(safe.player, safe.countdown) << "the safe way reaches the finish after the countdown";
            EXPECT_GT(safe.raceTime() - fast.raceTime(), 0.5) << "the fast way is not quicker";
            if (safe.raceTime() - fast.raceTime() >= 1.0) ++worthIt;
            std::printf("%s: fast way %.2f s, safe way %.2f s\n", level.file.c_str(), fast.raceTime(),
                        safe.raceTime());
        }
    EXPECT_GE(worthIt, 8) << "split routes whose fast way is a second or more quicker, of " << splits;
}

// Holding only the gas, nobody steering, loses: the courses turn, and the hazards stand on the
// line. A table across both modes and the whole curve (Ramps 9 and 12, which the gas alone
// finishes first, are the two the level report allows).
TEST(Courses, HoldingOnlyTheGasLoses) {
    const std::vector<std::pair<int, int>> levels = {{0, 1}, {0, 3}, {0, 6}, {0, 8},  {0, 11}, {0, 17},
                                                     {1, 2}, {1, 4}, {1, 8}, {1, 11}, {1, 15}, {1, 19}};
    for (auto [mode, k] : levels) {
        const LevelData& level = shipped(mode, k);
        const RaceRun gas = race(level, Drive::GasOnly, false, false);
        EXPECT_FALSE(gas.won()) << level.file << ": the gas alone won (finish at " << gas.player
                                << " s, rival at " << gas.rival << " s)";
    }
}

// The moving pieces keep race time: with the intro watched or skipped, the autopilot meets
// them the same way and finishes in the same race time.
TEST(Courses, SkippingTheIntroChangesNothingOfTheRace) {
    int compared = 0;
    for (int mode = 0; mode < 2; ++mode)
        for (int k = 0; k < kLevelsPerMode; ++k) {
            const LevelData& level = shipped(mode, k);
            const bool moving = std::any_of(level.pieces.begin(), level.pieces.end(),
                                            [](const LevelPiece& p) { return p.moving(); });
            if (!moving) continue;
            ++compared;
            const RaceRun watched = race(level, Drive::Autopilot, false, true);
            const RaceRun skipped = race(level, Drive::Autopilot, true, true);
            SCOPED_TRACE(level.file);
            ASSERT_GT(watched.player, 0) << "the autopilot did not finish with the intro watched";
            ASSERT_GT(skipped.player, 0) << "the autopilot did not finish with the intro skipped";
            EXPECT_LT(skipped.go, watched.go) << "the skip did not bring GO forward";
            EXPECT_NEAR(skipped.raceTime(), watched.raceTime(), 0.1);
        }
    EXPECT_GE(compared, 8);
}

} // namespace
} // namespace ht
