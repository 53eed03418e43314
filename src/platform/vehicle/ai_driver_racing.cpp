// The AI driver among other cars: going round a slower car, the boost, and the skill of a
// human-like driver (see ai_driver.h).
#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht {

namespace {

constexpr float kKmh = 3.6f;
// A car counts as in the way when it is ahead within the look-ahead (this much plus a second
// of the driver's speed), overlaps the driver's width, and is this much slower.
constexpr float kLookAheadMetres = 8.0f;
constexpr float kInTheWaySide = 2.6f;
constexpr float kSlowerKmh = 3.0f;
// The pull-out: this far to the side of the car it goes round (its middle to the other's),
// held this long after the way is clear; only where the road runs on flat for kClearAhead.
constexpr float kPassGap = 3.3f;
constexpr float kClearAhead = 50.0f;
constexpr int kPassCheckSteps = 6; // the road ahead looked at again every tenth of a second
constexpr float kPassHoldSeconds = 1.2f;
// Following a car it cannot pass: a little under its speed, so the gap opens.
constexpr float kFollowSlack = 3.0f;
constexpr float kCloseBehind = 5.0f;
// Beside: overlapping along the road, this close across it.
constexpr float kAlongside = 5.0f;
constexpr float kAlongsideSide = 3.2f;
constexpr float kReachSeconds = 2.0f;
// Behind a car it follows: at least this gap, plus this many seconds of its speed.
constexpr float kFollowGap = 6.0f;
constexpr float kFollowSeconds = 0.5f;
// The road beside: this much wider than the car's middle, at most this far above or below.
constexpr float kRoomMargin = 1.4f;
constexpr float kRoadStep = 0.8f;
// Boost: the road ahead must stay within this rise and fall, and the car wants this much
// more speed than it has; the reserve it starts a boost with, and keeps it down to.
constexpr float kBoostFlatRise = 1.5f;
constexpr float kBoostBelowKmh = 8.0f;
constexpr float kBoostStartReserve = 40.0f;
constexpr float kBoostKeepReserve = 5.0f;
constexpr float kBoostStraightDeg = 6.0f;
constexpr float kBoostClearAhead = 40.0f;
constexpr float kBoostGainKmh = 40.0f; // the speed a boost may add before the next corner
// Ramps and jumps: looked for this far ahead, every this many steps.
constexpr float kRampLookAhead = 60.0f;
constexpr int kRampCheckSteps = 6;
// Skill: reaction delay and steering wander at skill 0.
constexpr float kMaxReactionSeconds = 0.35f;
constexpr float kMaxWander = 0.25f;
constexpr float kWanderRate = 3.0f;

Vec3 flat(Vec3 v) {
    return {v.x, 0, v.z};
}

} // namespace

void AIDriver::setSkill(float skill, std::uint64_t seed) {
    skill_ = clamp01(skill);
    noise_.seed(seed);
    const auto steps = static_cast<std::size_t>(
        std::lround((1.0f - skill_) * kMaxReactionSeconds / Engine::kFixedDeltaTime));
    steerDelay_.assign(steps, 0.0f);
    delayAt_ = 0;
    steerWander_ = 0;
    cornerBonus_ = 1.0f;
}

float AIDriver::humanSteer(float steer, float dt) {
    float out = steer;
    if (!steerDelay_.empty()) {
        out = steerDelay_[delayAt_];
        steerDelay_[delayAt_] = steer;
        delayAt_ = (delayAt_ + 1) % steerDelay_.size();
    }
    const float amp = (1.0f - skill_) * kMaxWander;
    steerWander_ += (noise_.range(-amp, amp) * 3.0f - steerWander_) * std::min(1.0f, dt * kWanderRate);
    return std::clamp(out + steerWander_, -1.0f, 1.0f);
}

std::optional<float> AIDriver::groundBelow(Vec3 p) const {
    PhysicsWorld* world = PhysicsWorld::of(engine());
    if (!world) return std::nullopt;
    const auto mask = static_cast<std::uint16_t>(static_cast<std::uint16_t>(CollisionGroup::Static) |
                                                 static_cast<std::uint16_t>(CollisionGroup::Dynamic));
    const auto hit = world->raycast(p, p - Vec3{0, 3.0f, 0}, mask);
    if (!hit) return std::nullopt;
    return hit->point.y;
}

