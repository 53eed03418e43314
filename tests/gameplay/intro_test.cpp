// The level intro driven frame by frame in a small scene: three shots with the black screen
// between them, the skip button, and the countdown chain that ends in the race start.
#include "gameplay/intro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/level_props.h"
#include "gameplay/race_standings.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/ai_driver.h"

namespace ht {
namespace {

constexpr float kDt = Engine::kFixedDeltaTime;
constexpr float kIdleSeconds = 1.0f; // the black screen's "idle" length in this scene

// Holds one small intro scene whose state the tests read back through shot() and countShown(). The
// raw pointers are refilled whenever the scene builder runs, so after a reload they point into the
// new scene.
class IntroTest : public ::testing::Test {
protected:
    Engine e;
    AnimationSystem anim;
    startingGame* intro = nullptr;
    Animator* black = nullptr;
    GameObject *cam1 = nullptr, *cam2 = nullptr, *cam3 = nullptr, *blackObj = nullptr;
    GameObject *ui = nullptr, *dash = nullptr, *skip = nullptr;
    std::vector<GameObject*> counts;

    IntroTest() {
        e.provide<AnimationSystem>(&anim);
        e.addSystem(anim);
    }

    GameObject* opponent = nullptr;
    ParticleSystem* boom = nullptr;

    // Countdown of `n` objects, one second each, then the intro controller. The last one
    // carries the opponent list unless told otherwise; the explosion is optional.
    void build(int n = 4, bool aiList = true, bool explosion = true) {
        // The arguments are captured by value because the engine keeps this builder and runs it
        // again when a test reloads "intro", long after build has returned.
        e.registerScene("intro", [this, n, aiList, explosion](Engine& en) {
            cam1 = &en.create("Cam1");
            cam2 = &en.create("Cam2");
            cam3 = &en.create("Cam3");
            cam1->setActive(false);
            cam2->setActive(false);
            cam3->setActive(false);
            ui = &en.create("controller_UI");
            dash = &en.create("DashBoard");
            skip = &en.create("skip_btn");
            skip->setActive(false);

            blackObj = &en.create("BlackScreen");
            Image& img = blackObj->add<Image>();
            black = &blackObj->add<Animator>();
            auto& bs = blackObj->add<blackscreenscript>();
            // The end of "idle" is what moves the intro on, through blackloading. "newidle" has no
            // such callback, so switching to it breaks the chain of shots.
            black->addState("idle", kIdleSeconds).onEnd = [&bs] { bs.blackloading(); };
            black->addState("newidle", 0.3f);

            // On a reload the vector still holds the previous scene's objects, and the links below
            // would otherwise be made between those.
            counts.clear();
            for (int i = 0; i < n; ++i) {
                GameObject& c = en.create("Count" + std::to_string(i));
                c.setActive(false);
                c.add<countdownscript>();
                c.add<CountdownClock>();
                counts.push_back(&c);
            }
            // The last object keeps an empty nextobject, which marks the end of the countdown.
            for (int i = 0; i + 1 < n; ++i)
                counts[i]->get<countdownscript>()->nextobject = counts[i + 1];
            opponent = &en.create("Opponent");
            // Switched off here so that the start of the race can be seen as the driver becoming
            // enabled.
            opponent->add<AIDriver>().setEnabled(false);
            // The empty second entry makes sure that starting the race copes with a gap in the
            // list.
            if (aiList) counts.back()->add<AICarsEnable>().AICars = {opponent, nullptr};
            boom = nullptr;
            if (explosion) {
                GameObject& x = en.create("MysticExplosionGreen");
                x.add<AudioSource>();
                boom = &x.add<ParticleSystem>();
                x.add<mystaticexplosion>().particles = {&x};
            }

            GameObject& ctl = en.create("Intro");
            intro = &ctl.add<startingGame>();
            intro->Cam1 = cam1;
            intro->Cam2 = cam2;
            intro->Cam3 = cam3;
            intro->one = counts.front();
            intro->blackscrn = &img;
            intro->controller_UI = ui;
            intro->DashBoard = dash;
            intro->skip_btn = skip;
        });
        e.loadSceneNow("intro");
    }

    // Runs frames until `seconds` of game time have passed since the scene was built.
    void runTo(float seconds) {
        // The target is a time since the scene was loaded, not a duration, so a time already
        // passed runs no frames. The half step absorbs rounding in the summed frame times: a clock
        // reading slightly under 1.0 after the right number of frames does not cause one more.
        while (e.timeSinceLevelLoad() + kDt * 0.5f < seconds)
            e.frame(kDt);
    }

