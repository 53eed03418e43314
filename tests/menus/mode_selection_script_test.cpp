/*
 * Checks which mode the buttons store and when the screen is left. ModeScreen registers two scenes
 * that record their name in loads, so the tests can tell both the target and how often a switch
 * took place. The mode is written during the button call itself, while the scene change is looked
 * for in later frames.
 */
#include "menus/mode_selection_script.h"

#include <gtest/gtest.h>

#include "menus/menu_fixture.h"
#include "state/scene_names.h"

namespace ht {
namespace {

using test::shown;

struct ModeScreen : test::MenuWorld {
    modeSelectionScript* m = nullptr;
    std::vector<std::string> loads;
    ModeScreen() {
        for (auto name : {scenes::LevelSelection, scenes::CarSelection})
            engine.registerScene(std::string(name), [this, name](Engine&) { loads.emplace_back(name); });
        m = &object("Mode").add<modeSelectionScript>();
        m->SettingsUI = &object("Settings", false);
        m->LoadingUI = &object("Loading", false);
        frames(1);
    }
};

TEST(ModeSelection, ModeButtonsStoreAtOnceAndLeaveThreeSecondsLater) {
    struct Case {
        void (modeSelectionScript::*handler)();
        int mode;
        const char* log;
    };
    for (Case c :
         {Case{&modeSelectionScript::Ramps, 0, "Ramps"}, Case{&modeSelectionScript::stunts, 1, "Stunts"}}) {
        ModeScreen w;
        // No button stores 7; without it, an unwritten key would pass for the 0 of Ramps.
        w.store.setInt("GameMode", 7);
        (w.m->*c.handler)();
        EXPECT_EQ(w.getInt("GameMode"), c.mode);
        EXPECT_TRUE(shown(w.m->LoadingUI));
        EXPECT_TRUE(w.engine.debugLog().contains(c.log));
        // Three seconds are 180 frames: nothing at 179, one load by 181.
        w.frames(179);
        EXPECT_TRUE(w.loads.empty());
        w.frames(2);
        EXPECT_EQ(w.loads, std::vector<std::string>{std::string(scenes::LevelSelection)});
    }
}

TEST(ModeSelection, TheLastModePressedBeforeTheSwitchDecides) {
    ModeScreen w;
    w.m->Ramps();
    w.frames(60);
    w.m->stunts();
    // This is 190 frames after Ramps and 130 after stunts: the first wait of 180 has ended, the
    // second has not. The one load comes from Ramps, yet the mode is 1 because stunts overwrote it
    // at once.
    w.frames(130);
    EXPECT_EQ(w.loads.size(), 1u);
    EXPECT_EQ(w.getInt("GameMode"), 1);
}

TEST(ModeSelection, QuickButtonsLeaveAtOnce) {
    struct Case {
        void (modeSelectionScript::*handler)();
        int mode;
    };
    for (Case c : {Case{&modeSelectionScript::freeRoam, 0}, Case{&modeSelectionScript::Tutorial, 1}}) {
        ModeScreen w;
        (w.m->*c.handler)();
        EXPECT_EQ(w.getInt("GameMode"), c.mode);
        w.frames(1);
        EXPECT_EQ(w.loads.size(), 1u);
    }
}

TEST(ModeSelection, BackReturnsToTheGarageAndSettingsToggle) {
    ModeScreen w;
    w.m->settings();
    EXPECT_TRUE(shown(w.m->SettingsUI));
    w.m->backsettings();
    EXPECT_FALSE(shown(w.m->SettingsUI));
    w.m->backbutton();
    EXPECT_TRUE(shown(w.m->LoadingUI));
    w.frames(1);
    EXPECT_EQ(w.loads, std::vector<std::string>{std::string(scenes::CarSelection)});
}

} // namespace
} // namespace ht
