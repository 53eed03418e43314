// The intro and the vehicle extras inside the real GamePlay scene: the race starts only when
// the countdown ends, skip works by button name, and the boost and reset buttons act on the
// player's car.
#include <gtest/gtest.h>

#include "cameras/aux_cameras.h"
#include "gameplay/extras/driver_and_buttons.h"
#include "gameplay/extras/vehicle_extras.h"
#include "gameplay/intro.h"
#include "platform/anim/animator.h"
#include "platform/fx/camera_shaker.h"
#include "platform/render/render.h"
#include "platform/store/memory_store.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/game_host.h"
#include "scenes/gameplay_scene.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {
namespace {

// The host is built from the store and e refers to the host's engine, so these members must stay
// in this order: store, host, engine. Each test gets a fresh set, so nothing that one test saves
// reaches the next.
class GamePlayIntroTest : public ::testing::Test {
protected:
    MemoryStore store;
    GameHost host{store};
    Engine& e = host.engine();

    GamePlayIntroTest() {
        // The choices go into the store before the scene starts, so GamePlay comes up with mode 0,
        // level 0 and car 0.
        store.setInt(keys::GameMode, 0);
        store.setInt(keys::LevelSelected, 0);
        store.setInt(keys::SelectedCar, 0);
        host.startAt(scenes::GamePlay);
    }

