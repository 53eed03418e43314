// Whole-game soak: the autoplay plays from the start-up scene through garage, menus, level and
// results, again and again, on a real save file. Reports levels played per wall minute,
// simulated seconds per wall second (goal at least 400), and resident memory after 20 runs and
// at the end (goal: peak under 60 MB, and flat: the end no higher than after 20 runs by more
// than a few MB).
//
//   build-*/bench_autoplay                  # 40 runs: every level of both modes once
//   build-*/bench_autoplay --runs 200       # the soak
//   build-*/bench_autoplay --runs 40 --runs-per-day 5 --lines
//                                           # a playthrough over eight days, one line per level
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "platform/store/sqlite_store.h"
#include "scenes/game_host.h"

namespace {

namespace fs = std::filesystem;

// "VmRSS" (now) or "VmHWM" (peak) of this process in MB; -1 where /proc is not there.
double memoryMb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::strtod(line.c_str() + prefix.size(), nullptr) / 1024.0;
    return -1;
}

int intArg(int argc, char** argv, const std::string& name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name) return std::atoi(argv[i + 1]);
    return fallback;
}

bool flag(int argc, char** argv, const std::string& name) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] == name) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = std::max(1, intArg(argc, argv, "--runs", 40));
    const int checkpoint = std::min(runs, 20);

    std::string pattern = (fs::temp_directory_path() / "ht-bench-autoplay-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "bench_autoplay: cannot make a scratch folder %s\n", pattern.c_str());
        return 1;
    }
    const fs::path dir = pattern;
    int code = 0;
    {
        auto save = ht::SqliteStore::open(dir / "save.db").store;
        ht::GameHost host(*save);

        struct Sample {
            int run;
            double rssMb, peakMb;
        };
        std::vector<Sample> samples;
        const double startMb = memoryMb("VmRSS");
        const auto wallStart = std::chrono::steady_clock::now();

        std::ostringstream lines; // the per-level lines, shown with --lines
        ht::AutoplayOptions options;
        options.runs = runs;
        options.runsPerDay = std::max(0, intArg(argc, argv, "--runs-per-day", 0));
        options.afterRun = [&](const ht::AutoplayRecord& rec) {
            if (rec.run == checkpoint || rec.run == runs || rec.run % 50 == 0)
                samples.push_back({rec.run, memoryMb("VmRSS"), memoryMb("VmHWM")});
        };
        ht::Autoplay autoplay(host, lines, options);
        const ht::AutoplaySummary s = autoplay.play();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

        const std::string text = lines.str();
        if (flag(argc, argv, "--lines")) {
            std::cout << text;
        } else {
            // The summary only: the last two lines.
            auto cut = text.rfind("autoplay:", text.rfind("autoplay:") - 1);
            std::cout << (cut == std::string::npos ? text : text.substr(cut));
        }

        std::printf("\nautoplay soak: %d runs (%d played through, %d stopped)\n", s.runs, s.runs - s.stopped,
                    s.stopped);
        std::printf("  levels per wall minute      %8.1f\n", (s.runs - s.stopped) / wall * 60.0);
        std::printf("  simulated s per wall s      %8.0f   (goal >= 400)\n", s.simulatedSeconds / wall);
        std::printf("  simulated s, wall s         %8.1f  %.2f\n", s.simulatedSeconds, wall);
        std::printf("  memory at start (RSS)       %8.1f MB\n", startMb);
        for (const auto& m : samples)
            std::printf("  after %3d runs: RSS %6.1f MB, peak %6.1f MB\n", m.run, m.rssMb, m.peakMb);
        std::printf("  peak RSS                    %8.1f MB   (goal < 60)\n", memoryMb("VmHWM"));
        std::printf(
            "  economy: %d complete, %d failed, %d time up; coins earned %d; %d cars and %d drivers bought "
            "for %d coins; %d daily rewards, %d videos watched\n",
            s.complete, s.failed, s.timeUp, s.coinsAtEnd - s.coinsAtStart + s.coinsSpent, s.carsBought,
            s.driversBought, s.coinsSpent, s.dailyClaims, s.videosWatched);
        if (s.stopped) code = 1;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return code;
}
