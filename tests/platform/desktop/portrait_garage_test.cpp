// The garage on windows taller than wide: it grows its widgets into the height, and they must
// still fit the window and keep clear of one another.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menus/button_names.h"
#include "platform/desktop/widget_layout.h"
#include "scenes/menu_scenes_fixture.h"
#include "state/scene_names.h"

namespace ht {
namespace {

struct Box {
    std::string name;
    Vec2 lo, hi;
};

// The canvas rectangles of the visible buttons and pictures (texts may run past their boxes'
// ends; the buttons and pictures are what a thumb and an eye meet).
std::vector<Box> shownBoxes(Engine& e, Vec2 canvas, bool buttonsOnly) {
    std::vector<Box> out;
    const auto boxes = layoutWidgets(e, canvas);
    const int modal = modalBox(boxes);
    const GameObject* holder = modal >= 0 ? boxes[static_cast<std::size_t>(modal)].object : nullptr;
    for (const WidgetBox& b : boxes) {
        const Button* button = b.object->get<Button>();
        const Image* image = b.object->get<Image>();
        if (buttonsOnly ? !button : !image) continue;
        if (button && !reachable(*b.object, holder)) continue; // under a popup that holds the screen
        if (b.size == canvas) continue;                        // a whole-screen layer
        const auto c = b.corners();
        Box box{b.object->name(), c[0], c[0]};
        for (const Vec2& p : c) {
            box.lo = {std::min(box.lo.x, p.x), std::min(box.lo.y, p.y)};
            box.hi = {std::max(box.hi.x, p.x), std::max(box.hi.y, p.y)};
        }
        out.push_back(box);
    }
    return out;
}

void expectFitsAndApart(Engine& e, Vec2 canvas, const std::string& state) {
    const std::string where =
        state + " on " + std::to_string(int(canvas.x)) + "x" + std::to_string(int(canvas.y));
    for (const Box& b : shownBoxes(e, canvas, false))
        EXPECT_TRUE(b.lo.x >= -0.5f && b.lo.y >= -0.5f && b.hi.x <= canvas.x + 0.5f &&
                    b.hi.y <= canvas.y + 0.5f)
            << b.name << " leaves the window, " << where;
    const auto buttons = shownBoxes(e, canvas, true);
    for (std::size_t i = 0; i < buttons.size(); ++i)
        for (std::size_t j = i + 1; j < buttons.size(); ++j) {
            const Box &a = buttons[i], &b = buttons[j];
            const bool apart = a.hi.x <= b.lo.x || b.hi.x <= a.lo.x || a.hi.y <= b.lo.y || b.hi.y <= a.lo.y;
            EXPECT_TRUE(apart) << a.name << " overlaps " << b.name << ", " << where;
        }
}

TEST(PortraitGarage, EveryScreenOfTheGarageFitsTallWindowsWithItsButtonsApart) {
    namespace names = buttons::garage;
    for (const Vec2 canvas : {Vec2{1280, 1707}, Vec2{1280, 2275}, Vec2{1280, 2844}}) {
        test::Game g;
        g.startAt(scenes::CarSelection);
        expectFitsAndApart(*g.e, canvas, "the daily reward");
        ASSERT_TRUE(g.press(names::DailyBack));
        g.seconds(6.0f); // the browsing buttons come after the opening parade of cars
        expectFitsAndApart(*g.e, canvas, "an owned car");
        ASSERT_TRUE(g.press(names::NextCar));
        g.frames(2);
        expectFitsAndApart(*g.e, canvas, "a locked car");
        ASSERT_TRUE(g.press(names::Drivers));
        ASSERT_TRUE(g.press(names::driver(3)));
        g.frames(2);
        expectFitsAndApart(*g.e, canvas, "a locked driver");
        ASSERT_TRUE(g.press(names::driver(0)));
        g.frames(2);
        expectFitsAndApart(*g.e, canvas, "an owned driver");
    }
}

TEST(PortraitMenus, TheModeAndLevelScreensFitTallWindowsWithTheirButtonsApart) {
    for (const Vec2 canvas : {Vec2{1280, 1707}, Vec2{1280, 2275}, Vec2{1280, 2844}}) {
        test::Game g;
        g.startAt(scenes::TryRoom);
        expectFitsAndApart(*g.e, canvas, "the mode screen");

        // The level strip holds every page side by side, the pages out of view beyond the
        // panel's edges; the screen's own buttons and the level panel must fit.
        g.startAt(scenes::LevelSelection);
        g.frames(2);
        const std::vector<std::string> own = {"LevelPanel",
                                              std::string(buttons::levels::Play),
                                              std::string(buttons::levels::Back),
                                              std::string(buttons::levels::NextPage),
                                              std::string(buttons::levels::PreviousPage),
                                              std::string(buttons::Settings)};
        std::vector<Box> shown;
        for (const Box& b : shownBoxes(*g.e, canvas, false))
            if (std::find(own.begin(), own.end(), b.name) != own.end()) shown.push_back(b);
        ASSERT_EQ(shown.size(), own.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const Box& a = shown[i];
            EXPECT_TRUE(a.lo.x >= -0.5f && a.lo.y >= -0.5f && a.hi.x <= canvas.x + 0.5f &&
                        a.hi.y <= canvas.y + 0.5f)
                << a.name << " leaves the window";
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const Box& b = shown[j];
                EXPECT_TRUE(a.hi.x <= b.lo.x || b.hi.x <= a.lo.x || a.hi.y <= b.lo.y || b.hi.y <= a.lo.y)
                    << a.name << " overlaps " << b.name << " on the level screen";
            }
        }
    }
}

} // namespace
} // namespace ht
