// The automatic scale of the 3D scene, fed the frame times of a modelled scene: a part that
// costs the same at any scale (logic, geometry, widgets) and a part that grows with the pixels.
#include "platform/desktop/render_scale.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

struct Scene {
    double fixedMs, pixelMs; // at full scale
    [[nodiscard]] double frame(float scale) const { return (fixedMs + pixelMs * scale * scale) / 1000.0; }
};

void play(RenderScale& s, const Scene& scene, int windows) {
    for (int i = 0; i < windows * RenderScale::kWindow; ++i)
        s.frameTook(scene.frame(s.value()));
}

TEST(RenderScale, FollowsWhatTheFramesCost) {
    struct Case {
        Scene scene;
        int windows;
        float want;
        const char* what;
    };
    // Each row continues from the one before.
    const Case steps[] = {
        {{6, 8}, 20, 1.0f, "frames within their budget"},
        {{4, 16}, 2, 0.85f, "pixel-bound and long: one step down is enough"},
        {{2, 40}, 6, 0.6f, "heavier still: down to the lowest step, which holds"},
        {{2, 30}, 3, 0.6f, "room, but not enough to grow"},
        {{2, 6}, 6, 1.0f, "light again: back up step by step"},
    };
    RenderScale s;
    for (const Case& c : steps) {
        play(s, c.scene, c.windows);
        EXPECT_EQ(s.value(), c.want) << c.what;
    }
}

TEST(RenderScale, AStepThatDoesNotHelpIsUndone) {
    // Bound by its geometry: fewer pixels change almost nothing.
    const Scene heavy{19, 3}; // long, though not so far over as to decide early
    RenderScale s;
    s.frameTook(0); // windows below are counted from here
    play(s, heavy, 1);
    EXPECT_EQ(s.value(), 0.85f) << "frames ran long: a lower step is tried";
    play(s, heavy, 1);
    EXPECT_EQ(s.value(), 1.0f) << "it did not help: back to the full picture";
    play(s, heavy, 9);
    EXPECT_EQ(s.value(), 1.0f) << "and no new try for a while";
    int lowered = 0;
    for (int w = 0; w < 200; ++w) {
        play(s, heavy, 1);
        lowered += s.value() < 1.0f ? 1 : 0;
    }
    EXPECT_LE(lowered, 5) << "the tries grow rarer";
}

TEST(RenderScale, HitchesABudgetOfTheDisplayAndAFixedScale) {
    RenderScale s;
    // One hitch in each window of frames (a shader built) is no reason.
    for (int i = 0; i < 10; ++i) {
        for (int k = 0; k < RenderScale::kWindow - 1; ++k)
            s.frameTook(0.010);
        s.frameTook(0.200);
    }
    EXPECT_EQ(s.value(), 1.0f);

    RenderScale slowDisplay(1.0 / 30.0); // 30 ms frames are on time there
    play(slowDisplay, {6, 24}, 10);
    EXPECT_EQ(slowDisplay.value(), 1.0f);
    slowDisplay.fix(0.5f);
    EXPECT_EQ(slowDisplay.value(), 0.5f);
    slowDisplay.fix(std::nullopt);
    EXPECT_EQ(slowDisplay.value(), 1.0f);

    // Frames before a restart do not count towards the next decision (long ones, but not so
    // far over as to decide early).
    RenderScale r;
    for (int k = 0; k < RenderScale::kWindow - 1; ++k)
        r.frameTook(0.020);
    r.restart();
    for (int k = 0; k < RenderScale::kWindow - 1; ++k)
        r.frameTook(0.020);
    EXPECT_EQ(r.value(), 1.0f);
    r.frameTook(0.020);
    EXPECT_EQ(r.value(), 0.85f);
}

TEST(RenderScale, EachScreenKeepsItsOwnScale) {
    const Scene race{2, 40}, menu{3, 6};
    RenderScale s;
    s.enterScreen("race");
    play(s, race, 8);
    ASSERT_EQ(s.value(), 0.6f) << "a heavy race settles at the lowest step";

    s.enterScreen("menu");
    EXPECT_EQ(s.value(), 1.0f) << "a screen not seen before is drawn whole from its first frame";
    play(s, menu, 4);
    EXPECT_EQ(s.value(), 1.0f);

    s.enterScreen("race");
    EXPECT_EQ(s.value(), 0.6f) << "the next race starts where the last one settled";
    play(s, race, 1);
    EXPECT_EQ(s.value(), 0.6f);

    s.enterScreen("menu");
    EXPECT_EQ(s.value(), 1.0f) << "and the menu after it is whole at once again";
    s.enterScreen("menu"); // entering the screen it is on changes nothing
    EXPECT_EQ(s.value(), 1.0f);

    s.fix(0.5f);
    s.enterScreen("race");
    EXPECT_EQ(s.value(), 0.5f) << "a fixed scale holds on every screen";
}

