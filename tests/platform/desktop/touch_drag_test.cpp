// Fingers on the desktop door (the browser build shares it): a finger dragged over no widget
// turns the camera as the mouse does, and stops with the finger.
#include <gtest/gtest.h>

#include "desktop_fixture.h"
#include "platform/ui/widgets.h"

namespace ht {
namespace {

class TouchDrag : public DesktopFixture {};

TEST_F(TouchDrag, AFingerOnNoWidgetDragsTheCamera) {
    openDoor(640, 360, "drag", [](Engine& e) {
        GameObject& b = e.create("Press");
        auto& rt = b.add<RectTransform>();
        rt.anchor = {0, 0};
        rt.pivot = {0, 0};
        rt.offset = {20, 20};
        rt.size = {200, 80};
        b.add<Image>();
        b.add<Button>();
    });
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

} // namespace
} // namespace ht
