// Physics step cost on a level-sized scene: three cars (the player's on the autopilot, two AI
// drivers) on a loop course of 200 static boxes (walls, ramps across the road, blocks by its
// edges) and 20 trigger volumes.
// Goal: at least 20,000 physics steps per wall second on one core (over 330x real time), and
// hidden course geometry costing nothing: a step with 40 levels' worth of hidden colliders
// costs the same as one without.
//
// BM_GamePlayLevelFrame measures the same on the real GamePlay scene (the chosen level and its
// cars). Every figure is of whole engine frames, so the cars'
// drivers run as they do in a level.
//
// BM_Scaling/CARS/BOXES/TRIGGERS: the per-step cost as the scene grows. Static boxes that
// stand still cost nothing per step, and cars cost the same each (us_per_car) as long as each
// meets as much traffic: cars crowded onto one loop cost more each only through the contacts
// between them (pairs_per_car).
//
//   taskset -c 2 build/bench_physics
//   taskset -c 2 build/bench_physics --benchmark_filter='BM_LevelStep(RayWalk)?$' --benchmark_repetitions=4
//   taskset -c 2 build/bench_physics --benchmark_filter=Hidden --benchmark_repetitions=5
//   taskset -c 2 build/bench_physics --benchmark_filter=Scaling
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gameplay/gameplay_script.h"
#include "gameplay/tags.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/store/memory_store.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/game_host.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace {

using namespace ht;

constexpr float kDt = Engine::kFixedDeltaTime;
constexpr float kTrackRadius = 80.0f;

std::vector<Vec3> loopPath(float r, int n) {
    std::vector<Vec3> pts;
    for (int i = 1; i <= n; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        pts.push_back({r * std::cos(a), 0, r * std::sin(a)});
    }
    return pts;
}

// One level's course: a floor, 200 boxes and 20 trigger volumes across the road. The boxes
// are walls inside and outside the loop, 8 ramps across the road (low boxes tilted up along
// the way, which the cars drive over and jump off) and 8 blocks standing on the road by its
// edges (clear of the racing line, in the way of a car that runs wide). Returns its root.
constexpr int kRamps = 8, kBlocks = 8, kWalls = 199 - kRamps - kBlocks;
GameObject& buildCourse(Engine& e, const std::string& name, Vec3 offset) {
    GameObject& root = e.create(name);
    root.setPosition(offset);
    GameObject& fl = e.create(name + " floor", &root);
    fl.setLocalPosition({0, -0.5f, 0});
    fl.add<BoxCollider>(Vec3{400, 1, 400});
    for (int i = 0; i < kWalls; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(kWalls);
        const float r = i % 2 ? kTrackRadius + 14.0f : kTrackRadius - 14.0f;
        GameObject& b = e.create(name + " wall" + std::to_string(i), &root);
        b.setLocalPosition({r * std::cos(a), 1.0f, r * std::sin(a)});
        b.setLocalRotation(Quat::euler(0, -a * kRad2Deg, 0));
        b.add<BoxCollider>(Vec3{1, 2, 3});
    }
    for (int i = 0; i < kRamps; ++i) {
        // 6 m long, rising 0.5 m over its length towards the way the cars go round (+angle).
        const float a = 2.0f * kPi * (static_cast<float>(i) + 0.25f) / kRamps;
        GameObject& b = e.create(name + " ramp" + std::to_string(i), &root);
        b.setLocalPosition({kTrackRadius * std::cos(a), 0.0f, kTrackRadius * std::sin(a)});
        // Facing along the loop (its local +Z along the road), pitched up by 5 degrees.
        b.setLocalRotation(Quat::euler(0, -a * kRad2Deg, 0) * Quat::euler(-5, 0, 0));
        b.add<BoxCollider>(Vec3{20, 0.6f, 6});
    }
    for (int i = 0; i < kBlocks; ++i) {
        const float a = 2.0f * kPi * (static_cast<float>(i) + 0.65f) / kBlocks;
        const float r = i % 2 ? kTrackRadius + 11.0f : kTrackRadius - 11.0f;
        GameObject& b = e.create(name + " block" + std::to_string(i), &root);
        b.setLocalPosition({r * std::cos(a), 0.75f, r * std::sin(a)});
        b.setLocalRotation(Quat::euler(0, -a * kRad2Deg + 20.0f, 0));
        b.add<BoxCollider>(Vec3{1.5f, 1.5f, 1.5f});
    }
    for (int i = 0; i < 20; ++i) {
        const float a = 2.0f * kPi * (static_cast<float>(i) + 0.5f) / 20.0f;
        GameObject& t = e.create(name + " trigger" + std::to_string(i), &root);
        t.setTag("SavePoint");
        t.setLocalPosition({kTrackRadius * std::cos(a), 2.0f, kTrackRadius * std::sin(a)});
        t.setLocalRotation(Quat::euler(0, -a * kRad2Deg, 0));
        t.add<BoxCollider>(Vec3{30, 4, 2}).setTrigger(true);
    }
    return root;
}