bool AIDriver::roadAt(Vec3 p, float nearY) const {
    PhysicsWorld* world = PhysicsWorld::of(engine());
    if (!world) return false;
    const auto mask = static_cast<std::uint16_t>(static_cast<std::uint16_t>(CollisionGroup::Static) |
                                                 static_cast<std::uint16_t>(CollisionGroup::Dynamic));
    // Road, not a rail or a kerb: a surface facing up, about as high as the road the car is on.
    const auto hit = world->raycast(Vec3{p.x, nearY + 3.0f, p.z}, Vec3{p.x, nearY - 4.0f, p.z}, mask);
    return hit && hit->normal.y > 0.85f && std::fabs(hit->point.y - nearY) < kRoadStep;
}

void AIDriver::keepClearOfTraffic(Vec3 pos, float kmh, float& cap) {
    GameObject& me = gameObject();
    const Vec3 fwd = flat(me.forward());
    if (fwd.lengthSq() < 1e-4f) return;
    const Vec3 f = fwd * (1.0f / fwd.length());
    const Vec3 right{f.z, 0, -f.x};
    const float look = kLookAheadMetres + std::max(0.0f, kmh) / kKmh;
    const GameObject* blocker = nullptr;
    float blockerAhead = 1e9f, blockerSide = 0, blockerKmh = 0;
    bool alongside = false;
    for (GameObject* o : traffic) {
        if (!o || o == &me || !o->activeInHierarchy()) continue;
        const Vec3 rel = o->position() - pos;
        const float ahead = dot(flat(rel), f), side = dot(flat(rel), right);
        // A car beside it: it keeps its lane instead of closing in on it.
        if (std::fabs(ahead) < kAlongside && std::fabs(side) < kAlongsideSide && std::fabs(rel.y) < 3.0f)
            alongside = true;
        if (ahead <= 0 || ahead > look || std::fabs(side) > kInTheWaySide || std::fabs(rel.y) > 3.0f)
            continue;
        float otherKmh = 0;
        if (const auto* body = o->get<RigidBody>()) otherKmh = dot(body->velocity(), f) * kKmh;
        // Slower and closing fast enough to reach it soon, or already close behind it.
        const float closing = (kmh - otherKmh) / kKmh;
        const bool closingIn = otherKmh < kmh - kSlowerKmh && ahead < closing * kReachSeconds + kCloseBehind;
        const bool close =
            otherKmh < kmh + 1.0f && ahead < kFollowGap + std::max(0.0f, kmh) / kKmh * kFollowSeconds;
        if (!(closingIn || close) || ahead >= blockerAhead) continue;
        blocker = o;
        blockerAhead = ahead;
        blockerSide = side;
        blockerKmh = otherKmh;
    }
    const float dt = engine().fixedDeltaTime();
    if (!blocker && alongside && !passing_) {
        // Held where it is across the road until the other car is clear.
        aimOffset_ = dot(flat(pos - lineAhead(pos, 0, 0)), pathRight(pos));
        passHold_ = kPassHoldSeconds * 0.5f;
        passing_ = true;
        return;
    }
    if (!blocker && !passing_) {
        aimOffset_ = 0;
        return;
    }
    // Room: road under the whole car on the line it would drive (its path moved sideways by the
    // offset), beside the other car and on past it.
    const std::optional<float> under = groundBelow(pos);
    const float roadY = under.value_or(pos.y - 1.0f);
    auto room = [&](float offset, float from) {
        if (!under) return false;
        const float outer = offset + (offset > 0 ? kRoomMargin : -kRoomMargin);
        for (float along : {from, from + 8.0f, from + 16.0f})
            for (float side : {offset, outer})
                if (!roadAt(lineAhead(pos, along, side), roadY)) return false;
        return true;
    };
    // Pulled out and the road narrows ahead, or a jump is coming: back onto the line, square
    // to the road before the take-off.
    if (passing_ && ++passChecks_ % kPassCheckSteps == 0 &&
        (!room(aimOffset_, 4.0f) || !flatRoadAhead(pos, roadY, kClearAhead))) {
        passing_ = false;
        aimOffset_ = 0;
    }
    if (!blocker) {
        if (passing_ && (passHold_ -= dt) <= 0) passing_ = false;
        if (!passing_) aimOffset_ = 0;
        return;
    }
    passHold_ = kPassHoldSeconds;
    if (!passing_ && under && flatRoadAhead(pos, roadY, kClearAhead)) {
        // Beside it, on the side nearer to where the car is now, or on the other when there is
        // no road there. Offsets are from the path; the other car's is found from this one's.
        const float mine = dot(flat(pos - lineAhead(pos, 0, 0)), pathRight(pos));
        const float theirs = mine + blockerSide;
        const float left = theirs - kPassGap, right = theirs + kPassGap;
        const float first = std::fabs(left - mine) < std::fabs(right - mine) ? left : right;
        const float second = first == left ? right : left;
        if (room(first, blockerAhead))
            aimOffset_ = first;
        else if (room(second, blockerAhead))
            aimOffset_ = second;
        else
            aimOffset_ = 0;
        if (aimOffset_ != 0) {
            passing_ = true;
            ++passes_;
        }
    }
    // No way round, or still right behind it while pulling out: hold back instead of pushing.
    if (holdBackForTraffic && (!passing_ || blockerAhead < kCloseBehind))
        cap = std::min(cap, std::max(0.0f, blockerKmh - kFollowSlack));
}

