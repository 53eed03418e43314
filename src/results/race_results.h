#pragma once
// What the results screen tells of the race just driven: the place, the finishing time, the
// level's best time (and "new best" when this run set it), the coins earned counting up into
// the total; the outcome panel kept centred whether or not a video offer stands beside it; and
// the replay of the run.
#include <vector>

#include "platform/core/engine.h"
#include "state/race_runs.h"

namespace ht {

class Text;

class RaceResults : public Script {
public:
    static constexpr float kCountSeconds = 1.5f;
    static constexpr float kPanelXBesideOffer = -175; // the panel and the offer centred together
    static constexpr float kOfferX = 340;
    static constexpr float kSlidePerFrame = 40;

    GameObject* stats = nullptr; // the rows below, moved into the outcome panel that shows
    Text* place = nullptr;
    Text* time = nullptr;
    Text* best = nullptr;
    GameObject* newBest = nullptr;
    Text* coins = nullptr;
    Text* coinTotal = nullptr; // the coin balance in the corner, counted up while coins come in
    GameObject* replayButton = nullptr;
    std::vector<GameObject*> panels; // the outcome panels
    std::vector<GameObject*> offers; // the video offers

    // Fills the rows for `panel`. `run` is the run just driven when there is one; with
    // `countUp` the coins count up into the total.
    void tell(GameObject* panel, const FinishedRun* run, const ResultsShown& shown, bool countUp);
    // The replay button: plays the run back in the level; the results come back as they are.
    void replay();

    [[nodiscard]] bool counting() const { return counting_; }

private:
    void onLateUpdate() override;
    void layOut(bool snap);

    int earned_ = 0;
    int totalBefore_ = 0;
    float countedSeconds_ = 0;
    bool counting_ = false;
    bool laidOut_ = false;
};

} // namespace ht
