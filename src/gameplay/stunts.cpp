/*
 * Scores a car's stunts from its poses and from what its wheels and roof touch, one physics step
 * at a time. stepStunts gets the contact, by rays or reused from the step before, and hands it to
 * step, which adds up turns and air time. When something ends, step calls landed or endWallRide,
 * which go through score and its combo, or crash, which drops the combo. Steps must come in order
 * without gaps, since turns and teleports are measured against the pose before.
 */
#include "gameplay/stunts.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world.h"

namespace ht {

namespace {

// The car's turn from `a` to `b` about its own axes (radians): x end over end, z side over side.
Vec3 localTurn(Quat a, Quat b) {
    // The turn from a to b in a's own frame. q and -q are the same rotation, so a negative w is
    // flipped to get the short way round, at most half a turn.
    Quat d = a.conjugate() * b;
    if (d.w < 0) d = Quat{-d.x, -d.y, -d.z, -d.w};
    const float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (s < 1e-7f) return {};
    const float angle = 2.0f * std::atan2(s, d.w);
    return Vec3{d.x, d.y, d.z} * (angle / s);
}

int wholeTurns(float radians) {
    // The slack is added once to the whole sum, so a jump a little short of a full turn still
    // counts.
    return static_cast<int>(std::floor((std::fabs(radians) + StuntTracker::kTurnSlack) / (2 * kPi)));
}

int tenthsOf(int steps) {
    // Rounds to the nearest tenth: with 60 steps a second, 100 steps give (1000 + 30) / 60 = 17,
    // shown as 1.7 s.
    return (steps * 10 + StuntTracker::kStepsPerSecond / 2) / StuntTracker::kStepsPerSecond;
}

std::string seconds(int steps) {
    const int tenths = tenthsOf(steps);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

std::string times(int n, const char* what) {
    return n == 1 ? std::string(what) : std::to_string(n) + "x " + what;
}

} // namespace

// Stunts scored in the same step also build the combo: a first jump with air time and one flip
// scores the air at x1 and the flip at x2. The factor is capped, combo_ is not.
void StuntTracker::score(std::string name, int basePoints) {
    if (step_ - lastStuntStep_ > kComboWindowSteps) combo_ = 0;
    ++combo_;
    bestCombo_ = std::max(bestCombo_, combo_);
    lastStuntStep_ = step_;
    const int points = basePoints * std::min(combo_, kMaxComboFactor);
    total_ += points;
    events_.push_back({step_, std::move(name), points, combo_});
}

// Drops the jump, loop and wall-ride in progress as well as the combo, but keeps total_. crashed_
// stays set until four wheels are down, so a car lying on its roof adds one event, not one a step.
void StuntTracker::crash() {
    const bool again = crashed_;
    crashed_ = true;
    airborne_ = false;
    airSteps_ = 0;
    pitchTurn_ = rollTurn_ = 0;
    settling_ = -1;
    loopTurn_ = 0;
    invertedOnWheels_ = false;
    wallSteps_ = 0;
    const bool hadCombo = combo_ > 0;
    combo_ = 0;
    lastStuntStep_ = -1000000;
    if (again) return; // still down from the last one
    events_.push_back({step_, hadCombo ? "CRASH - COMBO LOST" : "CRASH", 0, 0});
}

void StuntTracker::landed() {
    const int flips = wholeTurns(pitchTurn_);
    const int rolls = wholeTurns(rollTurn_);
    if (airSteps_ >= kMinAirSteps)
        score("AIR " + seconds(airSteps_), tenthsOf(airSteps_) * kAirPointsPerSecond / 10);
    if (flips > 0) score(times(flips, pitchTurn_ < 0 ? "BACKFLIP" : "FRONTFLIP"), flips * kFlipPoints);
    if (rolls > 0) score(times(rolls, "BARREL ROLL"), rolls * kRollPoints);
    airSteps_ = 0;
    pitchTurn_ = rollTurn_ = 0;
    settling_ = -1;
}

void StuntTracker::endWallRide() {
    if (wallSteps_ >= kMinWallRideSteps)
        score("WALL RIDE " + seconds(wallSteps_), tenthsOf(wallSteps_) * kWallRidePointsPerSecond / 10);
    wallSteps_ = 0;
}

// Saves rays while the car rolls upright on four wheels: an odd step_ reuses the last contact and
// an even one probes, so a lost wheel is noticed at most one step late. 0.95 is a tilt of about 18
// degrees.
bool StuntTracker::mayReuseContact(Quat rotation) const {
    if (!started_ || airborne_ || settling_ >= 0 || lastContact_.wheelsDown != 4 || step_ % 2 == 0)
        return false;
    return (rotation * Vec3{0, 1, 0}).y > 0.95f;
}

// mayReuseContact must be asked before step, which replaces the last contact and advances step_.
void stepStunts(StuntTracker& tracker, PhysicsWorld& world, Vec3 position, Quat rotation) {
    const StuntContact c = tracker.mayReuseContact(rotation)
                               ? tracker.lastContact()
                               : probeStuntContact(world, position, rotation, tracker.wantsEachWheel());
    tracker.step(position, rotation, c);
}

void StuntTracker::step(Vec3 position, Quat rotation, StuntContact contact) {
    lastContact_ = contact;
    if (!started_) {
        started_ = true;
        lastPos_ = position;
        lastRot_ = rotation;
        return;
    }
    ++step_;
    const Vec3 moved = position - lastPos_;
    const Vec3 turn = localTurn(lastRot_, rotation);
    lastPos_ = position;
    lastRot_ = rotation;
    // A fall ends with the car put back at a checkpoint: it jumps there in one step.
    if (moved.length() > kTeleportMetres) {
        crash();
        return;
    }
    const Vec3 up = rotation * Vec3{0, 1, 0};
    const Vec3 right = rotation * Vec3{1, 0, 0};
    const bool onWheels = contact.wheelsDown > 0;
    if (contact.wheelsDown == 4) crashed_ = false;

    // Loops: the turn end over end, counted from the last time the car stood upright.
    loopTurn_ += turn.x;
    // A loop needs the wheels on the track while upside down. A flip in the air does not set this,
    // so its turn is cleared once the car is upright.
    if (onWheels && up.y < -0.3f) invertedOnWheels_ = true;
    if (invertedOnWheels_ && std::fabs(loopTurn_) >= 2 * kPi - kTurnSlack) {
        score("LOOP", kLoopPoints);
        loopTurn_ = 0;
        invertedOnWheels_ = false;
    } else if (up.y > 0.9f && !invertedOnWheels_) {
        loopTurn_ = 0;
    }

    // Wall-rides: on the wheels with the car's crosswise axis standing up.
    if (onWheels && std::fabs(right.y) > 0.7f)
        ++wallSteps_;
    else if (wallSteps_ > 0)
        endWallRide();

    if (contact.roofDown && contact.wheelsDown == 0 && (airborne_ || settling_ >= 0 || up.y < 0)) {
        crash();
        return;
    }
    if (!onWheels) {
        if (!airborne_) {
            airborne_ = true;
            // Leaving the ground while still settling is a bounce: the same jump goes on with the
            // air time and turns it has.
            if (settling_ < 0) {
                airSteps_ = 0;
                pitchTurn_ = rollTurn_ = 0;
            }
        }
        ++airSteps_;
        pitchTurn_ += turn.x;
        rollTurn_ += turn.z;
        return;
    }
    if (airborne_) {
        airborne_ = false;
        settling_ = 0;
    }
    if (settling_ < 0) return;
    // 0.5 allows up to 60 degrees of tilt. A car that comes down on all four wheels scores in the
    // step it lands.
    if (contact.wheelsDown == 4 && up.y > 0.5f) {
        landed();
    } else if (++settling_ > kSettleSteps) {
        // Came down on two wheels or a side and never settled: nothing from that jump.
        airSteps_ = 0;
        pitchTurn_ = rollTurn_ = 0;
        settling_ = -1;
    } else {
        pitchTurn_ += turn.x;
        rollTurn_ += turn.z;
    }
}

StuntContact probeStuntContact(PhysicsWorld& world, Vec3 position, Quat rotation, bool eachWheel) {
    constexpr float kHalfTrack = 0.75f, kHalfBase = 1.3f;
    constexpr float kWheelReach = 1.4f; // from the car's middle down to the ground under a wheel at rest
    constexpr float kRoofReach = 1.6f;
    const auto mask = static_cast<std::uint16_t>(CollisionGroup::Static);
    const Vec3 down = rotation * Vec3{0, -1, 0};
    StuntContact c;
    // One ray from the middle stands for all four wheels, so the answer is 4 or 0 and roofDown is
    // left at its default.
    if (!eachWheel) {
        const Vec3 from = position + rotation * Vec3{0, 0.2f, 0};
        c.wheelsDown = world.raycast(from, from + down * kWheelReach, mask) ? 4 : 0;
        return c;
    }
    const float xs[2] = {-kHalfTrack, kHalfTrack};
    const float zs[2] = {-kHalfBase, kHalfBase};
    for (float x : xs)
        for (float z : zs) {
            const Vec3 from = position + rotation * Vec3{x, 0.2f, z};
            if (world.raycast(from, from + down * kWheelReach, mask)) ++c.wheelsDown;
        }
    // The roof only matters with no wheel down (a crash); most steps need no ray for it.
    if (c.wheelsDown == 0)
        c.roofDown = world.raycast(position, position - down * kRoofReach, mask).has_value();
    return c;
}

} // namespace ht
