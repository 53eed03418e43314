#pragma once
// The SDL2 window and its OpenGL 3.3 core context. With SDL_VIDEODRIVER=offscreen this is a
// real GL context (EGL) with no display, which the tests and benchmarks use.
#include <chrono>
#include <stdexcept>
#include <string>

struct SDL_Window;

namespace ht {

// A window or context that could not be had; what() says which step failed and why.
class DesktopError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WindowOptions {
    int width = 1280;
    int height = 720;
    // Paced to the display: adaptive vsync where the driver has it, plain vsync otherwise, and
    // a sleep to the display's rate where swapping does not wait (software drivers, no
    // display). Off: frames as fast as they can be drawn (screenshots, benchmarks).
    bool vsync = true;
    bool hidden = false;
    std::string title = "Hangtime";
};

class GlWindow {
public:
    explicit GlWindow(const WindowOptions& options); // throws DesktopError
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    [[nodiscard]] SDL_Window* sdl() const { return window_; }
    [[nodiscard]] void* context() const { return context_; }
    // Size of the drawable in pixels (differs from the window size on high-density screens).
    [[nodiscard]] int pixelWidth() const;
    [[nodiscard]] int pixelHeight() const;
    [[nodiscard]] bool fullscreen() const { return fullscreen_; }
    void toggleFullscreen();
    // Shows the frame. At most one frame stays queued in the driver: the swap waits until the
    // frame before this one is done, so a driver whose swap does not throttle (the offscreen
    // one) cannot pile up frames and their memory. Then paces to the display when asked.
    void swap();

    // Frames handed to the driver and not yet known to be done (0 or 1 between swaps).
    [[nodiscard]] int framesInFlight() const { return inFlight_ ? 1 : 0; }
    // How the frames are paced: 0 none, 1 vsync, -1 adaptive vsync, 2 sleeping to the
    // display's rate (vsync asked for but the swap does not wait).
    [[nodiscard]] int pacing() const;
    [[nodiscard]] double refreshRate() const { return refreshHz_; }
    // A new frame's work begins (its events are next).
    void frameBegins();
    // How long the last frame waited for the display rather than for its own work: the swap's
    // wait for the refresh and the pacing sleep (on the web, the browser's wait for its next
    // animation frame). 0 when unpaced.
    [[nodiscard]] double lastIdleSeconds() const { return idle_; }

private:
    void waitForFrame(void* fence);
    void pace();
    void readRefreshRate();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
    bool vsyncWanted_ = false;
    int swapInterval_ = 0;
    double refreshHz_ = 60;
    bool refreshKnown_ = false;
    void* inFlight_ = nullptr; // the fence after the last frame handed over
    // Pacing by sleep, once the swaps are seen not to wait for the display.
    bool sleepPacing_ = false;
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextDue_{};
    Clock::time_point probeStart_{};
    int probeFrames_ = 0;
    double idle_ = 0;
    Clock::time_point swappedAt_{}; // when the last swap returned
};

} // namespace ht
