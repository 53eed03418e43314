#include "gameplay/race_pause.h"

#include "gameplay/gameplay_script.h"
#include "gameplay/race_clock.h"
#include "state/scene_names.h"

namespace ht {

void RacePause::pause() {
    if (paused_) return;
    // Only a race under way pauses: not the intro, not after the finish.
    if (button && !button->activeInHierarchy()) return;
    paused_ = true;
    engine().setTimeScale(0.0f);
    if (panel) panel->setActive(true);
    if (button) button->setActive(false);
}

void RacePause::resume() {
    if (!paused_) return;
    paused_ = false;
    // Under an advert the race stays held until the advert closes.
    const RaceClock* clock = RaceClock::of(engine());
    if (!(clock && clock->heldForAdvert())) engine().setTimeScale(1.0f);
    if (panel) panel->setActive(false);
    if (button) button->setActive(true);
}

void RacePause::restartLevel() {
    resume();
    if (level) level->restart();
}

void RacePause::home() {
    resume();
    engine().loadScene(scenes::CarSelection);
}

void RacePause::onDestroy() {
    // Restores only the clock, since the panel and button may be going away with this script.
    if (paused_) engine().setTimeScale(1.0f);
}

} // namespace ht
