/*
 * Plays the camera shots, runs the countdown and starts the race. A timer in startingGame plays
 * the black screen, whose animation calls blackloading(), which moves on to the next shot and sets
 * the timer again. After the third shot, or a skip, the countdown objects take over one after
 * another, and the last one shows the controls and starts the clock, the opponents and the
 * standings.
 */
#include "gameplay/intro.h"

#include "gameplay/level_props.h"
#include "gameplay/race_clock.h"
#include "gameplay/race_standings.h"
#include "gameplay/tags.h"
#include "platform/anim/animator.h"
#include "platform/core/show.h"
#include "platform/ui/widgets.h"

namespace ht {

namespace {
constexpr const char* kCam2Enable = "cam2enable";
constexpr const char* kTestnum = "testnum";
constexpr float kShotSeconds = 2.0f;

using objects::show;
} // namespace

int startingGame::sceneno = 0;
Weak<startingGame> startingGame::startgame;

void startingGame::onStart() {
    show(controller_UI, false);
    show(DashBoard, false);
    show(skip_btn, true);
    startgame = this;
    // sceneno is static and outlives the level, so each intro has to reset it.
    sceneno = 0;
    show(Cam1, true);
    invoke(kCam2Enable, kShotSeconds, &startingGame::cam2enable);
}

void startingGame::playBlackScreen(const char* state) {
    if (!blackscrn) return;
    if (auto* anim = blackscrn->gameObject().get<Animator>()) anim->play(state);
}

void startingGame::cam2enable() {
    if (skptrigger) return;
    if (blackscrn) {
        // Hiding and showing again restarts the black screen from its first frame.
        blackscrn->gameObject().setActive(false);
        blackscrn->gameObject().setActive(true);
    }
    playBlackScreen("idle");
}

void startingGame::showShot(int no) {
    show(Cam1, no == 0);
    show(Cam2, no == 1);
    show(Cam3, no == 2);
}

void startingGame::startCountdown() {
    showShot(3);
    show(one, true);
    show(skip_btn, false);
}

void startingGame::changecam() {
    // A late animation callback must not start the countdown twice: after the last shot sceneno is
    // 3, and after a skip the flag is set.
    if (skptrigger || sceneno < 0 || sceneno > 2) return;
    // Three calls run the intro: 1 shows Cam2, 2 shows Cam3, 3 starts the countdown.
    ++sceneno;
    if (sceneno == 3) {
        startCountdown();
        return;
    }
    showShot(sceneno);
    invoke(kCam2Enable, kShotSeconds, &startingGame::cam2enable);
}

void startingGame::skip_button() {
    playBlackScreen("newidle");
    skptrigger = true;
    // This stops a waiting black screen; skptrigger stops one whose animation is already playing.
    cancelInvoke(kCam2Enable);
    startCountdown();
}

void startingGame::displayUIenable() {
    if (blackscrn) blackscrn->gameObject().setActive(false);
    show(controller_UI, true);
    show(DashBoard, true);
}

void blackscreenscript::blackloading() {
    if (startingGame* sg = startingGame::startgame.get()) sg->changecam();
    engine().log("Testing");
}

void countdownscript::testnum() {
    // The component lookups further down still go through this object after it is hidden.
    gameObject().setActive(false);
    if (nextobject) {
        nextobject->setActive(true);
        return;
    }
    // The last countdown object: the race starts. Nothing guards against a second call;
    // it runs the start again.
    if (GameObject* boom = engine().find(names::MysticExplosionGreen))
        if (auto* fx = boom->get<mystaticexplosion>()) fx->greenexplosion();
    if (startingGame* sg = startingGame::startgame.get()) sg->displayUIenable();
    if (RaceClock* clock = RaceClock::of(engine())) clock->start();
    // A last object without the opponent list still ends the countdown; nobody is started.
    if (auto* ai = gameObject().get<AICarsEnable>()) ai->CarsEnable();
    // The standings leave the grid order and start measuring the race.
    if (GameObject* pd = engine().findWithTag(tags::PD))
        if (auto* standings = pd->get<positiondisplay>()) standings->startRace();
}

void countdownscript::NextCheck() {
    testnum();
}

void CountdownClock::onShown() {
    // Showing the object again before its time is up restarts the wait, so testnum() does not run
    // twice for it.
    cancelInvoke(kTestnum);
    invoke(kTestnum, seconds, [this] {
        if (auto* c = gameObject().get<countdownscript>()) c->testnum();
    });
}

} // namespace ht
