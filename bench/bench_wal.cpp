// The save's log over a whole playthrough: the autoplay plays every level of both modes once
// (40 runs) on a real save file, and the log's size is taken at every commit, before the
// checkpoint that follows it. Goal: the log at most twice the save's size.
//
//   build-*/bench_wal                 # 40 runs
//   build-*/bench_wal --runs 80
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/autoplay.h"
#include "platform/store/sqlite_store.h"
#include "scenes/game_host.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    int runs = 40;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    std::string pattern = (fs::temp_directory_path() / "ht-bench-wal-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "bench_wal: cannot make a scratch folder %s\n", pattern.c_str());
        return 1;
    }
    const fs::path dir = pattern;
    int code = 0;
    {
        auto save = ht::SqliteStore::open(dir / "save.db").store;
        std::int64_t walNow = 0, walMaxOnDisk = 0;
        {
            ht::GameHost host(*save);
            std::ostringstream lines;
            ht::AutoplayOptions options;
            options.runs = runs;
            options.runsPerDay = 5;
            options.afterRun = [&](const ht::AutoplayRecord&) {
                std::error_code ec;
                walNow = static_cast<std::int64_t>(fs::file_size(dir / "save.db-wal", ec));
                if (!ec) walMaxOnDisk = std::max(walMaxOnDisk, walNow);
            };
            ht::Autoplay autoplay(host, lines, options);
            const ht::AutoplaySummary s = autoplay.play();
            if (s.stopped) code = 1;
            std::printf("log of the save over %d runs (%d played through)\n", s.runs, s.runs - s.stopped);
        }
        const auto& g = save->logGrowth();
        std::error_code ec;
        const auto saveBytes = static_cast<std::int64_t>(fs::file_size(dir / "save.db", ec));
        std::printf("  save at the end               %8lld bytes\n", static_cast<long long>(saveBytes));
        std::printf("  largest log (at a commit)     %8lld bytes, the save then %lld bytes\n",
                    static_cast<long long>(g.maxLogBytes), static_cast<long long>(g.fileBytesThen));
        std::printf("  largest log after a level     %8lld bytes\n", static_cast<long long>(walMaxOnDisk));
        std::printf(
            "  largest log / save then       %8.2f   (goal <= 2; a save under %lld bytes counts as that)\n",
            g.maxRatio, static_cast<long long>(ht::SqliteStore::kWalFloorBytes));
        std::printf("  largest log / final save      %8.2f\n",
                    saveBytes > 0 ? static_cast<double>(g.maxLogBytes) / static_cast<double>(saveBytes)
                                  : 0.0);
        std::printf("  checkpoints                   %8d\n", g.checkpoints);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return code;
}
