#pragma once
// Beside every car's vehicle controller: what the course's trigger volumes do to the car. This
// is where a level is decided (the finish), a fall is caught (put back at the last
// checkpoint), boxes break and the opponents' speed is steered.
#include <string_view>

#include "platform/core/engine.h"

namespace ht {

class RigidBody;
class VehicleController;

class CarTriggers : public Script {
public:
    static constexpr float kRestartDelay = 0.5f;
    static constexpr float kFrozenDrag = 100.0f;
    static constexpr float kParachuteDrag = 0.5f;
    static constexpr float kParachuteCameraPullBack = 5.0f; // metres the chase camera backs off
    static constexpr float kNormalDrag = 0.01f;
    static constexpr float kSpeedUpAIPlayer1 = 50.0f;
    static constexpr float kSpeedUpAIPlayer2 = 55.0f;
    static constexpr float kBrokenBoxRise = 1.0f;
    static constexpr float kBrokenBoxLife = 5.0f;
    // The crowd's sounds the scene may hold: a cheer when the player reaches a new checkpoint
    // and a longer one with a fanfare at the finish (objects of these names with an AudioSource).
    static constexpr std::string_view kCheckpointCheer = "CheckpointCheer";
    static constexpr std::string_view kFinishCheer = "FinishCheer";

    void RestartCar();

private:
    void onTriggerEnter(GameObject& volume) override;
    void onTriggerStay(GameObject& volume) override;
    void onTriggerExit(GameObject& volume) override;

    void fall();
    void breakBox(GameObject& box);
    void parachute(bool open);
    void setSpeedLimit(float kmh);
    void playSound(std::string_view object);
    [[nodiscard]] RigidBody* body() const;
    [[nodiscard]] VehicleController* controller() const;
};

} // namespace ht
