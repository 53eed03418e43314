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
    [[nodiscard]] float speedLimitKmh() const { return std::max(0.0f, maxSpeed) * pace * speedFactor; }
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
