/*
 * Checks the level selection screen by what it stores and shows. LevelScreen saves a mode and its
 * progress, builds the objects the script needs and runs one frame, so a test starts with a level
 * preselected and the strip already moving. Tests then call the handlers directly and read back
 * the store, the page and the marks. Whatever the script spreads over time needs frames() before
 * it can be checked.
 */
#include "menus/level_selection_script.h"

#include <gtest/gtest.h>

#include "menus/menu_fixture.h"
#include "platform/fx/tween.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {
namespace {

using test::shown;

struct LevelScreen : test::MenuWorld {
    LevelSelectionScript* ls = nullptr;
    std::string loaded;

    LevelScreen(int mode, int highest, int levels = 20) {
        // Progress is kept per mode: mode 1 reads HighestLevel1. Both values must be in the store
        // before the first frame, when the script picks the level and the page.
        store.setInt("GameMode", mode);
        store.setInt("HighestLevel" + std::to_string(mode), highest);
        for (auto name : {scenes::GamePlay, scenes::TryRoom})
            engine.registerScene(std::string(name), [this, name](Engine&) { loaded = name; });
        GameObject& host = object("Levels");
        ls = &host.add<LevelSelectionScript>();
        ls->LevelObject = &object("Strip");
        ls->SettingsUI = &object("Settings", false);
        ls->Loading = &object("Loading", false);
        ls->Locked = {"locked"};
        ls->cleared = {"cleared"};
        ls->selected = {"selected"};
        ls->Levels = objects("Level", levels);
        ls->locked_text = objects("Locked", levels);
        ls->New_text = objects("New", levels);
        ls->cleared_text = objects("Cleared", levels);
        ls->End_pos = 100; // the strip's x with page 0 in view
        ls->LevelObject->setLocalPosition({100, 7, 0});
        ls->play_btn = &object("Play");
        ls->Levelsobject_UI = &object("Panel");
        frames(1);
    }
    // Sums up level k as its sprite name plus a letter for each visible label: +L locked, +N new,
    // +C cleared. The newest level gives "selected+N", so one comparison also catches a label that
    // should be hidden.
    std::string mark(int k) const {
        const auto i = static_cast<std::size_t>(k);
        std::string m = ls->Levels[i]->get<Image>()->sprite.name;
        m += shown(ls->locked_text[i]) ? "+L" : "";
        m += shown(ls->New_text[i]) ? "+N" : "";
        m += shown(ls->cleared_text[i]) ? "+C" : "";
        return m;
    }
    float stripX() const { return ls->LevelObject->localPosition().x; }
};

TEST(LevelSelection, AFreshInstallPreselectsLevelZeroOnPageZero) {
    LevelScreen w(0, 0);
    EXPECT_EQ(w.getInt("LevelSelected"), 0);
    EXPECT_EQ(w.ls->page(), 0);
    EXPECT_FLOAT_EQ(w.ls->End_pos, 100);
    EXPECT_EQ(w.mark(0), "selected+N");
    for (int k = 1; k < 20; ++k)
        EXPECT_EQ(w.mark(k), "locked+L") << k;
}

TEST(LevelSelection, TheNewestLevelIsPreselectedWithItsPageInView) {
    struct Case {
        int highest, page;
    };
    // A page holds five levels, so the page is the level divided by five, rounded down: 4 is the
    // last on page 0, 5 the first on page 1, and 14 gives 2. End_pos drops by 2100 a page, to
    // -4100 for page 2.
    for (Case c : {Case{4, 0}, Case{5, 1}, Case{7, 1}, Case{14, 2}, Case{19, 3}}) {
        LevelScreen w(1, c.highest);
        EXPECT_EQ(w.getInt("LevelSelected"), c.highest);
        EXPECT_EQ(w.ls->page(), c.page);
        EXPECT_FLOAT_EQ(w.ls->End_pos, 100.0f - 2100.0f * static_cast<float>(c.page));
    }
}

TEST(LevelSelection, MarksClearedNewAndLocked) {
    LevelScreen w(0, 7);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(w.mark(k), "cleared+C") << k;
    EXPECT_EQ(w.mark(7), "selected+N");
    for (int k = 8; k < 20; ++k)
        EXPECT_EQ(w.mark(k), "locked+L") << k;
}

TEST(LevelSelection, ThePagingStopsAtBothEndsAndTheStripSlidesNinetyAFrame) {
    LevelScreen w(0, 7);
    // The strip slides from its scene position to page 1: 2100 units, 24 frames.
    w.frames(22);
    // The constructor ran one frame, so 23 steps of 90 are done: 100 - 2070 = -1970, which leaves
    // 30 to go.
    EXPECT_FLOAT_EQ(w.stripX(), 100.0f - 90.0f * 23.0f);
    // The last step covers the remaining 30 and stops on the target instead of overshooting by 60.
    w.frames(1);
    EXPECT_FLOAT_EQ(w.stripX(), -2000.0f);
    EXPECT_FLOAT_EQ(w.ls->LevelObject->localPosition().y, 7);
    w.ls->previous();
    EXPECT_EQ(w.ls->page(), 0);
    w.ls->previous();
    EXPECT_EQ(w.ls->page(), 0);
    EXPECT_FLOAT_EQ(w.ls->End_pos, 100);
    w.frames(24);
    EXPECT_FLOAT_EQ(w.stripX(), 100);
    // Five calls from page 0 would reach page 5, but twenty levels fill four pages, so it stops at
    // 3.
    for (int n = 0; n < 5; ++n)
        w.ls->Next();
    EXPECT_EQ(w.ls->page(), 3);
    EXPECT_FLOAT_EQ(w.ls->End_pos, 100.0f - 3.0f * 2100.0f);
}

TEST(LevelSelection, TheSlideIsPerFrameWhateverTheFrameRate) {
    LevelScreen w(0, 5);
    // Frames twice as long still move 90 each: ten here and one from the constructor make 990.
    w.frames(10, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(w.stripX(), 100.0f - 900.0f - 90.0f);
}

TEST(LevelSelection, OnlyUnlockedLevelsCanBeSelected) {
    LevelScreen w(0, 7);
    w.ls->SelectLevel(0);
    EXPECT_EQ(w.getInt("LevelSelected"), 0);
    w.ls->SelectLevel(7);
    EXPECT_EQ(w.getInt("LevelSelected"), 7);
    // Level 8 is one past the newest and -1 is below the first; both calls leave the stored 7
    // alone.
    w.ls->SelectLevel(8);
    w.ls->SelectLevel(-1);
    EXPECT_EQ(w.getInt("LevelSelected"), 7);
    EXPECT_EQ(w.mark(7), "selected+N"); // tapping changes no image
}

TEST(LevelSelection, EachModeShowsItsOwnProgress) {
    LevelScreen w(1, 3);
    w.store.setInt("HighestLevel0", 12);
    w.ls->levelcheck();
    EXPECT_EQ(w.mark(3), "selected+N");
    EXPECT_EQ(w.mark(4), "locked+L");
}

TEST(LevelSelection, AModeClearedToTheEndKeepsTheLastLevelInReach) {
    // With twenty levels the last index is 19, so 20 means that all are cleared. Larger values are
    // treated the same, and the selection is held at 19.
    for (int highest : {20, 21, 500}) {
        LevelScreen w(0, highest);
        EXPECT_EQ(w.getInt("LevelSelected"), 19) << highest;
        EXPECT_EQ(w.ls->page(), 3) << highest;
        EXPECT_FLOAT_EQ(w.ls->End_pos, 100.0f - 3.0f * 2100.0f) << highest;
        w.ls->Next();
        EXPECT_EQ(w.ls->page(), 3);
        for (int k = 0; k < 20; ++k)
            EXPECT_EQ(w.mark(k), "cleared+C") << k;
        w.ls->SelectLevel(20);
        EXPECT_EQ(w.getInt("LevelSelected"), 19);
        w.ls->SelectLevel(4);
        EXPECT_EQ(w.getInt("LevelSelected"), 4);
        EXPECT_EQ(w.getInt("HighestLevel0"), highest); // never lowered here
    }
}

TEST(LevelSelection, ANegativeSavedLevelStartsOnTheFirstLevel) {
    LevelScreen w(0, -4);
    EXPECT_EQ(w.getInt("LevelSelected"), 0);
    EXPECT_EQ(w.ls->page(), 0);
    EXPECT_EQ(w.mark(0), "selected+N");
    EXPECT_EQ(w.mark(1), "locked+L");
    w.store.setInt("LevelSelected", 5);
    w.ls->SelectLevel(0);
    EXPECT_EQ(w.getInt("LevelSelected"), 0);
}

TEST(LevelSelection, PlayAndBackShowTheOverlayAndLoadAtOnce) {
    {
        LevelScreen w(0, 0);
        w.ls->play_button();
        EXPECT_TRUE(shown(w.ls->Loading));
        w.frames(1);
        EXPECT_EQ(w.loaded, scenes::GamePlay);
    }
    {
        LevelScreen w(0, 0);
        w.ls->backbutton();
        w.frames(1);
        EXPECT_EQ(w.loaded, scenes::TryRoom);
    }
}

TEST(LevelSelection, TheSettingsPanelOpensAndCloses) {
    LevelScreen w(0, 0);
    w.ls->settings();
    EXPECT_TRUE(shown(w.ls->SettingsUI));
    EXPECT_TRUE(w.engine.debugLog().contains("settings"));
    w.ls->backsettings();
    EXPECT_FALSE(shown(w.ls->SettingsUI));
}

TEST(LevelSelection, ThePanelShakesOnceAndThePlayButtonEveryElevenSeconds) {
    LevelScreen w(0, 0);
    EXPECT_EQ(tweenCount(*w.ls->Levelsobject_UI), 1u);
    EXPECT_EQ(tweenCount(*w.ls->play_btn), 1u);
    // The constructor's frame began both shakes. With it, 303 frames are just over five seconds,
    // by which time both tweens have ended and the button is back at its origin.
    w.frames(60 * 5 + 2);
    EXPECT_EQ(tweenCount(*w.ls->play_btn), 0u);
    EXPECT_EQ(tweenCount(*w.ls->Levelsobject_UI), 0u);
    EXPECT_EQ(w.ls->play_btn->localPosition(), Vec3{});
    w.frames(60 * 6); // 11 s after the first shake began
    // After 663 frames in all, just past 11 s, the button's second shake is running.
    EXPECT_EQ(tweenCount(*w.ls->play_btn), 1u);
    EXPECT_EQ(tweenCount(*w.ls->Levelsobject_UI), 0u);
}

} // namespace
} // namespace ht
