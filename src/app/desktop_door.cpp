/*
 * Connects the engine to a window: SDL events go in as controls, pointer input and widget presses,
 * and each frame comes out as a picture and sound. pollEvents feeds handleEvent, which updates
 * controls_, mapper_ and touches_. frame() then applies pending scene and settings changes and
 * runs the engine, which calls back into draw() through DrawSystem. present() puts the picture up,
 * unless draw() already did so ahead of a scene load. An advert on the screen gets pointer and
 * Back input first and holds back new driving input until it is gone.
 */
#include "app/desktop_door.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "gameplay/race_pause.h"
#include "platform/audio/audio.h"
#include "platform/core/file_replace.h"
#include "platform/store/progress_store.h"
#include "state/keys.h"

namespace ht {

// Registered with the engine so that the door's drawing happens inside engine.frame(). It holds a
// plain reference, so the door must remove it before going away.
class DesktopDoor::DrawSystem : public EngineSystem {
public:
    explicit DrawSystem(DesktopDoor& door) : door_(door) {}
    void draw() override { door_.draw(); }

private:
    DesktopDoor& door_;
};

// Pixels are stored row by row from the top, four bytes each. At width 4, pixel (1, 2) starts at
// byte (2 * 4 + 1) * 4 = 36. Outside the picture the result is transparent black.
std::array<std::uint8_t, 4> Screenshot::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// The window comes first because it makes the GL context the two renderers draw with. The draw
// system and the scene callback come last, once everything they reach exists.
DesktopDoor::DesktopDoor(GameHost& host, DesktopOptions options) : host_(host), options_(std::move(options)) {
    window_ = std::make_unique<GlWindow>(options_.window);
    scene_ = std::make_unique<SceneRenderer>();
    scene_->setPixelBudget(options_.scenePixels);
    // Paced to a display slower than 60 Hz, its period is what a frame may take.
    if (options_.window.vsync) scene_->setFrameBudget(1.0 / std::clamp(window_->refreshRate(), 30.0, 60.0));
    widgets_ = std::make_unique<WidgetRenderer>(window_->sdl(), window_->context(), options_.fontPath);
    // A valid value from the environment wins for the whole run: safeAreaFixed_ makes later
    // setSafeArea calls do nothing. A malformed one is reported and leaves the area open to those
    // calls.
    if (const char* env = std::getenv("HT_SAFE_AREA"); env && *env) {
        if (auto safe = parseSafeArea(env)) {
            widgets_->setSafeArea(*safe);
            safeAreaFixed_ = true;
        } else {
            std::cerr << "hangtime: HT_SAFE_AREA=\"" << env
                      << "\" is not four pixel counts left,top,right,bottom (e.g. 0,88,0,68); ignored\n";
        }
    }
    mixer_ = std::make_unique<AudioMixer>(options_.audio);
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_IsGameController(i))
                if (SDL_GameController* pad = SDL_GameControllerOpen(i)) pads_.push_back(pad);
    // A touch screen (or a window held upright, as a phone's is) starts with the on-screen
    // driving controls; the first key or pad input hides them, the next touch brings them back.
    host_.engine().input().setTouchInUse(SDL_GetNumTouchDevices() > 0 ||
                                         window_->pixelHeight() > window_->pixelWidth());
    // A positive code is a bound key and is named directly. Otherwise the control's default key is
    // named, and an index outside the bindable controls, negative ones included, gives "?".
    host_.engine().input().setKeyNamer([](int code, int control) {
        if (code > 0) return scancodeName(code);
        const auto i = static_cast<std::size_t>(control);
        return i < kBindableControls.size() ? scancodeName(KeyBindings::defaultKey(kBindableControls[i]))
                                            : "?";
    });
    if (DesktopWarmup::wanted()) warmup_ = std::make_unique<DesktopWarmup>();
    drawSystem_ = std::make_unique<DrawSystem>(*this);
    host_.engine().addSystem(*drawSystem_);
    // The engine keeps the callback and may outlive the door. The destructor drops alive_, so a
    // later scene change finds the weak pointer expired and does not touch `this`.
    std::weak_ptr<bool> alive = alive_;
    host_.engine().onSceneChanged([this, alive](const std::string&, double) {
        if (!alive.expired()) sceneChanged_ = true;
    });
}

