// The pause in a race, on the real "GamePlay" scene: it freezes the race and its clock, resumes
// where it stopped, and every way out of it gives the next screen a running clock.
#include "gameplay/race_pause.h"

#include <gtest/gtest.h>

#include "gameplay/tags.h"
#include "gameplay/timer_script.h"
#include "gameplay_world.h"
#include "platform/ui/widgets.h"
#include "state/scene_names.h"

namespace ht {
namespace {

class RacePauseTest : public test::GameWorld {
protected:
    RacePause* pause = nullptr;

    void SetUp() override {
        startGamePlay(0, 0, 0, /*autopilot=*/true);
        frames(1);
        auto pauses = engine().findComponents<RacePause>();
        ASSERT_EQ(pauses.size(), 1u);
        pause = pauses[0];
    }
    // Runs the intro and the countdown until the pause button shows (the race is on).
    bool untilRacing() {
        for (int i = 0; i < 60 * 40 && !findButton(engine(), "PauseButton"); ++i)
            frames(1);
        return findButton(engine(), "PauseButton") != nullptr;
    }
    bool click(std::string_view name) {
        Button* b = findButton(engine(), name);
        return b && b->click();
    }
    [[nodiscard]] Vec3 playerAt() const {
        GameObject* car = host->engine().findWithTag(tags::Player);
        return car ? car->position() : Vec3{};
    }
    [[nodiscard]] bool panelShown() const {
        GameObject* panel = pause->panel;
        return panel && panel->activeSelf();
    }
};

TEST_F(RacePauseTest, BeforeGoThereIsNothingToPause) {
    ASSERT_EQ(findButton(engine(), "PauseButton"), nullptr) << "the button waits for GO";
    pause->pause();
    EXPECT_FALSE(pause->paused());
    EXPECT_EQ(engine().timeScale(), 1.0f);
    EXPECT_FALSE(panelShown());
}

TEST_F(RacePauseTest, FreezesTheRaceAndItsClockAndResumesWhereItStopped) {
    ASSERT_TRUE(untilRacing());
    frames(60); // under way
    ASSERT_TRUE(click("PauseButton"));
    EXPECT_TRUE(pause->paused());
    EXPECT_TRUE(panelShown());
    EXPECT_EQ(findButton(engine(), "PauseButton"), nullptr) << "Escape now reaches RESUME";

    auto* timer = engine().findComponents<Timer_Script>().at(0);
    const Vec3 before = playerAt();
    const double gameTime = engine().time();
    const int seconds = timer->Sec_, minutes = timer->Minutes;
    frames(180);
    EXPECT_LT(distance(playerAt(), before), 1e-4f) << "the cars stand still";
    EXPECT_EQ(engine().time(), gameTime);
    EXPECT_EQ(timer->Sec_, seconds);
    EXPECT_EQ(timer->Minutes, minutes);
    EXPECT_EQ(engine().sceneName(), scenes::GamePlay);

    ASSERT_TRUE(click("ResumeButton"));
    EXPECT_FALSE(pause->paused());
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(engine().timeScale(), 1.0f);
    frames(60);
    EXPECT_GT(distance(playerAt(), before), 1.0f) << "the race goes on";
    EXPECT_NE(findButton(engine(), "PauseButton"), nullptr);
}

TEST_F(RacePauseTest, EveryWayOutOfThePauseLeavesTheClockRunning) {
    const struct {
        const char* button;
        std::string_view scene;
        int taps = 1;
    } cases[] = {
        {"PauseRestartButton", scenes::GamePlay},
        {"PauseHomeButton", scenes::CarSelection},
        // The corner button, in reach of a key or a script; it asks for a second tap first.
        {"Restart", scenes::GamePlay, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        SetUp();
        ASSERT_TRUE(untilRacing());
        ASSERT_TRUE(click("PauseButton"));
        ASSERT_EQ(engine().timeScale(), 0.0f);
        for (int tap = 1; tap < c.taps; ++tap) {
            ASSERT_TRUE(click(c.button));
            frames(2);
            EXPECT_EQ(engine().sceneName(), scenes::GamePlay) << "the first tap only asks";
        }
        ASSERT_TRUE(click(c.button));
        frames(2);
        EXPECT_EQ(engine().sceneName(), c.scene);
        EXPECT_EQ(engine().timeScale(), 1.0f);
        const double t = engine().time();
        frames(10);
        EXPECT_GT(engine().time(), t);
    }
}

} // namespace
} // namespace ht
