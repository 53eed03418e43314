// What the four menu scene builders put together: every script field set, every button named
// and bound, every widget with a look the desktop door can draw.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "cameras/cam_rotate.h"
#include "menus/button_names.h"
#include "menus/car_selection_script.h"
#include "menus/daily_reward.h"
#include "menus/garage_content.h"
#include "menus/level_selection_script.h"
#include "menus/menu_widgets.h"
#include "menus/mode_selection_script.h"
#include "menus/stars_rate.h"
#include "platform/render/render.h"
#include "platform/store/save_file_service.h"
#include "results/game_over_script.h"
#include "scenes/menu_scenes_fixture.h"
#include "state/scene_names.h"

namespace ht {
namespace {

// Fetches the scene's one T. A wrong count is a non-fatal failure, so the test runs on: with
// several the first comes back, with none a null, and a caller about to dereference the result
// needs an ASSERT_TRUE of its own.
template <class T> T* only(Engine& e) {
    auto all = e.findComponents<T>(false);
    EXPECT_EQ(all.size(), 1u) << typeid(T).name();
    return all.empty() ? nullptr : all.front();
}

// Buttons on persistent objects are left out, since they don't belong to the scene under test. The
// expected lists therefore name only what the scene itself builds.
std::vector<Button*> sceneButtons(Engine& e) {
    std::vector<Button*> out;
    for (Button* b : e.findComponents<Button>(false))
        if (!b->gameObject().persistent()) out.push_back(b);
    return out;
}

// The names are owned strings because many are put together on the spot, such as "MyLevel" + "3" +
// "Button". The scene is only a view, so it must point at text that outlives the struct, as the
// scene constants do.
struct SceneButtons {
    std::string_view scene;
    std::vector<std::string> names;
};

// The hand-kept list that the first test compares with the built scenes. Order within a scene
// doesn't matter, because both sides become sets, but a button added to or dropped from a menu has
// to be changed here too.
std::vector<SceneButtons> expectedButtons() {
    using namespace buttons;
    // Nine fixed names, and the loop below adds one key button for each of seven controls, making
    // 16. The save file buttons are absent because the Game that uses this list provides no
    // SaveFileService.
    std::vector<std::string> settingsPanel = {
        std::string(Settings),    std::string(SettingsClose), std::string(WindowMode),
        std::string(RenderScale), std::string(Smoothing),     std::string(Shadows),
        std::string(Keys),        std::string(KeysReset),     std::string(KeysDone)};
    for (std::string_view control : {"Gas", "Brake", "Left", "Right", "Handbrake", "Boost", "Reset"})
        settingsPanel.push_back(keyFor(control));
    std::vector<SceneButtons> all;

    // 16 fixed names and seven drivers give the garage 23 of its own.
    SceneButtons g{
        scenes::CarSelection,
        {std::string(garage::Play), std::string(garage::NextCar), std::string(garage::PreviousCar),
         std::string(garage::BuyCar), std::string(garage::BuyCarCoins), std::string(garage::WatchCarVideo),
         std::string(garage::Drivers), std::string(garage::DriverOk), std::string(garage::DriversBack),
         std::string(garage::BuyDriver), std::string(garage::WatchDriverVideo), std::string(garage::Claim),
         std::string(garage::DailyBack), std::string(garage::DoubleDaily), std::string(garage::CloseReward),
         std::string(garage::GhostToggle)}};
    for (int k = 0; k < 7; ++k)
        g.names.push_back(garage::driver(k));
    all.push_back(g);

    all.push_back({scenes::TryRoom,
                   {std::string(mode::Ramps), std::string(mode::Stunts), std::string(mode::QuickRamps),
                    std::string(mode::QuickStunts), std::string(mode::Back), std::string(mode::Create)}});

    // Four navigation buttons, 20 levels, four for the player's own levels and six slots for
    // those: 34 before the settings panel is added.
    SceneButtons l{scenes::LevelSelection,
                   {std::string(levels::Play), std::string(levels::Back), std::string(levels::NextPage),
                    std::string(levels::PreviousPage)}};
    for (int k = 0; k < 20; ++k)
        l.names.push_back(levels::level(k));
    for (const char* mine :
         {"MyLevelsButton", "MyLevelsPreviousButton", "MyLevelsNextButton", "MyLevelsCloseButton"})
        l.names.push_back(mine);
    for (int k = 0; k < 6; ++k)
        l.names.push_back("MyLevel" + std::to_string(k) + "Button");
    all.push_back(l);

    SceneButtons r{scenes::GameOver,
                   {std::string(results::Home), std::string(results::Restart), std::string(results::Continue),
                    std::string(results::FailedBack), std::string(results::TimeUpBack),
                    std::string(results::DoubleReward), std::string(results::CloseDoubleReward),
                    std::string(results::SkipLevel), std::string(results::CloseSkipLevel),
                    std::string(results::RateOkThanks), std::string(results::RateContinue),
                    std::string(results::RateLater), std::string(results::Replay)}};
    for (int k = 0; k < 5; ++k)
        r.names.push_back(results::star(k));
    all.push_back(r);

    // Every one of the four scenes carries the same settings panel, so its 16 names are appended
    // once here; the garage goes from 23 to 39. The reference matters, as a copy would lose the
    // additions.
    for (auto& s : all)
        s.names.insert(s.names.end(), settingsPanel.begin(), settingsPanel.end());
    return all;
}

// A capital letter, then letters and digits: easy to type after --press.
bool readable(const std::string& name) {
    // The empty test comes first because name[0] is read next. The cast is needed since isupper
    // and isalnum are undefined for a negative char, which a non-ASCII byte can be.
    if (name.empty() || !std::isupper(static_cast<unsigned char>(name[0]))) return false;
    // "Level3Button" passes, while a space, hyphen or underscore anywhere fails.
    for (char ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) return false;
    return true;
}

TEST(MenuScenes, EveryButtonHasAStableReadableNameAndAHandler) {
    // Each scene gets a fresh Game, so neither the save nor the static selections reset by its
    // constructor carry over from the scene before.
    for (const SceneButtons& want : expectedButtons()) {
        test::Game g;
        g.startAt(want.scene);
        std::set<std::string> names;
        for (Button* b : sceneButtons(*g.e)) {
            const std::string& name = b->gameObject().name();
            EXPECT_TRUE(readable(name)) << want.scene << ": \"" << name << "\"";
            // A duplicate must be caught here, because the set drops the second copy and the
            // comparison after the loop would still match. Presses find a button by name, so two
            // alike would be ambiguous.
            EXPECT_TRUE(names.insert(name).second) << want.scene << ": two buttons named " << name;
            // Checks only that a handler is bound; nothing is pressed.
            EXPECT_TRUE(b->onClick) << want.scene << ": " << name << " does nothing";
        }
        // Equality works both ways: a button missing from the scene fails, and so does one the
        // list doesn't know.
        EXPECT_EQ(names, std::set<std::string>(want.names.begin(), want.names.end())) << want.scene;
    }
}

TEST(MenuScenes, EveryWidgetCarriesWhatItLooksLike) {
    for (auto scene : {scenes::CarSelection, scenes::TryRoom, scenes::LevelSelection, scenes::GameOver}) {
        test::Game g;
        g.startAt(scene);
        int widgets = 0;
        for (GameObject* o : g.e->allObjects()) {
            if (o->persistent()) continue;
            // An object counts once however many of these it has, so a button with its own picture
            // is one widget.
            const bool isWidget = o->get<Image>() || o->get<Text>() || o->get<Button>() || o->get<Slider>();
            if (!isWidget) continue;
            ++widgets;
            const RectTransform* rt = o->get<RectTransform>();
            // Fatal, because the size is read through this pointer next. It ends the whole test,
            // so later scenes aren't checked after such a failure.
            ASSERT_TRUE(rt) << scene << ": " << o->name() << " has no rectangle";
            EXPECT_GT(rt->size.x, 0) << scene << ": " << o->name();
            EXPECT_GT(rt->size.y, 0) << scene << ": " << o->name();
            // Something the player presses or drags needs a picture with a named sprite. Bare text
            // is excused and only needs a positive font size below.
            if (o->get<Button>() || o->get<Slider>()) {
                const Image* img = o->get<Image>();
                ASSERT_TRUE(img) << scene << ": " << o->name() << " has no picture";
                EXPECT_FALSE(img->sprite.name.empty()) << scene << ": " << o->name();
            }
            if (const Text* t = o->get<Text>()) {
                EXPECT_GT(t->fontSize, 0) << scene << ": " << o->name();
            }
        }
        // Keeps the loop from passing on an empty scene, where there would be nothing to fail. It
        // is a floor, not the exact number of widgets.
        EXPECT_GT(widgets, 20) << scene;
        EXPECT_FALSE(g.e->findComponents<Camera>(false).empty()) << scene << " has no camera";
    }
}

TEST(MenuScenes, TheGarageHasEveryFieldSetAndTheContentsCarsAndDrivers) {
    test::Game g;
    g.startAt(scenes::CarSelection);
    CarSelectionScript* c = only<CarSelectionScript>(*g.e);
    Daily_Reward1* d = only<Daily_Reward1>(*g.e);
    watchvideodisplay* v = only<watchvideodisplay>(*g.e);
    ASSERT_TRUE(c && d && v);
    EXPECT_EQ(&c->gameObject(), &d->gameObject()) << "the calendar sits beside the garage";
    EXPECT_EQ(c->cars.size(), 24u);
    // Details and prices run parallel to the cars, so one car index has to be valid in all three
    // lists.
    EXPECT_EQ(c->cardetails.size(), c->cars.size());
    EXPECT_EQ(c->All_car_Prices.size(), c->cars.size());
    // The first car costs nothing, so a new save has something to drive.
    EXPECT_EQ(c->All_car_Prices.front(), 0);
    EXPECT_EQ(c->All_char_Prices.size(), 7u);
    EXPECT_EQ(c->CharacterTextures.size(), 7u);
    // The set merges repeated pointers, so a size of seven means seven different textures. A null
    // would count as one of them, hence the separate check for it.
    std::set<const Texture*> skins(c->CharacterTextures.begin(), c->CharacterTextures.end());
    EXPECT_EQ(skins.size(), 7u);
    EXPECT_FALSE(skins.count(nullptr));
    for (GameObject* car : c->cars)
        EXPECT_EQ(car->parent(), c->carsgroup);
    // The cast to a common pointer type lets fields of unlike types share one list. A new object
    // field on these three scripts is only covered once it is added here.
    for (const void* field : {(const void*)c->accel,
                              (const void*)c->dam,
                              (const void*)c->handl,
                              (const void*)c->tspeed,
                              (const void*)c->watchavideobutton,
                              (const void*)c->lockcar,
                              (const void*)c->carpricebtn,
                              (const void*)c->Playbtn,
                              (const void*)c->buybtn,
                              (const void*)c->touchtoplay,
                              (const void*)c->touchtobuy,
                              (const void*)c->loading,
                              (const void*)c->firsthand,
                              (const void*)c->otherhand,
                              (const void*)c->price_txt,
                              (const void*)c->charprice_txt,
                              (const void*)c->chardispmat,
                              (const void*)c->watchcharvideobutton,
                              (const void*)c->lockchar,
                              (const void*)c->charpricebtn,
                              (const void*)c->charPlaybtn,
                              (const void*)c->BuyCarbtn,
                              (const void*)c->characterselectioUI,
                              (const void*)c->carselectionUI,
                              (const void*)c->carsgroup,
                              (const void*)c->character,
                              (const void*)c->SettingsUI,
                              (const void*)c->UI_select,
                              (const void*)c->play_btnchar,
                              (const void*)d->Daily_Rewardscreen,
                              (const void*)d->DailyReward_sucess,
                              (const void*)d->coinsandtrucks,
                              (const void*)d->coinsonly,
                              (const void*)d->coinsandtruck_txt,
                              (const void*)d->coins_txt,
                              (const void*)v->watchedvideos,
                              (const void*)v->watchedCharvideos})
        EXPECT_TRUE(field);
    EXPECT_EQ(d->Selected_reward.size(), 7u);
    for (GameObject* tile : d->Selected_reward)
        EXPECT_TRUE(tile && tile->get<Image>());
    // The static handles must refer to the instances in this scene, not to none or to some other.
    EXPECT_EQ(CarSelectionScript::css.get(), c);
    EXPECT_EQ(Daily_Reward1::dr.get(), d);
}

TEST(MenuScenes, TheGarageNamesTheCarOnDisplayAndItsPlaceInTheLineUp) {
    test::Game g;
    g.startAt(scenes::CarSelection);
    GameObject* row = g.object("CarName");
    ASSERT_NE(row, nullptr);
    // This pointer is kept through the presses below, so the label has to be updated in place
    // rather than replaced by a new object.
    const Text* name = row->get<Text>();
    ASSERT_NE(name, nullptr);
    const auto& cars = garageContent(*g.e).cars;
    // Takes its string by value, so the garage content keeps its own spelling.
    auto upper = [](std::string s) {
        for (char& ch : s)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    };
    // The label is the name in capitals, three spaces, then the place counted from one: index 0
    // reads 1/24, and index 1 reads 2/24 after the next press.
    EXPECT_EQ(name->text, upper(cars[0].name) + "   1/24");
    g.seconds(6.0f); // the browsing arrows come after the opening parade of cars
    ASSERT_TRUE(g.press(buttons::garage::NextCar));
    g.frames(1);
    EXPECT_EQ(name->text, upper(cars[1].name) + "   2/24");
    ASSERT_TRUE(g.press(buttons::garage::PreviousCar));
    g.frames(1);
    EXPECT_EQ(name->text, upper(cars[0].name) + "   1/24");
}

// A driver not yet owned shows it twice over: a padlock on its roster card and, on display, a
// padlock on the figure in a darkened suit. Buying the driver takes both away.
TEST(MenuScenes, ALockedDriverCarriesItsPadlockOnItsCardAndItsFigure) {
    test::Game g;
    // Set before the scene starts, and enough for the purchase of driver 2 further down.
    g.store.setInt("TotalCoins", 100000);
    g.startAt(scenes::CarSelection);
    g.seconds(6.0f); // the drivers button comes after the opening parade of cars
    // The roster has to be opened first, because a press only finds an active button and the
    // driver cards are on that screen.
    ASSERT_TRUE(g.press(buttons::garage::Drivers));
    ASSERT_TRUE(g.press(buttons::garage::driver(2)));
    g.frames(2);
    EXPECT_FALSE(g.visible("DriverLockBadge0")) << "driver 0 is always owned";
    for (int k = 1; k < 7; ++k)
        EXPECT_TRUE(g.visible("DriverLockBadge" + std::to_string(k))) << k;
    EXPECT_TRUE(g.visible("DriverLock"));
    // The look is held by pointer and the suit by value: the later checks read the same torso
    // again and compare it with the full colour from the content.
    const MeshLook* torso = g.object("DriverTorso")->get<MeshLook>();
    const Colour suit = garageContent(*g.e).characters[2].suit;
    // Darkened means less than half the suit's summed channels. A suit adding up to 1.8 needs a
    // torso below 0.9.
    EXPECT_LT(torso->colour.r + torso->colour.g + torso->colour.b, (suit.r + suit.g + suit.b) * 0.5f);

    ASSERT_TRUE(g.press(buttons::garage::BuyDriver));
    g.frames(2);
    // Ownership is saved per driver as "Char" plus the index, with 1 for owned.
    EXPECT_EQ(g.getInt("Char2"), 1);
    EXPECT_FALSE(g.visible("DriverLockBadge2"));
    // The neighbour keeps its padlock, which shows that the purchase unlocked one driver and not
    // the whole roster.
    EXPECT_TRUE(g.visible("DriverLockBadge3"));
    EXPECT_FALSE(g.visible("DriverLock"));
    EXPECT_FLOAT_EQ(torso->colour.r, suit.r);
    EXPECT_FLOAT_EQ(torso->colour.g, suit.g);
}

TEST(MenuScenes, TheGarageHasOneCameraThatOrbitsTheTurntable) {
    test::Game g;
    g.startAt(scenes::CarSelection);
    auto cameras = g.e->findComponents<Camera>(false);
    // Fatal, since front() on an empty list is undefined.
    ASSERT_EQ(cameras.size(), 1u);
    auto* orbit = cameras.front()->gameObject().get<CamRotate>();
    ASSERT_TRUE(orbit);
    EXPECT_EQ(orbit->targetObject.get(), g.object("Turntable"));
    // The distance is read after a second of frames, once the orbit script has had time to run.
    g.seconds(1.0f);
    EXPECT_GT(orbit->distanceNow(), 0.0f);
}

TEST(MenuScenes, TheGarageSkinStaysOnTheSharedMaterialAfterTheSceneIsLeft) {
    test::Game g;
    g.startAt(scenes::CarSelection);
    CarSelectionScript* c = only<CarSelectionScript>(*g.e);
    // Material and skin are both fetched while the garage is up. The script belongs to that scene,
    // so it must not be reached through c after the load.
    Material* material = c->chardispmat;
    // Marks driver 3 as owned before it is picked, so the test doesn't depend on a purchase.
    g.store.setInt("Char3", 1);
    c->characterselection();
    c->selectedcharacter(3);
    c->selectedchardisplay();
    const Texture* skin = c->CharacterTextures[3];
    g.e->loadScene(scenes::TryRoom);
    // Runs a frame so that the check is made with the next scene up.
    g.frames(1);
    EXPECT_EQ(material->mainTexture, skin);
}

TEST(MenuScenes, TheLevelAndModeScreensHaveEveryFieldSet) {
    {
        test::Game g;
        g.startAt(scenes::LevelSelection);
        LevelSelectionScript* l = only<LevelSelectionScript>(*g.e);
        ASSERT_TRUE(l);
        // The three text lists run parallel to the level tiles, so each of the 20 levels has an
        // entry in all of them.
        EXPECT_EQ(l->Levels.size(), 20u);
        EXPECT_EQ(l->locked_text.size(), 20u);
        EXPECT_EQ(l->New_text.size(), 20u);
        EXPECT_EQ(l->cleared_text.size(), 20u);
        for (GameObject* b : l->Levels)
            EXPECT_TRUE(b && b->get<Image>() && b->parent() == l->LevelObject);
        EXPECT_TRUE(l->LevelObject && l->SettingsUI && l->Loading && l->play_btn && l->Levelsobject_UI);
        EXPECT_FALSE(l->Locked.name.empty() || l->cleared.name.empty() || l->selected.name.empty());
        // A cleared level must look different from a locked one and from the selected one.
        EXPECT_NE(l->Locked, l->cleared);
        EXPECT_NE(l->cleared, l->selected);
    }
    {
        test::Game g;
        g.startAt(scenes::TryRoom);
        modeSelectionScript* m = only<modeSelectionScript>(*g.e);
        ASSERT_TRUE(m);
        EXPECT_TRUE(m->SettingsUI && m->LoadingUI);
        // Both panels exist from the start but stay hidden until they are called for.
        EXPECT_FALSE(m->LoadingUI->activeSelf());
        EXPECT_FALSE(m->SettingsUI->activeSelf());
    }
}

TEST(MenuScenes, TheResultsScreenHasEveryFieldSetAndTheRatingPopupBesideIt) {
    test::Game g;
    // The status has to be in the store before startAt, which also runs the scene's first frame.
    g.store.setInt("GameStatus", 9); // no panel: the scene as built
    g.startAt(scenes::GameOver);
    GameOverScript* o = only<GameOverScript>(*g.e);
    Stars_rate* r = only<Stars_rate>(*g.e);
    ASSERT_TRUE(o && r);
    // The rating script shares the results script's object.
    EXPECT_EQ(&o->gameObject(), &r->gameObject());
    EXPECT_TRUE(o->TimeUpUI && o->Level_CompleteUI && o->Level_FailedUI && o->SettingsUI &&
                o->watchavideo_doublereward && o->watchavideo_skiplevel);
    EXPECT_EQ(r->allstars.size(), 5u);
    for (GameObject* s : r->allstars)
        EXPECT_TRUE(s && s->get<Image>());
    EXPECT_TRUE(r->okthanks && r->_continue && r->Ratepop);
    // The popup is built with the scene but must not be showing when it opens.
    EXPECT_FALSE(r->Ratepop->activeSelf());
}

} // namespace
} // namespace ht

