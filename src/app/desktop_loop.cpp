/*
 * Turns one window frame at a time: events, the caller's check, a game frame over the time since
 * the last one, then the swap. Clock readings between these stages supply both the game's step and
 * the hitch log.
 */
#include "app/desktop_loop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ht {

WindowLoop::WindowLoop(DesktopDoor& door) : door_(door), last_(Clock::now()) {
    if (const char* log = std::getenv("HT_HITCH_LOG")) {
        char* end = nullptr;
        const double ms = std::strtod(log, &end);
        // strtod leaves end at the start when it finds no number; that, zero and negative values
        // all give 50 ms, stored as 0.05 s.
        hitchLog_ = (end != log && ms > 0 ? ms : 50.0) / 1000.0;
    }
}

bool WindowLoop::step(const Hooks& hooks) {
    const auto t0 = Clock::now();
    if (!door_.pollEvents()) return false;
    if (hooks.beforeFrame && !hooks.beforeFrame()) return false;
    const auto now = Clock::now();
    lastFrame_ = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    // After a stall of 0.25 s the game gets 0.1, while lastFrame_ keeps the real 0.25.
    lastStep_ = std::clamp(static_cast<float>(lastFrame_), 0.0f, kMaxFrameSeconds);
    const std::string before = hitchLog_ ? door_.host().engine().sceneName() : std::string();
    // Nobody reads the picture before the swap: a frame that changes scene may show early.
    door_.setEarlyPresent(!hooks.beforeSwap);
    door_.frame(lastStep_);
    const auto t1 = Clock::now();
    if (hooks.beforeSwap) hooks.beforeSwap();
    door_.present();
    const auto t2 = Clock::now();
    ++frames_;
    parts_.events = std::chrono::duration<double>(now - t0).count();
    parts_.draw = door_.lastDrawSeconds();
    // Drawing happens inside frame(), so it is taken off: 12 ms with 8 spent drawing leaves 4 for
    // the game.
    parts_.game = std::max(0.0, std::chrono::duration<double>(t1 - now).count() - parts_.draw);
    parts_.swap = std::chrono::duration<double>(t2 - t1).count();
    if (hitchLog_ && parts_.total() > *hitchLog_) {
        const std::string& after = door_.host().engine().sceneName();
        std::fprintf(
            stderr,
            "hitch: frame %lld took %.1f ms in %s%s%s (events %.1f, game %.1f, draw %.1f, swap %.1f)\n",
            frames_, parts_.total() * 1000, before.c_str(), after != before ? " -> " : "",
            after != before ? after.c_str() : "", parts_.events * 1000, parts_.game * 1000,
            parts_.draw * 1000, parts_.swap * 1000);
    }
    return true;
}

} // namespace ht
