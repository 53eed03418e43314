#pragma once
// The race's own clock: it starts at GO and runs with the game's time, so whatever is timed to
// the race (the moving pieces of the course) meets the player the same way however long the
// intro took. Before GO it reads 0: the moving pieces stand still in their start pose.
//
// The same script holds the race still while an advert covers the screen (the interstitial
// after a fall, a rewarded video): the game's clock stops when one shows during the race and
// runs on when it closes, so the race clock, the countdown, the cars, the rivals and the moving
// pieces all stand still under it, headless and in the window.
#include "platform/core/engine.h"
#include "platform/core/weak.h"

namespace ht {

class RacePause;

class RaceClock : public Script {
public:
    // The player's pause: the advert hold gives the clock back only when the race is not
    // paused there.
    RacePause* pause = nullptr;

    // GO. A second call changes nothing.
    void start();
    [[nodiscard]] bool running() const { return startStep_ >= 0; }
    // Seconds since GO, in physics steps of the fixed time step.
    [[nodiscard]] double seconds() const;
    // The replay of a run drives the clock itself: it reads `seconds` into the recorded race
    // from now on.
    void follow(double seconds);
    // True while an advert holds the race still.
    [[nodiscard]] bool heldForAdvert() const { return held_; }

    // The running level's clock, if `e` has one.
    [[nodiscard]] static RaceClock* of(const Engine& e);

private:
    void onCreate() override;
    void onUpdate() override;
    void onDestroy() override;
    void release();

    static Weak<RaceClock> current_;
    long long startStep_ = -1;
    double followed_ = -1;
    bool held_ = false;
};

// The time the course's moving pieces keep: seconds since GO in a level, the time since the
// scene was loaded where there is no race (a test course, the garage).
[[nodiscard]] double raceSeconds(const Engine& e);

} // namespace ht
