#pragma once
// What a paid rewarded video pays into: the garage's car and driver video counters, coins
// (rewards/coins.h) and the daily calendar's double. The garage and the calendar are menu
// screens and the networks that pay are adverts; both meet here, so neither reaches the other.
#include "platform/core/engine.h"
#include "platform/core/weak.h"
#include "platform/store/progress_store.h"

namespace ht {

// The car and driver on display in the garage. Process-wide: coming back to the garage shows
// the last one browsed, and a video that ends after the garage was left still credits them.
struct GarageChoice {
    inline static int car = 0;
    inline static int driver = 0;
};

// One watched video for the car / driver `index`: its counter steps down while above 1; at 1
// or below (or never written) the item unlocks instead and the counter is left alone.
void creditCarVideo(ProgressStore& s, int index);
void creditDriverVideo(ProgressStore& s, int index);

// A screen that pays the last daily reward once more for a paid "dailydoublereward" video.
class DailyDoubleReceiver : public Script {
public:
    virtual void claimdoublereward() = 0;
};

// The screens a paid video reaches while they are open; each registers itself when it starts.
struct RewardScreens {
    // The garage of the current (or last) garage scene; reads empty once it is gone.
    inline static Weak<Script> garage;
    // True once any garage has started in this process, even after `garage` has expired.
    inline static bool garageOpened = false;
    // The daily calendar of the current garage scene; reads empty once that scene is gone.
    inline static Weak<DailyDoubleReceiver> daily;
};

} // namespace ht
