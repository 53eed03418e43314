#include "gameplay/race_clock.h"

#include "gameplay/gameplay_script.h"
#include "gameplay/race_pause.h"
#include "platform/ads/ad_service.h"

namespace ht {

Weak<RaceClock> RaceClock::current_;

RaceClock* RaceClock::of(const Engine& e) {
    RaceClock* c = current_.get();
    return c && &c->engine() == &e ? c : nullptr;
}

double raceSeconds(const Engine& e) {
    if (const RaceClock* c = RaceClock::of(e)) return c->seconds();
    return e.timeSinceLevelLoad();
}

void RaceClock::onCreate() {
    current_ = this;
}

void RaceClock::start() {
    if (!running()) startStep_ = engine().physicsStepCount();
}

void RaceClock::follow(double seconds) {
    followed_ = seconds < 0 ? 0 : seconds;
}

double RaceClock::seconds() const {
    if (followed_ >= 0) return followed_;
    if (!running()) return 0.0;
    return static_cast<double>(engine().physicsStepCount() - startStep_) * Engine::kFixedDeltaTime;
}

void RaceClock::onUpdate() {
    // Only a race under way is held: not the intro, and not after the level is decided (the
    // results' own adverts come after this scene).
    const GamePlayScript* level = GamePlayScript::gps.get();
    const bool racing = running() && !(level && level->levelDecided());
    const AdService* ads = engine().service<AdService>();
    const bool covered = ads && ads->shown().has_value();
    if (covered && racing && !held_) {
        held_ = true;
        engine().setTimeScale(0.0f);
    } else if (held_ && !covered) {
        release();
    }
}

void RaceClock::release() {
    held_ = false;
    // Paused by the player meanwhile: the pause keeps the clock stopped until it resumes.
    if (!(pause && pause->paused())) engine().setTimeScale(1.0f);
}

void RaceClock::onDestroy() {
    // Leaving the scene under an advert: no other scene starts frozen.
    if (held_) release();
}

} // namespace ht
