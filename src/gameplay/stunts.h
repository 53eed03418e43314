#pragma once
// Stunts that score: air time, flips and barrel rolls (whole turns about the car's own
// crosswise and lengthwise axes, landed on four wheels), loops driven round, and wall-rides.
// Stunts that follow each other within a few seconds, with no crash between, make a combo:
// the n-th stunt of a combo scores n times its points (up to a cap). Landing on the roof or a
// fall (the car put back at a checkpoint) is a crash: it ends the combo and what was in the air
// scores nothing.
//
// The tracker sees nothing but the car's pose at each physics step and what lies under its
// wheels and over its roof then; it is fed the recorded (quantised) poses and probes only the
// course's fixed pieces, so the same run scores the same points as it is driven and when it is
// replayed, whatever the frame rate.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace ht {

class PhysicsWorld;

// What touches the car at one step.
struct StuntContact {
    int wheelsDown = 0;    // corners of the car with the ground close under them (0 to 4)
    bool roofDown = false; // the ground close over the roof
};

struct StuntEvent {
    int step = 0;     // the step it scored at, from the start of the race
    std::string name; // "BACKFLIP", "2x BARREL ROLL", "AIR 1.4 s", "LOOP", "WALL RIDE 2.1 s", "CRASH"
    int points = 0;   // with the combo applied; 0 for a crash
    int combo = 0;    // the stunt's place in its combo (1: the first); 0 for a crash
};

class StuntTracker {
public:
    static constexpr int kStepsPerSecond = 60;
    static constexpr int kAirPointsPerSecond = 100;
    static constexpr int kMinAirSteps = 30; // a hop shorter than this is no stunt
    static constexpr int kFlipPoints = 500; // each whole turn end over end
    static constexpr int kRollPoints = 500; // each whole turn side over side
    static constexpr int kLoopPoints = 1000;
    static constexpr int kWallRidePointsPerSecond = 200;
    static constexpr int kMinWallRideSteps = 30;
    static constexpr int kComboWindowSteps = 4 * 60; // the next stunt must come within this
    static constexpr int kMaxComboFactor = 5;
    static constexpr int kSettleSteps = 20;         // after touching down, to come onto four wheels
    static constexpr float kTeleportMetres = 12.0f; // a move this long in one step is a put-back
    // A turn counts as whole when it comes within this of one (the ramps tilt take-off and
    // landing a little).
    static constexpr float kTurnSlack = kPi / 3;

    // The car's pose and contacts at the next step.
    void step(Vec3 position, Quat rotation, StuntContact contact);

    [[nodiscard]] int total() const { return total_; }
    [[nodiscard]] int combo() const { return combo_; }
    [[nodiscard]] int bestCombo() const { return bestCombo_; }
    [[nodiscard]] const std::vector<StuntEvent>& events() const { return events_; }
    [[nodiscard]] int steps() const { return step_; }
    // Whether the next step needs each wheel told apart (in the air and coming down); on the
    // road the car's middle is enough.
    [[nodiscard]] bool wantsEachWheel() const { return airborne_ || settling_ >= 0; }
    // Whether the contacts of the last step may stand for the next one, at `rotation`: on every
    // other step of plain driving (on all wheels, upright), where a take-off seen a step late
    // changes nothing that scores.
    [[nodiscard]] bool mayReuseContact(Quat rotation) const;
    [[nodiscard]] StuntContact lastContact() const { return lastContact_; }

private:
    void score(std::string name, int basePoints);
    void crash();
    void landed();
    void endWallRide();

    int step_ = 0;
    bool started_ = false;
    Vec3 lastPos_{};
    Quat lastRot_{};
    int total_ = 0;
    int combo_ = 0;
    int bestCombo_ = 0;
    int lastStuntStep_ = -1000000;
    std::vector<StuntEvent> events_;

    // In the air: since when, and the turn about each axis of the car so far (radians).
    bool airborne_ = false;
    int airSteps_ = 0;
    float pitchTurn_ = 0, rollTurn_ = 0;
    int settling_ = -1; // steps since touching down, waiting for four wheels; -1 none
    // Loops: the car's turn end over end since it was last upright, and whether it was upside
    // down on its wheels in that time.
    float loopTurn_ = 0;
    bool invertedOnWheels_ = false;
    int wallSteps_ = 0;
    bool crashed_ = false; // down after a crash, until back on four wheels
    StuntContact lastContact_{};
};

// What touches a car at a pose, against the fixed pieces of the course only. With `eachWheel`,
// rays from the four corners of its footprint down the car's own up axis, and one up from its
// middle when no wheel is down; without, one ray down from its middle, which counts as all four
// wheels down (or, missing, as none).
[[nodiscard]] StuntContact probeStuntContact(PhysicsWorld& world, Vec3 position, Quat rotation,
                                             bool eachWheel);

// The tracker's next step at a pose, probing the course only as far as the tracker needs.
void stepStunts(StuntTracker& tracker, PhysicsWorld& world, Vec3 position, Quat rotation);

} // namespace ht
