/*
 * Drives the widgets headlessly: a test builds an engine with a few objects, runs one frame, then
 * calls click(), press(), release() or setValue() directly as touch input would. Results are read
 * from return values and from callbacks that write into locals of the test. The button tests
 * change visibility after that first frame, so they check that state is looked up at the moment of
 * the call. The layout test goes through the ui:: builders and inspects the components and
 * children they leave on the objects.
 */
#include "platform/ui/widgets.h"

#include <gtest/gtest.h>

#include "platform/ui/layout.h"

namespace ht {
namespace {

struct Counts {
    int clicks = 0, presses = 0, releases = 0;
};

// The callbacks keep a reference to the counters, so `c` has to stay alive for as long as the
// button may still fire.
Button& counted(GameObject& o, Counts& c) {
    auto& b = o.add<Button>();
    b.onClick = [&c] { ++c.clicks; };
    b.onPress = [&c] { ++c.presses; };
    b.onRelease = [&c] { ++c.releases; };
    return b;
}

TEST(Button, OnlyAShownEnabledInteractableButtonReacts) {
    struct Case {
        const char* what;
        bool parentShown, shown, enabled, interactable, reacts;
    };
    // Past the first row, each case turns off exactly one condition, so a failure names the check
    // that is missing.
    const Case cases[] = {
        {"ordinary", true, true, true, true, true},
        {"hidden", true, false, true, true, false},
        {"under a hidden panel", false, true, true, true, false},
        {"component disabled", true, true, false, true, false},
        {"not interactable", true, true, true, false, false},
    };
    for (const Case& c : cases) {
        Engine e;
        GameObject& panel = e.create("Panel");
        GameObject& o = e.create("Go", &panel);
        Counts n;
        Button& b = counted(o, n);
        e.runFrames(1);
        // Hiding the panel leaves the button's own active flag true; this row passes only if the
        // ancestors count too.
        panel.setActive(c.parentShown);
        o.setActive(c.shown);
        b.setEnabled(c.enabled);
        b.interactable = c.interactable;
        EXPECT_EQ(b.click(), c.reacts) << c.what;
        EXPECT_EQ(b.press(), c.reacts) << c.what;
        // Both click() and press() have run by now, so a count of exactly 1 also shows that
        // neither sets off the other's callback.
        EXPECT_EQ(n.clicks, c.reacts ? 1 : 0) << c.what;
        EXPECT_EQ(n.presses, c.reacts ? 1 : 0) << c.what;
        EXPECT_EQ(b.held(), c.reacts) << c.what;
    }
}

TEST(Button, AReleaseFollowsOnlyAPressAndStillArrivesAfterTheButtonWasHidden) {
    Engine e;
    GameObject& o = e.create("Pedal");
    Counts n;
    Button& b = counted(o, n);
    e.runFrames(1);
    EXPECT_FALSE(b.release()) << "nothing was pressed";
    ASSERT_TRUE(b.press());
    // The pedal lets go even when its controls were hidden under the finger.
    o.setActive(false);
    EXPECT_TRUE(b.release());
    // The first release used up the press, so a second one reports false and the count stays at 1.
    EXPECT_FALSE(b.release());
    EXPECT_EQ(n.releases, 1);
    EXPECT_FALSE(b.held());
}

TEST(Button, FindButtonSeesActiveObjectsByName) {
    Engine e;
    GameObject& a = e.create("PlayButton");
    a.add<Button>();
    e.create("NotAButton");
    e.runFrames(1);
    EXPECT_EQ(findButton(e, "PlayButton"), a.get<Button>());
    // An object without a Button gives the same null as a name that does not exist.
    EXPECT_EQ(findButton(e, "NotAButton"), nullptr);
    EXPECT_EQ(findButton(e, "Nothing"), nullptr);
    a.setActive(false);
    EXPECT_EQ(findButton(e, "PlayButton"), nullptr);
}

TEST(Slider, ClampsAndNotifiesOnlyRealChanges) {
    Slider s;
    s.minValue = 0;
    s.maxValue = 1;
    std::vector<float> seen;
    s.onValueChanged = [&seen](float v) { seen.push_back(v); };
    // Of these five calls three notify: 0.5 is new, the repeat is not, 3 clamps to 1, -2 clamps to
    // 0, and the last is silent by request.
    s.setValue(0.5f);
    s.setValue(0.5f);
    s.setValue(3.0f);
    s.setValue(-2.0f);
    s.setValueWithoutNotify(0.25f);
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(s.value(), 0.25f);
    // Skipping the callback does not skip the clamp: 7 is stored as 1.
    s.setValueWithoutNotify(7.0f);
    EXPECT_FLOAT_EQ(s.value(), 1.0f);
}

TEST(Layout, ButtonsCarryTheirPictureRectangleAndCaption) {
    Engine e;
    int clicks = 0;
    GameObject& root = ui::widget(e, "Canvas", nullptr, ui::fill());
    GameObject& b = ui::button(
        e, "PlayButton", &root, {{1.0f, 1.0f}, {-150, -60}, {240, 84}}, "PLAY", [&clicks] { ++clicks; },
        ui::palette::kButtonGreen, "button");
    GameObject& icon = ui::button(e, "GearButton", &root, ui::centred(0, 0, 64, 64), "", {},
                                  ui::palette::kButtonGrey, "gear");
    e.runFrames(1);
    const auto* rt = b.get<RectTransform>();
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->anchor, (Vec2{1.0f, 1.0f}));
    EXPECT_EQ(rt->offset, (Vec2{-150, -60}));
    EXPECT_EQ(rt->size, (Vec2{240, 84}));
    EXPECT_EQ(b.get<Image>()->sprite, (Sprite{"button", ui::palette::kButtonGreen}));
    // Asserted, not just expected, because the next lines index the first child.
    ASSERT_EQ(b.children().size(), 1u);
    EXPECT_EQ(b.children()[0]->name(), "PlayButtonLabel");
    EXPECT_EQ(b.children()[0]->get<Text>()->text, "PLAY");
    EXPECT_TRUE(b.get<Button>()->click());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(icon.children().empty()) << "no caption, no label";
    EXPECT_EQ(icon.get<Image>()->sprite.name, "gear");

    Slider& s = ui::slider(e, "MusicSlider", &root, ui::centred(0, 0, 300, 28));
    EXPECT_TRUE(s.gameObject().get<Image>());
    EXPECT_FLOAT_EQ(s.minValue, 0);
    EXPECT_FLOAT_EQ(s.maxValue, 1);
}

} // namespace
} // namespace ht
