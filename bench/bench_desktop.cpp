// Desktop door: the frames a player gets, measured on the loop the game itself runs (the
// WindowLoop of runDesktop: events, the game frame over the real time since the last one, the
// swap with at most one frame in the driver). It walks the game as a new player would on a
// fresh save: the first start with the daily reward, the garage, the driver and settings
// panels, mode and level selection, the intro, a race driven by the autopilot with the boost
// held (motion blur and particles), and the results, clicking the buttons with the pointer.
//
//   taskset -c 0,1 ./build/bench_desktop [--seconds S] [--minutes M] [--vsync] [--shots DIR]
//
// Runs on whichever video driver SDL picks: under X (DISPLAY set, e.g. xvfb-run) a window,
// otherwise SDL_VIDEODRIVER=offscreen. --seconds: how long each menu screen is measured
// (default 3). --minutes: keep playing rounds (garage to results) for that long and print the
// memory after each (the soak). --vsync: paced as the game is by default (otherwise frames run
// as fast as they can be drawn, which is what the figures are about). --shots: one picture per
// screen into DIR. With HT_BENCH_FRAMES=DIR set, each screen's frames go one a line into
// DIR/NAME.txt in the order drawn, to see when in a screen the long frames come and where their
// time went: the frame time (ms), then tab-separated the window's events, the game, the drawing
// and the swap (ms), the 3D scene's render scale (0: none), its extras (b blurred, a smoothed,
// s shadowed; - ends the list), its particles, and the monotonic clock's time (s) at its start.
//
// Prints one line per screen: frames, median, 95th and 99th percentile and worst frame time, the
// frames over 50 ms, frames per second over the wall time spent there, and how far game time kept
// pace with wall time; one line per change of screen (the worst frame from the last one before
// it to the new screen's first second, and those over 50 ms) and a line for all of them; the
// race's game share with nothing drawn; the process's peak resident memory; and last the
// slowest screen.
#include <SDL.h>
#include <SDL_scancode.h>
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop_door.h"
#include "app/desktop_loop.h"
#include "menus/button_names.h"
#include "menus/car_selection_script.h"
#include "menus/daily_reward.h"
#include "platform/ads/ad_service.h"
#include "platform/store/memory_store.h"
#include "platform/ui/widgets.h"
#include "scenes/game_host.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {
namespace {

using Clock = std::chrono::steady_clock;

struct Screen {
    std::vector<double> ms;          // frame times
    std::vector<std::string> detail; // per frame: where its time went and what the 3D scene drew
    double wall = 0;
    double game = 0, paced = 0; // the game time its frames' steps ran, and the real time they stood for
    double cpu = 0;             // processor seconds over all the process's threads (the GL driver's too)
    double scale = 0;           // sum of the 3D scene's render scale over the frames that drew it
    int scaled = 0;
    int order = 0;
};

double processorSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

double peakRssMb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

double rssMb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

template <class T> T* firstActive(Engine& e) {
    auto all = e.findComponents<T>();
    return all.empty() ? nullptr : all.front();
}

bool shown(const GameObject* o) {
    return o && o->activeInHierarchy();
}

class Walk {
public:
    Walk(GameHost& host, DesktopDoor& door, float seconds, std::string shots)
        : host_(host), e_(host.engine()), door_(door), loop_(door), seconds_(seconds),
          shots_(std::move(shots)) {
        if (const char* d = std::getenv("HT_BENCH_FRAMES")) framesDir_ = d;
    }

