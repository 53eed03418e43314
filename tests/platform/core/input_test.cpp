// Input edges and per-frame deltas, and where the engine publishes them in the frame.
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "probe.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

using test::CoreTest;
using test::Probe;

// Key edges are settled by publish(), so each setKey has to be followed by a publish before its
// effect is read. keyDown is true for one published frame, while keyHeld stays true until a
// release is published.
TEST(Input, KeyDownOnlyInTheFrameTheKeyWentDown) {
    Input in;
    in.setKey(Key::R, true);
    in.publish();
    EXPECT_TRUE(in.keyDown(Key::R));
    EXPECT_TRUE(in.keyHeld(Key::R));
    in.setKey(Key::R, true); // still held: a repeat is no new press
    in.publish();
    EXPECT_FALSE(in.keyDown(Key::R));
    EXPECT_TRUE(in.keyHeld(Key::R));
    in.setKey(Key::R, false);
    in.publish();
    EXPECT_FALSE(in.keyHeld(Key::R));
    EXPECT_FALSE(in.keyDown(Key::Escape));
}

// By the time of publish the key is up again, so comparing held states alone would miss the tap.
// The press has to be remembered until that publish and dropped by the following one.
TEST(Input, PressAndReleaseWithinOneFrameStillCounts) {
    Input in;
    in.setKey(Key::Space, true);
    in.setKey(Key::Space, false);
    in.publish();
    EXPECT_TRUE(in.keyDown(Key::Space));
    EXPECT_FALSE(in.keyHeld(Key::Space));
    in.publish();
    EXPECT_FALSE(in.keyDown(Key::Space));
}

TEST(Input, AxesAccumulateWithinAFrameAndResetEachFrame) {
    Input in;
    in.addMouseDelta(3, -1);
    in.addMouseDelta(2, 0.5f);
    in.addScroll(1);
    in.setPointer(true);
    in.publish();
    // The two moves add up per axis: 3 + 2 = 5 and -1 + 0.5 = -0.5. An axis that got no input
    // reads 0.
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 5);
    EXPECT_FLOAT_EQ(in.axis("Mouse Y"), -0.5f);
    EXPECT_FLOAT_EQ(in.axis("Mouse ScrollWheel"), 1);
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0);
    EXPECT_TRUE(in.pointerHeld());
    in.publish();
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 0);
    EXPECT_FLOAT_EQ(in.axis("Mouse Y"), 0);
    EXPECT_FLOAT_EQ(in.axis("Mouse ScrollWheel"), 0);
    EXPECT_TRUE(in.pointerHeld()); // a held button stays held
}

TEST_F(CoreTest, InputWrittenBetweenFramesReachesTheNextFramesUpdate) {
    std::vector<int> downInUpdate;
    loadNow("s", [&](Engine& e) {
        Probe& p = probe(e.create("a"), "a");
        p.recordFrames = false;
        p.then["update"] = [&](Probe&) { downInUpdate.push_back(e.input().keyDown(Key::R)); };
    });
    engine.frame(Engine::kFixedDeltaTime);
    engine.input().setKey(Key::R, true);
    engine.runFrames(3);
    // The first 0 comes from the frame run before setKey. The three later frames give 1, 0, 0,
    // because the press is published ahead of the update that reads it and expires after one
    // frame.
    EXPECT_EQ(downInUpdate, (std::vector<int>{0, 1, 0, 0}));
}

} // namespace
} // namespace ht