TEST(RenderScale, AStepOnTrialIsNotKeptForTheScreen) {
    // Bound by its geometry: the step down will not help, but the screen is left before the
    // frames after it could show that.
    const Scene heavy{19, 3}; // long, though not so far over as to decide early
    RenderScale s;
    s.enterScreen("garage");
    play(s, heavy, 1);
    ASSERT_EQ(s.value(), 0.85f);
    s.enterScreen("menu");
    s.enterScreen("garage");
    EXPECT_EQ(s.value(), 1.0f);
}

// The smoothing, where it is offered, is the first rung: given up before the picture shrinks,
// taken back only with room to spare, and tried less often each time it had to go.
TEST(RenderScale, SmoothingIsGivenUpFirstAndComesBackWithRoomToSpare) {
    RenderScale s;
    s.offerSmoothing(true);
    const auto run = [&](double smoothedMs, double plainMs, int windows) {
        for (int i = 0; i < windows * RenderScale::kWindow; ++i)
            s.frameTook((s.smoothing() ? smoothedMs : plainMs) / 1000.0);
    };
    run(12, 9, 10);
    EXPECT_TRUE(s.smoothing()) << "frames within their budget keep the smoothing";
    EXPECT_EQ(s.value(), 1.0f);
    run(24, 14, 1);
    EXPECT_FALSE(s.smoothing()) << "long frames give up the smoothing first";
    EXPECT_EQ(s.value(), 1.0f) << "and the picture keeps its size";
    run(24, 14, 40);
    EXPECT_FALSE(s.smoothing()) << "14 ms leaves no room for smoothing that costs half as much again";
    EXPECT_EQ(s.value(), 1.0f);
    // A scene whose smoothing costs more than the room it was let back in with: it goes at once,
    // and each try waits longer than the one before, so over 200 windows it flickers back a few
    // times, not every other window.
    int tries = 0;
    bool was = s.smoothing();
    for (int i = 0; i < 200 * RenderScale::kWindow; ++i) {
        s.frameTook((s.smoothing() ? 20 : 8) / 1000.0);
        if (s.smoothing() && !was) ++tries;
        was = s.smoothing();
    }
    EXPECT_GE(tries, 1);
    EXPECT_LE(tries, 5);
    RenderScale fixed;
    fixed.offerSmoothing(true);
    fixed.fix(0.5f);
    for (int i = 0; i < 5 * RenderScale::kWindow; ++i)
        fixed.frameTook(0.05);
    EXPECT_TRUE(fixed.smoothing()) << "a fixed scale leaves the smoothing to the settings";
}

// With shadows on offer too: smoothing goes first, then the shadows, and only then the scale;
// they come back the other way round, the shadows before the smoothing.
TEST(RenderScale, ExtrasGoInOrderBeforeThePictureShrinks) {
    using Extra = RenderScale::Extra;
    RenderScale s;
    s.offer(Extra::Smoothing, true);
    s.offer(Extra::Shadows, true);
    // Each extra costs a share of the frame; the rest grows with the pixels.
    double baseMs = 0;
    const auto run = [&](int windows) {
        for (int i = 0; i < windows * RenderScale::kWindow; ++i) {
            const double px = static_cast<double>(s.value() * s.value());
            s.frameTook((baseMs * px + (s.has(Extra::Smoothing) ? 5 : 0) + (s.has(Extra::Shadows) ? 6 : 0)) /
                        1000.0);
        }
    };
    struct Stage {
        double baseMs;
        int windows;
        bool smoothing, shadows, full;
    };
    const Stage stages[] = {
        {4, 3, true, true, true},     // 15 ms: all of it
        {14, 1, false, true, true},   // 25 ms: the smoothing goes first
        {14, 1, false, false, true},  // 20 ms still over: the shadows next, the picture whole
        {22, 3, false, false, false}, // 22 ms with neither: now the picture shrinks
        {2, 40, true, true, true},    // light again: everything comes back
    };
    for (const Stage& st : stages) {
        baseMs = st.baseMs;
        run(st.windows);
        EXPECT_EQ(s.has(Extra::Smoothing), st.smoothing) << "base " << st.baseMs;
        EXPECT_EQ(s.has(Extra::Shadows), st.shadows) << "base " << st.baseMs;
        EXPECT_EQ(s.value() == 1.0f, st.full) << "base " << st.baseMs;
    }
    // Room for the shadows but not for both: the shadows come back, the smoothing stays off.
    baseMs = 14;
    run(3);
    ASSERT_FALSE(s.has(Extra::Smoothing));
    ASSERT_FALSE(s.has(Extra::Shadows));
    baseMs = 4;
    run(60); // 4 ms * 1.4 keeps the budget with room; 4 + 6 = 10 ms * 1.5 does not
    EXPECT_TRUE(s.has(Extra::Shadows));
    EXPECT_FALSE(s.has(Extra::Smoothing));
}

