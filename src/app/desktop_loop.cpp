#include "app/desktop_loop.h"

#include <algorithm>

namespace ht {

WindowLoop::WindowLoop(DesktopDoor& door) : door_(door), last_(Clock::now()) {}

bool WindowLoop::step(const Hooks& hooks) {
    if (!door_.pollEvents()) return false;
    if (hooks.beforeFrame && !hooks.beforeFrame()) return false;
    const auto now = Clock::now();
    lastFrame_ = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    lastStep_ = std::clamp(static_cast<float>(lastFrame_), 0.0f, kMaxFrameSeconds);
    door_.frame(lastStep_);
    if (hooks.beforeSwap) hooks.beforeSwap();
    door_.present();
    ++frames_;
    return true;
}

} // namespace ht
