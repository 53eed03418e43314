// Keyboard and gamepad onto the driving controls, without a window: which key is which
// control, how several sources holding one control make a single press, and where a press
// lands (the level's on-screen button when it shows one, else the driving buttons).
#include "platform/desktop/input_map.h"

#include <SDL_gamecontroller.h>
#include <SDL_keyboard.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/widgets.h"
#include "platform/vehicle/driving_buttons.h"

namespace ht {
namespace {

TEST(InputMap, KeysAndGamepadButtonsNameTheirControls) {
    struct Case {
        int scancode;
        std::optional<Control> control;
    };
    const Case keys[] = {
        {SDL_SCANCODE_UP, Control::Gas},          {SDL_SCANCODE_W, Control::Gas},
        {SDL_SCANCODE_DOWN, Control::Brake},      {SDL_SCANCODE_S, Control::Brake},
        {SDL_SCANCODE_LEFT, Control::Left},       {SDL_SCANCODE_A, Control::Left},
        {SDL_SCANCODE_RIGHT, Control::Right},     {SDL_SCANCODE_D, Control::Right},
        {SDL_SCANCODE_SPACE, Control::Handbrake}, {SDL_SCANCODE_LSHIFT, Control::Boost},
        {SDL_SCANCODE_RSHIFT, Control::Boost},    {SDL_SCANCODE_R, Control::Reset},
        {SDL_SCANCODE_ESCAPE, Control::Back},     {SDL_SCANCODE_F11, Control::Fullscreen},
        {SDL_SCANCODE_Q, std::nullopt},           {SDL_SCANCODE_RETURN, std::nullopt},
    };
    for (const Case& c : keys)
        EXPECT_EQ(controlForScancode(c.scancode), c.control)
            << SDL_GetScancodeName(static_cast<SDL_Scancode>(c.scancode));
    // The scripts read a few keys themselves (R resets, Escape pauses): the engine hears them too.
    EXPECT_EQ(engineKeyForScancode(SDL_SCANCODE_R), Key::R);
    EXPECT_EQ(engineKeyForScancode(SDL_SCANCODE_ESCAPE), Key::Escape);
    EXPECT_EQ(engineKeyForScancode(SDL_SCANCODE_RSHIFT), Key::Shift);

    const Case pad[] = {
        {SDL_CONTROLLER_BUTTON_A, Control::Gas},
        {SDL_CONTROLLER_BUTTON_B, Control::Brake},
        {SDL_CONTROLLER_BUTTON_X, Control::Handbrake},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Control::Boost},
        {SDL_CONTROLLER_BUTTON_Y, Control::Reset},
        {SDL_CONTROLLER_BUTTON_START, Control::Back},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Control::Left},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Control::Right},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, std::nullopt},
    };
    for (const Case& c : pad)
        EXPECT_EQ(controlForGamepadButton(c.scancode), c.control) << "pad button " << c.scancode;
}

TEST(InputMap, AControlHeldByTwoSourcesGoesUpWithTheLastOne) {
    ControlState s;
    using Src = ControlState::Source;
    EXPECT_EQ(s.set(Control::Gas, Src::Keyboard, true), +1);
    EXPECT_EQ(s.set(Control::Gas, Src::GamepadButton, true), 0) << "already down";
    EXPECT_EQ(s.set(Control::Gas, Src::Keyboard, false), 0) << "the pad still holds it";
    EXPECT_TRUE(s.held(Control::Gas));
    EXPECT_EQ(s.set(Control::Gas, Src::GamepadButton, false), -1);
    EXPECT_EQ(s.set(Control::Gas, Src::GamepadButton, false), 0) << "a second release is no edge";

    // Sticks and triggers: a dead zone, and a swing from left to right is two edges.
    EXPECT_TRUE(s.setSticks(-0.2f, 0.1f, 0.0f).empty()) << "inside the dead zone";
    auto e = s.setSticks(-0.9f, 0.8f, 0.0f);
    EXPECT_EQ(e.size(), 2u);
    EXPECT_TRUE(s.held(Control::Left) && s.held(Control::Gas));
    e = s.setSticks(0.9f, 0.8f, 0.0f);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0], std::make_pair(Control::Left, -1));
    EXPECT_EQ(e[1], std::make_pair(Control::Right, +1));
    s.releaseAll();
    EXPECT_TRUE(s.heldControls().empty());
}

