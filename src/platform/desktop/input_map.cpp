/*
 * Translates scancodes, pad buttons and stick values into Control values, merges their sources
 * into edges, and plays those edges into the scene. The lookup functions are fixed tables without
 * mutable state. ControlState keeps one bit mask per control and yields an edge only when the mask
 * changes between empty and non-empty. DrivingInputMapper::apply takes such an edge and records in
 * pressed_ what received the press, so the later release can go the same way. refresh then
 * compares pressed_ with the ControlState, dropping entries whose button has gone and retrying
 * held controls that found no target.
 */
#include "platform/desktop/input_map.h"

#include <algorithm>
#include <cmath>

#include <SDL_gamecontroller.h>
#include <SDL_scancode.h>

#include "platform/desktop/widget_layout.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/driving_buttons.h"

namespace ht {

// Count is listed instead of a default label, so a compiler that checks enum switches can point
// out a newly added control without a name. Count and out-of-range values fall through to "?".
std::string_view controlName(Control c) {
    switch (c) {
    case Control::Gas:
        return "gas";
    case Control::Brake:
        return "brake";
    case Control::Left:
        return "left";
    case Control::Right:
        return "right";
    case Control::Handbrake:
        return "handbrake";
    case Control::Boost:
        return "boost";
    case Control::Reset:
        return "reset";
    case Control::Back:
        return "back";
    case Control::Fullscreen:
        return "fullscreen";
    case Control::Count:
        break;
    }
    return "?";
}

// Several keys may share one control, so this table cannot be inverted to find the key for a
// control. KeyBindings::control falls back on it for fixed and secondary keys.
std::optional<Control> controlForScancode(int sc) {
    switch (sc) {
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_W:
        return Control::Gas;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_S:
        return Control::Brake;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_A:
        return Control::Left;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_D:
        return Control::Right;
    case SDL_SCANCODE_SPACE:
        return Control::Handbrake;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        return Control::Boost;
    case SDL_SCANCODE_R:
        return Control::Reset;
    case SDL_SCANCODE_ESCAPE:
        return Control::Back;
    case SDL_SCANCODE_F11:
        return Control::Fullscreen;
    default:
        return std::nullopt;
    }
}

// Independent of controlForScancode: one key can have both meanings, as R gives Control::Reset
// here's counterpart and Key::R here, while Return has only an engine key. Left and right Shift,
// and the two Enter keys, are merged.
std::optional<Key> engineKeyForScancode(int sc) {
    switch (sc) {
    case SDL_SCANCODE_R:
        return Key::R;
    case SDL_SCANCODE_ESCAPE:
        return Key::Escape;
    case SDL_SCANCODE_SPACE:
        return Key::Space;
    case SDL_SCANCODE_LEFT:
        return Key::Left;
    case SDL_SCANCODE_RIGHT:
        return Key::Right;
    case SDL_SCANCODE_UP:
        return Key::Up;
    case SDL_SCANCODE_DOWN:
        return Key::Down;
    case SDL_SCANCODE_W:
        return Key::W;
    case SDL_SCANCODE_A:
        return Key::A;
    case SDL_SCANCODE_S:
        return Key::S;
    case SDL_SCANCODE_D:
        return Key::D;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        return Key::Shift;
    case SDL_SCANCODE_F11:
        return Key::F11;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return Key::Return;
    default:
        return std::nullopt;
    }
}

// The d-pad's up and down double as gas and brake, so a pad can drive without its face buttons or
// triggers.
std::optional<Control> controlForGamepadButton(int b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
        return Control::Gas;
    case SDL_CONTROLLER_BUTTON_B:
        return Control::Brake;
    case SDL_CONTROLLER_BUTTON_X:
        return Control::Handbrake;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return Control::Boost;
    case SDL_CONTROLLER_BUTTON_Y:
        return Control::Reset;
    case SDL_CONTROLLER_BUTTON_BACK:
    case SDL_CONTROLLER_BUTTON_START:
        return Control::Back;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return Control::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return Control::Right;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return Control::Gas;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return Control::Brake;
    default:
        return std::nullopt;
    }
}

