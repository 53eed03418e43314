// Fingers and the mouse on the desktop door (the browser build shares it): a drag that starts
// on the open 3D view turns the camera, one that starts on a widget is the widget's alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "desktop_fixture.h"
#include "platform/ui/widgets.h"

namespace ht {
namespace {

class TouchDrag : public DesktopFixture {};

TEST_F(TouchDrag, AFingerOnNoWidgetDragsTheCamera) {
    openDoor(640, 360, "drag", [](Engine& e) { topPanel(e, "Press", 20).add<Button>(); });
    if (!door) return;
    Input& input = host->engine().input();
    door->frame(1.0f / 60.0f);
    door->pointerDown(400, 250, 3); // far from the button
    door->pointerMove(480, 250, 3);
    door->frame(1.0f / 60.0f);
    EXPECT_GT(input.axis("Mouse X"), 0.0f) << "a finger on empty screen turns the camera";
    door->pointerUp(480, 250, 3);
    door->frame(1.0f / 60.0f);
    door->pointerMove(560, 250, 3); // the same finger, lifted
    door->pointerMove(300, 300, 5); // a finger that never came down
    door->frame(1.0f / 60.0f);
    EXPECT_EQ(input.axis("Mouse X"), 0.0f) << "only fingers that are down drag";
}

// A button, a slider and a bare panel along the top of a 640x360 window (1280x720 canvas).
void widgetRow(Engine& e) {
    topPanel(e, "Press", 20).add<Button>();
    topPanel(e, "Volume", 260).add<Slider>();
    topPanel(e, "Panel", 500);
}

TEST_F(TouchDrag, OnlyADragStartedOnTheOpenViewHoldsTheCamerasPointer) {
    openDoor(640, 360, "drag", widgetRow);
    if (!door) return;
    Input& input = host->engine().input();
    struct Case {
        const char* where;
        float x, y; // window pixels
        bool turnsCamera;
    };
    const Case cases[] = {
        {"a button", 60, 30, false},
        {"a slider", 180, 30, false},
        {"a panel", 300, 30, false},
        {"the open view", 320, 250, true},
    };
    for (std::int64_t finger : {std::int64_t{-1}, std::int64_t{4}})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(finger < 0 ? "mouse" : "finger") + " down on " + c.where);
            door->frame(1.0f / 60.0f);
            door->pointerDown(c.x, c.y, finger);
            door->pointerMove(c.x + 60, c.y + 40, finger); // dragged out over the open view
            door->frame(1.0f / 60.0f);
            EXPECT_EQ(input.pointerHeld(), c.turnsCamera);
            door->pointerUp(c.x + 60, c.y + 40, finger);
            door->frame(1.0f / 60.0f);
            EXPECT_FALSE(input.pointerHeld()) << "released";
        }
    // The mouse flicked across the window and pressed within one frame: the camera turns by
    // the drag after the press, not by the way there.
    door->pointerMove(20, 20);
    door->frame(1.0f / 60.0f);
    door->pointerMove(600, 340);
    door->pointerDown(600, 340);
    door->pointerMove(610, 340);
    door->frame(1.0f / 60.0f);
    EXPECT_TRUE(input.pointerHeld());
    EXPECT_NEAR(input.axis("Mouse X"), 2.0f, 1e-4f); // 10 pixels, 20 canvas units, 0.1 each
    EXPECT_EQ(input.axis("Mouse Y"), 0.0f);
    door->pointerUp(610, 340);
    // Two fingers: one on the slider, one on the open view. Lifting the slider's finger leaves
    // the camera's drag going; lifting the other ends it.
    door->pointerDown(180, 30, 1);
    door->pointerDown(320, 250, 2);
    door->pointerUp(180, 30, 1);
    door->frame(1.0f / 60.0f);
    EXPECT_TRUE(input.pointerHeld());
    door->pointerUp(320, 250, 2);
    door->frame(1.0f / 60.0f);
    EXPECT_FALSE(input.pointerHeld());
}

// Three buttons that act while held (as the driving buttons do) and one that only clicks, along
// the top: x 20, 260, 500 and 740 canvas units (window pixels 10..110, 130..230, 250..350, 370..470).
struct HoldRow {
    std::string log;
    void build(Engine& e) {
        for (const char* name : {"Left", "Right", "Boost"}) {
            auto& b = topPanel(e, name,
                               name[0] == 'L'   ? 20.0f
                               : name[0] == 'R' ? 260.0f
                                                : 500.0f)
                          .add<Button>();
            b.onPress = [this, name] { log += std::string("+") + name + " "; };
            b.onRelease = [this, name] { log += std::string("-") + name + " "; };
        }
        topPanel(e, "Menu", 740).add<Button>().onClick = [this] { log += "click "; };
    }
};

TEST_F(TouchDrag, AFingerSlidesFromOneHeldButtonToTheNext) {
    HoldRow row;
    openDoor(640, 360, "slide", [&row](Engine& e) { row.build(e); });
    if (!door) return;
    door->frame(1.0f / 60.0f);
    door->pointerDown(60, 30, 1);
    door->pointerMove(100, 30, 1);  // still on Left
    door->pointerMove(180, 30, 1);  // onto Right
    door->pointerMove(300, 30, 1);  // onto Boost
    door->pointerMove(320, 200, 1); // off onto the open view: Boost stays held
    door->pointerMove(420, 30, 1);  // onto a button that only clicks: Boost stays held
    EXPECT_EQ(row.log, "+Left -Left +Right -Right +Boost ");
    door->pointerUp(420, 30, 1);
    EXPECT_EQ(row.log, "+Left -Left +Right -Right +Boost -Boost ") << "no click for a finger that slid";

    // Two fingers: one holds Right; the other slides onto it from Left and only lets go of
    // Left, and lifting it leaves Right held by the first.
    row.log.clear();
    door->pointerDown(180, 30, 2);
    door->pointerDown(60, 30, 3);
    door->pointerMove(180, 30, 3);
    door->pointerUp(180, 30, 3);
    EXPECT_EQ(row.log, "+Right +Left -Left ");
    EXPECT_TRUE(findButton(host->engine(), "Right")->held());
    door->pointerUp(180, 30, 2);
    EXPECT_FALSE(findButton(host->engine(), "Right")->held());
}

} // namespace
} // namespace ht
