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

} // namespace
} // namespace ht
