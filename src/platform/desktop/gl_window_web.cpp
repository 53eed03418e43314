// The window of the browser build: SDL2's canvas with a WebGL2 (OpenGL ES 3.0) context. The
// browser paces the frames (the emscripten main loop runs once per animation frame) and shows
// each one when the frame's code returns, so swapping only hands the frame over.
#ifdef __EMSCRIPTEN__
#include "platform/desktop/gl_window.h"

#include <SDL.h>
#include <emscripten.h>
#include <epoxy/gl.h>

namespace ht {

namespace {
std::string sdlError(const char* step) {
    return std::string("hangtime: ") + step + ": " + SDL_GetError();
}
} // namespace

GlWindow::GlWindow(const WindowOptions& options) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Keys the page should keep (F5, F12, Ctrl+R) stay the browser's.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw DesktopError(sdlError("cannot start SDL video"));
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // Resizable: the canvas follows its CSS size, which fills the page.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
    if (!window_) {
        std::string msg = sdlError("cannot make the canvas");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw DesktopError(msg);
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        std::string msg = sdlError("cannot create a WebGL2 context");
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw DesktopError(msg);
    }
    SDL_GL_MakeCurrent(window_, context_);
    vsyncWanted_ = options.vsync;
}

GlWindow::~GlWindow() {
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

// The page puts itself fullscreen (webpage/page.js, which also answers F11 before the game
// sees it), so the canvas keeps filling it and is drawn at the screen's own size.
EM_JS(void, pageToggleFullscreen, (), {
    if (Module.htToggleFullscreen) Module.htToggleFullscreen();
});

void GlWindow::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    pageToggleFullscreen();
}

void GlWindow::readRefreshRate() {}

int GlWindow::pacing() const {
    return vsyncWanted_ ? 1 : 0;
}

void GlWindow::swap() {
    SDL_GL_SwapWindow(window_);
    swappedAt_ = Clock::now();
}

void GlWindow::frameBegins() {
    // Between the end of one frame's code and the start of the next, the page waits for the
    // browser's next animation frame.
    idle_ = vsyncWanted_ && swappedAt_ != Clock::time_point{}
                ? std::chrono::duration<double>(Clock::now() - swappedAt_).count()
                : 0.0;
}

void GlWindow::waitForFrame(void*) {}

void GlWindow::pace() {}

} // namespace ht

#endif // __EMSCRIPTEN__
