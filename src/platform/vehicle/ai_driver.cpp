#include "platform/vehicle/ai_driver.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht {

namespace {

// Speed holding: gas rises over the last kGasBand km/h below the wanted speed; the brake
// comes in once the car is kBrakeSlack km/h too fast.
constexpr float kGasBand = 6.0f;
constexpr float kBrakeSlack = 1.0f;
constexpr float kBrakeBand = 10.0f;
// Steering: full lock at this many degrees off the target direction.
constexpr float kFullLockDeg = 35.0f;
// Below this speed, while asking for gas, the car counts as stuck.
constexpr float kStuckKmh = 3.0f;
// Steering looks this far ahead in time on the car's own turning, so it eases off before it
// points at the waypoint instead of swinging past it.
constexpr float kSteerLeadSeconds = 0.15f;
// Planning for the corners ahead: the driver takes a corner at the speed that asks for
// kCornerGripShare of the front tyres' grip sideways, and brakes for it at kPlanBrake m/s^2
// (the brakes give about 10), looking ahead as far as that braking takes.
constexpr float kCornerGripShare = 0.45f;
constexpr float kPlanBrake = 5.0f;
constexpr float kSharpTurn = 0.6f; // radians, about 35 degrees
// Pointing up or down more steeply than this (sine of the pitch, 30 degrees): a loop or a pipe.
constexpr float kSteepPitch = 0.5f;
// A waypoint this far above the car marks the top of a loop: the driver goes straight for it
// (the loop's road carries the car round), reaches it in three dimensions, and does not brake
// for the turn the path seems to take there seen from above.
constexpr float kLoopRise = 6.0f;
// The speed it takes a loop at, m/s (about 115 km/h): faster, the springs bottom out so hard
// that the car comes out slow and crooked.
constexpr float kLoopEntry = 32.0f;
constexpr float kGravity = 9.81f;
constexpr float kKmh = 3.6f;
// Moved farther than this in one step: put somewhere else (a checkpoint after a fall).
constexpr float kTeleportMetres = 8.0f;
// A second recovery within this many steps (10 s) of the first, from the same spot, moves
// the car this far on along the road; the road is looked for this far above and below the
// path.
constexpr int kRepeatSteps = 600;
constexpr float kSkipAheadMetres = 8.0f;
constexpr float kRoadSearchUp = 4.0f;
constexpr float kRoadSearchDown = 8.0f;
// Skill: per waypoint, the chance (at skill 0) of misjudging the stretch after it, and by how much.
constexpr float kMisjudgeChance = 0.25f;
constexpr float kMisjudgeShare = 0.2f;

Vec3 flat(Vec3 v) {
    return {v.x, 0, v.z};
}

} // namespace

void AIDriver::setTarget(int i) {
    const auto n = static_cast<int>(pathSize());
    target_ = n > 0 ? std::clamp(i, 0, n - 1) : 0;
    finished_ = false;
}

std::size_t AIDriver::pathSize() const {
    return waypointObjects.empty() ? waypoints.size() : waypointObjects.size();
}

Vec3 AIDriver::waypoint(std::size_t i) const {
    if (!waypointObjects.empty()) {
        if (i < waypointObjects.size() && waypointObjects[i]) return waypointObjects[i]->position();
        return gameObject().position();
    }
    return i < waypoints.size() ? waypoints[i] : gameObject().position();
}

VehicleController* AIDriver::car() const {
    return gameObject().get<VehicleController>();
}

void AIDriver::onCreate() {
    // Placed switched off (opponents before the countdown): the car waits on its brakes.
    if (!enabled())
        if (VehicleController* c = car()) c->holdStill();
}

void AIDriver::onShown() {
    stuckTime_ = flippedTime_ = 0;
    started_ = false;
    if (VehicleController* c = car()) c->releaseInputs();
}

void AIDriver::onHidden() {
    if (VehicleController* c = car()) c->holdStill();
}

