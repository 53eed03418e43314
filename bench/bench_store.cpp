// Progress store costs: a durable write to the save file, a batch of three, and a read from the
// memory copy. Goals: median write at most 1 ms, a three-key batch at most 1.5 single writes,
// read at most 100 ns.
//
//   build-*/bench_store                      # save file in the system temp folder
//   HT_BENCH_DIR=/some/disk build-*/bench_store   # measure on another file system
#include "platform/store/sqlite_store.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A scratch folder for one benchmark's save file, removed afterwards.
class ScratchSave {
public:
    ScratchSave() {
        const char* base = std::getenv("HT_BENCH_DIR");
        std::string pattern =
            ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "ht-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
        dir_ = pattern;
        store_ = ht::SqliteStore::open(dir_ / "save.db").store;
    }
    ~ScratchSave() {
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    ht::SqliteStore& store() { return *store_; }

private:
    fs::path dir_;
    std::unique_ptr<ht::SqliteStore> store_;
};

// The keys a real save holds: the catalogue's plain keys plus the per-car and per-character
// counters and flags.
std::vector<std::string> gameKeys() {
    std::vector<std::string> keys = {"TotalCoins",    "GameMode",   "LevelSelected", "HighestLevel0",
                                     "HighestLevel1", "GameStatus", "SelectedCar",   "SelectedChar",
                                     "FirstTime",     "FT",         "Time",          "Month",
                                     "Day",           "Claim_Day1", "Day_"};
    for (int i = 0; i <= 40; ++i) {
        keys.push_back("Watchavideo" + std::to_string(i));
        keys.push_back("Car" + std::to_string(i));
    }
    for (int i = 0; i <= 6; ++i) {
        keys.push_back("WatchaCharvideo" + std::to_string(i));
        keys.push_back("Char" + std::to_string(i));
    }
    return keys;
}

void fill(ht::ProgressStore& store, const std::vector<std::string>& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        store.setInt(keys[i], static_cast<std::int32_t>(i));
    store.setFloat("gamemusic", 1.0f);
    store.setFloat("gamesound", 1.0f);
}

void reportLatencies(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) {
        return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))];
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p90_us"] = at(0.9);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
}

// One setInt: bind, step, commit and sync of the WAL, then the memory copy.
void BM_DurableWrite(benchmark::State& state) {
    ScratchSave save;
    ht::ProgressStore& store = save.store();
    const std::vector<std::string> keys = gameKeys();
    fill(store, keys);
    std::vector<double> micros;
    micros.reserve(1 << 16);
    std::int32_t i = 0;
    for (auto _ : state) {
        const std::string& key = keys[static_cast<std::size_t>(i) % keys.size()];
        const auto start = std::chrono::steady_clock::now();
        store.setInt(key, ++i);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    reportLatencies(state, micros);
}
BENCHMARK(BM_DurableWrite)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A purchase as the garage makes it: the balance, the ownership flag and the selection in one
// batch, so one commit and one sync. Goal: at most 1.5 times a single durable write.
void BM_ThreeKeyBatch(benchmark::State& state) {
    ScratchSave save;
    ht::ProgressStore& store = save.store();
    fill(store, gameKeys());
    std::vector<double> micros;
    micros.reserve(1 << 16);
    std::int32_t i = 0;
    for (auto _ : state) {
        const int car = i % 41;
        const auto start = std::chrono::steady_clock::now();
        {
            ht::StoreBatch purchase(store);
            store.setInt("TotalCoins", store.getInt("TotalCoins") + ++i);
            store.setInt("Car" + std::to_string(car), 1);
            store.setInt("SelectedCar", car);
        }
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    reportLatencies(state, micros);
}
BENCHMARK(BM_ThreeKeyBatch)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A read of a key that is present, through the interface the scripts use.
void BM_ReadInt(benchmark::State& state) {
    ScratchSave save;
    const ht::ProgressStore& store = save.store();
    const std::vector<std::string> keys = gameKeys();
    fill(save.store(), keys);
    std::size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.getInt(keys[n]));
        n = n + 1 == keys.size() ? 0 : n + 1;
    }
}
BENCHMARK(BM_ReadInt);

// A composite key built the way scripts build it ("Watchavideo" + index), then read.
void BM_ReadCompositeKey(benchmark::State& state) {
    ScratchSave save;
    const ht::ProgressStore& store = save.store();
    fill(save.store(), gameKeys());
    int car = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.getInt("Watchavideo" + std::to_string(car)));
        car = car == 40 ? 0 : car + 1;
    }
}
BENCHMARK(BM_ReadCompositeKey);

// An absent key, and a key read as the other type: both answer the default.
void BM_ReadDefault(benchmark::State& state) {
    ScratchSave save;
    const ht::ProgressStore& store = save.store();
    fill(save.store(), gameKeys());
    bool absent = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(absent ? store.getInt("NeverWritten") : store.getFloat("TotalCoins"));
        absent = !absent;
    }
}
BENCHMARK(BM_ReadDefault);

} // namespace

BENCHMARK_MAIN();
