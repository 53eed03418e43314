#include "platform/vehicle/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht {

namespace {

// A rotation whose forward (+Z) points along `dir`, without roll.
Quat lookAlong(Vec3 dir) {
    const float flat = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    if (flat < 1e-5f && std::fabs(dir.y) < 1e-5f) return {};
    const float yaw = std::atan2(dir.x, dir.z) * kRad2Deg;
    const float pitch = std::atan2(-dir.y, flat) * kRad2Deg; // positive pitch looks down
    return Quat::euler(pitch, yaw, 0);
}

constexpr float kRearFaceHeight = 0.45f; // the middle of a car's back, above its origin
constexpr float kNearest = 2.4f;         // never closer to the car's back than this, metres

} // namespace

void FollowCamera::setPlayerCar(VehicleController* car) {
    playerCar_ = car;
    placed_ = false;
}

GameObject* FollowCamera::playerCarObject() const {
    VehicleController* c = playerCar();
    return c ? &c->gameObject() : nullptr;
}

void FollowCamera::fitToScreen(const VehicleController& car) {
    if (screenShare <= 0) return;
    const Camera* cam = gameObject().get<Camera>();
    const float fov = std::clamp(cam ? cam->fieldOfView : 70.0f, 10.0f, 150.0f);
    // A screen narrower than 4:3 is drawn with the 4:3 view's width (and more height).
    const float halfWidthTan = std::tan(fov * 0.5f * kDeg2Rad) * std::max(aspect, 4.0f / 3.0f);
    const WheelLayout& w = car.wheels;
    const float carWidth = 2.0f * w.halfTrack + 0.3f; // the body, about 0.1 m wider than the track each side
    const float halfLength = std::max(w.frontAxleZ, -w.rearAxleZ) + 0.75f;
    // The car's back, carWidth wide, spans screenShare of the picture at this range.
    const float range = std::max(carWidth / (screenShare * 2.0f * halfWidthTan), kNearest);
    const float e = elevationDeg * kDeg2Rad;
    distance = range * std::cos(e) + halfLength;
    height = range * std::sin(e) + kRearFaceHeight;
}

Vec3 FollowCamera::wantedOffset(const GameObject& car) {
    // Behind the car along its heading on the ground plane, so a roll or a loop does not
    // swing the camera under the road; a car standing on its nose keeps the last heading.
    Vec3 f = car.forward();
    f.y = 0;
    // Round a loop the heading stays the way in (at the top the car faces back).
    if (f.lengthSq() > 0.04f && !side_) heading_ = f.normalized();
    // Round a bend the eased offset trails the heading by the angle the car turns in
    // 1/positionSharpness seconds, which swings the camera out to the bend's outside (onto a
    // banked curve's raised edge): aim that far ahead of the heading instead, so it settles
    // straight behind. Only for a car driving a bend: on its wheels (one tumbling in the air
    // turns every way), at speed and going the way it points (one spinning out keeps the
    // gentle trail, so the camera does not whip round with it).
    Vec3 back = heading_;
    const RigidBody* body = car.get<RigidBody>();
    const VehicleController* vc = car.get<VehicleController>();
    if (body && vc && vc->wheelsOnGround() >= 2 && !side_ && positionSharpness > 0) {
        Vec3 v = body->velocity();
        v.y = 0;
        const float along = v.lengthSq() > 1 ? dot(v.normalized(), heading_) : 0;
        const float gripping = std::clamp((along - 0.94f) / 0.04f, 0.0f, 1.0f); // 20..11 degrees of slide
        const float fast = std::clamp((vc->speed() - 40.0f) / 30.0f, 0.0f, 1.0f);
        const float lead =
            std::clamp(body->angularVelocity().y / positionSharpness, -maxTurnLead, maxTurnLead);
        back = Quat::angleAxis(lead * gripping * fast * kRad2Deg, Vec3::up()) * heading_;
    }
    const float air = airBlend_ * airBlend_ * (3 - 2 * airBlend_);
    return back * -(distance + pullBack_ + airPullBack * air) +
           Vec3{0, height + pullBack_ * 0.5f + airRise * air, 0};
}

Vec3 FollowCamera::lookPoint(const VehicleController& car, Vec3 pivot) const {
    Vec3 ahead{};
    if (const RigidBody* b = car.body()) {
        ahead = b->velocity() * lookAheadSeconds;
        // Round a bend (a banked curve's wall on the outside) look where the car will be, not
        // along the tangent: turned in by the angle the car turns in the look-ahead time.
        if (car.wheelsOnGround() >= 2) {
            const float turn = std::clamp(b->angularVelocity().y * lookAheadSeconds * 0.7f, -0.5f, 0.5f);
            ahead = Quat::angleAxis(turn * kRad2Deg, Vec3::up()) * ahead;
        }
    }
    if (ahead.length() > maxLookAhead) ahead = ahead.normalized() * maxLookAhead;
    return pivot + ahead;
}