void AIDriver::onPhysicsStep() {
    VehicleController* c = car();
    if (!c) return;
    const float dt = engine().fixedDeltaTime();
    const std::size_t n = pathSize();
    if (n == 0 || finished_) {
        c->holdStill();
        return;
    }
    GameObject& me = gameObject();
    const Vec3 pos = me.position();
    if (target_ >= static_cast<int>(n)) target_ = 0;
    // Put back somewhere else (a fall and the checkpoint): drive on from there, not towards
    // the waypoint it was heading for when it fell.
    if (started_ && distance(pos, lastPos_) > kTeleportMetres) reacquire(pos);
    started_ = true;
    lastPos_ = pos;

    // Next waypoint once within reach (flat distance: ramps lift the car above the path).
    auto flatTo = [&](Vec3 p) { return Vec3{p.x - pos.x, 0, p.z - pos.z}; };
    if (reached(pos)) {
        ++passed_;
        cornerBonus_ = 1.0f;
        // Now and then a driver short of skill misjudges the next stretch (a jump, a bend):
        // too fast or too slow by a good share.
        if (skill_ < 1.0f && noise_.value() < (1.0f - skill_) * kMisjudgeChance)
            cornerBonus_ = noise_.value() < 0.5f ? 1.0f - kMisjudgeShare : 1.0f + kMisjudgeShare;
        if (target_ + 1 < static_cast<int>(n)) {
            ++target_;
        } else if (loop) {
            target_ = 0;
        } else {
            finished_ = true;
            c->holdStill();
            return;
        }
    }
    const Vec3 goal = waypoint(static_cast<std::size_t>(target_));
    float trafficCap = 1e9f;
    if (!traffic.empty()) keepClearOfTraffic(pos, c->forwardSpeed(), trafficCap);
    Vec3 to = flatTo(goal);
    // Pulled out round a car: aim at a point a little ahead on the leg, moved sideways.
    if (std::fabs(aimOffset_) > 0.01f)
        to = flatTo(lineAhead(pos, std::max(10.0f, std::fabs(c->forwardSpeed()) / kKmh * 0.6f), aimOffset_));
    const Vec3 fwd = me.forward();
    const Vec3 right = me.right();
    const Vec3 up = me.up();
    const int onGround = c->wheelsOnGround();
    const float angleDeg = std::atan2(dot(to, right), dot(to, Vec3{fwd.x, 0, fwd.z})) * kRad2Deg;
    // Yaw rate about the world's up axis, degrees per second (positive turns right).
    float yawRateDeg = 0;
    if (RigidBody* b = c->body()) yawRateDeg = b->angularVelocity().y * kRad2Deg;
    c->steerInput = std::clamp((angleDeg - yawRateDeg * kSteerLeadSeconds) / kFullLockDeg, -1.0f, 1.0f);
    if (skill_ < 1.0f) c->steerInput = humanSteer(c->steerInput, dt);
    // Climbing a wall or upside down with the wheels on it (a loop, a pipe): the waypoints lie
    // on the ground and say nothing about the way up there, so the wheel is held straight.
    if ((std::fabs(fwd.y) > kSteepPitch || up.y < 0.5f) && onGround >= 2) c->steerInput = 0;
    if (goal.y - pos.y > kLoopRise) c->steerInput = 0;

    // Slow for the turn ahead: the sharper the heading change, the lower the speed.
    const float turn = std::min(1.0f, std::fabs(angleDeg) / 60.0f);
    float wanted = jumpSafeLimit(pos, onGround) * (1.0f - (1.0f - cornerSlowdown) * turn);
    const float v = c->forwardSpeed();
    wanted = std::min(wanted, cornerSpeed(*c, pos, std::max(v, wanted)) * cornerBonus_);
    wanted = std::min(wanted, trafficCap);
    const float err = wanted - v;
    c->throttleInput = clamp01(err / kGasBand);
    c->brakeInput = err < -kBrakeSlack ? clamp01((-err - kBrakeSlack) / kBrakeBand) : 0.0f;
    c->handbrakeInput = 0;
    if (holdBrake) {
        c->throttleInput = 0;
        c->brakeInput = 1;
    }
    if (useBoost) {
        boosting_ = !holdBrake && wantsBoost(*c, angleDeg, v, wanted, pos);
        c->boostInput = boosting_ ? 1.0f : 0.0f;
        boostSteps_ += boosting_;
    }

    // Recovery: stuck against something, or lying on its side or roof.
    if (stepsSinceRecovery_ < kRepeatSteps) ++stepsSinceRecovery_;
    const bool wantsToGo = c->throttleInput > 0.3f;
    stuckTime_ = wantsToGo && std::fabs(v) < kStuckKmh ? stuckTime_ + dt : 0.0f;
    const bool tipped = up.y < 0.5f && onGround < 2;
    flippedTime_ = tipped ? flippedTime_ + dt : 0.0f;
    if (stuckTime_ > recoverAfterSeconds || flippedTime_ > recoverAfterSeconds) recover(*c);
}

