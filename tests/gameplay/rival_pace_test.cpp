// The rivals' pace on top of the speed zones: the catch-up's factor, and the finish run-in on
// the real scene (Ramps 0 has a SpeedUp zone 60 m before its finish).
#include "gameplay/rival_pace.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "gameplay/autopilot_mistakes.h"
#include "gameplay/car_triggers.h"
#include "gameplay/gameplay_script.h"
#include "gameplay/race_clock.h"
#include "gameplay/tags.h"
#include "gameplay_world.h"
#include "platform/ui/widgets.h"

namespace ht {
namespace {

TEST(RivalPace, CatchUpIsNothingWhenCloseAndAtMostTheSharesWhenFarApart) {
    struct Case {
        float gap, share, factor;
    } cases[] = {
        {0, 0.06f, 1},        {25, 0.06f, 1},        {-25, 0.06f, 1}, // close: nothing
        {115, 0.06f, 1.03f},  {-115, 0.06f, 0.97f},                   // half way
        {200, 0.06f, 1.06f},  {-200, 0.06f, 0.94f},                   // the full share
        {5000, 0.06f, 1.06f}, {-5000, 0.06f, 0.94f},                  // and no more
        {300, 0.0f, 1},                                               // switched off
    };
    for (const Case& c : cases)
        EXPECT_NEAR(RivalPace::catchUpFactor(c.gap, c.share), c.factor, 1e-4f) << c.gap << " m, " << c.share;
}

class RivalPaceScene : public test::GameWorld {
protected:
    void start(int mode, int level, bool autopilot, std::vector<AutopilotMistake> mistakes = {}) {
        store.setInt(keys::GameMode, mode);
        store.setInt(keys::LevelSelected, level);
        store.setInt(keys::SelectedCar, 0);
        HostOptions options;
        options.ads = AdsMode::None;
        options.autopilot = autopilot;
        options.mistakes = std::move(mistakes);
        host = std::make_unique<GameHost>(store, options);
        host->startAt(scenes::GamePlay);
        frames(30);
        if (Button* skip = findButton(engine(), "skip_button")) skip->click();
        for (int i = 0; i < 60 * 10 && !(RaceClock::of(engine()) && RaceClock::of(engine())->running()); ++i)
            frames(1);
        ASSERT_TRUE(RaceClock::of(engine())->running());
    }
};

// The player's car stays on the grid, so the rivals race to the line alone. The SpeedUp zone
// still sets their limits to 50 and 55, but they keep the speed they came into the run-in with.
TEST_F(RivalPaceScene, ARivalKeepsItsSpeedThroughASpeedUpZoneJustBeforeTheFinish) {
    start(0, 0, false);
    GameObject* rival = engine().findWithTag(tags::AIPlayer1);
    ASSERT_NE(rival, nullptr);
    auto* vc = rival->get<VehicleController>();
    float before = 0, slowest = 1000;
    bool zoneSetItsLimit = false;
    for (int i = 0; i < 60 * 40 && engine().sceneName() == scenes::GamePlay; ++i) {
        frames(1);
        if (engine().sceneName() != scenes::GamePlay) break;
        const float z = rival->position().z;
        if (z > 370 && z < 398) before = std::max(before, vc->forwardSpeed());
        if (z > 402 && z < 458) slowest = std::min(slowest, vc->forwardSpeed());
        if (z > 402) zoneSetItsLimit = zoneSetItsLimit || rival->get<AIDriver>()->maxSpeed == 50.0f;
        if (z > 458) break;
    }
    ASSERT_GT(before, 40.0f) << "never reached the run-in";
    EXPECT_TRUE(zoneSetItsLimit) << "the zone sets the limit as it always has";
    EXPECT_GT(slowest, before * 0.95f) << "braked at the line: " << before << " -> " << slowest << " km/h";
}

// fall@T puts the player's car back as a fall does (counted for the fall advert); brake@A-B
// stands on the brake for that stretch of race time only.
TEST_F(RivalPaceScene, ScriptedMistakesOnTopOfTheAutopilot) {
    AutopilotMistake fall{AutopilotMistake::Kind::Fall, 3.0f, 0};
    AutopilotMistake brake{AutopilotMistake::Kind::Brake, 6.0f, 7.5f};
    start(0, 3, true, {fall, brake});
    GameObject* player = engine().findWithTag(tags::Player);
    auto* driver = player->get<AIDriver>();
    auto* clock = RaceClock::of(engine());
    while (clock->seconds() < 2.9)
        frames(1);
    EXPECT_GT(player->position().z, 20.0f);
    frames(12);
    EXPECT_EQ(player->get<CarTriggers>()->falls(), 1);
    EXPECT_EQ(GamePlayScript::gps->falldowncount, 1);
    EXPECT_LT(player->position().z, 5.0f) << "put back at the spawn (no checkpoint passed yet)";
    while (clock->seconds() < 6.2)
        frames(1);
    EXPECT_TRUE(driver->holdBrake);
    const float braking = player->get<VehicleController>()->forwardSpeed();
    frames(60);
    EXPECT_LT(player->get<VehicleController>()->forwardSpeed(), braking);
    frames(30);
    EXPECT_FALSE(driver->holdBrake);
    EXPECT_EQ(player->get<CarTriggers>()->falls(), 1) << "each fall happens once";
}

} // namespace
} // namespace ht