Vec3 FollowCamera::unclipped(Vec3 pivot, Vec3 want) const {
    // Keeping out of walls only matters to a picture someone sees.
    if (!engine().drawn()) return want;
    PhysicsWorld* world = PhysicsWorld::of(engine());
    if (!world) return want;
    const auto solid = static_cast<std::uint16_t>(CollisionGroup::Static);
    const Vec3 toCam = want - pivot;
    const float len = toCam.length();
    if (len > 1e-3f) {
        const Vec3 dir = toCam / len;
        // A thin ray first (a sphere that starts inside a piece would not see it), then the
        // sphere: the picture's near corners stand that far round the camera's centre.
        float keep = len;
        if (auto hit = world->raycast(pivot, want + dir * clearance, solid))
            keep = std::min(keep, hit->distance - clearance);
        if (auto hit = world->sphereCast(pivot, want, clearance, solid)) keep = std::min(keep, hit->distance);
        if (keep < len) want = pivot + dir * std::max(keep, 0.3f);
    }
    // Not skimming the road below either.
    if (auto below = world->raycast(want + Vec3{0, 0.01f, 0}, want - Vec3{0, clearance, 0}, solid))
        want.y = below->point.y + clearance;
    return want;
}

void FollowCamera::updateAir(const VehicleController& vc, float dt) {
    const GameObject& car = vc.gameObject();
    const bool down = vc.wheelsOnGround() > 0;
    if (down) {
        airTime_ = 0;
        if (!falling_) groundY_ = car.position().y;
    } else {
        airTime_ += dt;
    }
    if (!falling_ && !down && !side_ && car.position().y < groundY_ - fallDrop) {
        falling_ = true;
        fallLanded_ = 0;
    }
    if (falling_) {
        // Landed below and driving on, or put back up: follow again.
        fallLanded_ = down ? fallLanded_ + dt : 0;
        if (fallLanded_ > 0.3f || car.position().y > groundY_ - 1.0f) {
            falling_ = false;
            groundY_ = car.position().y;
        }
    }
    fallHold_ = lerp(fallHold_, falling_ ? 1.0f : 0.0f, 1.0f - std::exp(-(falling_ ? 6.0f : 1.5f) * dt));
    const bool jumping = airTime_ > airDelay && !side_ && !orbiting() && !falling_;
    const float rate = jumping ? 3.0f : 2.0f;
    airBlend_ = lerp(airBlend_, jumping ? 1.0f : 0.0f, 1.0f - std::exp(-rate * dt));
    if (!jumping && airBlend_ < 1e-3f) airBlend_ = 0;
}

float FollowCamera::clearingLift(Vec3 pivot, Vec3 want) const {
    if (!engine().drawn() || maxLift <= 0) return 0;
    PhysicsWorld* world = PhysicsWorld::of(engine());
    if (!world) return 0;
    const auto solid = static_cast<std::uint16_t>(CollisionGroup::Static);
    auto clear = [&](Vec3 to) {
        const Vec3 d = to - pivot;
        const float len = d.length();
        return len < 1e-3f || (!world->raycast(pivot, to + d / len * clearance, solid) &&
                               !world->sphereCast(pivot, to, clearance, solid));
    };
    if (clear(want)) return 0;
    constexpr int kTries = 3;
    for (int i = 1; i <= kTries; ++i) {
        const float lift = maxLift * static_cast<float>(i) / kTries;
        if (clear(want + Vec3{0, lift, 0})) return lift;
    }
    return 0;
}

void FollowCamera::updateSideView(const VehicleController& vc, float dt) {
    const GameObject& car = vc.gameObject();
    const bool onWheels = vc.wheelsOnGround() >= 2;
    if (orbiting()) {
        side_ = false;
    } else if (!side_) {
        if (onWheels && car.forward().y > steepClimb) {
            side_ = true;
            sideAnchor_ = car.position();
            sideFrom_ = gameObject().position();
            sideTime_ = 0;
            levelTime_ = 0;
        }
    } else {
        sideTime_ += dt;
        levelTime_ = onWheels && car.up().y > 0.85f ? levelTime_ + dt : 0;
        Vec3 away = car.position() - sideAnchor_;
        away.y = 0;
        // Back on level road for a moment, or gone far (or long) from where the climb began.
        constexpr float kSettle = 0.25f, kLongest = 6.0f, kFarthest = 40.0f;
        // Right after a loop its ring stands behind the car: the chase would sit squeezed
        // against the car's back until the car is clear of it, so the side view lasts till then.
        const bool settled = levelTime_ > kSettle && !chaseBlocked_;
        if (settled || sideTime_ > kLongest || away.length() > kFarthest) {
            side_ = false;
            // Back behind the car in a cut, as a television director would: a sweep from
            // beside the loop to behind the car passes close by (or through) the loop's ring.
            sideBlend_ = 0;
        }
    }
    // Out quickly enough to see the climb, back a little more gently.
    const float rate = side_ ? 5.0f : 2.5f;
    sideBlend_ = lerp(sideBlend_, side_ ? 1.0f : 0.0f, 1.0f - std::exp(-rate * dt));
    if (!side_ && sideBlend_ < 1e-3f) sideBlend_ = 0;
}

