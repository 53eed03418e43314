// A whole level of the "GamePlay" scene, headless: the chosen level and car built (the others
// stay content), the player's car on the autopilot against the two opponents, every level
// script running. Reports how long loading the scene takes, headless and with the meshes a
// window draws (goal: at most 10 ms headless), and, level by level, its three phases apart:
// the load, the intro and countdown (cars standing), and the race (from the countdown's end
// to the outcome). Both the race alone and the whole level (load, intro and race) are set
// beside the bare loop on the same course (goal: the race within 10 % of it, the whole level
// at 80 % of it or more).
//
//   build-*/bench_level                       # every level of both modes once
//   build-*/bench_level --mode 0 --level 3    # one level
//   build-*/bench_level --repeat 3            # each level three times
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/car_triggers.h"
#include "gameplay/gameplay_script.h"
#include "gameplay/kit/kit_pieces.h"
#include "gameplay/level_file.h"
#include "gameplay/level_props.h"
#include "gameplay/tags.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/store/memory_store.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/game_host.h"
#include "scenes/gameplay_scene.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace {

using namespace ht;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Played {
    int mode = 0, level = 0;
    double loadWall = 0;                // the scene load
    double introSim = 0, introWall = 0; // from the load to the countdown's end
    double raceSim = 0, raceWall = 0;   // from there to the outcome
    double unloadWall = 0;              // the frame that leaves for "Game Over"
    int outcome = -1;                   // "GameStatus"; -1 when the cap ended the run
    std::size_t objects = 0;
    std::size_t bodies = 0, statics = 0; // in the physics world while driving
    [[nodiscard]] double simSeconds() const { return introSim + raceSim; }
    [[nodiscard]] double wallSeconds() const { return loadWall + introWall + raceWall + unloadWall; }
    // The level itself: its load, intro and race.
    [[nodiscard]] double levelWall() const { return loadWall + introWall + raceWall; }
};

// The race is on once a car's driver runs: the countdown's last step switches the opponents'
// drivers and the player's autopilot on.
bool raceOn(Engine& e) {
    for (auto tag : {tags::Player, tags::AIPlayer1, tags::AIPlayer2, tags::AIPlayer})
        for (GameObject* car : e.findAllWithTag(tag))
            if (auto* d = car->get<AIDriver>(); d && d->enabled()) return true;
    return false;
}

// The game as the headless door runs it: one host for every level played, so the level
// files are read once (as the game reads them once), and each level is a fresh scene load.
struct Session {
    MemoryStore store;
    std::unique_ptr<GameHost> host;
    Session() {
        HostOptions options;
        options.ads = AdsMode::None;
        options.autopilot = true;
        options.drawn = false; // as the headless door runs it
        host = std::make_unique<GameHost>(store, options);
        host->start();
    }
};

// One level from its scene load until "Game Over" is loaded (or `capSeconds` of game time).
Played play(Session& session, int mode, int level, float capSeconds) {
    MemoryStore& store = session.store;
    store.setInt(keys::GameMode, mode);
    store.setInt(keys::LevelSelected, level);
    store.setInt(keys::SelectedCar, 0);
    store.setInt(keys::GameStatus, -1);
    store.setInt(keys::ghostoff, 1); // every level as on its first drive: no ghost of an earlier run
    Engine& e = session.host->engine();
    e.loadSceneNow(scenes::Startup);

    Played p;
    p.mode = mode;
    p.level = level;
    auto wall = Clock::now();
    e.loadSceneNow(scenes::GamePlay);
    p.loadWall = msSince(wall) / 1000.0;
    p.objects = e.objectCount();
    const long long cap = static_cast<long long>(capSeconds / Engine::kFixedDeltaTime);
    bool racing = false;
    for (long long f = 0; f < cap && e.sceneName() == scenes::GamePlay; ++f) {
        wall = Clock::now();
        e.frame(Engine::kFixedDeltaTime);
        const double w = msSince(wall) / 1000.0;
        if (e.sceneName() != scenes::GamePlay) {
            // Tearing down the level's 7,000 objects and building the next scene is neither
            // the race nor the bare loop's business.
            p.unloadWall = w;
            break;
        }
        (racing ? p.raceWall : p.introWall) += w;
        (racing ? p.raceSim : p.introSim) += Engine::kFixedDeltaTime;
        // Looked at outside the timed frame, so the level pays nothing for being watched.
        if (!racing) racing = raceOn(e);
        if (f == 1500)
            if (PhysicsWorld* pw = PhysicsWorld::of(e)) {
                p.bodies = pw->activeBodyCount();
                p.statics = pw->activeStaticCount();
            }
    }
    if (e.sceneName() == scenes::GameOver) p.outcome = store.getInt(keys::GameStatus);
    return p;
}

