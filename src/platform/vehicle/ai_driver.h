#pragma once
// A computer driver for a car: it sits beside the car's VehicleController, steers along a
// loop (or line) of waypoints and holds a speed limit. The same component is the autopilot
// of the player's car in the headless door and in tests.
//
// Its on/off switch is the component's own enabled flag (setEnabled). While disabled or
// hidden it leaves the car standing: no gas, full brake and handbrake. The countdown of a
// level switches the opponents' drivers on.
//
// How it drives, each physics step: it aims at its target waypoint (steering eased by the
// car's own turn rate so it does not swing past); a waypoint counts as passed within
// reachRadius or once the car has crossed the line through it square to the road leading
// there; the speed it holds is the limit, lowered for the angle it still has to turn and for
// the corners ahead, braking for each in time (corner speed from the bend of the path and
// the car's front grip). Put back somewhere else by the level (a fall and its checkpoint), it
// drives on from the nearest waypoint of the road already driven. On a wall or upside down
// (a loop), it holds the wheel straight: the loop's road carries the car round. A waypoint
// more than 6 m above the car marks a loop's top: it drives straight for it and reaches it in
// three dimensions, does not brake for the turn the path seems to take there from above, and
// takes the loop at no more than about 115 km/h.
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/random.h"

namespace ht {

class VehicleController;

class AIDriver : public Component {
public:
    AIDriver() = default;
    explicit AIDriver(std::vector<Vec3> path, bool loop = true) : waypoints(std::move(path)), loop(loop) {}

    // Speed limit in the driver's speed unit (the course triggers set 50, 55 and the speed-down
    // zones' values). The unit is `pace` km/h; `speedFactor` is a passing change on top (the
    // race's catch-up). It drives at most maxSpeed * pace * speedFactor km/h.
    float maxSpeed = 60.0f;
    float pace = 1.0f;
    float speedFactor = 1.0f;
    [[nodiscard]] float speedLimitKmh() const {
        return std::max(std::max(0.0f, maxSpeed) * pace, minLimitKmh) * speedFactor;
    }
    // World positions to drive through, in order. Objects may be given instead (their
    // positions are read every step, so a path can be moved or hidden objects skipped).
    std::vector<Vec3> waypoints;
    std::vector<GameObject*> waypointObjects;
    // After the last waypoint: back to the first (loop) or stop at the last one.
    bool loop = true;
    // A waypoint counts as reached within this distance, metres (flat: ramps lift the car).
    float reachRadius = 6.0f;
    // Corner speed: the driver slows for sharp turns down to this share of maxSpeed.
    float cornerSlowdown = 0.45f;
    // Stuck (barely moving while it wants to go) or flipped for this long: the driver puts
    // the car back on its wheels, facing the next waypoint; stuck again on the same spot
    // soon after, it puts the car on the road a few metres further along the path.
    float recoverAfterSeconds = 3.0f;

    // ---- racing (the level's rivals) ----
    // The driver uses the car's boost on its own where the road allows it: wheels down, the
    // road ahead straight and clear, below the speed it wants. Off: boostInput is left alone
    // (the course's boost zones set it).
    bool useBoost = false;
    // The other cars on the road. A slower one close ahead in the way is gone round on the
    // side with road; when neither side has room the driver follows it at its speed.
    std::vector<GameObject*> traffic;
    // Off: it goes round where there is room but never holds back behind a car (the autopilot
    // of the player's car, which races to win).
    bool holdBackForTraffic = true;
    // A floor under the speed limit, km/h (the finish run-in: a limit lowered just before the
    // line does not make it brake there). 0: none.
    float minLimitKmh = 0;

    // ---- a human at the wheel (the autopilot, for measuring) ----
    // 1 drives as well as it can; lower adds a reaction delay, steering noise, later braking
    // for corners and now and then a corner taken too fast. The noise is drawn from `seed`.
    void setSkill(float skill, std::uint64_t seed);
    [[nodiscard]] float skill() const { return skill_; }
    // While set: off the gas and on the brake (steering as before): a scripted mistake.
    bool holdBrake = false;

    // Steps it has had the boost on, and times it has pulled out round a slower car.
    [[nodiscard]] int boostSteps() const { return boostSteps_; }
    [[nodiscard]] int passes() const { return passes_; }
    // Sideways offset it aims at now, metres to the right of its path.
    [[nodiscard]] float aimOffset() const { return aimOffset_; }

