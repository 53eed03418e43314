// Engine core costs: the frame loop's dispatch, lookups by tag, and unloading a wide subtree.
// Goals: at most 20 ns per script callback in a scene of 10,000 objects and 1,000 scripts;
// a lookup by tag at most 100 ns and flat as the scene grows.
//
//   build/bench_core
//   build/bench_core --benchmark_filter=Tag
#include "platform/core/engine.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using ht::Engine;
using ht::GameObject;
using ht::Script;

// A script with every-frame, physics-step and after-update work, as the game's scripts have.
class Ticker final : public Script {
public:
    long long updates = 0;
    long long steps = 0;
    long long lates = 0;

private:
    void onUpdate() override { ++updates; }
    void onPhysicsStep() override { ++steps; }
    void onLateUpdate() override { ++lates; }
};

// objects: total objects (most carry no script, like course pieces); scripts: how many carry Ticker.
void buildScene(Engine& e, int objects, int scripts, std::vector<Ticker*>* tickers = nullptr) {
    e.registerScene("bench", [=](Engine& eng) {
        GameObject* parent = nullptr;
        for (int i = 0; i < objects; ++i) {
            GameObject& o = eng.create("obj" + std::to_string(i), i % 10 == 0 ? nullptr : parent);
            o.setTag(i % 100 == 0 ? "Box" : "Untagged");
            if (i % 10 == 0) parent = &o;
            if (i < scripts) {
                auto& t = o.add<Ticker>();
                if (tickers) tickers->push_back(&t);
            }
        }
        eng.create("needle").setTag("Player");
    });
    e.loadSceneNow("bench");
}

// One frame at 1/60 s: one physics step, so every script gets three callbacks.
void BM_FramePerScriptCallback(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const int scripts = static_cast<int>(state.range(1));
    Engine e;
    std::vector<Ticker*> tickers;
    buildScene(e, objects, scripts, &tickers);
    e.frame(Engine::kFixedDeltaTime); // starts run on the first frame; keep them out of the timing
    const long long before = e.physicsStepCount();
    for (auto _ : state)
        e.frame(Engine::kFixedDeltaTime);
    const double steps = static_cast<double>(e.physicsStepCount() - before);
    const double frames = static_cast<double>(state.iterations());
    // Callbacks per frame: an update and a late update per script, plus one per physics step.
    const double callbacks = frames * scripts * 2.0 + steps * scripts;
    // Shown in seconds per callback ("12n" is 12 ns).
    state.counters["per_callback"] = benchmark::Counter(
        callbacks / frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["objects"] = objects;
    state.counters["scripts"] = scripts;
    benchmark::DoNotOptimize(tickers.front()->updates);
}
BENCHMARK(BM_FramePerScriptCallback)->Args({10000, 1000})->Args({1000, 1000})->Args({100000, 1000});

// Lookup by tag of a single active object, whatever else the scene holds (hidden ones too).
void BM_FindWithTag(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    Engine e;
    buildScene(e, objects, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(e.findWithTag("Player"));
    state.counters["objects"] = objects;
}
BENCHMARK(BM_FindWithTag)->Arg(1000)->Arg(10000)->Arg(100000);

// Lookup by name, as the scripts do for "StaticObject" and friends.
void BM_FindByName(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    Engine e;
    buildScene(e, objects, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(e.find("needle"));
    state.counters["objects"] = objects;
}
BENCHMARK(BM_FindByName)->Arg(1000)->Arg(10000)->Arg(100000);

// Leaving a scene whose racing line is one parent with many points of one name, shown: the
// cost per point of the unload must not grow with the line's length.
void BM_UnloadWideSubtree(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    Engine e;
    e.registerScene("line", [=](Engine& eng) {
        GameObject& line = eng.create("Navmesh");
        for (int i = 0; i < points; ++i)
            eng.create("Waypoint", &line);
    });
    e.registerScene("empty", [](Engine&) {});
    for (auto _ : state) {
        state.PauseTiming();
        e.loadSceneNow("line");
        state.ResumeTiming();
        e.loadSceneNow("empty");
    }
    state.counters["per_point"] =
        benchmark::Counter(static_cast<double>(points),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UnloadWideSubtree)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