// The lists are function statics, so the returned reference stays valid after the call. Order
// matters because shownButton takes the first usable match. Controls without an on-screen button,
// such as Fullscreen, get the empty list.
const std::vector<std::string_view>& onScreenNames(Control c) {
    static const std::vector<std::string_view> none;
    static const std::vector<std::string_view> gas{"AccelButton", "Accelerator", "GasButton", "accel", "Gas"};
    static const std::vector<std::string_view> brake{"BrakeButton", "Brake", "brake"};
    static const std::vector<std::string_view> left{"LeftButton", "SteerLeftButton", "Left", "left"};
    static const std::vector<std::string_view> right{"RightButton", "SteerRightButton", "Right", "right"};
    static const std::vector<std::string_view> handbrake{"HandbrakeButton", "Handbrake", "handbrake"};
    static const std::vector<std::string_view> boost{"BoostButton", "Boost", "NitroButton", "boost"};
    static const std::vector<std::string_view> reset{"ResetButton", "Reset", "resetcar", "reset"};
    // Escape closes the topmost thing first: a popup's close button before the screen's way back.
    static const std::vector<std::string_view> back{"KeysDoneButton",
                                                    "SettingsCloseButton",
                                                    "CloseRewardButton",
                                                    "DailyBackButton",
                                                    "CloseDoubleRewardButton",
                                                    "CloseSkipLevelButton",
                                                    "RateLaterButton",
                                                    "DriversBackButton",
                                                    "ResumeButton",
                                                    "PauseButton",
                                                    "Pause",
                                                    "BackButton",
                                                    "backbutton",
                                                    "back_button",
                                                    "TimeUpBackButton",
                                                    "FailedBackButton",
                                                    "ReplayBackButton"};
    switch (c) {
    case Control::Gas:
        return gas;
    case Control::Brake:
        return brake;
    case Control::Left:
        return left;
    case Control::Right:
        return right;
    case Control::Handbrake:
        return handbrake;
    case Control::Boost:
        return boost;
    case Control::Reset:
        return reset;
    case Control::Back:
        return back;
    default:
        return none;
    }
}

// Each source owns one bit: Keyboard is 1, GamepadButton 2, GamepadAxis 4. If the keyboard holds
// Gas and the trigger joins in, the mask goes from 1 to 5 and the result is 0; letting go of the
// key leaves 4, again 0; only releasing the trigger empties the mask and gives -1. Repeating the
// same state also gives 0, so key repeat makes no new edge. c must be below Count, since it
// indexes the array unchecked.
int ControlState::set(Control c, Source s, bool held) {
    auto& bits = sources_[static_cast<std::size_t>(c)];
    const bool before = bits != 0;
    const auto mask = static_cast<std::uint8_t>(1u << static_cast<unsigned>(s));
    bits = held ? static_cast<std::uint8_t>(bits | mask) : static_cast<std::uint8_t>(bits & ~mask);
    const bool after = bits != 0;
    return after == before ? 0 : (after ? 1 : -1);
}

std::vector<std::pair<Control, int>> ControlState::setSticks(float steerX, float gas, float brake) {
    constexpr float kDeadZone = 0.35f;
    std::vector<std::pair<Control, int>> edges;
    // Every control is set on each call, including to false, so a centred stick releases what it
    // held. Swinging from 0.5 to -0.5 with no other source gives Left +1, then Right -1. A value
    // of exactly 0.35 counts as not held.
    auto put = [&](Control c, bool held) {
        if (int e = set(c, Source::GamepadAxis, held)) edges.emplace_back(c, e);
    };
    put(Control::Left, steerX < -kDeadZone);
    put(Control::Right, steerX > kDeadZone);
    put(Control::Gas, gas > kDeadZone);
    put(Control::Brake, brake > kDeadZone);
    return edges;
}

bool ControlState::held(Control c) const {
    return sources_[static_cast<std::size_t>(c)] != 0;
}

// Reports no edges, so a caller that needs to know what was down must read heldControls() first.
void ControlState::releaseAll() {
    sources_.fill(0);
}

// The array index is the enum value, so the result comes out in enum order.
std::vector<Control> ControlState::heldControls() const {
    std::vector<Control> out;
    for (std::size_t i = 0; i < sources_.size(); ++i)
        if (sources_[i]) out.push_back(static_cast<Control>(i));
    return out;
}

namespace {

// The on-screen button for `c`, if one shows and no popup holding the screen hides it.
Button* shownButton(Engine& engine, Control c) {
    // Looked up once and reused for every name. A button that exists but is inactive, not
    // interactable or out of reach is passed over, and the next name is tried.
    const GameObject* modal = shownModal(engine);
    for (std::string_view name : onScreenNames(c))
        if (Button* b = findButton(engine, name);
            b && b->isActiveAndEnabled() && b->interactable && reachable(b->gameObject(), modal))
            return b;
    return nullptr;
}

// Takes the first enabled component. Null means the scene has nothing to drive at the moment,
// which callers must handle.
DrivingButtons* drivingButtons(Engine& engine) {
    for (DrivingButtons* d : engine.findComponents<DrivingButtons>())
        if (d->enabled()) return d;
    return nullptr;
}

void drive(DrivingButtons& d, Control c, bool down) {
    switch (c) {
    case Control::Gas:
        down ? d.gasDown() : d.gasUp();
        break;
    case Control::Brake:
        down ? d.brakeDown() : d.brakeUp();
        break;
    case Control::Left:
        down ? d.leftDown() : d.leftUp();
        break;
    case Control::Right:
        down ? d.rightDown() : d.rightUp();
        break;
    case Control::Handbrake:
        down ? d.handbrakeDown() : d.handbrakeUp();
        break;
    case Control::Boost:
        down ? d.boostDown() : d.boostUp();
        break;
    default:
        break;
    }
}

} // namespace

