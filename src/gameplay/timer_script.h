#pragma once
// The level's countdown: minutes, seconds (60 down to 1) and physics steps within the second.
// It counts once per physics step; at zero the level is lost on time.
#include <string>

#include "platform/core/engine.h"

namespace ht {

class Text;

class Timer_Script : public Script {
public:
    float Minutes = 0;
    float Sec_ = 0;
    float Milli_ = 0;
    Text* Timerdisplay = nullptr;
    bool TimerOn = false; // true once the countdown has stopped

    static constexpr int kStepsPerSecond = 60;
    static constexpr float kContinueSeconds = 10.0f;

    void Continue_afterwatchvideo();
    void Continue_withGoldCoins();

    // "m:s:steps", each in whole numbers (1:59:12, 0:60:0).
    [[nodiscard]] static std::string format(float minutes, float sec, float milli);

private:
    void onStart() override;
    void onPhysicsStep() override;
    void timeUp();
    void stop();
    void refresh();
};

} // namespace ht