namespace ht {
namespace {

// Where the door can hand the save out as a file (the browser), every settings panel has the
// SAVE FILE buttons, and they call the door; elsewhere the panel has none.
TEST(MenuScenes, TheSettingsPanelOffersTheSaveFileWhereTheDoorCanHandItOut) {
    // Of these three scenes the garage is the one with a daily reward to close, so the result of
    // that press is ignored: elsewhere it finds no button.
    for (std::string_view scene : {scenes::CarSelection, scenes::TryRoom, scenes::LevelSelection}) {
        SCOPED_TRACE(std::string(scene));
        {
            // The control case: with no service provided, the button isn't built at all, rather
            // than built and hidden.
            test::Game plain;
            plain.startAt(scene);
            EXPECT_EQ(findButton(*plain.e, buttons::ExportSave), nullptr);
        }
        test::Game g;
        int exported = 0, imported = 0;
        SaveFileService files{[&] { ++exported; }, [&] { ++imported; }};
        // Must come before startAt, because the panel is put together with the scene and that is
        // when the service decides whether it gets the two buttons.
        g.e->provide(&files);
        g.startAt(scene);
        (void)g.press(buttons::garage::DailyBack); // the day's reward would open over the garage
        g.frames(1);
        ASSERT_TRUE(g.press(buttons::Settings));
        g.frames(1);
        EXPECT_TRUE(g.visible(buttons::ExportSave) && g.visible(buttons::ImportSave));
        EXPECT_TRUE(g.press(buttons::ExportSave));
        EXPECT_TRUE(g.press(buttons::ImportSave));
        // Exactly one call each, so a press that fired its handler twice would fail too.
        EXPECT_EQ(exported, 1);
        EXPECT_EQ(imported, 1);
    }
}

} // namespace
} // namespace ht