// Leaves the engine first so that no draw reaches a door half torn down. The renderers then go
// before the window, because their GL objects need its context.
DesktopDoor::~DesktopDoor() {
    host_.engine().removeSystem(*drawSystem_);
    alive_.reset();
    for (SDL_GameController* pad : pads_)
        SDL_GameControllerClose(pad);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    mixer_.reset();
    widgets_.reset();
    scene_.reset();
    window_.reset();
}

void DesktopDoor::setSafeArea(const SafeArea& windowPixels) {
    if (!safeAreaFixed_) widgets_->setSafeArea(windowPixels);
}

AdService* DesktopDoor::ads() const {
    return host_.engine().service<AdService>();
}

bool DesktopDoor::advertShowing() const {
    return AdOverlay::showing(ads());
}

// Empties the whole queue, so a frame sees all input that arrived before it. Once a quit event has
// come, this and later calls return false.
bool DesktopDoor::pollEvents() {
    window_->frameBegins();
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handleEvent(e);
    return !quit_;
}

// Turns one SDL event into input. Finger positions arrive as fractions of the window, so they are
// multiplied by its size: 0.5 across a window 1280 wide is x = 640, the same units the mouse
// events use.
void DesktopDoor::handleEvent(const SDL_Event& e) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_->sdl(), &ww, &wh);
    switch (e.type) {
    case SDL_QUIT:
        quit_ = true;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
            e.window.event == SDL_WINDOWEVENT_HIDDEN) {
            // The key-up events may go to another window from here on, so whatever is held is let
            // go now.
            releaseControls();
            // A player who looks away finds the race waiting.
            for (RacePause* pause : host_.engine().findComponents<RacePause>())
                pause->pause();
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Repeats from a held key are dropped; they would look like fresh presses.
        if (!e.key.repeat) keyEvent(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEBUTTONDOWN:
        // SDL also sends made-up mouse events for touches. Those are skipped here and in the two
        // cases below, because the finger events already cover them.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            pointerDown(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            pointerUp(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
            pointerMove(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        break;
    case SDL_MOUSEWHEEL:
        host_.engine().input().addScroll(static_cast<float>(e.wheel.y) * 0.1f);
        break;
    case SDL_FINGERDOWN:
        pointerDown(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh),
                    e.tfinger.fingerId);
        break;
    case SDL_FINGERMOTION:
        pointerMove(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh),
                    e.tfinger.fingerId);
        break;
    case SDL_FINGERUP:
        pointerUp(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh),
                  e.tfinger.fingerId);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(pad);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        // For a removal, `which` is the joystick's instance id and not a device index, so each
        // open pad is asked for its id. The loop must end after the erase, which invalidates the
        // iterator.
        for (auto it = pads_.begin(); it != pads_.end(); ++it)
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
                SDL_GameControllerClose(*it);
                pads_.erase(it);
                // A pad that was pulled out sends no button releases, so its held controls would
                // otherwise stay down.
                releaseControls();
                break;
            }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        auto c = controlForGamepadButton(e.cbutton.button);
        if (!c) break;
        const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        if (down) host_.engine().input().setTouchInUse(false);
        // Back acts on the press alone and is not kept in controls_. An advert gets the first
        // chance to use it.
        if (*c == Control::Back) {
            if (down && !AdOverlay::back(ads())) mapper_.apply(host_.engine(), Control::Back, +1);
            break;
        }
        // The state is recorded even during an advert. Only the mapper is held back, and frame()
        // passes it controls_ through refresh() once the advert is gone.
        int edge = controls_.set(*c, ControlState::Source::GamepadButton, down);
        if (!advertShowing()) mapper_.apply(host_.engine(), *c, edge);
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.caxis.which);
        if (!pad) break;
        auto axis = [&](SDL_GameControllerAxis a) {
            // Scales the raw 16-bit value to about -1 to 1, so 16384 becomes roughly 0.5.
            return static_cast<float>(SDL_GameControllerGetAxis(pad, a)) / 32767.0f;
        };
        // Only a push past 35 percent, about 11468 of 32767, counts as using the pad. The slight
        // drift of a resting stick must not hide the touch controls.
        if (std::fabs(static_cast<float>(e.caxis.value)) > 0.35f * 32767.0f)
            host_.engine().input().setTouchInUse(false);
        // All three axes are read again on each motion event, whichever one moved, so setSticks
        // gets one complete state and returns the controls whose state changed.
        for (auto [c, edge] :
             controls_.setSticks(axis(SDL_CONTROLLER_AXIS_LEFTX), axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT),
                                 axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT)))
            if (!advertShowing()) mapper_.apply(host_.engine(), c, edge);
        // Steering also gets the stick's exact position, beside the on and off changes applied
        // above.
        if (!advertShowing()) mapper_.steerStick(host_.engine(), axis(SDL_CONTROLLER_AXIS_LEFTX));
        break;
    }
    default:
        break;
    }
}