    // One frame of the real loop, counted under `label` (empty: not measured).
    bool frame(const std::string& label) {
        WindowLoop::Hooks hooks;
        if (!shots_.empty())
            hooks.beforeSwap = [&] {
                const std::string l = labelOf(label);
                if (!shots_.empty() && !l.empty() && !shot_.count(l) &&
                    (labelTime_ > 1.0 || (l == kBoost && labelTime_ > 0.3))) {
                    shot_[l] = true;
                    std::string file = l;
                    for (char& c : file)
                        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                    writePng(shots_ + "/" + file + ".png", door_.capture());
                }
            };
        const double cpu0 = processorSeconds();
        const auto t0 = Clock::now();
        if (!loop_.step(hooks)) return false;
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = processorSeconds() - cpu0;
        // The game's clock before any time scale (slow motion is the game's own business).
        const double step = e_.unscaledDeltaTime();
        gameSeconds_ += step;
        if (door_.sceneStats().blurred) ++blurred_;
        if (door_.sceneStats().antiAliased) ++smoothed_;
        if (door_.sceneStats().shadowed) ++shadowed_;
        // A frame's game step stands for the real time since the frame before it began, the
        // time that one took: it counts for that one's screen (the first frame after a scene
        // load steps the game for the load's frame).
        if (!stepFor_.empty()) {
            Screen& before = screens_[stepFor_];
            before.game += step;
            before.paced += loop_.lastFrameSeconds();
        }
        stepFor_ = label.empty() ? std::string() : labelOf(label);
        if (label.empty()) return true;
        const std::string& l = stepFor_;
        Screen& sc = screens_[l];
        if (sc.ms.empty()) sc.order = static_cast<int>(screens_.size());
        sc.ms.push_back(s * 1000.0);
        if (!framesDir_.empty()) {
            const WindowLoop::Parts& p = loop_.lastParts();
            const SceneStats& st = door_.sceneStats();
            char line[192];
            std::snprintf(line, sizeof line, "\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%s%s%s-\t%d\t%.6f",
                          p.events * 1000, p.game * 1000, p.draw * 1000, p.swap * 1000,
                          st.hasCamera ? st.renderScale : 0.0f, st.blurred ? "b" : "",
                          st.antiAliased ? "a" : "", st.shadowed ? "s" : "", st.particles,
                          std::chrono::duration<double>(t0.time_since_epoch()).count());
            sc.detail.emplace_back(line);
        }
        sc.wall += s;
        sc.cpu += cpu;
        if (door_.sceneStats().hasCamera) {
            sc.scale += door_.sceneStats().renderScale;
            ++sc.scaled;
        }
        noteTransition(l, s * 1000.0);
        if (l != lastLabel_) markScreen(l, t0);
        labelTime_ = l == lastLabel_ ? labelTime_ + s : 0.0;
        lastLabel_ = l;
        if (l == kBoost) particles_ = std::max(particles_, door_.sceneStats().particles);
        if (l == kRace) triangles_ = std::max(triangles_, door_.sceneStats().triangles);
        return true;
    }
    // With HT_BENCH_FRAMES=DIR, DIR/screens.txt gets the monotonic clock's time (s) at each
    // change of screen, to cut a profile recorded with `perf record -k CLOCK_MONOTONIC` to one
    // screen (`perf report --time FROM,TO`).
    void markScreen(const std::string& l, Clock::time_point at) const {
        if (framesDir_.empty()) return;
        std::ofstream f(framesDir_ + "/screens.txt", std::ios::app);
        char line[32];
        std::snprintf(line, sizeof line, "%.6f\t",
                      std::chrono::duration<double>(at.time_since_epoch()).count());
        f << line << l << "\n";
    }
    // A change of screen: from the last frame before it until the new screen (past any
    // loading frames) has run for a second, the worst frame and those over 50 ms count for
    // the way between the two screens.
    void noteTransition(const std::string& l, double ms) {
        if (!lastLabel_.empty() && l != lastLabel_) {
            const bool throughLoading = lastLabel_ == "loading" && !into_.empty();
            if (!throughLoading) {
                closeTransition(); // a new change cuts the last one short
                from_ = lastLabel_;
                intoMs_ = {lastMs_};
            }
            into_ = l;
            intoTime_ = 0;
        }
        lastMs_ = ms;
        if (into_.empty()) return;
        intoMs_.push_back(ms);
        if (l == "loading") return;
        intoTime_ += ms / 1000.0;
        if (intoTime_ >= 1.0) closeTransition();
    }
    void closeTransition() {
        if (into_.empty()) return;
        Screen& t = transitions_[from_ + " -> " + into_];
        if (t.ms.empty()) t.order = static_cast<int>(transitions_.size());
        t.ms.insert(t.ms.end(), intoMs_.begin(), intoMs_.end());
        into_.clear();
    }
    static double worst(const std::vector<double>& ms) {
        return ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end());
    }
    static long over50(const std::vector<double>& ms) {
        return std::count_if(ms.begin(), ms.end(), [](double m) { return m > 50.0; });
    }

