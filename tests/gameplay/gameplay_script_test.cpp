/*
 * Checks GamePlayScript in hand-built scenes: which level, navmesh, opponents and car it shows for
 * the stored selection, how the pedals ramp, how an outcome leads to the results scene, and how
 * falls are counted towards an interstitial. The selection, pedal, outcome and restart tests go
 * through make, which stores the selection, builds a scene around a new controller and runs one
 * frame, so the controller has acted before anything is asserted. Pointers in the fixture belong
 * to the scene built last. The advert tests use other worlds: the real GamePlay scene, and a bare
 * engine without an advert object.
 */
#include "gameplay/gameplay_script.h"

#include <gtest/gtest.h>

#include "gameplay/tags.h"
#include "gameplay_world.h"
#include "platform/anim/animator.h"

namespace ht {
namespace {

constexpr int kLevels = 5;
constexpr int kCars = 3;

// A scene with five levels per mode, three cars and the objects the controller reaches.
class LevelControllerTest : public test::LevelWorld {
protected:
    AnimationSystem anims;
    GamePlayScript* gp = nullptr;
    AICarsEnable* list = nullptr;
    positiondisplay* pd = nullptr;
    GameObject* extraEntry = nullptr;

    // The selection goes into the store before the scene is built, because the controller gets it
    // from there and not as an argument. A test may call this repeatedly: engine and store stay,
    // while each call loads a new scene and refills the pointers. The values are not checked here,
    // so a test can store a level or car the scene does not have.
    void make(int mode, int level, int car) {
        engine.provide<AnimationSystem>(&anims);
        store.setInt(keys::GameMode, mode);
        store.setInt(keys::LevelSelected, level);
        store.setInt(keys::SelectedCar, car);
        build([&](Engine& e) {
            GameObject& go = e.create("GoUI");
            list = &go.add<AICarsEnable>();
            extraEntry = &e.create("pacer");
            // Two empty slots for the opponents and a third that is already taken. Only entries 0
            // and 1 should be written, so finding "pacer" still at index 2 shows that the list was
            // neither cleared nor resized.
            list->AICars = {nullptr, nullptr, extraEntry};
            GameObject& pdo = e.create("PD");
            pdo.setTag(std::string(tags::PD));
            pd = &pdo.add<positiondisplay>();
            gp = &e.create("StaticObject").add<GamePlayScript>();
            gp->GoUI = &go;
            // m = 0 fills the Ramps arrays and m = 1 the Stunts ones, with k as the level index.
            // The id ends every name, so Stunts level 4 gives LayoutS4, NavS4, Opp1S4 and Opp2S4,
            // and a name alone tells which mode and level an object came from.
            for (int m = 0; m < 2; ++m)
                for (int k = 0; k < kLevels; ++k) {
                    const std::string id = (m == 0 ? "R" : "S") + std::to_string(k);
                    (m == 0 ? gp->Levels_Ramps : gp->Levels_Stunts).push_back(&e.create("Layout" + id));
                    (m == 0 ? gp->Levels_Ramps_navmesh : gp->Levels_Stunts_navmesh)
                        .push_back(&e.create("Nav" + id));
                    (m == 0 ? gp->Rampsopnentcars : gp->Stuntsopnentcars)
                        .push_back({&e.create("Opp1" + id), &e.create("Opp2" + id)});
                }
            for (int c = 0; c < kCars; ++c) {
                GameObject& car = e.create("Car" + std::to_string(c));
                car.add<AiCarUIdisplay>();
                gp->cars.push_back(&car);
                gp->Displaycars.push_back(&e.create("Display" + std::to_string(c)));
            }
            GameObject& accel = e.create("Accel");
            accel.add<Animator>().addState("Anim", 1);
            GameObject& brake = e.create("Brake");
            brake.add<Animator>().addState("Anim", 1);
            gp->Anim_Accel = &accel;
            gp->Anim_Brake = &brake;
        });
        // The controller's fields are filled in after add has returned, so its setup can only be
        // judged once a frame has run.
        steps(1);
    }
    // Names of the active objects, in list order. Comparing the result with a one-element vector
    // proves two things at once: the chosen object is on and the rest are off.
    [[nodiscard]] std::vector<std::string> shown(const std::vector<GameObject*>& list) const {
        std::vector<std::string> out;
        for (auto* o : list)
            if (o->activeSelf()) out.push_back(o->name());
        return out;
    }
};

// Levels and cars out of range are treated differently. A bad level at either end leads to the
// last one (5 gives index 4, and so does -3), while a bad car index (7 or -1) leads to the first
// car.
TEST_F(LevelControllerTest, ShowsOnlyTheChosenLevelAndCarAndHandsOverItsOpponents) {
    struct Case {
        int mode, level, car;
        const char* layout; // the one shown
        int carShown;
    } cases[] = {
        {1, 4, 2, "S4", 2},  {0, 0, 0, "R0", 0}, // a fresh installation
        {2, 1, 1, "S1", 1},                      // any mode code but 0 is Stunts
        {0, 5, 0, "R4", 0},                      // past the last level (the mode cleared): its last level
        {1, -3, 0, "S4", 0},                     // a damaged save
        {0, 2, 7, "R2", 0},                      // a car the scene does not have: car 0
        {0, 1, -1, "R1", 0},
    };
    for (const auto& c : cases) {
        make(c.mode, c.level, c.car);
        const std::string id = c.layout;
        const bool stunts = id[0] == 'S';
        EXPECT_EQ(shown(stunts ? gp->Levels_Stunts : gp->Levels_Ramps),
                  std::vector<std::string>{"Layout" + id});
        EXPECT_EQ(shown(stunts ? gp->Levels_Ramps : gp->Levels_Stunts), std::vector<std::string>{});
        EXPECT_EQ(shown(stunts ? gp->Levels_Stunts_navmesh : gp->Levels_Ramps_navmesh),
                  std::vector<std::string>{"Nav" + id});
        EXPECT_EQ(shown(stunts ? gp->Levels_Ramps_navmesh : gp->Levels_Stunts_navmesh),
                  std::vector<std::string>{});
        ASSERT_EQ(list->AICars.size(), 3u);
        EXPECT_EQ(list->AICars[0]->name(), "Opp1" + id);
        EXPECT_EQ(list->AICars[1]->name(), "Opp2" + id);
        EXPECT_EQ(list->AICars[2], extraEntry);
        const std::string car = std::to_string(c.carShown);
        EXPECT_EQ(shown(gp->cars), std::vector<std::string>{"Car" + car});
        EXPECT_EQ(shown(gp->Displaycars), std::vector<std::string>{"Display" + car});
        // The position display must follow the car that is really shown: for a stored car of 7
        // that is the component on car 0.
        EXPECT_EQ(pd->playercar.get(), gp->cars[static_cast<std::size_t>(c.carShown)]->get<AiCarUIdisplay>());
        EXPECT_EQ(GamePlayScript::gps.get(), gp);
        EXPECT_TRUE(engine.debugLog().contains(car));
    }
}

TEST_F(LevelControllerTest, PedalsMoveAQuarterPerFrameAndTheAcceleratorReturnsTwiceAsFast) {
    make(0, 0, 0);
    auto frames = [&](int n) { steps(n); };
    gp->accel_down();
    // The fifth frame repeats 1.0 because the value stops at full travel instead of going on to
    // 1.25.
    const float downFrames[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (float expected : downFrames) {
        frames(1);
        EXPECT_FLOAT_EQ(gp->acceleratorValue(), expected);
    }
    EXPECT_FLOAT_EQ(gp->Anim_Accel->get<Animator>()->normalizedTime(), 1.0f);
    gp->Brake_Accel_Release();
    frames(1);
    EXPECT_FLOAT_EQ(gp->acceleratorValue(), 0.5f);
    frames(1);
    EXPECT_FLOAT_EQ(gp->acceleratorValue(), 0.0f);

    // Brake, then the accelerator without letting go of the brake button.
    gp->brake_down();
    frames(2);
    EXPECT_FLOAT_EQ(gp->brakeValue(), 0.5f);
    gp->accel_down();
    frames(3);
    EXPECT_FLOAT_EQ(gp->brakeValue(), 0.5f); // stays while the accelerator is held
    EXPECT_FLOAT_EQ(gp->acceleratorValue(), 0.75f);
    // One release lets go of both pedals, each at its own rate: the brake drops by 0.25 from 0.5
    // and the accelerator by 0.5 from 0.75, so both read 0.25 after one frame.
    gp->Brake_Accel_Release();
    frames(1);
    EXPECT_FLOAT_EQ(gp->brakeValue(), 0.25f);
    EXPECT_FLOAT_EQ(gp->acceleratorValue(), 0.25f);
    frames(1);
    EXPECT_FLOAT_EQ(gp->brakeValue(), 0.0f);
    EXPECT_FLOAT_EQ(gp->Anim_Brake->get<Animator>()->normalizedTime(), 0.0f);
    EXPECT_EQ(gp->Anim_Brake->get<Animator>()->currentState(), "Anim");
}

TEST_F(LevelControllerTest, TheFirstOutcomeDecidesAndTheResultsFollowThreeSecondsLater) {
    struct Case {
        bool completeFirst;
        int status;
    } cases[] = {{true, kOutcomeComplete}, {false, kOutcomeFailed}};
    for (const auto& c : cases) {
        make(0, 0, 0);
        // Made after the controller's first frame, so these objects are picked up only because it
        // reads the fields when the outcome arrives.
        GameObject* banner = &engine.create("banner");
        GameObject* failed = &engine.create("failed");
        GameObject* scenery = &engine.create("scenery");
        for (GameObject* o : {banner, failed, scenery})
            o->setActive(false);
        gp->_Levelcmpt = banner;
        gp->_Levelfailed = failed;
        gp->LevelCompleteScene = scenery;
        if (c.completeFirst) {
            gp->LevelComplete();
            steps(60);
            gp->LevelFailed(1); // an opponent finishing after the player changes nothing
        } else {
            gp->LevelFailed(2);
            steps(60);
            gp->LevelComplete(); // a player who lost is not paid for finishing after
        }
        EXPECT_EQ(store.getInt(keys::GameStatus), c.status);
        EXPECT_EQ(banner->activeSelf(), c.completeFirst);
        EXPECT_EQ(failed->activeSelf(), !c.completeFirst);
        // Unlike the two banners, this object is shown for either outcome.
        EXPECT_TRUE(scenery->activeSelf());
        // Counted from the first outcome, this is frame 60 + 118 = 178, just short of the 180 that
        // make three seconds; the next three reach 181. Had the second outcome restarted the wait,
        // the results would not appear before frame 240.
        steps(2 * 60 - 2);
        EXPECT_NE(engine.sceneName(), scenes::GameOver);
        steps(3);
        EXPECT_EQ(engine.sceneName(), scenes::GameOver);
    }
}

TEST_F(LevelControllerTest, RestartShowsTheLoadingOverlayAndReloadsTheLevel) {
    make(0, 0, 0);
    GameObject& overlay = engine.create("Loading");
    overlay.setActive(false);
    gp->Loading__ = &overlay;
    gp->restart();
    // The overlay has to be on as soon as restart returns, since the scene changes during the next
    // frame.
    EXPECT_TRUE(overlay.activeSelf());
    steps(1);
    EXPECT_EQ(engine.sceneName(), scenes::GamePlay);
}

TEST_F(LevelControllerTest, EmptyArraysAreSkipped) {
    build([&](Engine& e) { gp = &e.create("StaticObject").add<GamePlayScript>(); });
    steps(2);
    EXPECT_EQ(GamePlayScript::gps.get(), gp);
}

// Falls counted through the real advert objects: with no network filling, every interstitial
// asked for falls back to the backup display and says so in the log.
class FallAdverts : public test::GameWorld {};

TEST_F(FallAdverts, InterstitialOnTheSecondAndFourthFallAndTheCountStartsAfreshOnRestart) {
    startGamePlay(0, 0);
    frames(1);
    auto* gp = GamePlayScript::gps.get();
    ASSERT_NE(gp, nullptr);
    const char* line = "Interstitial is not ready yet";
    // The log may already hold this line from starting the scene, so the falls are counted
    // relative to it.
    const std::size_t before = engine().debugLog().count(line);
    const std::size_t expected[] = {0, 1, 1, 2};
    for (int fall = 0; fall < 4; ++fall) {
        gp->AdDisplay();
        EXPECT_EQ(engine().debugLog().count(line) - before, expected[fall]) << "fall " << fall + 1;
    }
    gp->AdDisplay(); // the fifth leaves the count at 1
    gp->restart();
    frames(2);
    // The restart has loaded the scene again, so the controller must be fetched anew; the old
    // pointer belongs to the previous scene.
    gp = GamePlayScript::gps.get();
    ASSERT_NE(gp, nullptr);
    EXPECT_EQ(gp->falldowncount, 0);
    gp->AdDisplay();
    // Still 2: this is the first fall of the new count. Had the 1 left by the fifth fall survived
    // the restart, this one would have asked for a third interstitial.
    EXPECT_EQ(engine().debugLog().count(line) - before, 2u);
}

// The counter goes 0, 1, 0 even with nothing to show an advert, so the second fall must get past
// the absent object and still reset it.
TEST(FallAdvertsWithoutNetwork, NoAdvertObjectOnlyResetsTheCounter) {
    Engine engine;
    MemoryStore store;
    engine.provide<ProgressStore>(&store);
    GamePlayScript* gp = nullptr;
    engine.registerScene("s", [&](Engine& e) { gp = &e.create("StaticObject").add<GamePlayScript>(); });
    engine.loadSceneNow("s");
    engine.frame(1 / 60.0f);
    gp->AdDisplay();
    EXPECT_EQ(gp->falldowncount, 1);
    gp->AdDisplay();
    EXPECT_EQ(gp->falldowncount, 0);
}

} // namespace
} // namespace ht
