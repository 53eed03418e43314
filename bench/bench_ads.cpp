// Advertising: what the hand-over of network events to the game thread costs.
//   BM_QueueHandOver   one event pushed and drained on the same thread (the lock only)
//   BM_EventRoundTrip  a load answered: event raised on the network's worker, queued, handler
//                      run on the game thread (includes waking the worker and waiting for it)
//   BM_IdleAdsFrame    one engine frame with both advertising objects and nothing happening
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string_view>

#include "ads/backupadsdisplay1.h"
#include "ads/backupadsdisplay2.h"
#include "ads/game_thread_queue.h"
#include "ads/primary_ads_script.h"
#include "platform/ads/ad_service.h"
#include "platform/store/memory_store.h"

namespace ht {
namespace {

AdsSettings benchSettings() {
    AdsSettings s = loadAdsSettings(defaultAdsSettingsPath());
    s.primary.fillRate = 1.0;
    s.primary.loadLatency = 0.0;
    s.backup.readyDelay = 0.0;
    return s;
}

struct World {
    Engine e;
    MemoryStore store;
    AdService ads{benchSettings()};
    PrimaryAdsScript* primary = nullptr;
    World() {
        e.provide<ProgressStore>(&store);
        ads.attach(e);
        GameObject& o = e.create("PrimaryAds");
        o.setTag("ads");
        primary = &o.add<PrimaryAdsScript>();
        GameObject& b = e.create("BackupAds");
        b.setTag("backupads");
        b.add<backupadsdisplay1>();
        b.add<backupadsdisplay2>();
        e.runFrames(3);
        e.debugLog().setCapacity(64);
    }
};

void BM_QueueHandOver(benchmark::State& state) {
    GameThreadQueue q;
    int n = 0;
    for (auto _ : state) {
        q.push([&n] { ++n; });
        q.drain();
    }
    benchmark::DoNotOptimize(n);
}
BENCHMARK(BM_QueueHandOver);

void BM_EventRoundTrip(benchmark::State& state) {
    World w;
    // The log keeps only its last lines here, so the handled events are counted as they pass.
    std::size_t handled = 0;
    w.e.debugLog().setSink([&handled](std::string_view line) {
        if (line == "HandleInterstitialLoaded event received") ++handled;
    });
    for (auto _ : state) {
        w.primary->RequestInterstitial();   // answered at once (no latency)
        w.e.frame(Engine::kFixedDeltaTime); // the network raises the event on its worker
        w.e.frame(Engine::kFixedDeltaTime); // the handler runs on the game thread
    }
    // 1 when every request was answered and handled within its two frames.
    state.counters["handled_per_request"] =
        static_cast<double>(handled) /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_EventRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_IdleAdsFrame(benchmark::State& state) {
    World w;
    for (auto _ : state)
        w.e.frame(Engine::kFixedDeltaTime);
}
BENCHMARK(BM_IdleAdsFrame);

} // namespace
} // namespace ht

BENCHMARK_MAIN();