    // During the race the boost decides the line (a frame through the blur is a boosting one);
    // an advert on screen is a line of its own.
    std::string labelOf(const std::string& label) const {
        if (label.empty()) return label;
        if (door_.advertShowing()) return "advert (interstitial)";
        if (label == kRace && door_.sceneStats().blurred) return kBoost;
        return label;
    }
    // Frames under `label` until `done` or `seconds` of wall time.
    bool until(const std::string& label, const std::function<bool()>& done, double seconds) {
        const auto end = Clock::now() +
                         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (!done()) {
            if (Clock::now() > end || !frame(label)) return false;
            closeAdverts();
        }
        return true;
    }
    void hold(const std::string& label, double seconds) {
        until(
            label, [] { return false; }, seconds);
    }
    bool scene(std::string_view name, const std::string& label = "", double seconds = 20) {
        return until(
            label, [&] { return e_.sceneName() == name && !e_.sceneLoadPending(); }, seconds);
    }
    // Whether a click at the button's centre reaches it (nothing covers it).
    bool reachable(std::string_view name) {
        Button* b = findButton(e_, name);
        if (!b || !b->interactable || !b->isActiveAndEnabled()) return false;
        const auto at = door_.widgetCentre(name);
        if (!at) return false;
        const int i = hitTest(door_.widgetBoxes(), door_.canvas().toCanvas(*at));
        return i >= 0 && door_.widgetBoxes()[static_cast<std::size_t>(i)].object == &b->gameObject();
    }
    // Clicks with the pointer at the button's centre, as a player does; waits for the button.
    bool click(std::string_view name, const std::string& label = "", double seconds = 10) {
        auto ready = [&] { return reachable(name); };
        if (!until(label, ready, seconds)) {
            std::fprintf(stderr, "bench_desktop: no button \"%s\" to press in \"%s\"\n",
                         std::string(name).c_str(), e_.sceneName().c_str());
            return false;
        }
        const Vec2 at = *door_.widgetCentre(name);
        door_.pointerDown(at.x, at.y);
        door_.pointerUp(at.x, at.y);
        return true;
    }
    // An interstitial between screens is watched for two seconds, then closed.
    void closeAdverts() {
        AdService* ads = e_.service<AdService>();
        auto shownAd = ads ? ads->shown() : std::nullopt;
        if (!shownAd) {
            advertSince_.reset();
            return;
        }
        if (!advertSince_) advertSince_ = Clock::now();
        if (shownAd->skippable && Clock::now() - *advertSince_ > std::chrono::seconds(2)) ads->closeShown();
    }

    // Garage to results; the first round starts the game on a fresh save.
    bool round(bool first) {
        namespace g = buttons::garage;
        if (first) {
            host_.start();
            if (!scene(scenes::CarSelection, "start-up (title card)")) return fail("the garage never came");
            auto* daily = firstActive<Daily_Reward1>(e_);
            if (!daily || !until(
                              "garage, first start (daily reward)",
                              [&] { return shown(daily->Daily_Rewardscreen); }, 5))
                return fail("no daily reward on the first start");
            hold("garage, first start (daily reward)", seconds_);
            if (!click(g::Claim, "garage, first start (daily reward)")) return false;
            hold("daily reward paid", seconds_ / 2);
            click(g::CloseReward, "daily reward paid", 5);
        }
        auto* garage = firstActive<CarSelectionScript>(e_);
        until(
            "garage", [&] { return garage && garage->displayselect; }, 10);
        hold("garage", seconds_);
        if (click(g::Drivers, "garage")) {
            hold("driver selection", seconds_);
            click(g::DriversBack, "driver selection");
            until(
                "garage", [&] { return !garage || !shown(garage->loading); }, 5);
        }
        if (click(buttons::Settings, "garage")) {
            hold("settings", seconds_ / 2);
            click(buttons::SettingsClose, "settings");
        }
        if (!click(g::Play, "garage") || !scene(scenes::TryRoom, "loading"))
            return fail("no way to the mode screen");
        hold("mode selection", seconds_);
        if (!click(buttons::mode::Ramps, "mode selection") || !scene(scenes::LevelSelection, "loading"))
            return fail("no way to the level screen");
        hold("level selection", seconds_);
        if (!click(buttons::levels::Play, "level selection") || !scene(scenes::GamePlay, "loading"))
            return fail("no way into the level");
        // The intro's shots and the countdown, until the driving controls show.
        if (!until(
                "intro and countdown", [&] { return findButton(e_, "Accelerator") != nullptr; }, 40))
            return fail("the race never started");
        hold(kRace, 2.0);
        // The game's own share of a race frame: logic, physics and audio at 60 steps a second,
        // nothing drawn.
        door_.setDrawing(false);
        stepFor_.clear();
        for (int i = 0; i < 120; ++i) {
            const double cpu0 = processorSeconds();
            const auto t0 = Clock::now();
            door_.frame(1.0f / 60.0f);
            Screen& sc = screens_[kNothingDrawn];
            if (sc.ms.empty()) sc.order = static_cast<int>(screens_.size());
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            sc.ms.push_back(s * 1000.0);
            sc.wall += s;
            sc.paced += s;
            sc.game += 1.0 / 60.0;
            sc.cpu += processorSeconds() - cpu0;
        }
        door_.setDrawing(true);
        // The rest of the race with the boost held (motion blur, particles, speed lines).
        door_.keyEvent(SDL_SCANCODE_RSHIFT, true);
        const bool ended = scene(scenes::GameOver, kRace, 120);
        door_.keyEvent(SDL_SCANCODE_RSHIFT, false);
        if (!ended) return fail("the race did not end within two minutes");
        hold("results", seconds_);
        // The third level of a mode asks for a rating first; the player answers "later".
        namespace r = buttons::results;
        const bool home = until(
            "results",
            [&] {
                if (reachable(r::Home)) return true;
                for (std::string_view later : {r::RateLater, r::RateOkThanks})
                    if (reachable(later)) {
                        click(later, "results", 1);
                        break;
                    }
                return false;
            },
            20);
        if (!home) return fail("no way home from the results");
        // A press the screen is not ready for (its offer of a video still opening) is pressed again.
        for (int tries = 0; tries < 10; ++tries) {
            if (reachable(r::Home)) click(r::Home, "results", 1);
            if (scene(scenes::CarSelection, "loading", 2)) return true;
            if (reachable(r::CloseDoubleReward)) click(r::CloseDoubleReward, "results", 1);
        }
        return fail("home from the results did not lead to the garage");
        return true;
    }
    bool fail(const char* why) {
        std::string shown;
        for (Button* b : e_.findComponents<Button>())
            if (reachable(b->gameObject().name())) shown += " " + b->gameObject().name();
        std::fprintf(stderr, "bench_desktop: %s (in \"%s\"; buttons to press:%s)\n", why,
                     e_.sceneName().c_str(), shown.empty() ? " none" : shown.c_str());
        return false;
    }