void DrivingInputMapper::apply(Engine& engine, Control c, int edge) {
    // Fullscreen has no target in the scene, so it is dropped here.
    if (edge == 0 || c == Control::Fullscreen) return;
    if (c == Control::Reset || c == Control::Back) {
        // Clicks happen on the press only and leave nothing in pressed_, so the release edge has
        // no work to do.
        if (edge > 0)
            if (Button* b = shownButton(engine, c)) b->click();
        return;
    }
    if (edge > 0) {
        // Nothing drives under a popup; a control still held is pressed once it has gone
        // (refresh).
        if (shownModal(engine)) return;
        // An on-screen button takes precedence over DrivingButtons, so one press never reaches
        // both directly. If neither exists nothing is recorded, and that absence is what makes
        // refresh try again on a later frame.
        if (Button* b = shownButton(engine, c)) {
            b->press();
            pressed_.push_back({c, Weak<Component>(b), true});
        } else if (DrivingButtons* d = drivingButtons(engine)) {
            drive(*d, c, true);
            pressed_.push_back({c, {}, false});
        }
        return;
    }
    // The release follows the record and not a fresh search, because a different button may be
    // showing by now. The weak reference yields null if the button was destroyed, and then only
    // the entry is removed. A release without a recorded press does nothing.
    for (auto it = pressed_.begin(); it != pressed_.end(); ++it) {
        if (it->control != c) continue;
        if (it->wasButton) {
            if (auto* b = static_cast<Button*>(it->button.get())) b->release();
        } else if (DrivingButtons* d = drivingButtons(engine)) {
            drive(*d, c, false);
        }
        // Erasing invalidates the iterator, so the function returns at once.
        pressed_.erase(it);
        return;
    }
}

void DrivingInputMapper::steerStick(Engine& engine, float x) {
    const float a = std::fabs(x);
    // Rescales what lies beyond the dead zone so steering starts from 0 without a jump: 0.56 gives
    // (0.56 - 0.12) / 0.88 = 0.5, and -0.56 gives -0.5. Inside the zone 0 is still sent, which
    // recentres the steering.
    const float v = a <= kStickDeadZone
                        ? 0.0f
                        : std::copysign(std::min(1.0f, (a - kStickDeadZone) / (1 - kStickDeadZone)), x);
    if (DrivingButtons* d = drivingButtons(engine)) d->setStickSteer(v);
}

void DrivingInputMapper::releaseAll(Engine& engine) {
    // Ends because each call erases one entry: only driving controls are ever recorded, and apply
    // does not return early for their release.
    while (!pressed_.empty())
        apply(engine, pressed_.back().control, -1);
}

void DrivingInputMapper::refresh(Engine& engine, const ControlState& state) {
    for (std::size_t i = 0; i < pressed_.size();) {
        // An entry made through DrivingButtons also has a null pointer here, so wasButton is
        // needed to tell it from a destroyed button.
        auto* b = static_cast<Button*>(pressed_[i].button.get());
        const bool gone = pressed_[i].wasButton && !b;
        if ((b && !b->isActiveAndEnabled()) || gone) {
            if (b) b->release();
            pressed_.erase(pressed_.begin() + static_cast<std::ptrdiff_t>(i));
            // The next entry has moved into slot i, so the index must not advance.
            continue;
        }
        ++i;
    }
    // Runs after the clean-up, so a control whose button vanished can be pressed on a new target
    // in the same frame. Reset and Back are left out, as holding them would otherwise click every
    // frame.
    for (Control c :
         {Control::Gas, Control::Brake, Control::Left, Control::Right, Control::Handbrake, Control::Boost}) {
        if (!state.held(c)) continue;
        bool pressed = false;
        for (const Pressed& p : pressed_)
            pressed = pressed || p.control == c;
        if (!pressed) apply(engine, c, +1);
    }
}

} // namespace ht
