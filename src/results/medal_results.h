#pragma once
// What the results screen tells of medals and stunts: the medal the run earned (a disc in the
// outcome panel's corner), the bonus of a medal won for the first time, the next medal's time
// and how far it is; in Stunts mode the run's stunt points and the level's best.
#include "platform/core/engine.h"
#include "state/race_runs.h"

namespace ht {

class Image;
class Text;

class MedalResults : public Script {
public:
    GameObject* badge = nullptr; // the disc, moved into the outcome panel that shows
    Image* badgeDisc = nullptr;
    Text* badgeText = nullptr;
    GameObject* lines = nullptr; // the lines under the panel, moved with it
    Text* medalLine = nullptr;
    Text* stuntLine = nullptr;

    void tell(GameObject* panel, const ResultsShown& shown, bool complete);
};

} // namespace ht
