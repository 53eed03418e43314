// Every screen on a phone held upright: each button a thumb meets is big enough to hit and each
// text big enough to read. 720x1280 is a 5-inch phone (294 pixels an inch: 9 mm is 104 pixels);
// 390x844 CSS pixels is a 6-inch one, where a thumb wants 44 CSS pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "menus/button_names.h"
#include "platform/desktop/widget_layout.h"
#include "scenes/menu_scenes_fixture.h"
#include "state/scene_names.h"

namespace ht {
namespace {

struct Phone {
    const char* name;
    float width, height; // window pixels
    float minTarget;     // pixels, the shorter side of a button
    float minText;       // pixels, a letter's size (0: not checked)
};
constexpr Phone kPhones[] = {{"720x1280", 720, 1280, 104, 14}, {"390x844", 390, 844, 44, 0}};
// The race and the results are played with the phone on its side too.
constexpr Phone kSideways{"844x390", 844, 390, 44, 0};

float side(Vec2 a, Vec2 b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// One line per button or text too small on that phone; empty when all are fine.
std::string tooSmall(Engine& e, const Phone& phone) {
    const CanvasFrame f = canvasFor(phone.width, phone.height);
    std::ostringstream out;
    const auto boxes = layoutWidgets(e, f.size);
    const int modal = modalBox(boxes);
    const GameObject* holder = modal >= 0 ? boxes[static_cast<std::size_t>(modal)].object : nullptr;
    for (const WidgetBox& b : boxes) {
        const auto c = b.corners();
        const float w = side(c[0], c[1]) * f.scale, h = side(c[0], c[3]) * f.scale;
        if (const Button* button = b.object->get<Button>();
            button && button->enabled() && button->interactable && reachable(*b.object, holder)) {
            if (std::min(w, h) + 0.5f < phone.minTarget)
                out << "  button " << b.object->name() << " " << std::lround(w) << "x" << std::lround(h)
                    << " px\n";
        }
        const Text* t = b.object->get<Text>();
        if (phone.minText > 0 && t && t->enabled() && !t->text.empty()) {
            const float k = std::sqrt(std::fabs(b.toCanvas.a * b.toCanvas.d - b.toCanvas.b * b.toCanvas.c));
            const float px = t->fontSize * k * f.scale;
            if (px + 0.05f < phone.minText)
                out << "  text " << b.object->name() << " \"" << t->text << "\" " << px << " px\n";
        }
    }
    return out.str();
}

void expectPhoneSized(Engine& e, const std::string& screen, bool sideways = false) {
    for (const Phone& p : kPhones) {
        const std::string bad = tooSmall(e, p);
        EXPECT_TRUE(bad.empty()) << screen << " on a " << p.name << " phone:\n" << bad;
    }
    if (sideways) {
        const std::string bad = tooSmall(e, kSideways);
        EXPECT_TRUE(bad.empty()) << screen << " on a " << kSideways.name << " phone:\n" << bad;
    }
}

TEST(PhoneLayout, TheGarageAndItsPanelsFitAThumb) {
    namespace names = buttons::garage;
    test::Game g;
    g.startAt(scenes::CarSelection);
    expectPhoneSized(*g.e, "the daily reward");
    ASSERT_TRUE(g.press(names::Claim));
    g.seconds(2.5f);
    expectPhoneSized(*g.e, "the claimed reward");
    ASSERT_TRUE(g.press(names::CloseReward));
    g.seconds(6.0f);
    expectPhoneSized(*g.e, "the garage");
    ASSERT_TRUE(g.press(names::NextCar));
    g.frames(2);
    expectPhoneSized(*g.e, "a locked car");
    ASSERT_TRUE(g.press(std::string(buttons::Settings)));
    g.frames(2);
    expectPhoneSized(*g.e, "the settings");
    ASSERT_TRUE(g.press(buttons::Keys));
    g.frames(2);
    expectPhoneSized(*g.e, "the keys");
    ASSERT_TRUE(g.press(buttons::KeysDone));
    ASSERT_TRUE(g.press(std::string(buttons::SettingsClose)));
    ASSERT_TRUE(g.press(names::Drivers));
    ASSERT_TRUE(g.press(names::driver(3)));
    g.frames(2);
    expectPhoneSized(*g.e, "the drivers");
}

TEST(PhoneLayout, TheModeAndLevelScreensFitAThumb) {
    test::Game g;
    g.startAt(scenes::TryRoom);
    expectPhoneSized(*g.e, "the mode screen");
    g.startAt(scenes::LevelSelection);
    g.frames(2);
    expectPhoneSized(*g.e, "the level screen");
    ASSERT_TRUE(g.press("MyLevelsButton"));
    g.frames(2);
    expectPhoneSized(*g.e, "the player's own levels");
}

TEST(PhoneLayout, TheRaceAndItsPauseFitAThumb) {
    test::Game g;
    g.startAt(scenes::GamePlay);
    ASSERT_TRUE(g.press("skip_button"));
    g.seconds(6.0f);
    ASSERT_TRUE(g.visible("Accelerator")) << "the race has begun";
    expectPhoneSized(*g.e, "the race", true);
    ASSERT_TRUE(g.press("PauseButton"));
    g.frames(2);
    expectPhoneSized(*g.e, "the pause", true);
}

TEST(PhoneLayout, TheResultsFitAThumb) {
    for (int status : {0, 1, 2}) {
        test::Game g;
        g.store.setInt("GameStatus", status);
        g.store.setInt("LevelSelected", 1);
        g.startAt(scenes::GameOver);
        g.seconds(3.5f);
        expectPhoneSized(*g.e, "the results (status " + std::to_string(status) + ")", true);
    }
}

} // namespace
} // namespace ht