int AIDriver::before(int i) const {
    if (i > 0) return i - 1;
    return loop && pathSize() > 1 ? static_cast<int>(pathSize()) - 1 : -1;
}

bool AIDriver::reached(Vec3 pos) const {
    // Within reach, or gone by it: across the line through the waypoint square to the leg
    // that leads there. A car that swings wide of a waypoint would otherwise circle round it.
    const Vec3 wp = waypoint(static_cast<std::size_t>(target_));
    const float d = std::fabs(wp.y - pos.y) > kLoopRise ? (wp - pos).length() : flat(wp - pos).length();
    if (d < reachRadius) return true;
    const int prev = before(target_);
    if (prev < 0 || d > 4.0f * reachRadius) return false;
    const Vec3 in = flat(wp - waypoint(static_cast<std::size_t>(prev)));
    return in.lengthSq() > 1e-4f && dot(flat(pos - wp), in) > 0.0f;
}

void AIDriver::driveOnFromHere() {
    finished_ = false;
    reacquire(gameObject().position(), true);
    lastPos_ = gameObject().position();
}

void AIDriver::reacquire(Vec3 pos, bool wholePath) {
    // The nearest waypoint, or the one after it when the car is already past it. A car is put
    // back to where it has been, so on an open path only the waypoints up to the one it was
    // driving to are candidates: a later stretch of road that runs close by (a hairpin's
    // other leg) must not be taken for the place it was put.
    const auto n = static_cast<int>(pathSize());
    if (n == 0) return;
    const int last = loop || wholePath ? n - 1 : std::clamp(target_, 0, n - 1);
    int best = 0;
    float bestD = distance(pos, waypoint(0));
    for (int i = 1; i <= last; ++i) {
        const float d = distance(pos, waypoint(static_cast<std::size_t>(i)));
        if (d < bestD) {
            best = i;
            bestD = d;
        }
    }
    const int next = best + 1 < n ? best + 1 : (loop ? 0 : -1);
    if (next >= 0) {
        const Vec3 a = waypoint(static_cast<std::size_t>(best)), b = waypoint(static_cast<std::size_t>(next));
        if (dot(flat(pos - a), flat(b - a)) > 0) best = next;
    }
    target_ = best;
    stuckTime_ = flippedTime_ = 0;
}

float AIDriver::cornerSpeed(const VehicleController& c, Vec3 pos, float kmh) const {
    // Walks the path ahead as far as braking from `kmh` would take, and returns the fastest
    // speed now (km/h) from which every corner on the way can still be taken.
    const auto n = static_cast<int>(pathSize());
    if (n < 3) return kmh;
    const float aSide = kCornerGripShare * c.tuning.frontGrip * kGravity;
    const float v = kmh / kKmh;
    // A driver short of skill counts on harder braking than the car has: it brakes late.
    const float planBrake = kPlanBrake * (1.0f + (1.0f - skill_) * 0.8f);
    const float reach = v * v / (2.0f * planBrake) + 10.0f;
    float best = kmh;
    auto cornerAt = [&](Vec3 a, Vec3 corner, Vec3 b, float along, float minTurn) {
        if (std::fabs(corner.y - a.y) > kLoopRise || std::fabs(b.y - corner.y) > kLoopRise) return;
        const Vec3 in = flat(corner - a), out = flat(b - corner);
        const float inLen = in.length(), outLen = out.length();
        if (inLen < 0.5f || outLen < 0.5f) return;
        const float turn = std::acos(std::clamp(dot(in, out) / (inLen * outLen), -1.0f, 1.0f));
        if (turn < minTurn) return;
        // A corner of `turn` radians spread over the shorter of its two legs.
        const float vCorner = std::sqrt(aSide * std::min(inLen, outLen) / turn);
        best = std::min(best, std::sqrt(vCorner * vCorner + 2.0f * planBrake * along) * kKmh);
    };
    // A sharp corner just passed still counts until the car is well into the leg after it
    // (the car is still turning there, and must not speed up yet).
    if (const int prev = before(target_); prev >= 0) {
        const Vec3 corner = waypoint(static_cast<std::size_t>(prev)),
                   next = waypoint(static_cast<std::size_t>(target_));
        if (const int first = before(prev);
            first >= 0 && flat(pos - corner).length() < 0.5f * flat(next - corner).length())
            cornerAt(waypoint(static_cast<std::size_t>(first)), corner, next, 0.0f, kSharpTurn);
    }
    float along = 0;
    Vec3 from = pos;
    int i = target_;
    for (int k = 0; k < n && along < reach; ++k) {
        const Vec3 corner = waypoint(static_cast<std::size_t>(i));
        along += flat(corner - from).length();
        if (corner.y - pos.y > kLoopRise)
            best = std::min(best, std::sqrt(kLoopEntry * kLoopEntry + 2.0f * planBrake * along) * kKmh);
        const int j = i + 1 < n ? i + 1 : (loop ? 0 : -1);
        if (j < 0) break;
        cornerAt(from, corner, waypoint(static_cast<std::size_t>(j)), along, 0.05f);
        from = corner;
        i = j;
    }
    return best;
}

