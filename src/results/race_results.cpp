#include "results/race_results.h"

#include <algorithm>
#include <cmath>

#include "platform/ads/ad_service.h"
#include "platform/core/show.h"
#include "platform/ui/widgets.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {

namespace {
using objects::show;
bool shown(const GameObject* o) {
    return o && o->activeInHierarchy();
}
} // namespace

void RaceResults::tell(GameObject* panel, const FinishedRun* run, const ResultsShown& r, bool countUp) {
    if (stats && panel) {
        stats->setParent(panel);
        show(stats, true);
    }
    if (place) place->text = run && !run->place.empty() ? run->place : "-";
    if (time) time->text = run && run->finishSteps ? formatRaceTime(*run->finishSteps) : "-";
    if (best) best->text = r.bestSteps ? formatRaceTime(*r.bestSteps) : "-";
    show(newBest, r.newBest);
    show(replayButton, run != nullptr && !run->recording.empty());
    earned_ = r.coinsEarned;
    totalBefore_ = r.totalBefore;
    countedSeconds_ = 0;
    counting_ = countUp && earned_ > 0;
    if (coins) coins->text = "+" + std::to_string(counting_ ? 0 : earned_);
    laidOut_ = false; // placed at once in this frame, after the offer has been decided
}

void RaceResults::replay() {
    RaceRuns* runs = raceRuns(engine());
    if (!runs || !runs->last || runs->last->recording.empty()) return;
    runs->replayNext = true;
    if (runs->shown) {
        runs->shown->offerShown =
            std::any_of(offers.begin(), offers.end(), [](GameObject* o) { return shown(o); });
    }
    engine().loadScene(scenes::GamePlay);
}

void RaceResults::onLateUpdate() {
    // The coins count in once the player can see them: not under the advert the screen opened with.
    const AdService* ads = engine().service<AdService>();
    const bool advertUp = ads && ads->shown();
    if (counting_ && !advertUp) {
        countedSeconds_ += engine().deltaTime();
        const float t = std::min(countedSeconds_ / kCountSeconds, 1.0f);
        const int so_far = static_cast<int>(std::lround(static_cast<double>(earned_) * t));
        if (coins) coins->text = "+" + std::to_string(so_far);
        // The corner's balance (its own script writes the stored total every frame) shows the
        // coins arriving; once counted it is the stored total again.
        if (coinTotal) coinTotal->text = std::to_string(static_cast<long long>(totalBefore_) + so_far);
        if (t >= 1.0f) counting_ = false;
    }
    layOut(false);
}

// The outcome panel sits in the middle; with a video offer showing, the two share the middle.
void RaceResults::layOut(bool snap) {
    snap = snap || !laidOut_;
    const bool offer = std::any_of(offers.begin(), offers.end(), [](GameObject* o) { return shown(o); });
    const float target = offer ? kPanelXBesideOffer : 0.0f;
    for (GameObject* p : panels) {
        auto* rect = p ? p->get<RectTransform>() : nullptr;
        if (!rect) continue;
        rect->offset.x = snap ? target : moveTowards(rect->offset.x, target, kSlidePerFrame);
    }
    laidOut_ = true;
}

} // namespace ht