// Frames far over the budget give up what they can after a few frames; frames just over it,
// or with nothing left to give up, wait for the whole window.
TEST(RenderScale, FramesFarOverTheBudgetDecideEarly) {
    using Extra = RenderScale::Extra;
    struct Case {
        double ms;
        int frames;
        bool smoothing, shadows;
        float scale;
        const char* what;
    };
    // Each row continues from the one before; a 60 Hz budget (16.7 ms).
    const Case steps[] = {
        {30, RenderScale::kQuick - 1, true, true, 1.0f, "not yet a verdict"},
        {30, 1, false, true, 1.0f, "the first few frames far over: the smoothing goes"},
        {30, RenderScale::kQuick, false, false, 1.0f, "a few more: the shadows"},
        {30, RenderScale::kQuick, false, false, 0.85f, "then the picture shrinks"},
        {26, RenderScale::kQuick, false, false, 0.72f, "quicker, still far over: kept, and one more"},
        {20, RenderScale::kQuick, false, false, 0.72f, "a step on trial just over is judged over a window"},
        {20, RenderScale::kWindow - RenderScale::kQuick, false, false, 0.6f, "just over: a window each"},
    };
    RenderScale s;
    s.offer(Extra::Smoothing, true);
    s.offer(Extra::Shadows, true);
    for (const Case& c : steps) {
        for (int i = 0; i < c.frames; ++i)
            s.frameTook(c.ms / 1000.0);
        EXPECT_EQ(s.has(Extra::Smoothing), c.smoothing) << c.what;
        EXPECT_EQ(s.has(Extra::Shadows), c.shadows) << c.what;
        EXPECT_EQ(s.value(), c.scale) << c.what;
    }
}

// An extra taken back that leaves the frames over their budget goes again after a few frames.
TEST(RenderScale, AnExtraTakenBackWithoutRoomGoesAgainSoon) {
    using Extra = RenderScale::Extra;
    RenderScale s;
    s.offer(Extra::Smoothing, true);
    // 6 ms plain leaves room for it on paper; with it the frames take 18 ms.
    const auto frame = [&] { s.frameTook((s.has(Extra::Smoothing) ? 18.0 : 6.0) / 1000.0); };
    int frames = 0;
    while (s.has(Extra::Smoothing) && frames < 1000) {
        frame();
        ++frames;
    }
    EXPECT_EQ(frames, RenderScale::kWindow) << "18 ms is not far over: it goes after a window";
    frames = 0;
    while (!s.has(Extra::Smoothing) && frames < 100000) {
        frame();
        ++frames;
    }
    ASSERT_TRUE(s.has(Extra::Smoothing)) << "with room on paper it is tried again";
    int kept = 0;
    while (s.has(Extra::Smoothing) && kept < 1000) {
        frame();
        ++kept;
    }
    EXPECT_EQ(kept, RenderScale::kQuick) << "and goes again after the first few frames";
}

// An extra that starts without: each screen not seen before begins without it, and takes it
// back after its first window if the frames leave room; a screen seen before keeps what it had.
TEST(RenderScale, AnExtraCanStartGivenUpOnEachNewScreen) {
    using Extra = RenderScale::Extra;
    RenderScale s;
    s.offer(Extra::Smoothing, true);
    s.offer(Extra::Shadows, true);
    s.startWithout(Extra::Smoothing);
    const auto run = [&](double plainMs, double smoothedMs, int frames) {
        for (int i = 0; i < frames; ++i)
            s.frameTook((s.has(Extra::Smoothing) ? smoothedMs : plainMs) / 1000.0);
    };
    s.enterScreen("garage");
    EXPECT_FALSE(s.has(Extra::Smoothing)) << "a new screen starts without it";
    EXPECT_TRUE(s.has(Extra::Shadows)) << "and with the rest";
    run(6, 9, RenderScale::kWindow);
    EXPECT_TRUE(s.has(Extra::Smoothing)) << "room after the first window: it comes back";
    run(6, 9, RenderScale::kWindow * 4);
    EXPECT_TRUE(s.has(Extra::Smoothing));

    s.enterScreen("race");
    EXPECT_FALSE(s.has(Extra::Smoothing));
    run(15, 30, RenderScale::kWindow * 4);
    EXPECT_FALSE(s.has(Extra::Smoothing)) << "a heavy view never pays for it";

    s.enterScreen("garage");
    EXPECT_TRUE(s.has(Extra::Smoothing)) << "a screen seen before keeps what it had";

    // Never tried on a screen, it is tried as soon as it would fit the budget at all, and
    // stays while the frames keep to it (taken back after giving it up, it needs room to spare).
    s.enterScreen("driver");
    run(10, 14, RenderScale::kWindow);
    EXPECT_TRUE(s.has(Extra::Smoothing)) << "10 ms, 1.5 times as long with it, is within 16.7";
    run(10, 14, RenderScale::kWindow * 4);
    EXPECT_TRUE(s.has(Extra::Smoothing)) << "14 ms with it keeps the budget";
}

