// After the finish: the place shown stays the finishing place, the car is braked to a stop on
// the course and the camera circles it.
#include "gameplay/finish_runout.h"

#include <gtest/gtest.h>

#include "gameplay/gameplay_script.h"
#include "gameplay/tags.h"
#include "gameplay_world.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/follow_camera.h"

namespace ht {
namespace {

// Checks what becomes of the place, the car, the controls and the camera once a level is decided.
// The table test covers the rule that turns the result and the shown place into the finishing
// place. The fixture then builds a straight road with a player, two opponents and a finish volume,
// and wires the runout to the controls, camera and standings. Its test lets the player finish,
// moves the opponents up to the line and checks that the label no longer follows the live ranking.
TEST(FinishRunoutPlace, IsFirstWhenCompleteAndNeverFirstWhenAnOpponentGotThereFirst) {
    // A completed level gives "1st" whatever was shown, so true with "3rd" becomes "1st".
    // Otherwise "2nd" and "3rd" are kept, while "1st" and an empty label both become "2nd".
    struct Case {
        bool complete;
        const char* shown;
        const char* expected;
    } cases[] = {
        {true, "1st", "1st"},  {true, "2nd", "1st"},  {true, "3rd", "1st"}, {false, "1st", "2nd"},
        {false, "2nd", "2nd"}, {false, "3rd", "3rd"}, {false, "", "2nd"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FinishRunout::finishingPlace(c.complete, c.shown), c.expected)
            << c.complete << " " << c.shown;
}

class AfterTheFinish : public test::LevelWorld {
protected:
    GamePlayScript* level = nullptr;
    GameObject* player = nullptr;
    GameObject* ai1 = nullptr;
    GameObject* ai2 = nullptr;
    GameObject* controls = nullptr;
    FollowCamera* camera = nullptr;
    Text* label = nullptr;

    void SetUp() override {
        build([&](Engine& e) {
            GameObject& so = e.create(std::string(names::StaticObject));
            level = &so.add<GamePlayScript>();
            // A slab 1 thick at height -0.5 has its surface at 0, which gives the height check at
            // the end its meaning.
            road(e, {0, -0.5f, 150}, {24, 1, 400});
            volume(e, std::string(tags::FinishPlace), {0, 2, 80}, {24, 6, 3});
            ai1 = &car(e, std::string(tags::AIPlayer1), {-5, 1, -10}, 50, 300);
            ai2 = &car(e, std::string(tags::AIPlayer2), {5, 1, -20}, 50, 300);
            // The player starts 80 units short of the finish with the opponents 10 and 20 further
            // back, so it can get there first.
            player = &car(e, std::string(tags::Player), {0, 1, 0}, 100, 300);
            GameObject& pd = e.create("PD");
            pd.setTag(std::string(tags::PD));
            auto& standings = pd.add<positiondisplay>();
            label = &pd.add<Text>();
            standings.pos_text = label;
            standings.playercar = player->get<AiCarUIdisplay>();
            controls = &e.create("controller_UI");
            GameObject& cam = e.create("Main Camera");
            camera = &cam.add<FollowCamera>();
            camera->setPlayerCar(player->get<VehicleController>());
            auto& runout = so.add<FinishRunout>();
            runout.controls = controls;
            runout.camera = camera;
            runout.standings = &standings;
        });
    }
};

TEST_F(AfterTheFinish, ThePlaceStaysFirstTheCarStopsOnTheCourseAndTheCameraCircles) {
    // Up to 1200 steps, twenty seconds at 60 a second. The rest needs a decided level, so running
    // out of steps ends the test.
    ASSERT_TRUE(stepUntil([&] { return level->levelDecided(); }, 60 * 20)) << "never finished";
    ASSERT_EQ(level->outcome(), kOutcomeComplete);
    steps(1);
    EXPECT_EQ(label->text, "1st");
    EXPECT_FALSE(controls->activeSelf()) << "the driving controls are gone";
    EXPECT_TRUE(camera->orbiting());
    // The opponents now pass the line while the player rolls on past it: a share measure
    // would rank them ahead.
    ai1->get<AIDriver>()->maxSpeed = 150;
    ai2->get<AIDriver>()->maxSpeed = 150;
    // Just short of the finish at 80, each on its own side of the road and clear of the player's
    // line.
    ai1->get<RigidBody>()->teleport({-5, 1, 78}, {});
    ai2->get<RigidBody>()->teleport({5, 1, 79}, {});
    steps(20);
    // A smaller value ranks ahead, so these two checks prove that a live ranking would now put the
    // player third; without them "1st" on the label would prove little.
    EXPECT_LT(ai1->get<AiCarUIdisplay>()->carUIvalue, player->get<AiCarUIdisplay>()->carUIvalue);
    EXPECT_LT(ai2->get<AiCarUIdisplay>()->carUIvalue, player->get<AiCarUIdisplay>()->carUIvalue);
    EXPECT_EQ(label->text, "1st") << "the finishing place, not the distance to the line";
    // With the 20 steps above this makes 150, the two and a half seconds named in the message.
    steps(130);
    auto* vc = player->get<VehicleController>();
    EXPECT_LT(vc->speed(), 2.0f) << "braked to a stop within two and a half seconds";
    EXPECT_LT(std::fabs(player->position().x), 6.0f) << "along the course, not off to a side";
    EXPECT_GT(player->position().y, 0.0f) << "on the course";
}

} // namespace
} // namespace ht