bool AIDriver::flatRoadAhead(Vec3 pos, float roadY, float metres) const {
    for (float along = 10.0f; along <= metres + 1e-3f; along += 10.0f)
        if (!roadAt(lineAhead(pos, along, 0), roadY)) return false;
    return true;
}

Vec3 AIDriver::pathRight(Vec3 pos) const {
    const Vec3 a = lineAhead(pos, 0, 0), b = lineAhead(pos, 1, 0);
    const Vec3 leg = flat(b - a);
    if (leg.lengthSq() < 1e-6f) return gameObject().right();
    return Vec3{leg.z, 0, -leg.x} * (1.0f / leg.length());
}

float AIDriver::jumpSafeLimit(Vec3 pos, int wheelsDown) {
    const float scaled = speedLimitKmh();
    const float given = std::max(std::max(0.0f, maxSpeed), minLimitKmh);
    if (scaled <= given) return scaled; // slower than given is always safe
    if (wheelsDown == 0) {
        rampAhead_ = true; // in the air: as given until it is down and has looked again
        return given;
    }
    if (++rampChecks_ % kRampCheckSteps == 0) {
        const std::optional<float> under = groundBelow(pos);
        rampAhead_ = !under || !flatRoadAhead(pos, *under, kRampLookAhead);
    }
    return rampAhead_ ? given : scaled;
}

Vec3 AIDriver::lineAhead(Vec3 pos, float metres, float offset) const {
    const Vec3 goal = waypoint(static_cast<std::size_t>(target_));
    const int prev = before(target_);
    const Vec3 from = prev >= 0 ? waypoint(static_cast<std::size_t>(prev)) : pos;
    Vec3 leg = flat(goal - from);
    if (leg.lengthSq() < 1e-4f) return pos;
    leg = leg * (1.0f / leg.length());
    const Vec3 side{leg.z, 0, -leg.x};
    const float t = dot(flat(pos - from), leg);
    Vec3 at = from + leg * (t + metres) + side * offset;
    at.y = pos.y;
    return at;
}

bool AIDriver::wantsBoost(const VehicleController& c, float angleDeg, float v, float wanted, Vec3 pos) const {
    if (!c.boostEnabled || c.wheelsOnGround() < 4 || passing_) return false;
    if (c.boostReserve < (boosting_ ? kBoostKeepReserve : kBoostStartReserve)) return false;
    if (std::fabs(angleDeg) > kBoostStraightDeg || v < 15.0f || v > wanted - kBoostBelowKmh) return false;
    // The road ahead flat (no jump, no loop) for the next two waypoints...
    const auto n = static_cast<int>(pathSize());
    for (int k = 0, i = target_; k < 2 && i < n; ++k, ++i)
        if (std::fabs(waypoint(static_cast<std::size_t>(i)).y - pos.y) > kBoostFlatRise + 1.0f) return false;
    // ...straight enough that the speed boosting gives would not need braking away...
    const float probe = std::min(wanted, v + kBoostGainKmh);
    if (cornerSpeed(c, pos, probe) < probe - 1.0f) return false;
    // ...and no take-off or gap in the road for the next stretch.
    const std::optional<float> under = groundBelow(pos);
    return under && flatRoadAhead(pos, *under, kBoostClearAhead);
}

} // namespace ht