// Handles one key change in a fixed order: a setting waiting for a key takes it first, then the
// engine's own key state is updated, then the player's bindings are looked up. The first step
// returns early, so binding a key does not also trigger what that key does.
void DesktopDoor::keyEvent(int scancode, bool down) {
    Engine& engine = host_.engine();
    // The settings wait for a key to bind: it is theirs (Escape gives up).
    if (down && engine.input().catchingKey()) {
        const bool giveUp = KeyBindings::fixedKey(scancode);
        // Code 0 with an empty name tells the settings that the player gave up.
        engine.input().deliverKey(giveUp ? 0 : scancode, giveUp ? std::string() : scancodeName(scancode));
        return;
    }
    // Set whether or not the key is bound to a control, so one key can act in both ways.
    if (auto k = engineKeyForScancode(scancode)) engine.input().setKey(*k, down);
    auto c = bindings_.control(scancode);
    if (!c) return;
    // Fullscreen and Back are not driving, so using them leaves the on-screen controls where they
    // are.
    if (down && *c != Control::Fullscreen && *c != Control::Back) engine.input().setTouchInUse(false);
    if (*c == Control::Fullscreen) {
        if (down) {
            window_->toggleFullscreen();
            // Kept, as the settings' switch keeps it.
            if (auto* s = engine.service<ProgressStore>())
                s->setInt(keys::WindowMode, window_->fullscreen() ? 1 : 0);
            // No real change count comes near this value, so applySettings reads all the settings
            // again on the next frame.
            settingsSeen_ = ~std::uint64_t{0};
        }
        return;
    }
    if (*c == Control::Back) {
        if (down && !AdOverlay::back(ads())) mapper_.apply(engine, Control::Back, +1);
        return;
    }
    int edge = controls_.set(*c, ControlState::Source::Keyboard, down);
    // Only presses wait. A release goes through during the advert, so a control held when it
    // appeared does not stay down.
    if (advertShowing() && edge > 0) return; // pressed once the advert is gone (refresh)
    mapper_.apply(engine, *c, edge);
}

// Decides what a press belongs to and records it in touches_ under its finger, with a negative id
// for the mouse. The order is advert, open 3D view, slider, button. The later moves and the
// release act on that record and do not decide again.
void DesktopDoor::pointerDown(float x, float y, std::int64_t finger) {
    Engine& engine = host_.engine();
    const Vec2 c = widgets_->frame().toCanvas({x, y});
    engine.input().setPointerPosition(c.x, c.y);
    lastPointerX_ = c.x;
    lastPointerY_ = c.y;
    if (finger >= 0) engine.input().setTouchInUse(true);
    // No touch is recorded for a press the advert takes, so its release will not click a button
    // underneath.
    if (AdOverlay::pointerDown(ads(), c, widgets_->frame().size)) return;
    // The boxes must match the widgets as they are now, since the engine may have moved or hidden
    // some after the last layout.
    widgets_->relayout(engine);
    if (widgetAt(widgets_->boxes(), c) < 0) {
        // Down on the open 3D view: the drag turns the camera round, finger or mouse alike,
        // from where it went down (the mouse's travel to get there earlier in the frame does not
        // count as dragging).
        touches_[finger] = Touch{{}, false, true};
        engine.input().dropMouseDelta();
        engine.input().setPointer(true);
        return;
    }
    // Down on a widget (a slider, a button, a panel): the drag is the widget's, not the camera's.
    const int i = hitTest(widgets_->boxes(), c);
    // A box lies under the pointer but none takes the press. Nothing is recorded, so the drag
    // turns no camera and moves no widget.
    if (i < 0) return;
    GameObject* o = widgets_->boxes()[static_cast<std::size_t>(i)].object;
    if (Slider* s = o->get<Slider>(); s && s->isActiveAndEnabled()) {
        // The value jumps to the pointer at once, without waiting for a move. The `slider` flag
        // matters later: it tells which type the untyped target may be cast to.
        touches_[finger] = {Weak<Component>(s), true, false};
        dragSlider(*s, c);
        return;
    }
    // A button that refuses the press is not recorded, so letting go over it does not click it.
    if (Button* b = o->get<Button>(); b && b->press()) touches_[finger] = {Weak<Component>(b), false, false};
}