// The bare loop on the same course: the level's pieces (the stunt kit's surfaces and moving
// obstacles built as the level builds them, the obstacles where the level's stand when its
// race starts) and volumes, the level's own cars (the player's and the opponents', built as
// the level builds them) driven as the level drives them from the start of the race: their
// drivers on the level's lines and speeds, the boosts the level gives them, and the course's
// volumes acting on them (speed zones, boost zones, crates that break, falls put back at the
// start). No level scripts, no other levels, no interface, no intro. Wall seconds for
// `simSeconds`.
double bare(const LevelData& level, float raceStart, double simSeconds) {
    Engine e;
    PhysicsWorld world(e);
    e.registerScene("bare", [&level, raceStart](Engine& en) {
        for (const LevelPiece& piece : level.pieces) {
            GameObject& o = en.create("piece");
            o.setPosition(piece.pose.position);
            o.setRotation(Quat::euler(piece.pose.rotation));
            // The moving pieces keep race time: at GO they stand at their phase, as here.
            (void)raceStart;
            const LevelPiece& p = piece;
            if (isKitPiece(p.kind)) {
                addKitPiece(en, o, p);
            } else if (p.kind == LevelPiece::Kind::Ramp) {
                RampMesh m = rampMesh(p.size.x, p.size.z, p.size.y);
                o.add<MeshCollider>(std::move(m.vertices), std::move(m.indices));
            } else {
                o.add<BoxCollider>(p.size);
            }
        }
        for (const LevelVolume& v : level.volumes) {
            GameObject& o = en.create(v.tag);
            o.setTag(v.tag);
            o.setPosition(v.pose.position);
            o.setRotation(Quat::euler(v.pose.rotation));
            o.add<BoxCollider>(v.size).setTrigger(true);
            if (v.tag == tags::SpeedDown) o.add<SpeedScript>().speedValue = v.speedValue;
        }
        GameObject& spawn = en.create("spawnpoint");
        spawn.setTag(std::string(tags::spawnpoint));
        spawn.setPosition(level.spawn.position);
        spawn.setRotation(Quat::euler(level.spawn.rotation));
        auto addCar = [&](const std::string& tag, int garageIndex, const LevelPose& at,
                          const std::vector<Vec3>& path, float kmh, bool boost) {
            GameObject& car = makeLevelCarBody(en, tag, garageIndex);
            car.setTag(tag);
            car.setPosition(at.position);
            car.setRotation(Quat::euler(at.rotation));
            car.get<VehicleController>()->boostEnabled = boost;
            car.add<AIDriver>(path, false).maxSpeed = kmh;
            car.add<CarTriggers>();
        };
        addCar(std::string(tags::Player), 0, level.spawn, level.path, 200, true);
        for (const LevelOpponent& op : level.opponents)
            addCar(op.tag, -1, op.start, op.path.empty() ? level.path : op.path, op.maxSpeed, op.boost);
    });
    e.registerTemplate(std::string(names::BoxBroken), buildBrokenBox);
    e.loadSceneNow("bare");
    const long long frames = static_cast<long long>(simSeconds / Engine::kFixedDeltaTime + 0.5);
    const auto wall = Clock::now();
    for (long long f = 0; f < frames; ++f)
        e.frame(Engine::kFixedDeltaTime);
    return msSince(wall) / 1000.0;
}

// Loading the scene; the first load also reads and checks the files. `drawn`: with the meshes
// a window would draw.
void benchLoad(int loads, bool drawn) {
    MemoryStore store;
    HostOptions options;
    options.ads = AdsMode::None;
    options.drawn = drawn;
    GameHost host(store, options);
    host.start();
    Engine& e = host.engine();

    auto t = Clock::now();
    const LevelSet files = loadLevelSet(contentDir() / "levels");
    const double reading = msSince(t);
    t = Clock::now();
    e.loadSceneNow(scenes::GamePlay);
    const double first = msSince(t);
    std::vector<double> times;
    for (int i = 0; i < loads; ++i) {
        e.loadSceneNow(scenes::Startup);
        t = Clock::now();
        e.loadSceneNow(scenes::GamePlay);
        times.push_back(msSince(t));
    }
    std::sort(times.begin(), times.end());
    const LevelSet& set = gameLevels(e);
    std::printf("reading and checking the %d level files: %.2f ms\n", files.count(0) + files.count(1),
                reading);
    std::printf(
        "load \"GamePlay\" %s (one level of %d + %d, %zu objects): first %.2f ms (reads the level files "
        "once more), then median %.2f ms, worst %.2f ms over %d loads%s\n",
        drawn ? "with meshes" : "headless", set.count(0), set.count(1), e.objectCount(), first,
        times[times.size() / 2], times.back(), loads, drawn ? "" : " (goal <= 10 ms)");
}

