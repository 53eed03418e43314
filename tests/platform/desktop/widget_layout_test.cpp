// Where widgets land on windows of other shapes than 16:9, and which one a pointer reaches.
#include "platform/desktop/widget_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/layout.h"

namespace ht {
namespace {

// Each test builds a small widget tree in its own Engine, runs a frame and hands the tree to
// layoutWidgets with a canvas size. The boxes that come back are in tree order, so tests pick them
// by index or search them by name, and hitTest picks the box a pointer reaches. The boxes describe
// the tree as it stood at that call: after hiding, adding or recolouring a widget, a test lays out
// again before it asks about hits. The last test covers the parsing of safe-area text alone.
TEST(WidgetLayout, TheWholeParentStretchesAndAnchoredWidgetsKeepToTheEdges) {
    struct Case {
        float w, h;
        Vec2 canvas;
    };
    // The expected canvas comes from dividing the window by the smaller of w/1280 and h/720, so
    // neither side falls below the 1280x720 design. For 1024x768 that is min(0.8, 1.07) = 0.8,
    // giving 1280x960; for 3440x1440 it is 2, giving 1720x720.
    const Case cases[] = {{1280, 720, {1280, 720}},
                          {1024, 768, {1280, 960}},
                          {3440, 1440, {1720, 720}},
                          {3840, 2160, {1280, 720}}};
    for (const Case& c : cases) {
        const CanvasFrame f = canvasFor(c.w, c.h);
        EXPECT_NEAR(f.size.x, c.canvas.x, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(f.size.y, c.canvas.y, 0.01f) << c.w << "x" << c.h;

        Engine e;
        GameObject& root = ui::widget(e, "Root", nullptr, ui::fill());
        ui::picture(e, "Backdrop", &root, ui::fill(), "backdrop_mode", {0, 0, 0, 1});
        ui::picture(e, "Coins", &root, {{1.0f, 0.0f}, {-50, 40}, {64, 64}}, "coin_box", {1, 1, 1, 1});
        ui::picture(e, "Middle", &root, ui::centred(0, 0, 100, 100), "panel", {1, 1, 1, 1});
        e.runFrames(1);
        const auto boxes = layoutWidgets(e, f.size);
        // Root, Backdrop, Coins and Middle, in the order they were made. This must stop the test
        // on failure, because the indices below rely on it.
        ASSERT_EQ(boxes.size(), 4u);
        const WidgetBox& backdrop = boxes[1];
        EXPECT_TRUE(backdrop.contains({1, 1}) && backdrop.contains({f.size.x - 1, f.size.y - 1}))
            << "the backdrop covers a " << c.w << "x" << c.h << " window";
        // A box's own coordinates run from zero to its size, so half the size is its centre, and
        // toCanvas carries that to the canvas. On the 1720 wide canvas the coins' centre lands at
        // x = 1720 - 50 = 1670.
        const Vec2 coins = boxes[2].toCanvas.apply(boxes[2].size * 0.5f);
        EXPECT_NEAR(coins.x, f.size.x - 50, 0.01f) << "the coin box keeps to the right edge";
        EXPECT_NEAR(coins.y, 40, 0.01f);
        const Vec2 middle = boxes[3].toCanvas.apply(boxes[3].size * 0.5f);
        EXPECT_NEAR(middle.x, f.size.x / 2, 0.01f);
        EXPECT_NEAR(middle.y, f.size.y / 2, 0.01f);
    }
}

// A portrait placement moves and grows its widget, children and pointer hits included, on a
// canvas taller than wide only: every landscape shape and the square keep the usual rectangle.
TEST(WidgetLayout, APortraitPlacementHoldsOnTallWindowsOnly) {
    struct Case {
        Vec2 canvas;
        bool portrait;
    };
    // The square is the boundary case: height must exceed width before the portrait placement
    // applies.
    const Case cases[] = {{{1280, 720}, false},  {{1280, 960}, false}, {{1720, 720}, false},
                          {{1280, 1280}, false}, {{1280, 1707}, true}, {{1280, 2275}, true}};
    for (const Case& c : cases) {
        Engine e;
        GameObject& root = ui::widget(e, "Root", nullptr, ui::fill());
        GameObject& play =
            ui::button(e, "Play", &root, {{1.0f, 1.0f}, {-150, -60}, {240, 84}}, "PLAY", [] {});
        ui::inPortrait(play, {1.0f, 1.0f}, {-205, -95}, 1.5f);
        e.runFrames(1);
        const auto boxes = layoutWidgets(e, c.canvas);
        // Root, the button, and the caption that ui::button makes as the button's child.
        ASSERT_EQ(boxes.size(), 3u);
        const WidgetBox& button = boxes[1];
        const WidgetBox& caption = boxes[2];
        const Vec2 centre = button.toCanvas.apply(button.size * 0.5f);
        // On 1280x1707 the centre is expected at (1075, 1612); on 1280x720 it stays at (1130,
        // 660).
        const Vec2 want =
            c.portrait ? Vec2{c.canvas.x - 205, c.canvas.y - 95} : Vec2{c.canvas.x - 150, c.canvas.y - 60};
        EXPECT_NEAR(centre.x, want.x, 0.01f) << c.canvas.x << "x" << c.canvas.y;
        EXPECT_NEAR(centre.y, want.y, 0.01f) << c.canvas.x << "x" << c.canvas.y;
        // Corners 0 and 1 are the ends of one horizontal edge, so their difference in x is the
        // drawn width: 240 * 1.5 = 360 in portrait.
        const auto corners = button.corners();
        EXPECT_NEAR(corners[1].x - corners[0].x, c.portrait ? 360 : 240, 0.01f) << "grown by its scale";
        const auto label = caption.corners();
        EXPECT_NEAR(label[1].x - label[0].x, corners[1].x - corners[0].x, 0.01f)
            << "the caption grows with it";
        // The pointer finds it where it is drawn, out to its grown edge.
        const int at = hitTest(boxes, {centre.x - (c.portrait ? 170.0f : 110.0f), centre.y});
        // The grown button reaches 180 units left of its centre and the usual one 120. A probe at
        // 170 would therefore miss if hits still used the ungrown rectangle. A negative index
        // means no hit, so it is ruled out before indexing.
        EXPECT_TRUE(at >= 0 && boxes[static_cast<std::size_t>(at)].object == &play)
            << c.canvas.x << "x" << c.canvas.y;
    }
}

TEST(WidgetLayout, APointerReachesTheButtonUnderItUnlessAPanelCoversIt) {
    Engine e;
    GameObject& play = ui::button(e, "Play", nullptr, ui::centred(0, 0, 200, 80), "PLAY", [] {});
    GameObject& turned = ui::button(e, "Turned", nullptr, {{0.0f, 0.0f}, {100, 100}, {160, 40}}, "", [] {});
    // A quarter turn about the centre (100, 100) makes the button cover x 80..120 and y 20..180,
    // which is why (100, 170) hits below and (170, 100) does not.
    turned.get<RectTransform>()->localEuler.z = 90; // stands upright: 40 wide, 160 tall
    e.runFrames(1);
    auto boxes = layoutWidgets(e, {kCanvasWidth, kCanvasHeight});
    // Captures boxes by reference, so each later assignment to boxes changes what this lookup
    // sees.
    auto hit = [&](Vec2 p) {
        const int i = hitTest(boxes, p);
        return i < 0 ? std::string("nothing") : boxes[static_cast<std::size_t>(i)].object->name();
    };
    EXPECT_EQ(hit({640, 360}), "Play") << "the caption passes the press to its button";
    // The button spans x 540..740, so this point is 5 units past its right edge.
    EXPECT_EQ(hit({745, 360}), "nothing") << "beside the button";
    EXPECT_EQ(hit({100, 170}), "Turned") << "inside the turned button's upright shape";
    EXPECT_EQ(hit({170, 100}), "nothing") << "where it would be unturned";

    // Made after Play and spanning x 340..940, y 160..560, so it lies over the whole button.
    GameObject& popup = ui::panel(e, "Popup", nullptr, ui::centred(0, 0, 600, 400));
    boxes = layoutWidgets(e, {kCanvasWidth, kCanvasHeight});
    EXPECT_EQ(hit({640, 360}), "nothing") << "a panel over the button takes the press";
    popup.setActive(false);
    play.setActive(true);
    boxes = layoutWidgets(e, {kCanvasWidth, kCanvasHeight});
    EXPECT_EQ(hit({640, 360}), "Play");

    // A full-screen fade, faded out, over the button: the press reaches the button.
    GameObject& fade = ui::picture(e, "Fade", nullptr, ui::fill(), "black", {0, 0, 0, 1});
    Image& fadeImage = *fade.get<Image>();
    fadeImage.colour.a = 0;
    boxes = layoutWidgets(e, {kCanvasWidth, kCanvasHeight});
    EXPECT_EQ(hit({640, 360}), "Play") << "a faded-out picture lets the press through";
    fadeImage.colour.a = 0.4f;
    boxes = layoutWidgets(e, {kCanvasWidth, kCanvasHeight});
    EXPECT_EQ(hit({640, 360}), "nothing") << "a picture that shows takes the press";
}

// Widgets come in tree order: the roots as they were made, each depth-first, whether a tree is
// all widgets or a world object carrying one; hidden trees give none.
TEST(WidgetLayout, TreesAreLaidOutInOrderWhereverTheirWidgetsSit) {
    Engine e;
    GameObject& world = e.create("World");
    // Neither World nor Prop is a widget, yet the walk has to go through both to find Sign.
    GameObject& prop = e.create("Prop", &world);
    ui::widget(e, "Sign", &prop, ui::centred(0, 0, 10, 10));
    GameObject& menu = ui::widget(e, "Menu", nullptr, ui::fill());
    ui::widget(e, "Item", &menu, ui::centred(0, 0, 10, 10));
    ui::widget(e, "Hidden", nullptr, ui::fill()).setActive(false);
    e.create("Plain");
    GameObject& late = ui::widget(e, "Late", nullptr, ui::fill());
    GameObject& gone = ui::widget(e, "Gone", nullptr, ui::fill());
    e.runFrames(1);
    auto names = [&] {
        std::string out;
        for (const WidgetBox& b : layoutWidgets(e, {kCanvasWidth, kCanvasHeight}))
            out += (out.empty() ? "" : " ") + b.object->name();
        return out;
    };
    EXPECT_EQ(names(), "Sign Menu Item Late Gone");
    // Menu takes Item along and now follows Late as its child.
    menu.setParent(&late);
    e.destroy(gone);
    ui::widget(e, "Badge", &world, ui::centred(0, 0, 10, 10)); // the newest widget, in the oldest tree
    e.runFrames(1);
    EXPECT_EQ(names(), "Sign Badge Late Menu Item");
    // No frame is run before the next check: the new parent and the hidden World must show in the
    // very next layout.
    menu.setParent(nullptr);
    world.setActive(false);
    EXPECT_EQ(names(), "Menu Item Late") << "back among the roots where it was made";
}

// While a modal popup shows, a press anywhere is its own: on its buttons it presses them, on
// the screen behind it it goes nowhere (no button, and not the open 3D view either).
TEST(WidgetLayout, AModalPopupHoldsEveryPress) {
    Engine e;
    GameObject& root = ui::widget(e, "Root", nullptr, ui::fill());
    ui::button(e, "Play", &root, {{1.0f, 1.0f}, {-150, -60}, {240, 84}}, "PLAY", [] {});
    GameObject& popup = ui::panel(e, "Popup", &root, ui::centred(0, 0, 600, 400));
    popup.get<RectTransform>()->modal = true;
    ui::button(e, "Claim", &popup, {{0.5f, 1.0f}, {0, -60}, {260, 80}}, "CLAIM", [] {});
    // Made after the popup, so drawn over it, yet behind it for the pointer.
    ui::button(e, "Gear", &root, {{0.0f, 0.0f}, {50, 40}, {64, 64}}, "", [] {});
    e.runFrames(1);
    auto boxes = layoutWidgets(e, {kCanvasWidth, kCanvasHeight});
    auto hit = [&](Vec2 p) {
        const int i = hitTest(boxes, p);
        return i < 0 ? std::string("nothing") : boxes[static_cast<std::size_t>(i)].object->name();
    };
    // The popup's bottom edge is at y = 360 + 200 = 560, and Claim's centre sits 60 above it.
    EXPECT_EQ(hit({640, 500}), "Claim");
    // Play's centre, well outside the popup's rectangle, so it is the modal flag and not the
    // panel's cover that blocks the press.
    EXPECT_EQ(hit({1130, 660}), "nothing") << "the button behind the popup";
    EXPECT_EQ(hit({50, 40}), "nothing") << "a button made later, outside the popup";
    // No button and no part of the popup lies at this point, but widgetAt must still report a
    // widget there.
    EXPECT_GE(widgetAt(boxes, {20, 700}), 0) << "the open view behind it does not turn the camera";
    EXPECT_EQ(shownModal(e), &popup);
    // Reachability follows the tree: Claim is inside the modal popup, Play is only its sibling.
    EXPECT_FALSE(reachable(*e.find("Play"), shownModal(e)));
    EXPECT_TRUE(reachable(*e.find("Claim"), shownModal(e)));

    popup.setActive(false);
    boxes = layoutWidgets(e, {kCanvasWidth, kCanvasHeight});
    EXPECT_EQ(hit({1130, 660}), "Play") << "closed, the screen is the player's again";
    EXPECT_EQ(hit({50, 40}), "Gear");
    EXPECT_EQ(shownModal(e), nullptr);
}

// Anchored widgets keep inside the safe area; a picture that fills the screen still covers
// the whole window, and a hidden widget is left out with its children.
TEST(WidgetLayout, AnchoredWidgetsKeepInsideTheSafeArea) {
    Engine e;
    GameObject& root = ui::widget(e, "Root", nullptr, ui::fill());
    ui::picture(e, "Backdrop", &root, ui::fill(), "backdrop_mode", {0, 0, 0, 1});
    GameObject& panel = ui::widget(e, "Panel", &root, ui::fill());
    ui::button(e, "Pause", &panel, {{1.0f, 0.0f}, {-50, 40}, {64, 64}}, "", [] {});
    ui::button(e, "Left", &panel, {{0.0f, 1.0f}, {60, -60}, {100, 100}}, "", [] {});
    GameObject& gone = ui::button(e, "Gone", &panel, ui::centred(0, 0, 50, 50), "X", [] {});
    // Hidden through the transform's own flag, while the object itself stays active.
    gone.get<RectTransform>()->shown = false;
    e.runFrames(1);
    const Vec2 canvas{1280, 2770};
    // The order is left, top, right, bottom, as the sums below show: Pause lands at (1280 - 20 -
    // 50, 130 + 40) = (1210, 170), and Left at y = 2770 - 70 - 60 = 2640.
    const SafeArea safe{0, 130, 20, 70};
    const auto boxes = layoutWidgets(e, canvas, safe);
    // Looks boxes up by name; a missing one fails the test and yields a zero point instead of
    // stopping it.
    auto centre = [&](std::string_view name) {
        for (const WidgetBox& b : boxes)
            if (b.object->name() == name) return b.toCanvas.apply(b.size * 0.5f);
        ADD_FAILURE() << name << " not laid out";
        return Vec2{};
    };
    const WidgetBox& backdrop = boxes[1];
    // The first point is above the 130 unit top inset and the second is inside the right and
    // bottom ones, so a backdrop kept to the safe area would fail.
    EXPECT_TRUE(backdrop.contains({1, 1}) && backdrop.contains({canvas.x - 1, canvas.y - 1}));
    EXPECT_NEAR(centre("Pause").x, canvas.x - 20 - 50, 0.01f);
    EXPECT_NEAR(centre("Pause").y, 130 + 40, 0.01f);
    EXPECT_NEAR(centre("Left").x, 60, 0.01f);
    EXPECT_NEAR(centre("Left").y, canvas.y - 70 - 60, 0.01f);
    // Comparing only the first four letters also catches a child whose name begins with its
    // parent's.
    for (const WidgetBox& b : boxes)
        EXPECT_NE(b.object->name().substr(0, 4), "Gone") << b.object->name() << " is hidden";
}

TEST(WidgetLayout, ASafeAreaIsReadAsFourPixelCounts) {
    const auto ok = parseSafeArea("0,88.5,12,34");
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, (SafeArea{0, 88.5f, 12, 34}));
    // Wrong counts, a blank field, words, a negative and trailing text are all refused. The nan
    // case needs a refusal of its own, since a plain "less than zero" test is false for it.
    const char* const bad[] = {"",        "1,2,3",    "1,2,3,4,5", "1,,3,4",
                               "a,b,c,d", "1,2,3,-4", "1,2,3,4x",  "nan,0,0,0"};
    for (const char* text : bad)
        EXPECT_FALSE(parseSafeArea(text)) << '"' << text << '"';
}

} // namespace
} // namespace ht