void DesktopDoor::pointerMove(float x, float y, std::int64_t finger) {
    Engine& engine = host_.engine();
    const Vec2 c = widgets_->frame().toCanvas({x, y});
    // The mouse reports its travel even with no button down, while a finger counts only if its
    // press was recorded. Moving 20 canvas units right and 20 down adds (2, -2), because y is
    // turned to point up.
    if (finger < 0 || touches_.count(finger)) {
        engine.input().addMouseDelta((c.x - lastPointerX_) * 0.1f, -(c.y - lastPointerY_) * 0.1f);
        engine.input().setPointerPosition(c.x, c.y);
        lastPointerX_ = c.x;
        lastPointerY_ = c.y;
    }
    auto it = touches_.find(finger);
    // The target is a weak reference: if the slider was destroyed during the drag it reads as null
    // and the move is ignored.
    if (it != touches_.end() && it->second.slider)
        if (auto* s = static_cast<Slider*>(it->second.target.get())) dragSlider(*s, c);
    if (it != touches_.end() && !it->second.slider && !it->second.world && finger >= 0)
        slideFinger(it->second, c);
    // Only the mouse can hover. A finger has no position between touches, so it leaves the
    // highlight alone.
    if (finger < 0) {
        widgets_->relayout(engine);
        const int i = hitTest(widgets_->boxes(), c);
        widgets_->setHovered(i >= 0 ? widgets_->boxes()[static_cast<std::size_t>(i)].object : nullptr);
    }
}

// A finger held on a driving button (one that acts while held) that slides onto another one
// lets go of the first and holds the second, as a thumb rocks from left to right or from the
// gas to the boost. Sliding off onto anything else keeps the button it holds.
void DesktopDoor::slideFinger(Touch& t, Vec2 c) {
    // The caller has ruled out sliders and camera drags, so the target is a button or null. It is
    // null when the button is gone or this finger has already let go.
    auto* held = static_cast<Button*>(t.target.get());
    if (!held || !held->onPress) return;
    widgets_->relayout(host_.engine());
    const int i = hitTest(widgets_->boxes(), c);
    if (i < 0) return;
    auto* next = widgets_->boxes()[static_cast<std::size_t>(i)].object->get<Button>();
    if (!next || next == held || !next->onPress) return;
    // Another finger may already hold it: this one then only lets go.
    const bool heldElsewhere = std::any_of(touches_.begin(), touches_.end(), [next](const auto& other) {
        return !other.second.slider && other.second.target.get() == next;
    });
    // The old button is let go before the new one is pressed, so opposite controls are not down
    // together. If the new one is not taken, the target stays empty and the finger does nothing
    // more until it is lifted.
    held->release();
    t.target = {};
    if (!heldElsewhere && next->press()) t.target = Weak<Component>(next);
}

void DesktopDoor::pointerUp(float x, float y, std::int64_t finger) {
    Engine& engine = host_.engine();
    const Vec2 c = widgets_->frame().toCanvas({x, y});
    auto it = touches_.find(finger);
    if (it != touches_.end()) {
        // Copied and erased first, because the button handlers called below may change touches_
        // and invalidate the iterator.
        Touch t = it->second;
        touches_.erase(it);
        if (!t.slider)
            if (auto* b = static_cast<Button*>(t.target.get())) {
                // The release comes before the click and happens wherever the pointer is, so a
                // held button cannot stick when the finger leaves it.
                b->release();
                // A click needs the pointer to come up on the button it went down on.
                widgets_->relayout(engine);
                for (const WidgetBox& box : widgets_->boxes())
                    if (box.object == &b->gameObject() && box.contains(c)) {
                        if (b->click()) playClick();
                        break;
                    }
            }
    }
    // Another finger may still be turning the camera, so the pointer counts as down until the last
    // such drag ends.
    engine.input().setPointer(
        std::any_of(touches_.begin(), touches_.end(), [](const auto& t) { return t.second.world; }));
    engine.input().setPointerPosition(c.x, c.y);
}

