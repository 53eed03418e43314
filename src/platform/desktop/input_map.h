#pragma once
// Keyboard and gamepad onto the game's controls. The driving controls go where the on-screen
// driving buttons go: when the level shows a driving button for the control, it is pressed and
// released like a finger would (so every handler bound to it runs); otherwise the vehicle
// package's DrivingButtons get the same press and release. Keys the scripts read themselves
// (R, Escape, Space ...) are also handed to the engine's input.
//
// The mapping itself is plain data and logic, testable without a window.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/input.h"

namespace ht {

enum class Control : std::uint8_t {
    Gas,
    Brake,
    Left,
    Right,
    Handbrake,
    Boost,
    Reset,
    Back,
    Fullscreen,
    Count
};

[[nodiscard]] std::string_view controlName(Control c);
// SDL scancodes: arrows or WASD steer and drive, Space handbrake, either Shift boost, R reset,
// Escape back / pause, F11 fullscreen.
[[nodiscard]] std::optional<Control> controlForScancode(int scancode);
// The engine key a scancode stands for, if the engine knows it.
[[nodiscard]] std::optional<Key> engineKeyForScancode(int scancode);
// SDL game controller buttons: A gas, B brake, X handbrake, right shoulder boost, Y reset,
// Back/Start pause, d-pad left/right steer.
[[nodiscard]] std::optional<Control> controlForGamepadButton(int button);

// The names under which a level's on-screen button for a control may be found, first match wins.
[[nodiscard]] const std::vector<std::string_view>& onScreenNames(Control c);

// Holds each control from any number of sources (keys, gamepad buttons, sticks) and reports
// the edges: a control is down while at least one source holds it.
class ControlState {
public:
    enum class Source : std::uint8_t { Keyboard, GamepadButton, GamepadAxis, Count };
    // Returns +1 when the control went down, -1 when it went up, 0 otherwise.
    int set(Control c, Source s, bool held);
    // Sticks and triggers: steering from the left stick x, gas and brake from the triggers,
    // with a dead zone. Values in -1..1 (stick) and 0..1 (triggers). Returns the edges.
    std::vector<std::pair<Control, int>> setSticks(float steerX, float gasTrigger, float brakeTrigger);
    [[nodiscard]] bool held(Control c) const;
    void releaseAll();
    // Every control held by a source, for releasing them when the window loses focus.
    [[nodiscard]] std::vector<Control> heldControls() const;

private:
    std::array<std::uint8_t, static_cast<std::size_t>(Control::Count)> sources_{};
};

// Applies control edges to the running scene.
class DrivingInputMapper {
public:
    // Pushes a control edge into the game: the on-screen button if one is shown, else the
    // scene's DrivingButtons. Reset and Back are one-shot clicks.
    void apply(Engine& engine, Control c, int edge);
    // Lets go of everything this mapper pressed (focus lost, scene changed).
    void releaseAll(Engine& engine);
    // Once per frame: a control still held whose button went away is let go, and a held
    // control with nothing pressed yet (the driving buttons appear after the countdown, or
    // an advert was up) is pressed now.
    void refresh(Engine& engine, const ControlState& state);
    // The left stick's x (-1..1) steers the car directly, past a small dead zone of its own;
    // the arrows' ramp is only for keys and buttons.
    void steerStick(Engine& engine, float x);
    static constexpr float kStickDeadZone = 0.12f;

private:
    struct Pressed {
        Control control;
        Weak<Component> button; // the on-screen Button pressed for it, if any
        bool wasButton = false;
    };
    std::vector<Pressed> pressed_;
};

} // namespace ht