    // A misspelt name gives false as well. The names expected to be absent are also looked up with
    // success elsewhere in these tests, which shows that they are spelt right.
    [[nodiscard]] bool shown(std::string_view name) const { return e.find(name) != nullptr; }
    // Cars that are absent or carry no AIDriver are left out, so the list can be empty, and a loop
    // over an empty list checks nothing.
    [[nodiscard]] std::vector<AIDriver*> opponentDrivers() const {
        std::vector<AIDriver*> out;
        for (auto tag : {"AIPlayer1", "AIPlayer2"})
            if (GameObject* o = e.findWithTag(tag))
                if (auto* d = o->get<AIDriver>()) out.push_back(d);
        return out;
    }
    [[nodiscard]] VehicleController* player() const {
        GameObject* car = e.findWithTag("Player");
        return car ? car->get<VehicleController>() : nullptr;
    }
    // Holds the button down until release is called. A failed ASSERT_NE leaves only this helper,
    // and the calling test goes on.
    void press(std::string_view name) {
        Button* b = findButton(e, name);
        ASSERT_NE(b, nullptr) << name;
        b->press();
    }
    void release(std::string_view name) {
        Button* b = findButton(e, name);
        ASSERT_NE(b, nullptr) << name;
        b->release();
    }
    void click(std::string_view name) {
        Button* b = findButton(e, name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
};

TEST_F(GamePlayIntroTest, OpponentsAndControlsWaitForTheEndOfTheUnskippedIntro) {
    e.runFrames(1);
    ASSERT_EQ(e.sceneName(), scenes::GamePlay);
    EXPECT_TRUE(shown("Cam1"));
    EXPECT_TRUE(shown("skip_button"));
    EXPECT_FALSE(shown("controller_UI"));
    EXPECT_FALSE(shown("DashBoard"));
    ASSERT_FALSE(opponentDrivers().empty());
    // Three shots of 2 s plus the black screen, then 3, 2, 1, GO.
    e.runSeconds(8.0f);
    // The shots count from 0, so 2 is the third. They take 6 s by themselves; the black between
    // them is why the third is still on at 8 s.
    EXPECT_EQ(startingGame::sceneno, 2);
    for (AIDriver* d : opponentDrivers())
        EXPECT_FALSE(d->enabled());
    e.runSeconds(1.0f);
    EXPECT_EQ(startingGame::sceneno, 3);
    EXPECT_TRUE(shown("Count3"));
    EXPECT_FALSE(shown("skip_button"));
    // 3, 2 and 1 take a second each, so GO is up about 12 s after the start while the drivers are
    // still held back.
    e.runSeconds(3.0f);
    EXPECT_TRUE(shown("GoUI"));
    for (AIDriver* d : opponentDrivers())
        EXPECT_FALSE(d->enabled());
    e.runSeconds(1.0f);
    EXPECT_FALSE(shown("GoUI"));
    EXPECT_TRUE(shown("controller_UI"));
    EXPECT_TRUE(shown("DashBoard"));
    EXPECT_FALSE(shown("BlackScreen"));
    for (AIDriver* d : opponentDrivers())
        EXPECT_TRUE(d->enabled());
    EXPECT_EQ(e.debugLog().count("Testing"), 3u);
}

TEST_F(GamePlayIntroTest, TheBlackScreenDarkensToBlackBetweenShotsAndClearsAgain) {
    GameObject* black = e.find("BlackScreen");
    ASSERT_NE(black, nullptr);
    auto* img = black->get<Image>();
    // What is drawn: the image's colour times its sprite's.
    auto drawnAlpha = [img] { return img->colour.a * img->sprite.colour.a; };
    // Times add up from the start of the scene: 1 s is inside the first shot, 2.75 s is late in
    // the fade and 3.5 s is in the second shot.
    e.runSeconds(1.0f);
    EXPECT_EQ(drawnAlpha(), 0.0f);
    e.runSeconds(1.75f); // the "idle" fade nearly done
    EXPECT_GT(drawnAlpha(), 0.8f);
    EXPECT_TRUE(shown("Cam1"));
    e.runSeconds(0.75f); // shot 2 is on and the black has cleared
    EXPECT_TRUE(shown("Cam2"));
    EXPECT_EQ(drawnAlpha(), 0.0f);
}

TEST_F(GamePlayIntroTest, SkipByButtonNameGoesStraightToTheCountdown) {
    e.runSeconds(0.5f);
    // No frame runs between the click and the next two checks, so the click itself must switch the
    // camera off and start the countdown.
    click("skip_button");
    EXPECT_TRUE(shown("Count3"));
    EXPECT_FALSE(shown("Cam1"));
    // The four steps from 3 to GO last about 4 s; the extra tenth puts the check just after them.
    e.runSeconds(4.1f);
    EXPECT_TRUE(shown("controller_UI"));
    for (AIDriver* d : opponentDrivers())
        EXPECT_TRUE(d->enabled());
}

TEST_F(GamePlayIntroTest, BoostAndResetButtonsActOnThePlayersCar) {
    e.runSeconds(0.2f);
    click("skip_button");
    e.runSeconds(4.2f);
    VehicleController* car = player();
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(car->boostEnabled);
    ASSERT_NE(cameffectscript::ces.get(), nullptr);
    GameObject* cam = e.findWithTag("MainCamera");
    ASSERT_NE(cam, nullptr);

    press("Boost");
    e.runSeconds(0.5f);
    EXPECT_LT(car->boostReserve, 100);
    EXPECT_TRUE(car->boostSound->isPlaying());
    EXPECT_GT(cam->get<Camera>()->fieldOfView, 80);
    EXPECT_TRUE(cam->get<MotionBlur>()->enabled());
    EXPECT_TRUE(cam->get<ShakeDemo1>()->enabled());
    EXPECT_GT(cam->get<CameraShaker>()->activeShakes(), 0u);
    ASSERT_NE(e.find("Rocket Boomer 1"), nullptr);
    EXPECT_TRUE(e.find("Rocket Boomer 1")->get<ParticleSystem>()->isPlaying());
    EXPECT_TRUE(shown("FastParticles"));
    release("Boost");
    // The field of view needs time to come back from above 80 to below it, so it is not checked
    // straight after the release.
    e.runSeconds(1.0f);
    EXPECT_FALSE(car->boostSound->isPlaying());
    EXPECT_EQ(car->blowOffSound->playCount(), 1);
    EXPECT_FALSE(shown("FastParticles"));
    EXPECT_LT(cam->get<Camera>()->fieldOfView, 80);

    // The height is read just before the click and no frame runs in between, so gravity has no
    // part in the difference of 3.
    const float y = car->gameObject().position().y;
    click("Reset");
    EXPECT_NEAR(car->gameObject().position().y, y + 3, 1e-3f);
}

TEST_F(GamePlayIntroTest, PedalTiltsWhileHeldAndDriverHandsFindTheWheel) {
    e.runSeconds(0.2f);
    click("skip_button");
    e.runSeconds(4.2f);
    GameObject* accel = e.find("Accelerator");
    ASSERT_NE(accel, nullptr);
    press("Accelerator");
    e.runFrames(20);
    EXPECT_EQ(accel->get<Accel_Brake_effect>()->tilt(), 44);
    EXPECT_GT(player()->throttleInput, 0); // the level's own handler still runs
    release("Accelerator");
    // The way back is quicker than the 20 frames allowed for tilting: 44 in 11 frames is at least
    // 4 a frame on average.
    e.runFrames(11);
    EXPECT_EQ(accel->get<Accel_Brake_effect>()->tilt(), 0);

    GameObject* car = e.findWithTag("Player");
    GameObject* driver = car->findChild("Driver");
    ASSERT_NE(driver, nullptr);
    auto* anim = driver->get<Animator>();
    EXPECT_EQ(anim->ikPositionWeight(AvatarGoal::RightHand), 1);
    EXPECT_NEAR(distance(anim->ikPosition(AvatarGoal::RightHand), car->findChild("HandTargetR")->position()),
                0, 1e-4f);
}

} // namespace
} // namespace ht