void DesktopDoor::playClick() {
    Engine& engine = host_.engine();
    // The menus carry a sound source for their buttons; its volume follows the sound slider.
    if (GameObject* o = engine.find(kClickSoundObject))
        if (auto* s = o->get<AudioSource>(); s && s->isActiveAndEnabled()) {
            s->play();
            return;
        }
    // A screen without one clicks at the volume of its other sounds (music aside).
    for (AudioSource* s : engine.findComponents<AudioSource>())
        if (soundKindFor(s->clip.name, s->gameObject().name()) != SoundKind::Music) {
            mixer_->playOneShot(SoundKind::Click, s->volume, 0.08f);
            return;
        }
}

// Takes the pointer back through the box's own transform, so scaled or moved sliders work alike. A
// box 200 wide with the pointer at 50 gives t = 0.25, which is 2.5 on a range of 0 to 10. Past
// either end the value stays at that end, and a box with no width gives the minimum.
void DesktopDoor::dragSlider(Slider& s, Vec2 c) {
    for (const WidgetBox& box : widgets_->boxes())
        if (box.object == &s.gameObject()) {
            Vec2 local = box.toCanvas.inverse().apply(c);
            float t = box.size.x > 0 ? std::clamp(local.x / box.size.x, 0.0f, 1.0f) : 0.0f;
            s.setValue(s.minValue + (s.maxValue - s.minValue) * t);
            return;
        }
}

// Lets go of everything at once when the matching release events may not come. Buttons get
// release() but no click(), so losing the focus does not trigger a menu entry.
void DesktopDoor::releaseControls() {
    Engine& engine = host_.engine();
    controls_.releaseAll();
    mapper_.releaseAll(engine);
    for (auto& [id, t] : touches_)
        if (!t.slider)
            if (auto* b = static_cast<Button*>(t.target.get())) b->release();
    touches_.clear();
    engine.input().setPointer(false);
}

// Runs one frame in a fixed order: scene change, settings, held controls, engine with drawing
// inside it, then sound. The sound comes last so that it follows what this frame just did.
void DesktopDoor::frame(float dt) {
    Engine& engine = host_.engine();
    // Cleared here because draw() leaves it untouched when drawing is switched off.
    drawSeconds_ = 0;
    if (sceneChanged_) {
        // The callback only sets a flag, and the work is done here, between engine frames. Touches
        // and the hover are dropped because they point at widgets of the old scene. controls_ is
        // kept, so keys still held can reach the new scene through refresh().
        sceneChanged_ = false;
        scene_->enterScreen(engine.sceneName());
        mapper_.releaseAll(engine);
        touches_.clear();
        widgets_->setHovered(nullptr);
    }
    applySettings();
    if (!advertShowing()) mapper_.refresh(engine, controls_);
    // While work is still being done behind the title card, the start-up's clock runs no faster
    // than a frame a thirtieth of a second, so the garage does not come before the work is done.
    if (warmup_ && titleCards_ > 0) dt = std::min(dt, 1.0f / 30.0f);
    engine.frame(dt);
    mixer_->sync(engine, engine.unscaledDeltaTime());
}

// Does its work only when the store's change count has moved, so calling it each frame costs one
// comparison.
void DesktopDoor::applySettings() {
    const ProgressStore* s = host_.engine().service<ProgressStore>();
    if (!s || s->changeCount() == settingsSeen_) return;
    settingsSeen_ = s->changeCount();
    // The window can only be toggled, so it is first compared with the wanted mode; otherwise each
    // settings change would flip it.
    if ((s->getInt(keys::WindowMode) == 1) != window_->fullscreen()) window_->toggleFullscreen();
    for (std::size_t i = 0; i < kBindableControls.size(); ++i)
        bindings_.bind(kBindableControls[i], s->getInt(keys::boundKey(static_cast<int>(i))));
    // Zero or less leaves the renderer's default scale. Other values are kept between 25 and 100
    // percent, so 10 becomes 0.25 and 150 becomes 1.0.
    SceneRenderer::Quality q;
    if (const int percent = s->getInt(keys::RenderScale); percent > 0)
        q.scale = static_cast<float>(std::clamp(percent, 25, 100)) / 100.0f;
    // 1 means on and 2 means off. Any other value gives an empty result, which leaves the choice
    // to the renderer.
    auto triState = [&](std::string_view key) -> std::optional<bool> {
        const int v = s->getInt(key);
        if (v == 1) return true;
        if (v == 2) return false;
        return std::nullopt;
    };
    q.smoothing = triState(keys::Smoothing);
    q.shadows = triState(keys::Shadows);
    if (q != quality_) {
        quality_ = q;
        scene_->setQuality(q);
    }
}

