// A whole level of the "GamePlay" scene, headless: every level of both modes built, one shown,
// the player's car on the autopilot against the two opponents, every level script running.
// Reports how long loading the scene takes (goal: at most 50 ms with all levels) and how many
// simulated seconds a wall second plays (goal: at least 400), from the scene load to the
// outcome, level by level, beside the bare physics loop on the same course (goal: the level
// within 10 % of it).
//
//   build-*/bench_level                       # every level of both modes once
//   build-*/bench_level --mode 0 --level 3    # one level
//   build-*/bench_level --repeat 3            # each level three times
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gameplay/car_triggers.h"
#include "gameplay/gameplay_script.h"
#include "gameplay/level_file.h"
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

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A crate the player's car broke: when (game seconds after the scene load) and where.
struct BoxBreak {
    double at = 0;
    Vec3 position;
    Quat rotation;
};

struct Played {
    int mode = 0, level = 0;
    double simSeconds = 0, wallSeconds = 0;
    int outcome = -1; // "GameStatus"; -1 when the cap ended the run
    std::size_t objects = 0;
    std::size_t bodies = 0, statics = 0; // in the physics world while driving
    std::vector<BoxBreak> breaks;
};

// One level from its scene load until "Game Over" is loaded (or `capSeconds` of game time).
Played play(int mode, int level, float capSeconds) {
    MemoryStore store;
    store.setInt(keys::GameMode, mode);
    store.setInt(keys::LevelSelected, level);
    store.setInt(keys::SelectedCar, 0);
    store.setInt(keys::GameStatus, -1);
    HostOptions options;
    options.ads = AdsMode::None;
    options.autopilot = true;
    GameHost host(store, options);
    host.start();
    Engine& e = host.engine();

    Played p;
    p.mode = mode;
    p.level = level;
    const double t0 = e.time();
    const auto wall = Clock::now();
    e.loadSceneNow(scenes::GamePlay);
    p.objects = e.objectCount();
    // The crates' splinters are physics too: note when and where they appear, so that the
    // bare loop can throw the same ones.
    std::vector<std::pair<double, GameObject*>> broken;
    e.registerTemplate(std::string(names::BoxBroken), [&broken, t0](Engine& en) -> GameObject& {
        GameObject& o = buildBrokenBox(en);
        broken.push_back({en.time() - t0, &o});
        return o;
    });
    const long long cap = static_cast<long long>(capSeconds / Engine::kFixedDeltaTime);
    for (long long f = 0; f < cap && e.sceneName() == scenes::GamePlay; ++f) {
        e.frame(Engine::kFixedDeltaTime);
        if (!broken.empty()) {
            for (auto& [at, o] : broken) p.breaks.push_back({at, o->position(), o->rotation()});
            broken.clear();
        }
        if (f == 1500)
            if (PhysicsWorld* w = PhysicsWorld::of(e)) {
                p.bodies = w->activeBodyCount();
                p.statics = w->activeStaticCount();
            }
    }
    p.wallSeconds = msSince(wall) / 1000.0;
    p.simSeconds = e.time() - t0;
    if (e.sceneName() == scenes::GameOver) p.outcome = store.getInt(keys::GameStatus);
    return p;
}

