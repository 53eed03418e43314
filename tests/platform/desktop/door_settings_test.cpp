// The door follows the player's stored settings: a key bound in the save drives, the old key no
// longer does, F11 is kept in the save, a key the settings wait for goes to them alone, and a
// popup holding the screen keeps the pointer and the keys from what is behind it.
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "desktop_fixture.h"
#include "platform/ui/layout.h"
#include "platform/vehicle/driving_buttons.h"
#include "state/keys.h"

namespace ht {
namespace {

class DoorSettings : public DesktopFixture {};

GameObject* popupMade = nullptr;

void buildPedalAndPopup(Engine& e) {
    GameObject& root = ui::widget(e, "Root", nullptr, ui::fill());
    GameObject& gas =
        ui::button(e, "Accelerator", &root, {{1.0f, 1.0f}, {-110, -130}, {120, 190}}, "", [] {});
    gas.get<Button>()->onPress = [] {};
    GameObject& popup = ui::panel(e, "Popup", &root, ui::centred(0, 0, 600, 400));
    popup.get<RectTransform>()->modal = true;
    ui::button(e, "SettingsCloseButton", &popup, {{1.0f, 0.0f}, {-30, 30}, {48, 48}}, "X",
               [&popup] { popup.setActive(false); });
    popup.setActive(false);
    popupMade = &popup;
}

TEST_F(DoorSettings, BoundKeysDriveAndTheSettingsCatchTheirKey) {
    openDoor(640, 360, "Pedals", buildPedalAndPopup);
    if (!door) return;
    Engine& e = host->engine();
    store->setInt(keys::boundKey(0), SDL_SCANCODE_I); // gas on I
    door->frame(1.0f / 60.0f);
    Button* gas = findButton(e, "Accelerator");
    ASSERT_TRUE(gas);
    door->keyEvent(SDL_SCANCODE_UP, true);
    EXPECT_FALSE(gas->held()) << "the up arrow no longer drives";
    door->keyEvent(SDL_SCANCODE_UP, false);
    door->keyEvent(SDL_SCANCODE_I, true);
    EXPECT_TRUE(gas->held()) << "the bound key does";
    door->keyEvent(SDL_SCANCODE_I, false);
    EXPECT_FALSE(gas->held());

    int caught = -1;
    e.input().catchNextKey([&caught](int code, const std::string&) { caught = code; });
    door->keyEvent(SDL_SCANCODE_I, true);
    EXPECT_EQ(caught, SDL_SCANCODE_I);
    EXPECT_FALSE(gas->held()) << "a key the settings caught does not drive";
    door->keyEvent(SDL_SCANCODE_I, false);
    e.input().catchNextKey([&caught](int code, const std::string&) { caught = code; });
    door->keyEvent(SDL_SCANCODE_ESCAPE, true);
    EXPECT_EQ(caught, 0) << "Escape gives up";
    door->keyEvent(SDL_SCANCODE_ESCAPE, false);

    // A popup holding the screen: the key finds no pedal, Escape its close button.
    ASSERT_TRUE(popupMade);
    popupMade->setActive(true);
    door->frame(1.0f / 60.0f);
    door->keyEvent(SDL_SCANCODE_I, true);
    EXPECT_FALSE(gas->held()) << "nothing drives under a popup";
    door->keyEvent(SDL_SCANCODE_ESCAPE, true);
    EXPECT_FALSE(popupMade->activeSelf()) << "Escape closes the popup";
    door->frame(1.0f / 60.0f);
    EXPECT_TRUE(gas->held()) << "the key still held presses once the popup has gone";
    door->keyEvent(SDL_SCANCODE_I, false);

    door->keyEvent(SDL_SCANCODE_F11, true);
    door->keyEvent(SDL_SCANCODE_F11, false);
    EXPECT_EQ(store->getInt(keys::WindowMode), door->window().fullscreen() ? 1 : 0) << "F11 is kept";
}

} // namespace
} // namespace ht
