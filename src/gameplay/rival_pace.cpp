/*
 * Adjusts each enabled rival driver on every physics step once the race clock runs. The distances
 * left, kept by the cars' trackers, give both the gap to the player and the start of the run-in.
 * Once the level is decided the catch-up ends, but the run-in still applies.
 */
#include "gameplay/rival_pace.h"

#include <algorithm>
#include <cmath>

#include "gameplay/gameplay_script.h"
#include "gameplay/race_clock.h"
#include "gameplay/race_standings.h"
#include "platform/vehicle/ai_driver.h"

namespace ht {

float RivalPace::catchUpFactor(float gap, float share) {
    const float t =
        std::clamp((std::fabs(gap) - kDeadGapMetres) / (kFullGapMetres - kDeadGapMetres), 0.0f, 1.0f);
    // With a share of 0.06, a rival 115 m behind is halfway up the ramp and gets 1.03; one 200 m
    // ahead gets 0.94.
    return 1.0f + (gap > 0 ? share : -share) * t;
}

void RivalPace::onPhysicsStep() {
    const RaceClock* clock = RaceClock::of(engine());
    if (!clock || !clock->running()) return;
    runIn_.resize(rivals.size(), -1.0f);
    const GamePlayScript* level = GamePlayScript::gps.get();
    const bool decided = level && level->levelDecided();
    const AiCarUIdisplay* player = playerCar ? playerCar->get<AiCarUIdisplay>() : nullptr;
    for (std::size_t i = 0; i < rivals.size(); ++i) {
        GameObject* car = rivals[i];
        AIDriver* driver = car ? car->get<AIDriver>() : nullptr;
        const AiCarUIdisplay* tracker = car ? car->get<AiCarUIdisplay>() : nullptr;
        if (!driver || !tracker || !driver->enabled()) continue;
        driver->speedFactor =
            player && !decided ? catchUpFactor(tracker->left - player->left, catchUp) : 1.0f;
        if (tracker->left < kRunInMetres) {
            // Stored only on entry, so a later drop in the driver's limit cannot lower it. The
            // floor of 0 keeps it distinct from the -1 that means unset.
            if (runIn_[i] < 0) runIn_[i] = std::max(0.0f, driver->maxSpeed) * driver->pace;
            driver->minLimitKmh = runIn_[i];
        } else {
            runIn_[i] = -1;
            driver->minLimitKmh = 0;
        }
    }
}

} // namespace ht