    // The time the loop gave the game against the wall clock over the whole walk, the undrawn
    // race frames (stepped by hand) left out.
    void reportPace(double wall) const {
        double game = gameSeconds_;
        if (screens_.count(kNothingDrawn)) wall -= screens_.at(kNothingDrawn).wall;
        std::printf("game time %.1f s in %.1f s of wall time (%.1f %%)\n", game, wall,
                    100.0 * game / std::max(wall, 1e-9));
    }
    void report(double wall) const {
        std::vector<std::pair<std::string, const Screen*>> rows;
        for (const auto& [name, s] : screens_)
            rows.emplace_back(name, &s);
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
        const std::pair<std::string, const Screen*>* slowest = nullptr;
        double slowestFps = 1e30;
        for (const auto& row : rows) {
            const Screen& s = *row.second;
            std::vector<double> v = s.ms;
            if (!framesDir_.empty()) {
                std::ofstream f(framesDir_ + "/" + row.first + ".txt");
                for (std::size_t i = 0; i < v.size(); ++i)
                    f << v[i] << (i < s.detail.size() ? s.detail[i] : std::string()) << "\n";
            }
            std::sort(v.begin(), v.end());
            auto pct = [&](double p) {
                return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
            };
            const double fps = static_cast<double>(v.size()) / std::max(s.wall, 1e-9);
            char pace[16] = "    -";
            if (row.first != kNothingDrawn)
                std::snprintf(pace, sizeof pace, "%5.1f", 100.0 * s.game / std::max(s.paced, 1e-9));
            char scale[16] = "   -";
            if (s.scaled > 0) std::snprintf(scale, sizeof scale, "%4.2f", s.scale / s.scaled);
            std::printf("%-36s %5zu frames  median %6.2f ms  p95 %6.2f  p99 %6.2f  max %6.1f  >50 ms %3ld  "
                        "%6.1f fps  game/wall %s %%  cpu %5.2f ms  3D at %s\n",
                        row.first.c_str(), v.size(), pct(0.5), pct(0.95), pct(0.99), worst(v), over50(v), fps,
                        pace, 1000.0 * s.cpu / static_cast<double>(v.size()), scale);
            if (row.first != kNothingDrawn && row.first != "loading" && fps < slowestFps) {
                slowestFps = fps;
                slowest = &row;
            }
        }
        std::vector<std::pair<std::string, const Screen*>> ways;
        for (const auto& [name, t] : transitions_)
            ways.emplace_back(name, &t);
        std::sort(ways.begin(), ways.end(),
                  [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
        double worstWay = 0;
        long overWays = 0;
        std::string worstName;
        for (const auto& [name, t] : ways) {
            std::printf("transition %-58s worst frame %6.1f ms  >50 ms %3ld\n", name.c_str(), worst(t->ms),
                        over50(t->ms));
            overWays += over50(t->ms);
            if (worst(t->ms) > worstWay) {
                worstWay = worst(t->ms);
                worstName = name;
            }
        }
        std::printf("transitions: worst frame %.1f ms (%s), %ld frames over 50 ms\n", worstWay,
                    worstName.c_str(), overWays);
        std::printf("blurred frames %d, smoothed frames %d, shadowed frames %d, most particles %d, most "
                    "triangles in a "
                    "race frame %lld\n",
                    blurred_, smoothed_, shadowed_, particles_, triangles_);
        reportPace(wall);
        std::printf("peak RSS %.1f MB\n", peakRssMb());
        if (slowest) std::printf("slowest screen: %s %.1f fps\n", slowest->first.c_str(), slowestFps);
    }

    static constexpr const char* kRace = "race";
    static constexpr const char* kBoost = "race, boosting (blur + particles)";
    static constexpr const char* kNothingDrawn = "race, nothing drawn";

private:
    GameHost& host_;
    Engine& e_;
    DesktopDoor& door_;
    WindowLoop loop_;
    float seconds_;
    std::string shots_;
    std::string framesDir_; // HT_BENCH_FRAMES: where each screen's frames are written, if anywhere
    std::string stepFor_;   // the screen the next frame's game step counts for
    std::map<std::string, Screen> screens_;
    std::map<std::string, bool> shot_;
    std::string lastLabel_;
    double labelTime_ = 0;
    // The change of screen being followed: from, into (empty: none), its frames so far.
    std::string from_, into_;
    std::vector<double> intoMs_;
    double intoTime_ = 0, lastMs_ = 0;
    std::map<std::string, Screen> transitions_;
    std::optional<Clock::time_point> advertSince_;
    double gameSeconds_ = 0; // given to the game by the loop, over every frame of it
    int blurred_ = 0, smoothed_ = 0, shadowed_ = 0, particles_ = 0;
    long long triangles_ = 0;
};

int run(float seconds, double minutes, bool vsync, const std::string& shots) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    MemoryStore store;
    HostOptions hostOptions;
    hostOptions.autopilot = true;
    GameHost host(store, hostOptions);
    DesktopOptions options;
    options.window.width = 1280;
    options.window.height = 720;
    options.window.vsync = vsync;
    std::unique_ptr<DesktopDoor> door;
    try {
        door = std::make_unique<DesktopDoor>(host, options);
    } catch (const DesktopError& err) {
        std::fprintf(stderr, "bench_desktop: %s\n", err.what());
        return 1;
    }
    std::printf("video driver %s, GL renderer %s, %dx%d, %s\n", SDL_GetCurrentVideoDriver(),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), door->window().pixelWidth(),
                door->window().pixelHeight(), vsync ? "paced to the display" : "unpaced");
    if (!shots.empty()) std::filesystem::create_directories(shots);
    Walk walk(host, *door, seconds, shots);
    const auto start = Clock::now();
    bool ok = walk.round(true);
    int rounds = 1;
    std::printf("round %d: RSS %.1f MB after %.0f s\n", rounds, rssMb(),
                std::chrono::duration<double>(Clock::now() - start).count());
    while (ok && std::chrono::duration<double>(Clock::now() - start).count() < minutes * 60.0) {
        ok = walk.round(false);
        ++rounds;
        std::printf("round %d: RSS %.1f MB after %.0f s\n", rounds, rssMb(),
                    std::chrono::duration<double>(Clock::now() - start).count());
    }
    walk.report(std::chrono::duration<double>(Clock::now() - start).count());
    return ok ? 0 : 1;
}

} // namespace
} // namespace ht

int main(int argc, char** argv) {
    float seconds = 3;
    double minutes = 0;
    bool vsync = false;
    std::string shots;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) {
            seconds = std::max(0.5f, static_cast<float>(std::atof(argv[++i])));
        } else if (a == "--minutes" && i + 1 < argc) {
            minutes = std::max(0.0, std::atof(argv[++i]));
        } else if (a == "--vsync") {
            vsync = true;
        } else if (a == "--shots" && i + 1 < argc) {
            shots = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: bench_desktop [--seconds S] [--minutes M] [--vsync] [--shots DIR]\n");
            return 2;
        }
    }
    return ht::run(seconds, minutes, vsync, shots);
}