Vec3 FollowCamera::sideEye() const {
    const Vec3 left{-heading_.z, 0, heading_.x};
    return sideAnchor_ - heading_ * sideBack + left * sideDistance + Vec3{0, sideHeight, 0};
}

void FollowCamera::snap() {
    VehicleController* vc = playerCar();
    if (!vc) return;
    GameObject& car = vc->gameObject();
    fitToScreen(*vc);
    Vec3 f = car.forward();
    f.y = 0;
    heading_ = f.lengthSq() > 0.04f ? f.normalized() : Vec3::forward();
    side_ = false;
    sideBlend_ = 0;
    lift_ = 0;
    airTime_ = 0;
    airBlend_ = 0;
    falling_ = false;
    fallHold_ = 0;
    roll_ = 0;
    groundY_ = car.position().y;
    offset_ = wantedOffset(car);
    trackY_ = car.position().y;
    const Vec3 pivot = car.position() + Vec3{0, lookHeight, 0};
    look_ = lookPoint(*vc, pivot);
    lastLookCar_ = car.position();
    GameObject& me = gameObject();
    me.setPosition(unclipped(pivot, car.position() + offset_));
    me.setRotation(lookAlong(look_ - me.position()));
    placed_ = true;
    lastCarPos_ = car.position();
}

void FollowCamera::orbit(float degreesPerSecond) {
    orbitSpeed_ = degreesPerSecond;
}

void FollowCamera::onLateUpdate() {
    // Nothing shows the frames: where the camera stands is for nobody's eye (it snaps into
    // place if they are shown again).
    if (!engine().drawn()) {
        placed_ = false;
        return;
    }
    VehicleController* vc = playerCar();
    if (!vc) return;
    GameObject& car = vc->gameObject();
    if (!placed_ || (car.position() - lastCarPos_).length() > cutDistance) {
        snap();
        return;
    }
    lastCarPos_ = car.position();
    const float dt = engine().deltaTime();
    const float kp = 1.0f - std::exp(-positionSharpness * dt);
    const float kr = 1.0f - std::exp(-rotationSharpness * dt);
    const float ky = 1.0f - std::exp(-10.0f * dt);
    fitToScreen(*vc);
    updateSideView(*vc, dt);
    updateAir(*vc, dt);
    // Quick to back off (the canopies open at once), slow to close in again.
    const float wantBack = std::max(extraDistance, 0.0f);
    pullBack_ = lerp(pullBack_, wantBack, 1.0f - std::exp(-(wantBack > pullBack_ ? 9.0f : 2.0f) * dt));
    trackY_ = lerp(trackY_, car.position().y, ky);
    const Vec3 tracked{car.position().x, trackY_, car.position().z};
    const Vec3 pivot = tracked + Vec3{0, lookHeight, 0};
    Vec3 wantLook;
    if (orbiting()) {
        // Round the car at the resting range, a little higher, looking at it.
        const Quat turn = Quat::angleAxis(orbitSpeed_ * dt, Vec3::up());
        Vec3 flat{offset_.x, 0, offset_.z};
        if (flat.lengthSq() < 1e-4f) flat = heading_ * -distance;
        flat = turn * flat;
        const float range = lerp(flat.length(), distance * 1.1f, kp);
        offset_ = flat.normalized() * range + Vec3{0, lerp(offset_.y, height * 1.25f, kp), 0};
    } else {
        // Trail the heading, not the position: the gap does not grow with speed.
        offset_ = lerp(offset_, wantedOffset(car), kp);
    }
    GameObject& me = gameObject();
    const Vec3 want = tracked + offset_;
    // Over what stands between the car and the camera, quickly; down again slowly.
    // Lines of sight start from the car itself (over its roof, the way it stands), not from
    // the eased height, which lags below a climbing car's road.
    const Vec3 sightFrom = car.position() + car.up() * lookHeight;
    const float wantLift = orbiting() ? 0.0f : clearingLift(sightFrom, want);
    lift_ = lerp(lift_, wantLift, 1.0f - std::exp(-(wantLift > lift_ ? 8.0f : 1.5f) * dt));
    Vec3 at = unclipped(sightFrom, want + Vec3{0, lift_, 0});
    chaseBlocked_ = (at - sightFrom).length() < 0.75f * (want + Vec3{0, lift_, 0} - sightFrom).length();
    wantLook = orbiting() ? orbitLook(at, tracked + Vec3{0, kRearFaceHeight, 0}) : lookPoint(*vc, pivot);
    if (sideBlend_ > 0) {
        const float b = sideBlend_ * sideBlend_ * (3 - 2 * sideBlend_);
        const Vec3 eye = unclipped(sideAnchor_ + Vec3{0, 2, 0}, sideEye());
        // On the way out it starts from where it was when the climb began (chasing the car up
        // the loop would pin the camera to the road); on the way back it ends behind the car.
        if (side_) at = sideFrom_;
        at = lerp(at, eye, b);
        // Mostly at the car, a little towards the middle of what it drives round, so the loop
        // stays in the picture with the car.
        const Vec3 middle = sideAnchor_ + Vec3{0, sideHeight, 0} - heading_ * sideBack;
        wantLook = lerp(wantLook, lerp(car.position() + car.up() * kRearFaceHeight, middle, 0.3f), b);
    }
    if (fallHold_ > 1e-3f) {
        // Falling (or a long drop): the camera does not dive after the car but stays up near
        // where it left the road, behind it, and looks down at it, so it stays in the picture.
        const float holdY = std::max(at.y, groundY_ + height);
        at.y = lerp(at.y, holdY, fallHold_);
        wantLook = lerp(wantLook, car.position() + Vec3{0, kRearFaceHeight, 0}, fallHold_);
    }
    // Eased as seen from the car: a point eased in the world trails a fast car by metres,
    // and round a bend that puts the view off to the outside.
    look_ = tracked + lerp(look_ - lastLookCar_, wantLook - tracked, kr);
    // Wherever the blends put it (into or out of the side view, held up over a fall), the
    // camera ends where the car can see it: never inside a piece or behind one.
    if (sideBlend_ > 0 || fallHold_ > 1e-3f) at = unclipped(sightFrom, at);
    lastLookCar_ = tracked;
    me.setPosition(at);
    // The look point is eased already; easing the turn too would trail a bend once more.
    const Vec3 dir = look_ - me.position();
    me.setRotation(banked(dir, vc->gameObject(), dt) * lookAlong(dir));
}

