#include <gtest/gtest.h>

#include <cmath>

#include "platform/desktop/gl_util.h"

namespace ht {
namespace {

// Screens from 4:3 to 21:9 draw with the camera's angle; narrower ones (phones held upright)
// keep the 4:3 view's width.
TEST(VerticalFov, NarrowScreensKeepTheWidthOfAFourByThreeView) {
    const float tan30 = std::tan(30.0f * kPi / 180.0f);
    auto horizontalHalfTan = [](float fovY, float aspect) { return std::tan(fovY * kPi / 360.0f) * aspect; };
    struct Case {
        float aspect;
        bool widened;
    };
    for (Case c : {Case{21.0f / 9.0f, false}, Case{16.0f / 9.0f, false}, Case{4.0f / 3.0f, false},
                   Case{1.0f, true}, Case{9.0f / 16.0f, true}, Case{9.0f / 21.0f, true}}) {
        SCOPED_TRACE(c.aspect);
        const float fov = gl::verticalFovFor(60.0f, c.aspect);
        if (c.widened) {
            EXPECT_GT(fov, 60.0f);
            EXPECT_NEAR(horizontalHalfTan(fov, c.aspect), tan30 * 4.0f / 3.0f, 1e-4f);
        } else {
            EXPECT_EQ(fov, 60.0f);
        }
    }
    EXPECT_LE(gl::verticalFovFor(150.0f, 0.1f), 170.0f);
    EXPECT_EQ(gl::verticalFovFor(60.0f, 0.0f), 60.0f); // an empty window draws as it did
}

} // namespace
} // namespace ht