// The bare physics loop on the same course: the level's pieces and volumes, the level's own
// cars (the player's and the opponents', built as the level builds them) driven along their
// lines, and the splinters of the crates the level's run broke, thrown when and where they
// were; no scripts, no other levels, no interface. Wall seconds for `simSeconds`.
double bare(const LevelData& level, double simSeconds, const std::vector<BoxBreak>& breaks) {
    Engine e;
    PhysicsWorld world(e);
    e.registerScene("bare", [&level](Engine& en) {
        for (const LevelPiece& p : level.pieces) {
            GameObject& o = en.create("piece");
            o.setPosition(p.pose.position);
            o.setRotation(Quat::euler(p.pose.rotation));
            if (p.kind == LevelPiece::Kind::Ramp) {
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
        }
        auto addCar = [&](const char* name, int garageIndex, const LevelPose& at, const std::vector<Vec3>& path,
                          float kmh) {
            GameObject& car = makeLevelCarBody(en, name, garageIndex);
            car.setPosition(at.position);
            car.setRotation(Quat::euler(at.rotation));
            car.add<AIDriver>(path, false).maxSpeed = kmh;
        };
        addCar("Player", 0, level.spawn, level.path, 200);
        for (const LevelOpponent& op : level.opponents)
            addCar(op.tag.c_str(), -1, op.start, op.path.empty() ? level.path : op.path, op.maxSpeed);
    });
    e.registerTemplate(std::string(names::BoxBroken), buildBrokenBox);
    e.loadSceneNow("bare");
    const double t0 = e.time();
    std::size_t nextBreak = 0;
    const long long frames = static_cast<long long>(simSeconds / Engine::kFixedDeltaTime);
    const auto wall = Clock::now();
    for (long long f = 0; f < frames; ++f) {
        // Thrown at the start of the frame in which the level broke the crate.
        for (; nextBreak < breaks.size() && breaks[nextBreak].at <= e.time() - t0 + Engine::kFixedDeltaTime * 1.5;
             ++nextBreak)
            if (GameObject* b = e.instantiate(names::BoxBroken, breaks[nextBreak].position, breaks[nextBreak].rotation))
                e.destroy(*b, CarTriggers::kBrokenBoxLife);
        e.frame(Engine::kFixedDeltaTime);
    }
    const double seconds = msSince(wall) / 1000.0;
    return seconds;
}

// Loading the scene with every level built; the first load also reads and checks the files.
void benchLoad(int loads) {
    MemoryStore store;
    HostOptions options;
    options.ads = AdsMode::None;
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
    const LevelSet& set = gameLevels();
    std::printf("reading and checking the %d level files: %.2f ms\n", files.count(0) + files.count(1), reading);
    std::printf("load \"GamePlay\" (%d + %d levels, %zu objects): first %.2f ms (reads the level files once more), "
                "then median %.2f ms, worst %.2f ms over %d loads (goal <= 50 ms)\n",
                set.count(0), set.count(1), e.objectCount(), first, times[times.size() / 2], times.back(), loads);
}

const char* outcomeName(int o) {
    switch (o) {
    case kOutcomeComplete: return "complete";
    case kOutcomeFailed: return "failed";
    case kOutcomeTimeUp: return "time up";
    default: return "unfinished";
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
        if (!std::strcmp(argv[i], "--mode")) next(onlyMode);
        else if (!std::strcmp(argv[i], "--level")) next(onlyLevel);
        else if (!std::strcmp(argv[i], "--repeat")) next(repeat);
        else if (!std::strcmp(argv[i], "--loads")) next(loads);
        else {
            std::fprintf(stderr, "usage: bench_level [--mode M] [--level K] [--repeat N] [--loads N]\n");
            return 2;
        }
    }

    benchLoad(std::max(loads, 1));

    const LevelSet& set = gameLevels();
    double sim = 0, wall = 0, bareWall = 0;
    int runs = 0;
    for (int r = 0; r < repeat; ++r)
        for (int mode = 0; mode < 2; ++mode) {
            if (onlyMode >= 0 && mode != onlyMode) continue;
            for (int k = 0; k < kLevelsPerMode; ++k) {
                if (onlyLevel >= 0 && k != onlyLevel) continue;
                if (!set.modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(k)]) continue;
                const Played p = play(mode, k, cap);
                const double b = bare(*set.modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(k)],
                                      p.simSeconds, p.breaks);
                std::printf("%s %2d: %6.1f s simulated in %6.3f s wall = %6.0fx  %-10s (%zu objects, %zu bodies "
                            "and %zu static colliders in the world); bare physics %6.0fx\n",
                            mode == 0 ? "ramps " : "stunts", k, p.simSeconds, p.wallSeconds,
                            p.simSeconds / p.wallSeconds, outcomeName(p.outcome), p.objects, p.bodies, p.statics,
                            p.simSeconds / b);
                sim += p.simSeconds;
                wall += p.wallSeconds;
                bareWall += b;
                ++runs;
            }
        }
    if (runs == 0) {
        std::fprintf(stderr, "bench_level: no level to play\n");
        return 1;
    }
    std::printf("all %d runs: %.1f s simulated in %.3f s wall = %.0f simulated seconds per wall second "
                "(goal >= 400)\n",
                runs, sim, wall, sim / wall);
    std::printf("bare physics loop on the same courses: %.0f simulated seconds per wall second; the level "
                "runs at %.0f %% of it (goal >= 90 %%)\n",
                sim / bareWall, 100.0 * bareWall / wall);
    return 0;
}