Quat FollowCamera::banked(Vec3 dir, const GameObject& car, float dt) {
    // Part of the road's lean, so a banked curve reads as a road that tilts, not as a wall
    // across half the picture. Only on the wheels, in the plain chase.
    const VehicleController* vc = car.get<VehicleController>();
    float want = 0;
    const float len = dir.length();
    if (len > 1e-3f && vc && vc->wheelsOnGround() >= 3 && sideBlend_ == 0 && !orbiting() && !falling_) {
        const Vec3 f = dir / len;
        const Vec3 camUp = lookAlong(dir) * Vec3::up();
        Vec3 carUp = car.up() - f * dot(car.up(), f);
        if (carUp.lengthSq() > 1e-4f) {
            carUp = carUp.normalized();
            const float lean = std::atan2(dot(cross(camUp, carUp), f), dot(camUp, carUp));
            want = std::clamp(lean * bankFollow, -maxBankDeg * kDeg2Rad, maxBankDeg * kDeg2Rad);
        }
    }
    roll_ = lerp(roll_, want, 1.0f - std::exp(-4.0f * dt));
    return len > 1e-3f ? Quat::angleAxis(roll_ * kRad2Deg, dir / len) : Quat{};
}

float FollowCamera::verticalHalfTan() const {
    const Camera* cam = gameObject().get<Camera>();
    const float fov = std::clamp(cam ? cam->fieldOfView : 70.0f, 10.0f, 150.0f);
    // A screen narrower than 4:3 keeps the 4:3 view's width, so it sees more height.
    return std::tan(fov * 0.5f * kDeg2Rad) * std::max(1.0f, (4.0f / 3.0f) / std::max(aspect, 0.1f));
}

Vec3 FollowCamera::orbitLook(Vec3 from, Vec3 carMiddle) const {
    // Aim above the car by the angle that puts its middle orbitScreenDrop of the half-height
    // below the picture's centre, whatever the window's shape and the camera's range.
    const Vec3 dir = carMiddle - from;
    const float flat = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    const float len = dir.length();
    if (len < 1e-3f || flat < 1e-4f) return carMiddle;
    const float pitch =
        std::atan2(-dir.y, flat) - std::atan(orbitScreenDrop * verticalHalfTan()); // + looks down
    const float sx = dir.x / flat, sz = dir.z / flat;
    return from + Vec3{sx * std::cos(pitch), -std::sin(pitch), sz * std::cos(pitch)} * len;
}

} // namespace ht