// Draws the scene, the widgets on top, then the overlay. The advert goes into the overlay before
// the notice, so a warning about unsaved progress stays visible above an advert.
void DesktopDoor::draw() {
    if (!drawing_) return;
    const auto start = std::chrono::steady_clock::now();
    // Writes the time when draw() ends, whichever way it leaves, so the measurement includes an
    // early swap.
    struct Timed {
        std::chrono::steady_clock::time_point start;
        double& out;
        ~Timed() { out = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
    } timed{start, drawSeconds_};
    Engine& engine = host_.engine();
    const int pw = window_->pixelWidth(), ph = window_->pixelHeight();
    widgets_->beginFrame();
    widgets_->relayout(engine);
    // Widgets that hide the whole screen make the 3D picture pointless. The renderer is still told
    // how much time went by.
    if (widgets_->screenCovered()) {
        scene_->skip(engine, engine.deltaTime());
    } else {
        scene_->setDisplayWait(window_->lastIdleSeconds());
        scene_->setFrozen(modalBox(widgets_->boxes()) >= 0);
        scene_->draw(engine, pw, ph, engine.deltaTime());
    }
    widgets_->drawWidgets(engine);
    // The start-up scene has nothing to show of its own: a title card while it decides, behind
    // which the work ahead is done, a piece a frame once the card is on the screen.
    if (!scene_->stats().hasCamera && widgets_->boxes().empty()) {
        // The first card frame does no work, so the card reaches the screen before anything slow
        // starts. titleCards_ is 0 on that frame and 1 on the next, where the first step runs.
        // When step() returns false the work is finished and the warm-up is freed.
        if (warmup_ && titleCards_++ > 0 && !warmup_->step(host_, *scene_, pw, ph)) warmup_.reset();
        drawTitleCard();
    }
    AdService* a = ads();
    if (auto line = overlay_.newlyShown(a)) host_.engine().log(*line);
    overlay_.draw(a, widgets_->overlay(), widgets_->font(), widgets_->frame(), a ? a->now() : 0.0);
    if (!notice_.empty()) drawNotice();
    widgets_->render();
    // The scene asked for is built at the end of this frame, which can take a while: the
    // picture (most often the loading screen) goes up first.
    if (earlyPresent_ && engine.sceneLoadPending()) {
        window_->swap();
        // Tells present() that this frame is already up, so it does not swap a second time.
        presented_ = true;
    }
}

// Positions are in canvas units and f.scale turns them into pixels. The strip is 840 wide and
// starts 420 left of the middle: on a canvas 1920 wide it runs from 540 to 1380.
void DesktopDoor::drawNotice() {
    ImDrawList* dl = widgets_->overlay();
    const CanvasFrame& f = widgets_->frame();
    // A thin strip along the top edge, above the screens' own titles.
    const Vec2 at{f.size.x * 0.5f - 420, 4}, size{840, 30};
    dl->AddRectFilled(ImVec2(at.x * f.scale, at.y * f.scale),
                      ImVec2((at.x + size.x) * f.scale, (at.y + size.y) * f.scale),
                      IM_COL32(150, 24, 24, 230), 6 * f.scale);
    drawTextIn(dl, widgets_->font(), notice_, 19, size,
               Affine2::scale({f.scale, f.scale}) * Affine2::translate(at), IM_COL32(255, 255, 255, 255), 1);
}

void DesktopDoor::drawTitleCard() {
    ImDrawList* dl = widgets_->overlay();
    const CanvasFrame& f = widgets_->frame();
    const Affine2 toPx = Affine2::scale({f.scale, f.scale});
    dl->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(f.size.x * f.scale, f.size.y * f.scale),
                                IM_COL32(40, 70, 140, 255), IM_COL32(40, 70, 140, 255),
                                IM_COL32(12, 14, 24, 255), IM_COL32(12, 14, 24, 255));
    drawTextIn(dl, widgets_->font(), "HANGTIME", 110, {f.size.x, 160},
               toPx * Affine2::translate({0, f.size.y * 0.5f - 150}), IM_COL32(255, 205, 60, 255), 1);
    drawTextIn(dl, widgets_->font(), "LOADING...", 34, {f.size.x, 60},
               toPx * Affine2::translate({0, f.size.y * 0.5f + 20}), IM_COL32(230, 232, 240, 255), 1);
    const float t = static_cast<float>(ImGui::GetTime());
    const ImVec2 c(f.size.x * 0.5f * f.scale, (f.size.y * 0.5f + 120) * f.scale);
    // Eight dots an eighth of a turn apart circle the centre. Their opacity rises from 60 for the
    // first to 255 for the last, with 60 + 585 / 7 = 143 for the fourth, so the ring looks like a
    // turning tail.
    for (int i = 0; i < 8; ++i) {
        const float a = t * 5.0f + static_cast<float>(i) * kPi / 4;
        const auto alpha = static_cast<int>(60 + 195 * i / 7);
        dl->AddCircleFilled(ImVec2(c.x + std::cos(a) * 26 * f.scale, c.y + std::sin(a) * 26 * f.scale),
                            6 * f.scale, IM_COL32(255, 205, 60, alpha), 12);
    }
}