    // Index of the waypoint it drives to.
    [[nodiscard]] int target() const { return target_; }
    void setTarget(int i);
    // Takes over a car somebody else drove: aims at the waypoint after the nearest one of the
    // whole path (the one it is past), so it drives on along the course from where it is.
    void driveOnFromHere();
    // Waypoints passed since the start (a lap of n waypoints adds n).
    [[nodiscard]] int passed() const { return passed_; }
    // Number of times it got itself unstuck or turned back over.
    [[nodiscard]] int recoveries() const { return recoveries_; }
    [[nodiscard]] bool finished() const { return finished_; }
    [[nodiscard]] std::size_t pathSize() const;
    [[nodiscard]] Vec3 waypoint(std::size_t i) const;

protected:
    void onCreate() override;
    void onShown() override;
    void onHidden() override;
    void onPhysicsStep() override;

private:
    [[nodiscard]] VehicleController* car() const;
    void recover(VehicleController& car);
    // The waypoint before i on the path, or -1.
    [[nodiscard]] int before(int i) const;
    // The car at `pos` is done with its target waypoint.
    [[nodiscard]] bool reached(Vec3 pos) const;
    // Picks the waypoint to drive to from where the car now is.
    void reacquire(Vec3 pos, bool wholePath = false);
    // The road surface `metres` on along the path from where the car at `pos` is, raised a
    // little to drop a car onto; none when there is no road there.
    [[nodiscard]] std::optional<Vec3> roadAhead(Vec3 pos, float metres) const;
    // The speed (km/h) that leaves room to brake for the corners of the path ahead.
    [[nodiscard]] float cornerSpeed(const VehicleController& car, Vec3 pos, float kmh) const;

    // Traffic: the offset to aim at and the speed cap (km/h) behind a car it cannot pass.
    void keepClearOfTraffic(Vec3 pos, float kmh, float& cap);
    [[nodiscard]] bool roadAt(Vec3 p, float nearY) const;
    [[nodiscard]] std::optional<float> groundBelow(Vec3 p) const;
    // A point `metres` on along the leg it drives from where the car is, `offset` to its right.
    [[nodiscard]] Vec3 lineAhead(Vec3 pos, float metres, float offset) const;
    // The path's right-hand side where the car is.
    [[nodiscard]] Vec3 pathRight(Vec3 pos) const;
    // Road at the height of `roadY` every 10 m along the path for `metres`: no ramp, jump or gap.
    [[nodiscard]] bool flatRoadAhead(Vec3 pos, float roadY, float metres) const;
    [[nodiscard]] bool wantsBoost(const VehicleController& car, float angleDeg, float v, float wanted,
                                  Vec3 pos) const;
    // The limit it drives to now: speedLimitKmh() on the flat; the limit as given (the zones'
    // value, no pace or passing factor) with a ramp, a jump or a gap ahead, and in the air, so
    // it takes off at the speed the course set for landing.
    [[nodiscard]] float jumpSafeLimit(Vec3 pos, int wheelsDown);
    // The skill's steering: delayed and noisy.
    [[nodiscard]] float humanSteer(float steer, float dt);

    float skill_ = 1.0f;
    Random noise_{1};
    std::vector<float> steerDelay_;
    std::size_t delayAt_ = 0;
    float steerWander_ = 0;
    float cornerBonus_ = 1.0f; // above 1: this corner is misjudged (taken too fast)
    int misjudgedAt_ = -1;
    float aimOffset_ = 0;
    float passHold_ = 0; // seconds the pull-out is held after the way is clear
    bool passing_ = false;
    int passChecks_ = 0;
    int rampChecks_ = 0;
    bool rampAhead_ = false;
    int passes_ = 0;
    int boostSteps_ = 0;
    bool boosting_ = false;

    int target_ = 0;
    int passed_ = 0;
    int recoveries_ = 0;
    bool finished_ = false;
    float stuckTime_ = 0;
    float flippedTime_ = 0;
    bool started_ = false;
    Vec3 lastPos_{};
    Vec3 lastRecovery_{};
    int stepsSinceRecovery_ = 0;
};

} // namespace ht
