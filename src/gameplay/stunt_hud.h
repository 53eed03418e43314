#pragma once
// The stunts on screen (Stunts mode): the points so far, and each stunt as it scores, with its
// place in the combo, for a couple of seconds; a crash says the combo is lost.
#include <cstddef>
#include <functional>

#include "gameplay/stunts.h"
#include "platform/core/engine.h"

namespace ht {

class Text;

class StuntHud : public Script {
public:
    static constexpr float kPopupSeconds = 2.2f;
    static constexpr float kFadeSeconds = 0.5f;

    // The tracker that scores the run shown: the race's recorder, or the replay.
    std::function<const StuntTracker*()> source;
    Text* total = nullptr; // "STUNTS 1200"
    Text* popup = nullptr; // "BACKFLIP +1000"
    Text* combo = nullptr; // "COMBO x2"

private:
    void onLateUpdate() override;

    std::size_t seen_ = 0;
    int shownTotal_ = -1;
    float age_ = 1e9f;
};

} // namespace ht