// A step down is judged after a few frames when it made them no quicker, and an extra that
// had to go is tried again on that screen only with room for what it was seen to add.
TEST(RenderScale, TriesThatDidNotPayAreShort) {
    using Extra = RenderScale::Extra;
    struct Case {
        double plainMs, lowerMs; // the frames at the full picture and a step down
        double withMs;           // the frames with the smoothing, full picture
        int lowerFrames;         // frames of the first step down before it was undone (0: kept)
        int smoothingTries;      // times the smoothing came on over 60 windows
        bool smoothingAtEnd;
        const char* what;
    };
    const Case cases[] = {
        {19, 19.5, 19, RenderScale::kQuick, 0, false, "no quicker a step down: undone after a few frames"},
        {19, 15, 19, 0, 0, false, "quicker a step down: kept"},
        {8, 7, 20, 0, 1, false, "the smoothing adds 12 ms to 8: tried once, not again"},
        {6, 5, 11, 0, 1, true, "it adds 5 ms and keeps the budget: on for good"},
    };
    for (const Case& c : cases) {
        RenderScale s;
        s.offer(Extra::Smoothing, true);
        s.startWithout(Extra::Smoothing);
        s.enterScreen("garage");
        int lowerFrames = 0, tries = 0;
        bool undone = false, had = false;
        for (int i = 0; i < RenderScale::kWindow * 60; ++i) {
            const bool on = s.has(Extra::Smoothing);
            tries += on && !had ? 1 : 0;
            had = on;
            const bool lower = s.value() < 1.0f;
            if (lower && !undone) ++lowerFrames;
            undone = undone || (!lower && lowerFrames > 0);
            s.frameTook((lower ? c.lowerMs : on ? c.withMs : c.plainMs) / 1000.0);
        }
        EXPECT_EQ(undone ? lowerFrames : 0, c.lowerFrames) << c.what;
        EXPECT_EQ(tries, c.smoothingTries) << c.what;
        EXPECT_EQ(s.has(Extra::Smoothing), c.smoothingAtEnd) << c.what;
    }
}

// A ladder that starts new screens below the full picture climbs only with room to spare.
TEST(RenderScale, ANewScreenCanStartBelowTheFullPicture) {
    struct Case {
        Scene scene;
        float want;
        const char* what;
    };
    const Case cases[] = {
        {{2, 25}, 0.72f, "heavy at full size: stays two steps down"},
        {{1, 4}, 1.0f, "light: climbs back to the full picture"},
    };
    for (const Case& c : cases) {
        RenderScale s;
        s.startBelow(2);
        s.enterScreen("race");
        EXPECT_EQ(s.value(), 0.72f) << "a screen not seen before starts two steps down";
        play(s, c.scene, 10);
        EXPECT_EQ(s.value(), c.want) << c.what;
    }
}

// Frames paced to the display all take its period: the time they waited for it is left out,
// so they still show their room; a frame that missed a refresh counts whole.
TEST(RenderScale, TheWaitForTheDisplayIsNoCost) {
    using Extra = RenderScale::Extra;
    struct Case {
        double workMs, waitedMs;
        bool smoothing, shadows;
        const char* what;
    };
    const Case cases[] = {
        {8, 8.7, true, true, "paced at 16.7 ms with half of it waiting: the smoothing is tried and kept"},
        {16.5, 0.3, false, true, "paced with no wait to spare: not tried, and the shadows stay"},
        {12, 21.3, false, false, "a missed refresh counts whole, whatever the wait"},
    };
    for (const Case& c : cases) {
        RenderScale s;
        s.offer(Extra::Smoothing, true);
        s.offer(Extra::Shadows, true);
        s.startWithout(Extra::Smoothing);
        for (int i = 0; i < RenderScale::kWindow * 6; ++i)
            s.frameTook((c.workMs + c.waitedMs) / 1000.0, c.waitedMs / 1000.0);
        EXPECT_EQ(s.has(Extra::Smoothing), c.smoothing) << c.what;
        EXPECT_EQ(s.has(Extra::Shadows), c.shadows) << c.what;
    }
}

} // namespace
} // namespace ht
