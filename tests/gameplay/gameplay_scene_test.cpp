// The real "GamePlay" scene on the game host: what it holds for the level scripts, and a whole
// level played by the autopilot to its stored outcome.
#include "scenes/gameplay_scene.h"

#include <gtest/gtest.h>

#include <set>

#include "gameplay/gameplay_script.h"
#include "gameplay/level_file.h"
#include "gameplay/level_props.h"
#include "gameplay/tags.h"
#include "gameplay/timer_script.h"
#include "gameplay_world.h"
#include "support/shipped_content.h"

namespace ht {
namespace {

class GamePlayScene : public test::GameWorld {
protected:
    [[nodiscard]] static int shownCount(const std::vector<GameObject*>& list, GameObject** which = nullptr) {
        std::set<GameObject*> shown;
        for (GameObject* o : list)
            if (o && o->activeSelf()) shown.insert(o);
        if (which && shown.size() == 1) *which = *shown.begin();
        return static_cast<int>(shown.size());
    }
    bool runUntilScene(std::string_view name, float maxSeconds) {
        for (int i = 0; i < static_cast<int>(maxSeconds * 60); ++i) {
            if (engine().sceneName() == name) return true;
            frames(1);
        }
        return engine().sceneName() == name;
    }
};

TEST_F(GamePlayScene, HoldsEveryLevelAndShowsOnlyTheChosenOne) {
    struct Case {
        int mode, level, car;
        int playsMode, playsCar; // the level index played is checked against the level set
    } cases[] = {
        {0, 0, 0, 0, 0},   {1, 1, 2, 1, 2}, {2, 0, 1, 1, 1}, // any mode code but 0 is Stunts
        {0, 25, 0, 0, 0},                                    // past the last level: the mode's last level
        {1, -4, 99, 1, 0},                                   // a damaged save: the last level, car 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
        startGamePlay(c.mode, c.level, c.car);
        frames(1);
        Engine& e = engine();

        GameObject* so = e.find(names::StaticObject);
        ASSERT_NE(so, nullptr);
        auto* gp = so->get<GamePlayScript>();
        ASSERT_NE(gp, nullptr);
        EXPECT_EQ(GamePlayScript::gps.get(), gp);

        const int expectLevel = gameLevels(e).playable(c.playsMode, c.level)->index;
        const auto& layouts = c.playsMode == 0 ? gp->Levels_Ramps : gp->Levels_Stunts;
        const auto& navs = c.playsMode == 0 ? gp->Levels_Ramps_navmesh : gp->Levels_Stunts_navmesh;
        const auto& pairs = c.playsMode == 0 ? gp->Rampsopnentcars : gp->Stuntsopnentcars;
        for (const auto* list :
             {&gp->Levels_Ramps, &gp->Levels_Stunts, &gp->Levels_Ramps_navmesh, &gp->Levels_Stunts_navmesh})
            EXPECT_EQ(list->size(), static_cast<std::size_t>(kLevelsPerMode))
                << "every index the menus can store";
        EXPECT_EQ(gp->Rampsopnentcars.size(), static_cast<std::size_t>(kLevelsPerMode));
        EXPECT_EQ(gp->Stuntsopnentcars.size(), static_cast<std::size_t>(kLevelsPerMode));

        GameObject* layout = nullptr;
        EXPECT_EQ(shownCount(layouts, &layout), 1);
        EXPECT_EQ(shownCount(c.playsMode == 0 ? gp->Levels_Stunts : gp->Levels_Ramps), 0);
        EXPECT_EQ(shownCount(navs), 1);
        ASSERT_NE(layout, nullptr);
        const std::size_t k = static_cast<std::size_t>(expectLevel);
        EXPECT_EQ(layout, layouts[k]);
        EXPECT_TRUE(navs[k]->activeSelf());

        // The running level's course objects are found by tag; only one of each.
        for (auto tag :
             {tags::FinishPlace, tags::spawnpoint, tags::GameOver, tags::PD, tags::Parachute, tags::Player})
            EXPECT_EQ(e.findAllWithTag(tag).size(), 1u) << tag;
        EXPECT_NE(e.find(names::MysticExplosionGreen), nullptr);
        ASSERT_NE(e.find(names::MysticExplosionGreen)->get<mystaticexplosion>(), nullptr);
        EXPECT_FALSE(e.find(names::MysticExplosionGreen)->get<mystaticexplosion>()->particles.empty());
        for (GameObject* speedDown : e.findAllWithTag(tags::SpeedDown))
            EXPECT_NE(speedDown->get<SpeedScript>(), nullptr);

        // The chosen car and its display model; the standings compare the opponents with it.
        ASSERT_EQ(gp->cars.size(), gp->Displaycars.size());
        EXPECT_EQ(shownCount(gp->cars), 1);
        EXPECT_EQ(shownCount(gp->Displaycars), 1);
        GameObject* car = gp->cars[static_cast<std::size_t>(c.playsCar)];
        EXPECT_TRUE(car->activeSelf());
        EXPECT_TRUE(gp->Displaycars[static_cast<std::size_t>(c.playsCar)]->activeSelf());
        EXPECT_EQ(e.findWithTag(tags::Player), car);
        auto* pd = e.findWithTag(tags::PD)->get<positiondisplay>();
        EXPECT_EQ(pd->playercar.get(), car->get<AiCarUIdisplay>());

        // The level's two opponents are in the opponent list.
        auto* list = gp->GoUI->get<AICarsEnable>();
        ASSERT_NE(list, nullptr);
        ASSERT_GE(list->AICars.size(), 2u);
        EXPECT_EQ(list->AICars[0], pairs[k].Car1);
        EXPECT_EQ(list->AICars[1], pairs[k].car2);
        if (gameLevels(e).playable(c.playsMode, c.level)->opponent(tags::AIPlayer1)) {
            ASSERT_NE(list->AICars[0], nullptr);
            EXPECT_TRUE(list->AICars[0]->compareTag(tags::AIPlayer1));
            EXPECT_TRUE(list->AICars[1]->compareTag(tags::AIPlayer2));
            EXPECT_TRUE(list->AICars[0]->activeInHierarchy());
        }

        // The countdown starts from the level file's values.
        auto timers = e.findComponents<Timer_Script>();
        ASSERT_EQ(timers.size(), 1u);
        const LevelData* data = gameLevels(e).playable(c.playsMode, c.level);
        const float total = timers[0]->Minutes * 60 + timers[0]->Sec_;
        EXPECT_NEAR(total, data->minutes * 60 + data->seconds, 1.0f);

        // The broken-box template exists.
        GameObject* broken = e.instantiate(names::BoxBroken, {0, 50, 0}, Quat::identity());
        ASSERT_NE(broken, nullptr);
        e.destroy(*broken);
    }
}

// The player starts on the pole of every grid; the cars settle there during the intro, which
// must not shuffle the place shown before GO (the finish may lie anywhere relative to the grid).
TEST_F(GamePlayScene, BeforeGoThePlaceIsTheGrid) {
    const struct { int mode, level; } cases[] = {{0, 0}, {0, 9}, {1, 2}, {1, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
        startGamePlay(c.mode, c.level, 0);
        frames(1);
        GamePlayScript* gp = GamePlayScript::gps.get();
        ASSERT_NE(gp, nullptr);
        auto* pd = engine().findWithTag(tags::PD)->get<positiondisplay>();
        int wrong = 0, steps = 0;
        for (; steps < 60 * 20 && !pd->raceStarted(); ++steps) {
            if (pd->pos_text->text != "1st") ++wrong;
            frames(1);
        }
        EXPECT_TRUE(pd->raceStarted()) << "the countdown ends";
        EXPECT_EQ(wrong, 0) << "of " << steps << " frames before GO";
    }
}

// The chosen car stands on show beside the start of every level: on its turntable, a little
// above the start deck (however high the deck stands), on a column that reaches down out of
// sight below the land, and clear of every piece of the course.
TEST_F(GamePlayScene, ShowCarStandsOnItsTurntableBesideTheStart) {
    startGamePlay(1, 10, 3);
    frames(1);
    const LevelSet& levels = gameLevels(engine());
    int checked = 0;
    for (int mode = 0; mode < 2; ++mode)
        for (const auto& slot : levels.modes[static_cast<std::size_t>(mode)]) {
            if (!slot) continue;
            const LevelData& level = *slot;
            SCOPED_TRACE(level.name);
            const ShowcasePlace place = showcasePlace(level);
            const float deck = level.spawn.position.y - 1; // every grid rides a metre over its deck
            EXPECT_NEAR(place.top.y, deck + kShowcaseRise, 0.3f);
            for (const LevelVolume& v : level.volumes)
                if (v.tag == tags::GameOver) {
                    EXPECT_LT(place.bottom, v.pose.position.y - v.size.y * 0.5f);
                }
            for (const LevelPiece& p : level.pieces) {
                EXPECT_LT(place.bottom, p.pose.position.y - p.size.y * 0.5f);
                // The turntable (2.8 m round) keeps clear of every piece, however it is turned.
                const Vec3 local = Quat::euler(p.pose.rotation).conjugate() * (place.top - p.pose.position);
                const float reach = 3.0f;
                const bool inside = std::fabs(local.x) < p.size.x * 0.5f + reach &&
                                    std::fabs(local.z) < p.size.z * 0.5f + reach &&
                                    std::fabs(local.y) < p.size.y * 0.5f + 3.0f;
                EXPECT_FALSE(inside) << "a piece at " << p.pose.position.x << " " << p.pose.position.y << " "
                                     << p.pose.position.z;
            }
            ++checked;
        }
    EXPECT_EQ(checked, levels.count(0) + levels.count(1));

    // In the scene: the chosen car's model is the one shown, standing on the turntable's top.
    GamePlayScript* gp = GamePlayScript::gps.get();
    ASSERT_NE(gp, nullptr);
    GameObject* shown = gp->Displaycars[3];
    ASSERT_TRUE(shown->activeInHierarchy());
    const ShowcasePlace place = showcasePlace(*levels.playable(1, 10));
    EXPECT_NEAR(shown->position().x, place.top.x, 1e-3f);
    EXPECT_NEAR(shown->position().y, place.top.y, 1e-3f);
    EXPECT_NEAR(shown->position().z, place.top.z, 1e-3f);
}

// The headless door's path: the autopilot drives the player's car; the outcome is stored and
// "Game Over" follows.
TEST_F(GamePlayScene, AutopilotDrivesTheLevelToAStoredOutcome) {
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        store.setInt(keys::GameStatus, -1);
        startGamePlay(mode, 0, 0, /*autopilot=*/true);
        frames(1);
        GamePlayScript* gp = GamePlayScript::gps.get();
        ASSERT_NE(gp, nullptr);
        ASSERT_TRUE(runUntilScene(scenes::GameOver, 150));
        const int status = store.getInt(keys::GameStatus);
        EXPECT_TRUE(status == kOutcomeComplete || status == kOutcomeFailed) << status;
    }
}

TEST_F(GamePlayScene, TimeUpStoresItsCodeAndLoadsTheResultsAtOnce) {
    startGamePlay(0, 0);
    frames(1);
    auto timers = engine().findComponents<Timer_Script>();
    ASSERT_EQ(timers.size(), 1u);
    timers[0]->Minutes = 0;
    timers[0]->Sec_ = 1;
    timers[0]->Milli_ = 0;
    frames(59);
    EXPECT_EQ(engine().sceneName(), scenes::GamePlay);
    frames(1);
    EXPECT_EQ(engine().sceneName(), scenes::GameOver);
    EXPECT_EQ(store.getInt(keys::GameStatus), kOutcomeTimeUp);
}

} // namespace
} // namespace ht