// Must be called once per frame, after frame(), because the flag covers a single early swap.
void DesktopDoor::present() {
    if (presented_) {
        presented_ = false;
        return;
    }
    window_->swap();
}

// Reads the back buffer, so it has to run after drawing and before the swap. A window without
// pixels gives a picture with no data, which writePng turns down.
Screenshot DesktopDoor::capture() const {
    Screenshot s;
    s.width = window_->pixelWidth();
    s.height = window_->pixelHeight();
    if (s.width <= 0 || s.height <= 0) return s;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4);
    // Drawing may have left another framebuffer bound, and the read must come from the window's
    // own.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    s.rgba.resize(raw.size());
    const std::size_t row = static_cast<std::size_t>(s.width) * 4;
    // GL delivers the bottom row first while Screenshot keeps the top row first. With a height of
    // 3, row 0 is copied from raw row 2.
    for (int y = 0; y < s.height; ++y)
        std::copy_n(raw.data() + static_cast<std::size_t>(s.height - 1 - y) * row, row,
                    s.rgba.data() + static_cast<std::size_t>(y) * row);
    // The window's alpha is left over from blending and would make parts of the PNG see-through,
    // so each pixel is made opaque.
    for (std::size_t i = 3; i < s.rgba.size(); i += 4)
        s.rgba[i] = 255;
    return s;
}

// The layout is refreshed first, so the boxes fit the current widgets. The reference points into
// the widget renderer, and the next layout changes what it shows.
const std::vector<WidgetBox>& DesktopDoor::widgetBoxesNow() {
    widgets_->relayout(host_.engine());
    return widgets_->boxes();
}

// Gives the centre of the first active widget with this name in window pixels, which pointerDown
// and pointerUp accept. The middle goes through the box's transform, so it also holds for scaled
// widgets. No match gives an empty result.
std::optional<Vec2> DesktopDoor::widgetCentre(std::string_view name) {
    widgets_->relayout(host_.engine());
    for (const WidgetBox& b : widgets_->boxes())
        if (b.object->name() == name && b.object->activeInHierarchy())
            return widgets_->frame().toPixels(b.toCanvas.apply(b.size * 0.5f));
    return std::nullopt;
}

namespace {

// The encoder may deliver the PNG in several pieces, so each one is added to the end of the vector
// passed as context.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* p = static_cast<const unsigned char*>(data);
    out->insert(out->end(), p, p + size);
}

} // namespace

// Encodes the whole picture in memory and only then replaces the file, so a failed encoding leaves
// an older picture untouched. `why` may be null; otherwise it gets the reason for a false result.
bool writePng(const std::filesystem::path& file, const Screenshot& shot, std::string* why) {
    auto failed = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (shot.width <= 0 || shot.height <= 0) return failed("the window has no pixels to save");
    if (file.filename().empty()) return failed("the path names no file");
    // An empty answer means the target may be replaced. This is asked before encoding, so a path
    // that cannot be written costs no work.
    if (std::string kind = notReplaceable(file); !kind.empty()) return failed(kind + "; left it as it is");
    std::vector<unsigned char> png;
    if (!stbi_write_png_to_func(appendBytes, &png, shot.width, shot.height, 4, shot.rgba.data(),
                                shot.width * 4))
        return failed("the picture could not be encoded");
    std::string error;
    if (!replaceFile(file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error))
        return failed(error);
    return true;
}

} // namespace ht
