#pragma once
// The moments after the finish: once the level is decided (complete or failed) the driving
// controls go, the player's car is braked to a stop by its autopilot (which keeps it on the
// course instead of letting it roll off the end), the chase camera circles it, and the place
// label keeps the place the player finished in.
#include "platform/core/engine.h"
#include "platform/core/weak.h"

namespace ht {

class AIDriver;
class FollowCamera;
class GamePlayScript;
class positiondisplay;

class FinishRunout : public Script {
public:
    GameObject* controls = nullptr; // the driving controls
    FollowCamera* camera = nullptr; // follows the player's car
    positiondisplay* standings = nullptr;
    float brakingKmhPerSecond = 100; // how fast the autopilot's speed limit comes down
    float orbitDegreesPerSecond = 18;
    static constexpr float kRunoutDrag = 1.0f; // the car's drag while it is braked to a stop

    [[nodiscard]] bool running() const { return running_; }
    // The place the player finished in: first when the level is complete; when an opponent
    // got there first, the place shown then, but never first.
    [[nodiscard]] static const char* finishingPlace(bool complete, std::string_view shown);

private:
    void onUpdate() override;
    void onPhysicsStep() override;
    void start(GamePlayScript& level);

    bool running_ = false;
    Weak<AIDriver> autopilot_;
    float limit_ = 0;
};

} // namespace ht