// Something beside every car that hears its trigger callbacks, as the course triggers do.
class CountTriggers final : public Script {
public:
    long long events = 0;

private:
    void onTriggerEnter(GameObject&) override { ++events; }
    void onTriggerStay(GameObject&) override { ++events; }
    void onTriggerExit(GameObject&) override { ++events; }
};

struct Level {
    Engine engine;
    PhysicsWorld world{engine};

    explicit Level(int hiddenLevels) {
        engine.registerScene("bench", [hiddenLevels](Engine& e) {
            buildCourse(e, "shown", {});
            for (int i = 0; i < hiddenLevels; ++i)
                buildCourse(e, "level" + std::to_string(i), {0, 0, 0});
            const char* names[3] = {"Player", "AIPlayer1", "AIPlayer2"};
            for (int i = 0; i < 3; ++i) {
                GameObject& car = createCar(e, names[i], CarTuning::fromStats(0.5f, 0.5f, 0.5f));
                car.setPosition(
                    {kTrackRadius + static_cast<float>(i - 1) * 4.0f, 0.5f, -static_cast<float>(i) * 8.0f});
                auto& ai = car.add<AIDriver>(loopPath(kTrackRadius, 16));
                ai.maxSpeed = i == 0 ? 90.0f : 80.0f; // the player's autopilot and two opponents
                car.add<CountTriggers>();
            }
        });
        engine.loadSceneNow("bench");
        engine.frame(kDt);
        // Every level but the chosen one is hidden at level start, as the level controller does.
        for (int i = 0; i < hiddenLevels; ++i)
            engine.find("level" + std::to_string(i))->setActive(false);
        // Get the cars rolling so the figure is for driving, not standing.
        for (int i = 0; i < 120; ++i)
            engine.frame(kDt);
    }
};

void reportWorld(benchmark::State& state, Level& lvl) {
    state.SetItemsProcessed(state.iterations());
    state.counters["active_statics"] = static_cast<double>(lvl.world.activeStaticCount());
    state.counters["active_bodies"] = static_cast<double>(lvl.world.activeBodyCount());
    // That the cars were driving and meeting the volumes, not standing or lying in a ditch.
    double kmh = 0, events = 0;
    for (const char* name : {"Player", "AIPlayer1", "AIPlayer2"}) {
        GameObject* car = lvl.engine.find(name);
        kmh += car->get<VehicleController>()->speed() / 3.0;
        events += static_cast<double>(car->get<CountTriggers>()->events);
    }
    state.counters["car_kmh"] = kmh;
    state.counters["trigger_callbacks"] = events;
}

// Whole engine frames of one physics step each: scripts (three drivers), the simulation and
// the trigger callbacks. items_per_second is physics steps per wall second.
void BM_LevelStep(benchmark::State& state) {
    Level lvl(0);
    for (auto _ : state)
        lvl.engine.frame(kDt);
    reportWorld(state, lvl);
}
BENCHMARK(BM_LevelStep)->Unit(benchmark::kMicrosecond);

