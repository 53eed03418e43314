// Best times, ghosts and replays, headless, on the levels as the player drives them (the
// autopilot at the wheel, every level script running):
//   - what recording costs per physics step (goal: under 1 us), timed inside the recorder's
//     own step in the level's loop;
//   - how large a minute of recording is when stored (goal: under 50 KB);
//   - that the stored recording decodes to the recorded poses bit for bit;
//   - how many simulated seconds a wall second plays with the ghost of the level's best run
//     driving beside the player (goal: at least 400), beside the same level without one.
//
//   build-*/bench_records                     # every level of both modes
//   build-*/bench_records --mode 1 --level 4  # one level
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gameplay/level_file.h"
#include "gameplay/run_recorder.h"
#include "gameplay/run_recording.h"
#include "platform/store/memory_store.h"
#include "platform/store/record_store.h"
#include "scenes/game_host.h"
#include "state/keys.h"
#include "state/race_runs.h"
#include "state/scene_names.h"

namespace {

using namespace ht;
using Clock = std::chrono::steady_clock;

struct Played {
    double simSeconds = 0, wallSeconds = 0;
    bool ghost = false;
    int outcome = -1;
    std::optional<FinishedRun> run;
};

// One level from its scene load to the results screen's first frame (which keeps the record).
Played play(int mode, int level, RecordStore& records, bool ghosts, float capSeconds = 300) {
    MemoryStore store;
    store.setInt(keys::GameMode, mode);
    store.setInt(keys::LevelSelected, level);
    store.setInt(keys::ghostoff, ghosts ? 0 : 1);
    HostOptions options;
    options.ads = AdsMode::None;
    options.autopilot = true;
    options.records = &records;
    GameHost host(store, options);
    host.start();
    Engine& e = host.engine();
    Played p;
    const double t0 = e.time();
    const auto wall = Clock::now();
    e.loadSceneNow(scenes::GamePlay);
    p.ghost = !e.findComponents<GhostCar>(false).empty();
    const long long cap = static_cast<long long>(capSeconds / Engine::kFixedDeltaTime);
    for (long long f = 0; f < cap && e.sceneName() == scenes::GamePlay; ++f)
        e.frame(Engine::kFixedDeltaTime);
    p.wallSeconds = std::chrono::duration<double>(Clock::now() - wall).count();
    p.simSeconds = e.time() - t0;
    if (e.sceneName() == scenes::GameOver) {
        p.outcome = store.getInt(keys::GameStatus);
        e.frame(Engine::kFixedDeltaTime);
    }
    p.run = host.runs().last;
    return p;
}

} // namespace

int main(int argc, char** argv) {
    int onlyMode = -1, onlyLevel = -1;
    for (int i = 1; i < argc; ++i) {
        auto next = [&](int& v) {
            if (i + 1 < argc) v = std::atoi(argv[++i]);
        };
        if (!std::strcmp(argv[i], "--mode"))
            next(onlyMode);
        else if (!std::strcmp(argv[i], "--level"))
            next(onlyLevel);
        else {
            std::fprintf(stderr, "usage: bench_records [--mode M] [--level K]\n");
            return 2;
        }
    }

    const LevelSet set = loadLevelSet(contentDir() / "levels");
    double recordSeconds = 0, ghostSim = 0, ghostWall = 0, plainSim = 0, plainWall = 0, worstPerMinute = 0;
    long long recordSteps = 0;
    int runs = 0, exact = 0, ghosted = 0;
    for (int mode = 0; mode < 2; ++mode)
        for (int k = 0; k < kLevelsPerMode; ++k) {
            if ((onlyMode >= 0 && mode != onlyMode) || (onlyLevel >= 0 && k != onlyLevel)) continue;
            if (!set.modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(k)]) continue;
            MemoryRecordStore records;
            RunRecorder::cost = {};
            RunRecorder::cost.measure = true;
            const Played first = play(mode, k, records, true);
            RunRecorder::cost.measure = false;
            if (!first.run) {
                std::printf("%s %2d: the race left no run\n", mode == 0 ? "ramps " : "stunts", k);
                continue;
            }
            const DecodedRun decoded = decodeRun(first.run->recording);
            const int frames = decoded.run ? decoded.run->frameCount() : 0;
            const double minutes = frames / 3600.0;
            const double perMinute =
                minutes > 0 ? static_cast<double>(first.run->recording.size()) / minutes : 0;
            worstPerMinute = std::max(worstPerMinute, perMinute);
            // Bit for bit: encoding the decoded run again gives the stored bytes.
            const bool same = decoded.run && encodeRun(*decoded.run) == first.run->recording;
            exact += same;
            recordSeconds += RunRecorder::cost.seconds;
            recordSteps += RunRecorder::cost.steps;

            const Played without = play(mode, k, records, false);
            const Played with = play(mode, k, records, true);
            ghosted += with.ghost;
            ghostSim += with.simSeconds;
            ghostWall += with.wallSeconds;
            plainSim += without.simSeconds;
            plainWall += without.wallSeconds;
            ++runs;
            std::printf(
                "%s %2d: %5d frames of %d cars, %6zu bytes = %5.1f KB a minute%s; recording %5.0f ns a step; "
                "with ghost%s %5.0fx, without %5.0fx\n",
                mode == 0 ? "ramps " : "stunts", k, frames, decoded.run ? decoded.run->carCount : 0,
                first.run->recording.size(), perMinute / 1024.0, same ? "" : " (NOT EXACT)",
                RunRecorder::cost.steps
                    ? 1e9 * RunRecorder::cost.seconds / static_cast<double>(RunRecorder::cost.steps)
                    : 0.0,
                with.ghost ? "" : " (none: no record)", with.simSeconds / with.wallSeconds,
                without.simSeconds / without.wallSeconds);
        }
    if (runs == 0) {
        std::fprintf(stderr, "bench_records: no level to play\n");
        return 1;
    }
    std::printf("recording: %.0f ns per physics step over %lld steps (goal < 1000 ns)\n",
                recordSteps ? 1e9 * recordSeconds / static_cast<double>(recordSteps) : 0.0, recordSteps);
    std::printf("stored size: at most %.1f KB per minute of run (goal < 50 KB); %d of %d recordings exact\n",
                worstPerMinute / 1024.0, exact, runs);
    std::printf(
        "levels with the ghost (%d of %d had one): %.0f simulated seconds per wall second (goal >= 400); "
        "the same levels without: %.0f\n",
        ghosted, runs, ghostSim / ghostWall, plainSim / plainWall);
    return 0;
}
