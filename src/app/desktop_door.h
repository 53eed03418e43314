#pragma once
// One window on one game: the SDL2 window, the 3D renderer, the widgets, the advert overlay,
// the audio mixer and the input mapping around a GameHost. The real loop (runDesktop), the
// offscreen tests and the benchmark all drive the game through this class.
#include <SDL_events.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/desktop_warmup.h"
#include "platform/desktop/ad_overlay.h"
#include "platform/desktop/audio_mixer.h"
#include "platform/desktop/gl_window.h"
#include "platform/desktop/input_map.h"
#include "platform/desktop/key_bindings.h"
#include "platform/desktop/scene_renderer.h"
#include "platform/desktop/widget_renderer.h"
#include "scenes/game_host.h"

namespace ht {

// The object whose sound source plays when a button is clicked.
inline constexpr std::string_view kClickSoundObject = "UiSound";
inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct DesktopOptions {
    WindowOptions window;
    bool audio = true;
    std::string fontPath = kDefaultFontPath;
    // The 3D scene's pixel budget (0: the whole window; see SceneRenderer::setPixelBudget).
    long long scenePixels = 0;
};

struct Screenshot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba; // rows top to bottom
    [[nodiscard]] std::array<std::uint8_t, 4> at(int x, int y) const;
};

class DesktopDoor {
public:
    // Throws DesktopError when no window or GL 3.3 context can be had.
    DesktopDoor(GameHost& host, DesktopOptions options);
    ~DesktopDoor();
    DesktopDoor(const DesktopDoor&) = delete;
    DesktopDoor& operator=(const DesktopDoor&) = delete;

    // Handles the window's pending events; false once the player closed the window.
    bool pollEvents();
    void handleEvent(const SDL_Event& e);
    // One game frame of `dt` real seconds, drawn; the picture stays in the back buffer until
    // present().
    void frame(float dt);
    // Shows the frame; done already when the frame asked for another scene (see
    // setEarlyPresent).
    void present();
    // With this on, a frame that asks for another scene is shown before that scene is built
    // (the loading screen it drew stays up while the build runs, instead of the screen before
    // it). Off while someone reads the pictures before present() (capture()).
    void setEarlyPresent(bool on) { earlyPresent_ = on; }
    // The picture of the last frame (call before present()).
    [[nodiscard]] Screenshot capture() const;
    // A one-line notice drawn over the game along the top of the window (empty: none), for
    // trouble the player should know about, such as progress that cannot be saved.
    void setNotice(std::string text) { notice_ = std::move(text); }
    // The window's safe area in window pixels (the edges a notch, rounded corners or a home bar
    // take), which anchored widgets keep out of; the platform's door calls it whenever the
    // insets change (the browser page from CSS env(safe-area-inset-*)). HT_SAFE_AREA=l,t,r,b
    // in the environment overrides it, for trying a layout on a plain window.
    void setSafeArea(const SafeArea& windowPixels);
    [[nodiscard]] const SafeArea& safeArea() const { return widgets_->safeArea(); }

    // Pointer at window coordinates (mouse, or finger `finger` >= 0).
    void pointerDown(float x, float y, std::int64_t finger = -1);
    void pointerMove(float x, float y, std::int64_t finger = -1);
    void pointerUp(float x, float y, std::int64_t finger = -1);
    void keyEvent(int scancode, bool down);

    [[nodiscard]] GlWindow& window() { return *window_; }
    [[nodiscard]] const SceneStats& sceneStats() const { return scene_->stats(); }
    [[nodiscard]] const CanvasFrame& canvas() const { return widgets_->frame(); }
    [[nodiscard]] AudioMixer& mixer() { return *mixer_; }
    [[nodiscard]] const std::vector<WidgetBox>& widgetBoxes() const { return widgets_->boxes(); }
    // The widgets laid out again now: safe between frames, after a scene change took the
    // objects of the last layout away.
    [[nodiscard]] const std::vector<WidgetBox>& widgetBoxesNow();
    // Window-pixel centre of the widget on the active object `name`, if it is laid out.
    [[nodiscard]] std::optional<Vec2> widgetCentre(std::string_view name);
    [[nodiscard]] bool advertShowing() const;
    // Frames without drawing (tests and tools fast-forwarding); drawing is on by default.
    void setDrawing(bool on) { drawing_ = on; }
    [[nodiscard]] GameHost& host() { return host_; }
    // Whether work is still to be done ahead behind the start-up title card.
    [[nodiscard]] bool warmingUp() const { return warmup_ != nullptr; }
    // Real seconds the last frame() spent drawing (the 3D scene and the widgets, not the swap);
    // the rest of it was the game's logic, physics and scene loads.
    [[nodiscard]] double lastDrawSeconds() const { return drawSeconds_; }

private:
    class DrawSystem;
    struct Touch {
        Weak<Component> target; // Button or Slider
        bool slider = false;
        bool world = false; // went down on the open 3D view: drags the camera
    };
    void draw();
    void drawTitleCard();
    void drawNotice();
    void dragSlider(Slider& s, Vec2 canvasPoint);
    void slideFinger(Touch& t, Vec2 canvasPoint);
    void releaseControls();
    // The player's stored window and picture settings, applied when they change.
    void applySettings();
    void playClick();
    [[nodiscard]] AdService* ads() const;

    GameHost& host_;
    DesktopOptions options_;
    std::unique_ptr<GlWindow> window_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<WidgetRenderer> widgets_;
    std::unique_ptr<AudioMixer> mixer_;
    std::unique_ptr<DrawSystem> drawSystem_;
    // Work done ahead behind the start-up title card (gone once done), and the title cards shown.
    std::unique_ptr<DesktopWarmup> warmup_;
    int titleCards_ = 0;
    AdOverlay overlay_;
    ControlState controls_;
    DrivingInputMapper mapper_;
    KeyBindings bindings_;
    std::unordered_map<std::int64_t, Touch> touches_;
    std::vector<SDL_GameController*> pads_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool sceneChanged_ = false;
    bool quit_ = false;
    bool drawing_ = true;
    double drawSeconds_ = 0;
    bool earlyPresent_ = false, presented_ = false;
    std::string notice_;
    bool safeAreaFixed_ = false; // HT_SAFE_AREA gave it
    std::uint64_t settingsSeen_ = ~std::uint64_t{0};
    SceneRenderer::Quality quality_; // as last applied (the renderer starts automatic)
    float lastPointerX_ = 0, lastPointerY_ = 0;
};

// Writes an RGBA picture as PNG: to a file of its own in the same folder, every write and the
// close checked, synced, then renamed over `file`, which must be absent or a regular file.
// False, with `why` set to the reason, when anything else lies at `file` (a link, a device, a
// pipe, a folder) or the writing fails; `file` is then left as it was and nothing
// half-written remains.
bool writePng(const std::filesystem::path& file, const Screenshot& shot, std::string* why = nullptr);

} // namespace ht
