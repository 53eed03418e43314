// A button that acts on the second tap only, and forgets the first after a few real seconds
// (a paused race has no game time).
#include "platform/ui/confirm_tap.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

TEST(ConfirmTap, TheFirstTapAsksTheSecondActsAndTheQuestionLapses) {
    Engine e;
    GameObject& o = e.create("Restart");
    Text& caption = o.add<Text>();
    caption.text = "RESTART";
    auto& confirm = o.add<ConfirmTap>();
    confirm.caption = &caption;
    confirm.seconds = 2;
    int acted = 0;
    confirm.act = [&acted] { ++acted; };
    e.runFrames(1);

    confirm.tap();
    EXPECT_EQ(acted, 0);
    EXPECT_EQ(caption.text, "TAP AGAIN");
    confirm.tap();
    EXPECT_EQ(acted, 1);
    EXPECT_EQ(caption.text, "RESTART");

    confirm.tap();
    e.setTimeScale(0); // paused: the question still lapses
    e.runFrames(static_cast<int>(2.2f / Engine::kFixedDeltaTime));
    EXPECT_FALSE(confirm.armed());
    EXPECT_EQ(caption.text, "RESTART");
    confirm.tap();
    EXPECT_EQ(acted, 1) << "a tap after the question lapsed asks again";
}

} // namespace
} // namespace ht
