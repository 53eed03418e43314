#pragma once
// The SDL2 window and its OpenGL 3.3 core context. With SDL_VIDEODRIVER=offscreen this is a
// real GL context (EGL) with no display, which the tests and benchmarks use.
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
    void swap();

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
};

} // namespace ht