std::optional<Vec3> AIDriver::roadAhead(Vec3 pos, float metres) const {
    // Where the car is along the leg it drives: the nearest point of that leg.
    const int prev = before(target_);
    const Vec3 to = waypoint(static_cast<std::size_t>(target_));
    Vec3 from = prev >= 0 ? waypoint(static_cast<std::size_t>(prev)) : pos;
    const Vec3 leg = to - from;
    const float t =
        leg.lengthSq() > 1e-4f ? std::clamp(dot(pos - from, leg) / leg.lengthSq(), 0.0f, 1.0f) : 1.0f;
    Vec3 at = from + leg * t;
    // Then on along the path.
    const auto n = static_cast<int>(pathSize());
    int next = target_;
    float left = metres;
    for (int k = 0; k < n && left > 0; ++k) {
        const Vec3 wp = waypoint(static_cast<std::size_t>(next));
        const float d = distance(at, wp);
        if (d >= left) {
            at = at + (wp - at) * (left / d);
            left = 0;
            break;
        }
        at = wp;
        left -= d;
        next = next + 1 < n ? next + 1 : (loop ? 0 : -1);
        if (next < 0) break;
    }
    // Onto the road there (props and course, not cars or trigger volumes).
    PhysicsWorld* world = PhysicsWorld::of(engine());
    if (!world) return std::nullopt;
    const auto mask = static_cast<std::uint16_t>(static_cast<std::uint16_t>(CollisionGroup::Static) |
                                                 static_cast<std::uint16_t>(CollisionGroup::Dynamic));
    const auto hit = world->raycast(at + Vec3{0, kRoadSearchUp, 0}, at - Vec3{0, kRoadSearchDown, 0}, mask);
    if (!hit) return std::nullopt;
    return hit->point + Vec3{0, 1.0f, 0};
}

void AIDriver::recover(VehicleController& c) {
    ++recoveries_;
    stuckTime_ = flippedTime_ = 0;
    GameObject& me = gameObject();
    const Vec3 pos = me.position();
    // Back on the wheels a little above where it was. Stuck again right where the last
    // recovery left it, whatever holds it is still there: it moves on along the road instead.
    Vec3 at = pos + Vec3{0, 1.5f, 0};
    const bool again =
        recoveries_ > 1 && stepsSinceRecovery_ < kRepeatSteps && flat(pos - lastRecovery_).length() < 3.0f;
    if (again)
        if (auto road = roadAhead(pos, kSkipAheadMetres)) at = *road;
    lastRecovery_ = pos;
    stepsSinceRecovery_ = 0;
    // Facing the waypoint it drives to (or, if that is right here, the way it faced).
    Vec3 aim = waypoint(static_cast<std::size_t>(target_)) - at;
    aim.y = 0;
    if (aim.length() < 0.5f) aim = me.forward();
    const float yaw = std::atan2(aim.x, aim.z) * kRad2Deg;
    if (RigidBody* b = c.body()) {
        b->setVelocity({});
        b->setAngularVelocity({});
        b->teleport(at, Quat::euler(0, yaw, 0));
    } else {
        me.setPosition(at);
        me.setRotation(Quat::euler(0, yaw, 0));
    }
    // Moved on by itself: not a put-back to pick the path up from.
    lastPos_ = at;
}

} // namespace ht