    // Lists every active camera, so two at once read as "12" and fail the comparison instead of
    // passing as either one.
    [[nodiscard]] std::string shot() const {
        std::string s;
        if (cam1->activeSelf()) s += "1";
        if (cam2->activeSelf()) s += "2";
        if (cam3->activeSelf()) s += "3";
        return s.empty() ? "-" : s;
    }
    // Returns the lowest active index, so an earlier object left on by mistake hides the later one
    // and the check fails. -1 means that none is shown.
    [[nodiscard]] int countShown() const {
        for (std::size_t i = 0; i < counts.size(); ++i)
            if (counts[i]->activeSelf()) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(IntroTest, UnskippedIntroRunsThreeShotsThenTheCountdownThenStartsTheRace) {
    build();
    e.frame(kDt);
    EXPECT_EQ(startingGame::startgame.get(), intro);
    EXPECT_EQ(startingGame::sceneno, 0);
    EXPECT_EQ(shot(), "1");
    EXPECT_FALSE(ui->activeSelf());
    EXPECT_FALSE(dash->activeSelf());
    EXPECT_TRUE(skip->activeSelf());
    // An empty name means that no state has been started yet; the black screen first plays at two
    // seconds.
    EXPECT_EQ(black->currentState(), "");

    // Moment by moment: (time, shot, sceneno, black screen state, countdown object shown).
    struct Step {
        float t;
        const char* shot;
        int sceneno;
        const char* black;
        int count;
    };
    // Each shot lasts 2 s and is followed by 1 s of "idle", so sceneno rises at 3, 6 and 9 s. The
    // four countdown objects then take over at 9, 10, 11 and 12 s. The samples lie 0.1 s to either
    // side of a change, so a frame of rounding does not matter.
    const Step steps[] = {
        {1.9f, "1", 0, "", -1},     {2.1f, "1", 0, "idle", -1}, // black screen over shot 1
        {3.1f, "2", 1, "idle", -1}, {4.9f, "2", 1, "idle", -1}, // shot 2 after blackloading
        {5.1f, "2", 1, "idle", -1}, {6.1f, "3", 2, "idle", -1}, // black again, then shot 3
        {8.1f, "3", 2, "idle", -1}, {9.1f, "-", 3, "idle", 0},  // then the countdown starts
        {10.1f, "-", 3, "idle", 1}, {11.1f, "-", 3, "idle", 2}, {12.1f, "-", 3, "idle", 3},
    };
    for (const Step& s : steps) {
        runTo(s.t);
        SCOPED_TRACE("t=" + std::to_string(s.t));
        EXPECT_EQ(shot(), s.shot);
        EXPECT_EQ(startingGame::sceneno, s.sceneno);
        // The animator goes on reporting "idle" after that state has ended, which is why the name
        // stays the same at 4.9 s, with shot 2 in full view.
        EXPECT_EQ(black->currentState(), s.black);
        EXPECT_EQ(countShown(), s.count);
        EXPECT_FALSE(ui->activeSelf());
        EXPECT_FALSE(opponent->get<AIDriver>()->enabled());
    }
    EXPECT_FALSE(skip->activeSelf());
    // One line for each blackloading, at 3, 6 and 9 s.
    EXPECT_EQ(e.debugLog().count("Testing"), 3u);

    // The last countdown object appeared at 12 s and has had its second by now, so the race has
    // started.
    runTo(13.1f);
    EXPECT_EQ(countShown(), -1);
    EXPECT_TRUE(opponent->get<AIDriver>()->enabled());
    EXPECT_EQ(boom->playCount(), 1);
    EXPECT_TRUE(ui->activeSelf());
    EXPECT_TRUE(dash->activeSelf());
    EXPECT_FALSE(blackObj->activeSelf());

    // Nothing leaves step 3: a late blackloading only logs.
    blackObj->get<blackscreenscript>()->blackloading();
    EXPECT_EQ(startingGame::sceneno, 3);
    EXPECT_EQ(shot(), "-");
}

TEST_F(IntroTest, SkipDuringTheFirstShotCancelsTheShotsAndStartsTheCountdownAtOnce) {
    build();
    runTo(1.0f);
    intro->skip_button();
    EXPECT_TRUE(intro->skptrigger);
    EXPECT_FALSE(intro->isInvoking("cam2enable"));
    EXPECT_EQ(black->currentState(), "newidle");
    EXPECT_EQ(shot(), "-");
    EXPECT_EQ(countShown(), 0);
    EXPECT_FALSE(skip->activeSelf());

    runTo(2.5f); // the cancelled call would have started the black screen here
    EXPECT_EQ(black->currentState(), "newidle");

    // A later blackloading (the scene's animation is free to call it) changes nothing.
    blackObj->get<blackscreenscript>()->blackloading();
    EXPECT_EQ(e.debugLog().count("Testing"), 1u);
    EXPECT_EQ(startingGame::sceneno, 0);
    EXPECT_EQ(shot(), "-");
    // Calling it by hand shows that the skip also blocks the step itself, besides cancelling the
    // pending call.
    intro->cam2enable();
    EXPECT_EQ(black->currentState(), "newidle");

    // The countdown began with the skip at 1.0 s and has four objects of one second each, so it
    // ends at 5.0 s.
    runTo(1.0f + 4.1f);
    EXPECT_TRUE(ui->activeSelf());
    EXPECT_TRUE(dash->activeSelf());
    EXPECT_EQ(shot(), "-");
}

TEST_F(IntroTest, SkipWhileTheBlackScreenShowsReplacesIdleSoNoFurtherShotFollows) {
    build();
    runTo(2.5f); // "idle" half way, shot 1 behind it
    ASSERT_EQ(black->currentState(), "idle");
    intro->skip_button();
    EXPECT_EQ(black->currentState(), "newidle");
    runTo(3.5f); // where "idle" would have ended and called blackloading
    EXPECT_EQ(e.debugLog().count("Testing"), 0u);
    EXPECT_EQ(startingGame::sceneno, 0);
    EXPECT_EQ(shot(), "-");
    // Exactly one second after the skip, so the first object must already have handed over on this
    // very frame.
    EXPECT_EQ(countShown(), 1); // the countdown has been running since the skip
}

TEST_F(IntroTest, SkipDuringTheSecondShotStopsItsPendingBlackScreen) {
    build();
    // Shot 2 came up at 3 s and its black screen is due at 5 s, so the call is still pending here.
    runTo(3.5f);
    ASSERT_EQ(shot(), "2");
    ASSERT_TRUE(intro->isInvoking("cam2enable"));
    intro->skip_button();
    EXPECT_FALSE(intro->isInvoking("cam2enable"));
    EXPECT_EQ(shot(), "-");
    // Without the cancelling, "idle" would have run from 5 to 6 s and sceneno would be 2 by now.
    runTo(7.0f);
    EXPECT_EQ(startingGame::sceneno, 1);
    EXPECT_EQ(black->currentState(), "newidle");
}

TEST_F(IntroTest, OneObjectCountdownEndsOnItsFirstTestnum) {
    build(1);
    runTo(0.5f);
    intro->skip_button();
    ASSERT_EQ(countShown(), 0);
    // Called directly instead of waiting for the second to pass. With a single object there is no
    // next one, so the first step is also the last.
    counts[0]->get<countdownscript>()->testnum();
    EXPECT_EQ(countShown(), -1);
    EXPECT_TRUE(ui->activeSelf());
    EXPECT_TRUE(dash->activeSelf());
    EXPECT_FALSE(blackObj->activeSelf());
}

TEST_F(IntroTest, LastObjectWithoutOpponentListOrExplosionStillEndsTheCountdown) {
    build(2, false, false);
    runTo(0.5f);
    intro->skip_button();
    runTo(2.6f);
    EXPECT_EQ(countShown(), -1);
    EXPECT_TRUE(ui->activeSelf());
    EXPECT_TRUE(dash->activeSelf());
    // With no opponent list on the last object nothing switches the driver on, yet the driving
    // controls still appear.
    EXPECT_FALSE(opponent->get<AIDriver>()->enabled());
}

TEST_F(IntroTest, NextCheckAdvancesLikeTestnumAndTheLastStepRepeats) {
    build(2);
    runTo(0.5f);
    intro->skip_button();
    counts[0]->get<countdownscript>()->NextCheck();
    EXPECT_EQ(countShown(), 1);
    counts[1]->get<countdownscript>()->NextCheck();
    EXPECT_TRUE(ui->activeSelf());
    // Nothing guards the end of the countdown: a second call runs it again.
    ui->setActive(false);
    opponent->get<AIDriver>()->setEnabled(false);
    counts[1]->get<countdownscript>()->testnum();
    EXPECT_TRUE(ui->activeSelf());
    EXPECT_TRUE(opponent->get<AIDriver>()->enabled());
    // One explosion from NextCheck and one from the repeated testnum.
    EXPECT_EQ(boom->playCount(), 2);
}

TEST_F(IntroTest, StaticsStartAfreshWithEachLevelAndReadEmptyOnceTheSceneIsGone) {
    build();
    // Between 6 and 9 s the third shot is on, so the static sceneno holds 2 and a value carried
    // over into the next level would be noticed.
    runTo(7.0f);
    ASSERT_EQ(startingGame::sceneno, 2);
    e.loadSceneNow("intro");
    // Read before the first frame: the old controller is gone and the new one has not registered
    // itself yet.
    EXPECT_FALSE(startingGame::startgame);
    e.frame(kDt);
    EXPECT_EQ(startingGame::sceneno, 0);
    EXPECT_EQ(startingGame::startgame.get(), intro);
    EXPECT_FALSE(intro->skptrigger);
}

TEST_F(IntroTest, BlackloadingWithoutAnIntroControllerOnlyLogs) {
    e.registerScene("bare", [](Engine& en) { en.create("BlackScreen").add<blackscreenscript>(); });
    e.loadSceneNow("bare");
    e.frame(kDt);
    // startgame is static, so it is emptied by hand and the test does not depend on what ran
    // before it.
    startingGame::startgame.reset();
    e.find("BlackScreen")->get<blackscreenscript>()->blackloading();
    EXPECT_EQ(e.debugLog().count("Testing"), 1u);
}

} // namespace
} // namespace ht
