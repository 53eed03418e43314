// Every picture the screens ask for is one the widget renderer draws: a sprite is picked by its
// exact name, so a misspelt or renamed one would quietly show as a plain panel.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "menus/level_selection_script.h"
#include "platform/desktop/widget_renderer.h"
#include "scenes/menu_scenes_fixture.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {
namespace {

// The sprite names of every widget of the scene, hidden ones too, and those the level screen
// swaps onto its buttons.
void collectSprites(Engine& e, std::set<std::string>& names) {
    for (GameObject* o : e.allObjects())
        if (const Image* img = o->get<Image>()) names.insert(img->sprite.name);
    for (const LevelSelectionScript* ls : e.findComponents<LevelSelectionScript>(false))
        for (const Sprite* s : {&ls->Locked, &ls->cleared, &ls->selected})
            names.insert(s->name);
}

TEST(WidgetPictures, EverySpriteOfEveryScreenHasItsPicture) {
    std::set<std::string> names;
    for (auto scene : {scenes::CarSelection, scenes::TryRoom, scenes::LevelSelection, scenes::GameOver}) {
        test::Game g;
        g.startAt(scene);
        collectSprites(*g.e, names);
    }
    for (int mode : {kModeRamps, kModeStunts}) {
        test::Game g;
        g.store.setInt(keys::GameMode, mode);
        g.startAt(scenes::GamePlay);
        g.seconds(0.5f);
        collectSprites(*g.e, names);
    }
    EXPECT_GT(names.size(), 30u) << "the screens were built";
    for (const std::string& n : names)
        EXPECT_TRUE(drawsSprite(n)) << "sprite \"" << n << "\" has no picture";
    // Names are exact: a picture's name inside another one picks nothing.
    for (const char* n : {"restart", "Star", "starter", "padlocked", ""})
        EXPECT_FALSE(drawsSprite(n)) << n;
}

} // namespace
} // namespace ht