// The same with each wheel ray walking the broadphase's trees by itself (the way the rays were
// cast before each car gathered a short list once a step); the same hits.
void BM_LevelStepRayWalk(benchmark::State& state) {
    bool& shortList = VehicleController::sharedSettings().wheelRaysOnShortList;
    shortList = false;
    Level lvl(0);
    shortList = true;
    for (auto _ : state)
        lvl.engine.frame(kDt);
    reportWorld(state, lvl);
}
BENCHMARK(BM_LevelStepRayWalk)->Unit(benchmark::kMicrosecond);

// The same with 40 further levels (about 8,800 colliders) created and then hidden.
void BM_LevelStepWithHiddenLevels(benchmark::State& state) {
    Level lvl(static_cast<int>(state.range(0)));
    for (auto _ : state)
        lvl.engine.frame(kDt);
    reportWorld(state, lvl);
}
BENCHMARK(BM_LevelStepWithHiddenLevels)->Arg(0)->Arg(40)->Unit(benchmark::kMicrosecond);

// The real thing: the GamePlay scene, which holds the chosen level, with the player's car on
// the autopilot racing the level's opponents.
// One whole engine frame per iteration: every script, the physics step, the triggers.
// Arguments: mode, level index.
void BM_GamePlayLevelFrame(benchmark::State& state) {
    MemoryStore store;
    store.setInt(keys::GameMode, static_cast<int>(state.range(0)));
    store.setInt(keys::LevelSelected, static_cast<int>(state.range(1)));
    store.setInt(keys::SelectedCar, 0);
    HostOptions options;
    options.autopilot = true;
    GameHost host(store, options);
    Engine& e = host.engine();
    host.startAt(scenes::GamePlay);
    e.frame(kDt);
    GameObject* player = e.findWithTag(tags::Player);
    if (!player) {
        state.SkipWithError("no player car in the GamePlay scene");
        return;
    }
    // Through the intro and the countdown, until the race is on.
    for (int i = 0; i < 60 * 30 && player->get<VehicleController>()->speed() < 30.0f; ++i)
        e.frame(kDt);
    for (auto _ : state) {
        // Keep the level open after an outcome so the cars keep driving.
        if (GamePlayScript* gp = GamePlayScript::gps.get()) gp->cancelInvoke("Gameoverscene");
        e.frame(kDt);
        if (e.sceneName() != scenes::GamePlay) {
            state.SkipWithError("the level ended");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
    auto* physics = PhysicsWorld::of(e);
    state.counters["active_statics"] = static_cast<double>(physics->activeStaticCount());
    state.counters["active_bodies"] = static_cast<double>(physics->activeBodyCount());
    state.counters["player_kmh_at_end"] = player->get<VehicleController>()->speed();
    // Hidden ones included.
    state.counters["colliders_in_scene"] = static_cast<double>(e.findComponents<Collider>(false).size());
}
// The first 10 s of the race (the cars stop once past the finish).
BENCHMARK(BM_GamePlayLevelFrame)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Iterations(60 * 10)
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- scaling

// A course of `boxes` static boxes (walls either side of the loop and blocks scattered well
// off the road), `triggers` volumes across the road and `cars` cars driven round it by their
// drivers; one whole engine frame per iteration. Per-step cost should grow with the cars only
// (the static boxes stand still and cost nothing per step), and linearly.
struct ScaledCourse {
    Engine engine;
    PhysicsWorld world{engine};
    std::vector<GameObject*> cars;

    ScaledCourse(int nCars, int nBoxes, int nTriggers) {
        engine.registerScene("scaled", [&](Engine& e) {
            GameObject& fl = e.create("floor");
            fl.setLocalPosition({0, -0.5f, 0});
            fl.add<BoxCollider>(Vec3{2000, 1, 2000});
            for (int i = 0; i < nBoxes; ++i) {
                GameObject& b = e.create("box" + std::to_string(i));
                if (i < 400) { // walls
                    const float a = 2.0f * kPi * static_cast<float>(i / 2) / 200.0f;
                    const float r = i % 2 ? kTrackRadius + 14.0f : kTrackRadius - 14.0f;
                    b.setLocalPosition({r * std::cos(a), 1.0f, r * std::sin(a)});
                    b.setLocalRotation(Quat::euler(0, -a * kRad2Deg, 0));
                } else { // blocks on a grid outside the loop
                    const int k = i - 400;
                    const float x = -900.0f + static_cast<float>(k % 150) * 12.0f;
                    const float z = 150.0f + static_cast<float>(k / 150) * 12.0f;
                    b.setLocalPosition({x, 1.0f, z});
                }
                b.add<BoxCollider>(Vec3{1, 2, 3});
            }
            for (int i = 0; i < nTriggers; ++i) {
                const float a = 2.0f * kPi * (static_cast<float>(i) + 0.5f) / static_cast<float>(nTriggers);
                GameObject& t = e.create("trigger" + std::to_string(i));
                t.setTag("SavePoint");
                t.setLocalPosition({kTrackRadius * std::cos(a), 2.0f, kTrackRadius * std::sin(a)});
                t.setLocalRotation(Quat::euler(0, -a * kRad2Deg, 0));
                t.add<BoxCollider>(Vec3{30, 4, 2}).setTrigger(true);
            }
            // Twelve cars to a loop, in two lanes spread evenly round it; more cars drive more
            // loops side by side, so each car meets as much traffic whatever the number.
            constexpr int kCarsPerLoop = 12;
            for (int i = 0; i < nCars; ++i) {
                GameObject& car =
                    createCar(e, "car" + std::to_string(i), CarTuning::fromStats(0.5f, 0.5f, 0.5f));
                const int loop = i / kCarsPerLoop, k = i % kCarsPerLoop;
                const int inLoop = std::min(kCarsPerLoop, nCars - loop * kCarsPerLoop);
                const Vec3 centre{static_cast<float>(loop) * 220.0f - 770.0f * static_cast<float>(loop > 0),
                                  0, loop > 0 ? -300.0f : 0.0f};
                const float a = 2.0f * kPi * static_cast<float>(k / 2) / static_cast<float>((inLoop + 1) / 2);
                const float r = kTrackRadius + (k % 2 ? 4.0f : -4.0f);
                car.setPosition(centre + Vec3{r * std::cos(a), 0.5f, r * std::sin(a)});
                // Facing along the loop (counter-clockwise seen from above, as loopPath runs).
                car.setRotation(Quat::euler(0, -a * kRad2Deg, 0));
                std::vector<Vec3> path = loopPath(kTrackRadius, 16);
                for (Vec3& p : path)
                    p = p + centre;
                auto& ai = car.add<AIDriver>(path);
                // One speed for all, so the spacing holds.
                ai.maxSpeed = 70.0f;
                car.add<CountTriggers>();
                cars.push_back(&car);
            }
        });
        engine.loadSceneNow("scaled");
        for (int i = 0; i < 120; ++i)
            engine.frame(kDt);
    }
};

void BM_Scaling(benchmark::State& state) {
    ScaledCourse c(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                   static_cast<int>(state.range(2)));
    for (auto _ : state)
        c.engine.frame(kDt);
    state.SetItemsProcessed(state.iterations());
    double kmh = 0, events = 0;
    for (GameObject* car : c.cars) {
        kmh += car->get<VehicleController>()->speed() / static_cast<double>(c.cars.size());
        events += static_cast<double>(car->get<CountTriggers>()->events);
    }
    state.counters["car_kmh"] = kmh;
    state.counters["trigger_callbacks"] = events;
    state.counters["statics_followed"] = static_cast<double>(c.world.staticsFollowed());
    state.counters["pairs_per_car"] =
        static_cast<double>(c.world.overlappingPairs()) / static_cast<double>(c.cars.size());
    state.counters["us_per_car"] =
        benchmark::Counter(static_cast<double>(c.cars.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// cars, static boxes, triggers
BENCHMARK(BM_Scaling)
    ->Args({3, 200, 20})
    ->Args({12, 200, 20})
    ->Args({24, 200, 20})
    ->Args({48, 200, 20})
    ->Args({96, 200, 20})
    ->Args({3, 2000, 20})
    ->Args({3, 20000, 20})
    ->Args({3, 200, 200})
    ->Args({48, 20000, 200})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
