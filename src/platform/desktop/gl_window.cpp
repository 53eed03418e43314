#include "platform/desktop/gl_window.h"

// The browser build has its own window: gl_window_web.cpp.
#ifndef __EMSCRIPTEN__

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#ifdef __linux__
#include <dirent.h>
#include <sched.h>
#include <sys/types.h>

#include <fstream>
#endif

namespace ht {

namespace {
std::string sdlError(const char* step) {
    return std::string("hangtime: ") + step + ": " + SDL_GetError();
}

// Mesa's software renderer draws a frame on threads of its own, one per core the game may use,
// and waits for the last of them. Woken together, two of them can land on one core and take
// turns there while another core idles, for tens of milliseconds: on two cores the frame takes
// twice as long, on eight a seventh longer. On two or three cores each is kept to a core of its
// own, so they always run side by side; on more the scheduler keeps them, as a thread held to
// a core that other work also wants would hold up the frame, while a free core was there to
// take it. HT_RASTER_CORES=1 keeps them a core each whatever the count, 0 never.
void spreadRasterThreads() {
#ifdef __linux__
    constexpr std::size_t kMostCores = 3;
    bool always = false;
    if (const char* v = std::getenv("HT_RASTER_CORES")) {
        if (std::strcmp(v, "0") == 0) return;
        always = std::strcmp(v, "1") == 0;
        if (!always && std::strcmp(v, "auto") != 0)
            std::fprintf(stderr,
                         "hangtime: HT_RASTER_CORES=%s is not 0 (left to the scheduler), 1 (a core each) or "
                         "auto; a core each on up to %zu cores\n",
                         v, kMostCores);
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer || !std::strstr(renderer, "llvmpipe")) return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    std::vector<int> cores;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cores.push_back(c);
    if (cores.size() < 2 || (!always && cores.size() > kMostCores)) return;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return;
    while (const dirent* e = readdir(dir)) {
        const int tid = std::atoi(e->d_name);
        if (tid <= 0) continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        int index = -1;
        if (std::sscanf(name.c_str(), "llvmpipe-%d", &index) != 1 || index < 0) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cores[static_cast<std::size_t>(index) % cores.size()], &one);
        sched_setaffinity(tid, sizeof one, &one); // no harm done if refused
    }
    closedir(dir);
#endif
}
} // namespace

GlWindow::GlWindow(const WindowOptions& options) {
    // Keep the game running when the window loses focus or is minimised to the taskbar.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Touch is delivered as finger events; mouse events synthesised from them would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw DesktopError(sdlError("cannot start SDL video"));
    // Without a display SDL falls back to a driver that shows nothing; that is only wanted when
    // asked for by name (SDL_VIDEODRIVER=offscreen for tests and screenshots).
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string chosen = driver ? driver : "";
    if (!SDL_getenv("SDL_VIDEODRIVER") && (chosen == "offscreen" || chosen == "dummy" || chosen == "evdev")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw DesktopError("hangtime: no display found");
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
    if (!window_) {
        std::string msg = sdlError("cannot open a window");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw DesktopError(msg);
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        std::string msg = sdlError("cannot create an OpenGL 3.3 core context");
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw DesktopError(msg);
    }
    SDL_GL_MakeCurrent(window_, context_);
    vsyncWanted_ = options.vsync;
    if (vsyncWanted_) {
        // Adaptive first: a late frame is shown at once instead of waiting a whole refresh.
        if (SDL_GL_SetSwapInterval(-1) == 0)
            swapInterval_ = -1;
        else if (SDL_GL_SetSwapInterval(1) == 0)
            swapInterval_ = 1;
        else
            sleepPacing_ = true;
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    readRefreshRate();
    if (epoxy_gl_version() < 33) {
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw DesktopError("hangtime: the OpenGL driver offers version " +
                           std::to_string(epoxy_gl_version()) + ", 33 or newer is needed");
    }
    spreadRasterThreads();
}

GlWindow::~GlWindow() {
    if (inFlight_) glDeleteSync(static_cast<GLsync>(inFlight_));
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int GlWindow::pixelWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int GlWindow::pixelHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void GlWindow::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    readRefreshRate();
}

void GlWindow::readRefreshRate() {
    SDL_DisplayMode mode{};
    refreshKnown_ = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0;
    if (!refreshKnown_) {
        const int display = SDL_GetWindowDisplayIndex(window_);
        refreshKnown_ =
            display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0;
    }
    refreshHz_ = refreshKnown_ ? static_cast<double>(mode.refresh_rate) : 60.0;
}

int GlWindow::pacing() const {
    if (!vsyncWanted_) return 0;
    return sleepPacing_ ? 2 : swapInterval_;
}

void GlWindow::swap() {
    const auto t0 = Clock::now();
    SDL_GL_SwapWindow(window_);
    const auto t1 = Clock::now();
    // The fence marks the end of this frame; flushing hands the frame to the driver now, so it
    // draws while the next frame's game logic runs.
    GLsync done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    if (inFlight_) waitForFrame(inFlight_);
    inFlight_ = done;
    const auto t2 = Clock::now();
    pace();
    // A swap with vsync waits for the display; the wait for the frame before is the frame's own.
    const bool swapWaits = vsyncWanted_ && swapInterval_ != 0 && !sleepPacing_;
    idle_ = std::chrono::duration<double>((swapWaits ? t1 - t0 : Clock::duration{}) + (Clock::now() - t2))
                .count();
}

void GlWindow::frameBegins() {}

void GlWindow::waitForFrame(void* fence) {
    auto sync = static_cast<GLsync>(fence);
    // A driver that never signals (a lost device) must not hang the game: after two seconds
    // the frame counts as done.
    constexpr GLuint64 kStep = 100'000'000; // ns
    for (int i = 0; i < 20; ++i) {
        const GLenum r = glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, kStep);
        if (r != GL_TIMEOUT_EXPIRED) break;
    }
    glDeleteSync(sync);
}

void GlWindow::pace() {
    if (!vsyncWanted_) return;
    const auto now = Clock::now();
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / refreshHz_));
    if (!sleepPacing_) {
        // Swaps that come back far faster than the display refreshes do not wait for it (a
        // software driver, a virtual display): from then on the frames are paced by sleeping.
        if (probeFrames_ == 0) probeStart_ = now;
        if (++probeFrames_ < 30) return;
        const double seconds = std::chrono::duration<double>(now - probeStart_).count();
        const double limit = refreshHz_ * (refreshKnown_ ? 1.5 : 4.0);
        probeFrames_ = 0;
        if (seconds <= 0 || 29.0 / seconds <= limit) return;
        sleepPacing_ = true;
        nextDue_ = now + period;
        return;
    }
    // Due times a period apart; a frame that ran long starts the count afresh instead of
    // rushing the next ones to catch up.
    if (nextDue_ == Clock::time_point{} || now > nextDue_ + period) {
        nextDue_ = now + period;
        return;
    }
    std::this_thread::sleep_until(nextDue_);
    nextDue_ += period;
}

} // namespace ht

#endif // __EMSCRIPTEN__
