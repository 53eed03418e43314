#pragma once
// The rivals' pace through the race, on top of the limits the speed zones give them:
//   - the catch-up: a rival far behind the player drives a little faster, one far ahead a
//     little slower (at most the level's share, reached at kFullGapMetres; nothing within
//     kDeadGapMetres), so a fall costs the lead but seldom the whole race;
//   - the finish run-in: in the last kRunInMetres a rival keeps the limit it came in with, so
//     a zone that lowers it just before the line does not make it brake there.
// The zones still set each rival's limit as they always have; this only scales it.
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/weak.h"

namespace ht {

class AIDriver;
class AiCarUIdisplay;

class RivalPace : public Script {
public:
    static constexpr float kDeadGapMetres = 30.0f;
    static constexpr float kFullGapMetres = 200.0f;
    static constexpr float kRunInMetres = 80.0f;

    float catchUp = 0.06f;           // the level's share
    std::vector<GameObject*> rivals; // the shown level's racing opponents
    GameObject* playerCar = nullptr; // the chosen car

    // The factor for a rival `gap` metres behind the player (negative: ahead).
    [[nodiscard]] static float catchUpFactor(float gap, float share);

private:
    void onPhysicsStep() override;

    std::vector<float> runIn_; // per rival: the limit it came into the run-in with, or -1
};

} // namespace ht
