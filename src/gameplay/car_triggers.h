#pragma once
// Beside every car's vehicle controller: what the course's trigger volumes do to the car. This
// is where a level is decided (the finish), a fall is caught (put back at the last
// checkpoint), boxes break and the opponents' speed is steered. A rival that falls comes back
// the same way as the player, at the last checkpoint it passed itself, frozen for the same
// half second.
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
    // The car falls off the course here and now, as if into a pit (a scripted mistake).
    void fallOffCourse();

private:
    void onTriggerEnter(GameObject& volume) override;
    void onTriggerStay(GameObject& volume) override;
    void onTriggerExit(GameObject& volume) override;

    void fall();
    // A rival's fall: put back at the last checkpoint it passed (or its start), frozen as the
    // player's car is.
    void rivalFall();
    void putBack(Vec3 position, Quat rotation);
    // The point of the rival's own line beside a checkpoint (the checkpoint itself when its
    // line does not pass close by).
    [[nodiscard]] Vec3 onOwnLine(Vec3 checkpoint) const;
    static constexpr float kRivalLaneReach = 6.0f;
    void breakBox(GameObject& box);
    void parachute(bool open);
    void setSpeedLimit(float kmh);
    void playSound(std::string_view object);
    [[nodiscard]] RigidBody* body() const;
    [[nodiscard]] VehicleController* controller() const;

    // A rival's own spawn point: where it started, then each checkpoint it passes.
    bool rivalSpawnSet_ = false;
    Vec3 rivalSpawnPosition_{};
    Quat rivalSpawnRotation_ = Quat::identity();

public:
    // Falls caught so far (every car).
    [[nodiscard]] int falls() const { return falls_; }

private:
    void onStart() override;
    int falls_ = 0;
};

} // namespace ht