// A level's controls: the on-screen accelerator and reset button, and the driving buttons
// behind them.
struct Controls {
    Engine e;
    DrivingButtons* driving = nullptr;
    Button* accelerator = nullptr;
    int resets = 0, presses = 0, releases = 0;
    Controls() {
        GameObject& panel = e.create("Controls");
        driving = &panel.add<DrivingButtons>();
        GameObject& gas = e.create("Accelerator", &panel);
        accelerator = &gas.add<Button>();
        accelerator->onPress = [this] {
            ++presses;
            driving->gasDown();
        };
        accelerator->onRelease = [this] {
            ++releases;
            driving->gasUp();
        };
        e.create("ResetButton", &panel).add<Button>().onClick = [this] { ++resets; };
        e.runFrames(1);
    }
};

TEST(InputMap, KeysPressTheShownButtonOrElseTheDrivingButtons) {
    Controls c;
    DrivingInputMapper m;
    // Gas: through the on-screen accelerator, so its own handlers run.
    m.apply(c.e, Control::Gas, +1);
    EXPECT_TRUE(c.accelerator->held());
    EXPECT_TRUE(c.driving->gasHeld());
    m.apply(c.e, Control::Gas, -1);
    EXPECT_FALSE(c.accelerator->held());
    EXPECT_EQ(c.presses, 1);
    EXPECT_EQ(c.releases, 1);
    // Brake: no button on screen, straight to the driving buttons.
    m.apply(c.e, Control::Brake, +1);
    EXPECT_TRUE(c.driving->brakeHeld());
    m.apply(c.e, Control::Brake, -1);
    EXPECT_FALSE(c.driving->brakeHeld());
    // Reset is one click per press; letting go does nothing.
    m.apply(c.e, Control::Reset, +1);
    m.apply(c.e, Control::Reset, -1);
    EXPECT_EQ(c.resets, 1);
    // A release without a press is ignored.
    m.apply(c.e, Control::Left, -1);
    EXPECT_FALSE(c.driving->leftHeld());
}

TEST(InputMap, EscapeClosesThePopupBeforeLeavingTheScreen) {
    Engine e;
    std::vector<std::string> clicked;
    for (const char* name : {"BackButton", "SettingsCloseButton"})
        e.create(name).add<Button>().onClick = [&clicked, name] { clicked.emplace_back(name); };
    e.runFrames(1);
    DrivingInputMapper m;
    m.apply(e, Control::Back, +1);
    e.find("SettingsCloseButton")->setActive(false);
    m.apply(e, Control::Back, +1);
    EXPECT_EQ(clicked, (std::vector<std::string>{"SettingsCloseButton", "BackButton"}));
}

TEST(InputMap, AHeldKeyFollowsTheButtonAsItHidesAndShows) {
    Controls c;
    DrivingInputMapper m;
    ControlState keys;
    GameObject& gas = c.accelerator->gameObject();
    // The key goes down while the controls are still hidden (the countdown): nothing to press.
    gas.setActive(false);
    keys.set(Control::Gas, ControlState::Source::Keyboard, true);
    m.apply(c.e, Control::Gas, +1);
    EXPECT_EQ(c.presses, 0);
    // The press went to the driving buttons; once the pedal shows, the next frame's
    // refresh does not press twice for the same key.
    EXPECT_TRUE(c.driving->gasHeld());
    gas.setActive(true);
    m.refresh(c.e, keys);
    EXPECT_EQ(c.presses, 0) << "the held key is already pressed through the driving buttons";
    m.apply(c.e, Control::Gas, -1);
    EXPECT_FALSE(c.driving->gasHeld());

    // Held on the pedal, then the pedal hides (level over): it is let go at once.
    m.apply(c.e, Control::Gas, +1);
    ASSERT_TRUE(c.accelerator->held());
    gas.setActive(false);
    m.refresh(c.e, keys);
    EXPECT_FALSE(c.accelerator->held());
    EXPECT_EQ(c.releases, 1);

    // Everything pressed lets go on focus loss.
    gas.setActive(true);
    DrivingInputMapper m2;
    m2.apply(c.e, Control::Gas, +1);
    m2.apply(c.e, Control::Boost, +1);
    EXPECT_TRUE(c.driving->boostHeld());
    m2.releaseAll(c.e);
    EXPECT_FALSE(c.accelerator->held());
    EXPECT_FALSE(c.driving->boostHeld());
}

} // namespace
} // namespace ht