const char* outcomeName(int o) {
    switch (o) {
    case kOutcomeComplete:
        return "complete";
    case kOutcomeFailed:
        return "failed";
    case kOutcomeTimeUp:
        return "time up";
    default:
        return "unfinished";
    }
}

} // namespace

int main(int argc, char** argv) {
    int onlyMode = -1, onlyLevel = -1, repeat = 1, loads = 20;
    float cap = 240;
    for (int i = 1; i < argc; ++i) {
        auto next = [&](int& v) {
            if (i + 1 < argc) v = std::atoi(argv[++i]);
        };
        if (!std::strcmp(argv[i], "--mode"))
            next(onlyMode);
        else if (!std::strcmp(argv[i], "--level"))
            next(onlyLevel);
        else if (!std::strcmp(argv[i], "--repeat"))
            next(repeat);
        else if (!std::strcmp(argv[i], "--loads"))
            next(loads);
        else {
            std::fprintf(stderr, "usage: bench_level [--mode M] [--level K] [--repeat N] [--loads N]\n");
            return 2;
        }
    }

    benchLoad(std::max(loads, 1), false);
    benchLoad(std::max(loads, 1), true);

    const LevelSet set = loadLevelSet(contentDir() / "levels");
    Session session;
    double sim = 0, wall = 0, loadWall = 0, unloadWall = 0, introSim = 0, introWall = 0, raceSim = 0,
           raceWall = 0, bareWall = 0;
    int runs = 0;
    for (int r = 0; r < repeat; ++r)
        for (int mode = 0; mode < 2; ++mode) {
            if (onlyMode >= 0 && mode != onlyMode) continue;
            for (int k = 0; k < kLevelsPerMode; ++k) {
                if (onlyLevel >= 0 && k != onlyLevel) continue;
                if (!set.modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(k)]) continue;
                const Played p = play(session, mode, k, cap);
                const double b = bare(*set.modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(k)],
                                      static_cast<float>(p.introSim), p.raceSim);
                std::printf(
                    "%s %2d: load %5.1f ms, unload %5.1f ms; intro %4.1f s in %6.3f s; race %5.1f s in %6.3f "
                    "s wall = %6.0fx, "
                    "bare loop %6.0fx (%3.0f %%); whole level %6.0fx (%3.0f %%)  %-10s (%zu objects, %zu "
                    "bodies and %zu static colliders in the world)\n",
                    mode == 0 ? "ramps " : "stunts", k, p.loadWall * 1000.0, p.unloadWall * 1000.0,
                    p.introSim, p.introWall, p.raceSim, p.raceWall, p.raceSim / p.raceWall, p.raceSim / b,
                    100.0 * b / p.raceWall, p.simSeconds() / p.levelWall(),
                    100.0 * (p.simSeconds() / p.levelWall()) / (p.raceSim / b), outcomeName(p.outcome),
                    p.objects, p.bodies, p.statics);
                sim += p.simSeconds();
                wall += p.wallSeconds();
                loadWall += p.loadWall;
                unloadWall += p.unloadWall;
                introSim += p.introSim;
                introWall += p.introWall;
                raceSim += p.raceSim;
                raceWall += p.raceWall;
                bareWall += b;
                ++runs;
            }
        }
    if (runs == 0) {
        std::fprintf(stderr, "bench_level: no level to play\n");
        return 1;
    }
    std::printf("all %d runs: %.1f s simulated in %.3f s wall = %.0f simulated seconds per wall second "
                "; of the wall time: loads %.3f s, intros %.3f s (%.1f s simulated), races %.3f s, "
                "leaving for Game Over %.3f s\n",
                runs, sim, wall, sim / wall, loadWall, introWall, introSim, raceWall, unloadWall);
    const double bareRate = raceSim / bareWall;
    std::printf(
        "races: %.1f s simulated at %.0f simulated seconds per wall second; the bare loop on the same "
        "courses %.0f; the races run at %.0f %% of it (goal >= 90 %%)\n",
        raceSim, raceSim / raceWall, bareRate, 100.0 * bareWall / raceWall);
    const double levelRate = sim / (loadWall + introWall + raceWall);
    std::printf(
        "whole levels (load, intro, race): %.1f s simulated at %.0f simulated seconds per wall second, "
        "%.0f %% of the bare loop (goal >= 80 %%)\n",
        sim, levelRate, 100.0 * levelRate / bareRate);
    return 0;
}
