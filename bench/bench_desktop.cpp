// Desktop door: what a drawn frame costs at 1280×720 on SDL's offscreen driver (a real GL
// context, software-rendered where there is no GPU), in the menus and in a level during the
// race with the autopilot driving. Each figure covers game logic, physics, the 3D scene, the
// widgets and a glFinish, so it is the whole frame.
//
//   taskset -c 0,1 ./build/bench_desktop [frames]     (default 600 frames per screen)
//
// Prints per screen: mean, median, 95th and 99th percentile frame time and frames per second,
// the race without drawing (the game's own share of a frame), then the process's
// peak resident memory. The GL renderer's name is printed first: on llvmpipe the frame is
// bound by filling pixels in software, and LP_NUM_THREADS=2 under taskset avoids its default
// of one thread per machine core fighting over the two allowed ones.
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/desktop_door.h"
#include "platform/store/memory_store.h"
#include "scenes/game_host.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {
namespace {

struct Figures {
    double mean = 0, p50 = 0, p95 = 0, p99 = 0;
    double cpu = 0; // processor time per frame over all the process's threads (the GL driver's too)
    int blurred = 0; // frames drawn through the motion blur
};

double processorSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

Figures measure(DesktopDoor& door, int frames, bool draw = true) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(frames));
    door.setDrawing(draw);
    const double cpu0 = processorSeconds();
    int blurred = 0;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = Clock::now();
        door.frame(1.0f / 60.0f);
        glFinish();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (draw && door.sceneStats().blurred) ++blurred;
        door.present();
    }
    const double cpu = (processorSeconds() - cpu0) * 1000.0 / frames;
    door.setDrawing(true);
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    auto pct = [&](double p) { return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))]; };
    Figures f;
    for (double v : ms) f.mean += v;
    f.mean /= static_cast<double>(ms.size());
    f.p50 = pct(0.5);
    f.p95 = pct(0.95);
    f.p99 = pct(0.99);
    f.cpu = cpu;
    f.blurred = blurred;
    return f;
}

void report(const char* what, const Figures& f) {
    std::printf("%-38s mean %6.2f ms  p50 %6.2f  p95 %6.2f  p99 %6.2f  %7.1f fps  cpu %6.2f ms/frame\n", what, f.mean,
                f.p50, f.p95, f.p99, 1000.0 / f.mean, f.cpu);
}

// Fast-forwards without drawing until `done`, at most `seconds` of game time.
bool skipUntil(DesktopDoor& door, Engine& e, const std::function<bool()>& done, float seconds) {
    door.setDrawing(false);
    const double end = e.time() + seconds;
    while (!done() && e.time() < end) door.frame(1.0f / 30.0f);
    door.setDrawing(true);
    return done();
}

int run(int frames) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    MemoryStore store;
    HostOptions hostOptions;
    hostOptions.autopilot = true;
    GameHost host(store, hostOptions);
    Engine& e = host.engine();
    DesktopOptions options;
    options.window.width = 1280;
    options.window.height = 720;
    options.window.vsync = false;
    options.window.hidden = true;
    std::unique_ptr<DesktopDoor> door;
    try {
        door = std::make_unique<DesktopDoor>(host, options);
    } catch (const DesktopError& err) {
        std::fprintf(stderr, "bench_desktop: %s\n", err.what());
        return 1;
    }
    std::printf("GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("%d frames per screen at %dx%d\n", frames, door->window().pixelWidth(), door->window().pixelHeight());

    const std::pair<std::string_view, const char*> menus[] = {
        {scenes::CarSelection, "garage (carselection)"},
        {scenes::TryRoom, "mode selection (Try Room)"},
        {scenes::LevelSelection, "level selection (LevelSelection)"},
    };
    bool started = false;
    for (auto [scene, label] : menus) {
        if (!started) {
            host.startAt(scene);
            started = true;
        } else {
            e.loadScene(std::string(scene));
        }
        if (!skipUntil(*door, e, [&] { return e.sceneName() == scene && !e.sceneLoadPending(); }, 10)) {
            std::fprintf(stderr, "bench_desktop: scene \"%s\" not reached\n", std::string(scene).c_str());
            return 1;
        }
        skipUntil(*door, e, [] { return false; }, 1.0f); // past the loading overlays
        report(label, measure(*door, frames));
    }

    store.setInt(keys::GameMode, 1);
    store.setInt(keys::LevelSelected, 0);
    e.loadScene(std::string(scenes::GamePlay));
    if (!skipUntil(*door, e, [&] { return e.sceneName() == scenes::GamePlay && e.find("Accelerator"); }, 60)) {
        std::fprintf(stderr, "bench_desktop: the race never started\n");
        return 1;
    }
    skipUntil(*door, e, [] { return false; }, 2.0f); // under way
    // The race frames without the drawing first: the game's own share (scripts, physics,
    // audio sync). The autopilot finishes the level within half a minute, so both stay short.
    report("level during the race, nothing drawn", measure(*door, 120, false));
    const Figures race = measure(*door, std::min(frames, 900));
    report("level during the race (GamePlay)", race);
    std::printf("  meshes %d, particles %d, blurred %s (%d of the frames), still in \"%s\"\n", door->sceneStats().meshes,
                door->sceneStats().particles, door->sceneStats().blurred ? "yes" : "no", race.blurred, e.sceneName().c_str());
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak RSS %.1f MB\n", static_cast<double>(ru.ru_maxrss) / 1024.0);
    return 0;
}

} // namespace
} // namespace ht

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
    return ht::run(frames);
}
