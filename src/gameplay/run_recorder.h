#pragma once
// Recording the race as it is driven, and the ghost car that drives the best run again.
#include <optional>
#include <string>
#include <vector>

#include "gameplay/run_recording.h"
#include "gameplay/stunts.h"
#include "platform/core/engine.h"

namespace ht {

class MeshLook;

// Records every car of the race at every physics step from the start of the race (the driving
// controls showing) until a few seconds after the level is decided, and hands the run to the
// engine's RaceRuns when the level scene goes. The finish frame is the first pose after the
// physics step in which the player reached the finish, so the finishing time in steps is that
// frame's index.
class RunRecorder : public Script {
public:
    static constexpr float kAfterOutcomeSeconds = 3.5f;

    GameObject* raceStart = nullptr; // shown when the race starts
    std::vector<GameObject*> cars;   // the player's first, then the opponents
    RunRecording run;                // mode, level, carIndex, levelHash and carCount set by the builder
    // Stunts mode: the player's stunts are scored from the poses recorded, step by step.
    bool scoreStunts = false;

    // Time spent recording, summed over every step (the benchmark reads it).
    struct Cost {
        bool measure = false;
        double seconds = 0;
        long long steps = 0;
    };
    static Cost cost;

    [[nodiscard]] bool racing() const { return racing_; }
    [[nodiscard]] int outcome() const { return outcome_; }
    [[nodiscard]] const StuntTracker& stunts() const { return stunts_; }

private:
    void onPhysicsStep() override;
    void onLateUpdate() override;
    void onDestroy() override;
    void capture();
    void noteOutcome();

    bool racing_ = false;
    bool stopped_ = false;
    int outcome_ = -1;
    int stepsAfterOutcome_ = 0;
    std::string place_;
    StuntTracker stunts_;
};

// A car that drives a recorded run: shown from the start of the race, it follows the run's
// poses step by step and is nothing but looks (no body, no collider, so it neither touches the
// cars nor sets off a trigger).
class GhostCar : public Script {
public:
    GameObject* goSign = nullptr;    // the countdown's "GO!": the ghost appears with it, at the start
    GameObject* raceStart = nullptr; // shown when the race starts: the ghost drives from then on
    GameObject* body = nullptr;      // the looks, a child of this object; hidden until GO
    // The player's car: the ghost is not drawn inside it. It shows once it is clear of the car
    // (kClearFrom metres between their middles) and is fully there from kFullFrom on.
    const GameObject* player = nullptr;
    static constexpr float kClearFrom = 4.5f;
    static constexpr float kFullFrom = 9.0f;
    RunRecording run;
    int car = 0; // which car of the recording it drives

    [[nodiscard]] int frame() const { return frame_; }

private:
    void onPhysicsStep() override;
    // Shown and faded by how far it is from the player's car.
    void fadeByDistance();

    bool racing_ = false;
    bool appeared_ = false;
    float alphaScale_ = -1; // the share of each look's own alpha last set; -1 none yet
    std::vector<std::pair<MeshLook*, float>> looks_; // each look and its own alpha
    int frame_ = 0;
};

// Copies what `source` (a car of the level) looks like onto a new object: every mesh look of
// the car and of its shown descendants, placed as on the car, and its four wheels at rest.
// A tint replaces every colour (the ghost); without one the colours are the car's.
GameObject& carLookCopy(Engine& e, const GameObject& source, std::string name, GameObject* parent,
                        std::optional<Colour> tint);

} // namespace ht
