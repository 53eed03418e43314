#include "gameplay/timer_script.h"

#include <gtest/gtest.h>

#include "gameplay/gameplay_script.h"
#include "gameplay_world.h"
#include "platform/ui/widgets.h"

namespace ht {
namespace {

// Notes, late in the frame, whether the clock has stopped and switched itself off.
struct ClockWatch : Component {
    static inline bool stopped = false;
    Timer_Script* timer = nullptr;
    void onStart() override { stopped = false; }
    void onLateUpdate() override { stopped = timer->TimerOn && !timer->enabled(); }
};

// Crosses the finish line late in the frame.
struct FinishLate : Component {
    GamePlayScript* level = nullptr;
    void onLateUpdate() override { level->LevelComplete(); }
};

class TimerTest : public test::LevelWorld {
protected:
    Timer_Script* timer = nullptr;
    Text* display = nullptr;
    GamePlayScript* level = nullptr;

    void make(float minutes, float sec, bool withLevel = false) {
        build([&](Engine& e) {
            GameObject& o = e.create("Timer");
            display = &o.add<Text>();
            timer = &o.add<Timer_Script>();
            timer->Minutes = minutes;
            timer->Sec_ = sec;
            timer->Timerdisplay = display;
            if (withLevel) level = &e.create("StaticObject").add<GamePlayScript>();
        });
    }
    [[nodiscard]] bool loadedGameOver() const { return engine.sceneName() == scenes::GameOver; }
};

TEST_F(TimerTest, CountsStepsSecondsAndMinutes) {
    struct Case {
        float minutes, sec;
        int steps;
        const char* shown;
    } cases[] = {
        {2, 0, 1, "1:60:1"},    // m:0 starts as m-1:60
        {1, 30, 59, "1:30:59"}, // 59 steps fill the second
        {1, 30, 60, "1:29:0"},  // the 60th ends it
        {1, 1, 60, "0:60:0"},   // a second count reaching 0 refills from the minutes
        {0, 5, 61, "0:4:1"},
    };
    for (const auto& c : cases) {
        make(c.minutes, c.sec);
        steps(c.steps);
        EXPECT_EQ(display->text, c.shown) << c.minutes << ":" << c.sec << " after " << c.steps;
        EXPECT_FALSE(timer->TimerOn);
    }
}

TEST_F(TimerTest, TimeUpEndsTheLevelOnceAndStops) {
    struct Case {
        float minutes, sec;
        int stepsToEnd;
    } cases[] = {
        {0, 1, 60},     {2, 0, 120 * 60},
        {0, 0, 60},     // never exactly 0: ends when the seconds reach 0 or below
        {0, 1.5f, 120}, // a fractional second passes below 0
        {0.5f, 1, 60},  // less than a whole minute left is no minute to refill from
    };
    for (const auto& c : cases) {
        store.setInt(keys::GameStatus, -1);
        make(c.minutes, c.sec);
        steps(c.stepsToEnd - 1);
        EXPECT_FALSE(timer->TimerOn) << c.minutes << ":" << c.sec;
        EXPECT_EQ(store.getInt(keys::GameStatus), -1);
        // The results load at the end of this frame and take the clock with them, so look at it
        // from inside the frame, after the step that ended it.
        auto& seen = timer->gameObject().add<ClockWatch>();
        seen.timer = timer;
        engine.frame(kDt);
        EXPECT_TRUE(ClockWatch::stopped) << c.minutes << ":" << c.sec;
        EXPECT_EQ(store.getInt(keys::GameStatus), kOutcomeTimeUp);
        EXPECT_TRUE(loadedGameOver()) << c.minutes << ":" << c.sec;
    }
}

TEST_F(TimerTest, StoppedCountdownNeitherCountsNorRefreshes) {
    make(0, 1);
    steps(59);
    timer->TimerOn = true;
    display->text = "kept";
    steps(120);
    EXPECT_EQ(display->text, "kept");
    EXPECT_EQ(timer->Milli_, 59);
    EXPECT_NE(store.getInt(keys::GameStatus), kOutcomeTimeUp);
}

TEST_F(TimerTest, ContinueSetsTenSecondsAndRunsAgain) {
    make(1, 45);
    steps(3);
    timer->Continue_afterwatchvideo();
    EXPECT_EQ(timer->Minutes, 1);
    EXPECT_EQ(timer->Sec_, 10);
    EXPECT_EQ(timer->Milli_, 3);
    timer->TimerOn = true;
    timer->setEnabled(false);
    timer->Continue_withGoldCoins();
    EXPECT_FALSE(timer->TimerOn);
    EXPECT_TRUE(timer->enabled());
    steps(1);
    EXPECT_EQ(display->text, "1:10:4");
}

TEST_F(TimerTest, DecidedLevelStopsTheClockAndIsNotTurnedIntoTimeUp) {
    make(0, 1, true);
    steps(30);
    level->LevelComplete();
    steps(40); // past where the countdown would have ended
    EXPECT_TRUE(timer->TimerOn);
    EXPECT_EQ(store.getInt(keys::GameStatus), kOutcomeComplete);
    EXPECT_NE(engine.sceneName(), scenes::GameOver); // the results follow the banner's 3 s
    timer->Continue_afterwatchvideo();
    EXPECT_TRUE(timer->TimerOn);
}

TEST_F(TimerTest, TimeUpFirstIsNotOverturnedByAFinishInTheSameStep) {
    make(0, 1, true);
    steps(59);
    // Time runs out in this step; the finish arrives later in the same frame, before the
    // results load takes the level away.
    level->gameObject().add<FinishLate>().level = level;
    steps(1);
    EXPECT_EQ(store.getInt(keys::GameStatus), kOutcomeTimeUp);
    EXPECT_EQ(store.getInt(keys::GameStatus), kOutcomeTimeUp);
}

TEST_F(TimerTest, StartSetsTheTimeScaleBackToOne) {
    engine.setTimeScale(0);
    make(1, 0);
    steps(1);
    EXPECT_EQ(engine.timeScale(), 1.0f);
    EXPECT_EQ(timer->Minutes, 0);
    EXPECT_EQ(timer->Sec_, 60);
}

} // namespace
} // namespace ht
