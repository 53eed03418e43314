#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "platform/core/engine.h"
#include "platform/physics/bullet_glue.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/wheel_rays.h"

namespace ht {

namespace {

constexpr float kKmh = 3.6f; // km/h per m/s

// Handling constants that are the same for every car.
constexpr float kReverseTopSpeedKmh = 30.0f;
constexpr float kReverseForceShare = 0.5f;   // of the engine force
constexpr float kSteerRate = 4.0f;           // rad/s the front wheels turn at most
constexpr float kRollingResistance = 0.015f; // share of the weight, coasting
constexpr float kAirDragPerSpeedSq = 0.35f;  // N per (m/s)^2
constexpr float kMaxDownforceG = 1.5f;       // downforce never beyond this many times the weight
constexpr float kFadeShare = 0.2f;           // the engine force fades over the last 20 % to top speed
// Anti-roll on the ground: beyond kRollFreeDeg of roll the car is turned back with this
// angular acceleration (rad/s^2 per unit of sin(roll)), and its roll rate damped.
constexpr float kRollFreeDeg = 12.0f;
constexpr float kRollAssist = 14.0f;
constexpr float kRollDamping = 4.0f;
// In the air: a gentle pull back to level (so jumps end on the wheels) and mild control.
constexpr float kAirLevelling = 2.5f;
constexpr float kAirDamping = 1.2f;
constexpr float kAirYaw = 1.6f;              // rad/s^2 towards the wanted spin rate
constexpr float kAirYawRate = 0.9f;          // rad/s at full steering (about 50 degrees a second)
constexpr float kAirPitch = 0.8f;            // rad/s^2 nose up at full brake (settles near 18 degrees)
constexpr float kMaxSuspensionForceG = 4.0f; // per wheel, times the car's weight
constexpr float kGravity = 9.81f;
// Steering lock at speed is capped where, rolling without slip, it would ask for this many
// times the front grip (times g) sideways; the tyres' own slip takes off the rest. The yaw
// assist lets the car turn at up to kYawGripShare of the rear grip (times g) divided by its
// speed, so full digital steering at speed is a hard turn, not a spin.
constexpr float kCornerGripShare = 2.0f;
constexpr float kYawGripShare = 0.9f;
constexpr float kYawDamping = 10.0f; // per second, on yaw rate beyond that
constexpr float kParkedSpeed = 0.5f; // m/s: slower than this on the handbrake, the car is parked
// Surface hold (loops, pipes, banked curves): with all four wheels down, the car is pressed
// along the surface's normal by the part of gravity that would pull it off (on a wall or a
// ceiling), plus kSurfaceHoldG x g for each unit the surface is steeper than flat (1 - n.y,
// so 0 on flat road, 1 on a wall, up to 1 upside down).
constexpr float kSurfaceHoldG = 0.6f;

// Engine force share left at `v` km/h when the car tops out at `cap` km/h.
float engineFade(float v, float cap) {
    if (cap <= 0) return 0;
    return clamp01((cap - v) / (kFadeShare * cap));
}

} // namespace

CarTuning CarTuning::fromStats(float acceleration, float handling, float topSpeed, float massKg) {
    acceleration = clamp01(acceleration);
    handling = clamp01(handling);
    topSpeed = clamp01(topSpeed);
    CarTuning t;
    t.massKg = massKg > 0 ? massKg : 1200.0f;
    t.topSpeedKmh = 130.0f + 70.0f * topSpeed;
    t.boostTopSpeedKmh = t.topSpeedKmh + 60.0f;
    t.engineForceN = t.massKg * (6.0f + 6.0f * acceleration);
    t.brakeForceN = t.massKg * 10.0f;
    t.maxSteerDeg = 26.0f + 12.0f * handling;
    t.frontGrip = 1.8f + 1.0f * handling;
    t.rearGrip = 0.9f * t.frontGrip;
    return t;
}

struct VehicleController::Bullet {
    btRaycastVehicle::btVehicleTuning tuning;
    std::unique_ptr<WheelRays> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    btDiscreteDynamicsWorld* world = nullptr;
    bool actionAdded = false;
    float steerAngle = 0; // radians, Bullet's sign
};

std::function<void(VehicleController&)> VehicleController::boostStep;

VehicleSettings& VehicleController::sharedSettings() {
    static VehicleSettings settings;
    return settings;
}

VehicleController::VehicleController() = default;
VehicleController::VehicleController(CarTuning t, WheelLayout w) : tuning(t), wheels(w) {}
VehicleController::~VehicleController() {
    detach();
}

void VehicleController::setTuning(CarTuning t) {
    tuning = t;
    if (RigidBody* b = body_.get()) b->setMass(tuning.massKg);
    if (bt_ && bt_->vehicle)
        for (int i = 0; i < bt_->vehicle->getNumWheels(); ++i)
            bt_->vehicle->getWheelInfo(i).m_frictionSlip = i < 2 ? tuning.frontGrip : tuning.rearGrip;
}

RigidBody* VehicleController::body() const {
    return body_.get();
}

float VehicleController::speed() const {
    const RigidBody* b = body_.get();
    if (!b) b = gameObject().get<RigidBody>();
    if (!b) return 0.0f;
    // Along the car's own plane, as its speedometer would read it. Bullet applies the
    // suspension after moving the body, so at rest the raw velocity carries a g * dt upward
    // part that only the next step's gravity cancels; it is not motion.
    const Vec3 v = b->velocity();
    const Vec3 up = gameObject().up();
    return (v - up * dot(v, up)).length() * kKmh;
}

float VehicleController::forwardSpeed() const {
    const RigidBody* b = body_.get();
    if (!b) b = gameObject().get<RigidBody>();
    return b ? dot(b->velocity(), gameObject().forward()) * kKmh : 0.0f;
}

int VehicleController::wheelsOnGround() const {
    if (!bt_ || !bt_->vehicle) return 0;
    int n = 0;
    for (int i = 0; i < bt_->vehicle->getNumWheels(); ++i)
        if (bt_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) ++n;
    return n;
}

bool VehicleController::upsideDown() const {
    return gameObject().up().y < 0.0f;
}

void VehicleController::releaseInputs() {
    throttleInput = brakeInput = handbrakeInput = steerInput = boostInput = 0;
}

void VehicleController::holdStill() {
    releaseInputs();
    brakeInput = 1;
    handbrakeInput = 1;
}

int VehicleController::wheelCount() const {
    return bt_ && bt_->vehicle ? bt_->vehicle->getNumWheels() : 0;
}

Vec3 VehicleController::wheelPosition(int i) const {
    if (i < 0 || i >= wheelCount()) return gameObject().position();
    return fromBt(bt_->vehicle->getWheelInfo(i).m_worldTransform.getOrigin());
}

Quat VehicleController::wheelRotation(int i) const {
    if (i < 0 || i >= wheelCount()) return gameObject().rotation();
    return fromBt(bt_->vehicle->getWheelInfo(i).m_worldTransform.getRotation()).normalized();
}

// ---------------------------------------------------------------- world membership

void VehicleController::onShown() {
    attach();
}
void VehicleController::onHidden() {
    detach();
}
void VehicleController::onDestroy() {
    detach();
}

void VehicleController::attach() {
    if (bt_) return;
    PhysicsWorld* w = PhysicsWorld::of(engine());
    RigidBody* b = gameObject().get<RigidBody>();
    if (!w || !b) return;
    world_ = w;
    body_ = b;
    if (b->mass() != tuning.massKg) b->setMass(tuning.massKg);
    b->setSleepingAllowed(false);

    bt_ = std::make_unique<Bullet>();
    bt_->world = &w->bullet().world;
    bt_->raycaster = std::make_unique<WheelRays>(*bt_->world, b->bullet());
    bt_->raycaster->shortList = sharedSettings().wheelRaysOnShortList;
    btVehicleRaycaster* rc = bt_->raycaster.get();
    auto& t = bt_->tuning;
    t.m_suspensionStiffness = wheels.stiffness;
    t.m_suspensionCompression = wheels.compressionDamping;
    t.m_suspensionDamping = wheels.relaxationDamping;
    t.m_maxSuspensionTravelCm = wheels.suspensionTravelCm;
    t.m_frictionSlip = tuning.frontGrip;
    t.m_maxSuspensionForce = tuning.massKg * 9.81f * kMaxSuspensionForceG;
    bt_->vehicle = std::make_unique<btRaycastVehicle>(t, &b->bullet(), rc);
    bt_->raycaster->setVehicle(bt_->vehicle.get());
    auto& v = *bt_->vehicle;
    v.setCoordinateSystem(0, 1, 2); // right X, up Y, forward Z

    // Wheel points are in the Bullet body's frame, whose origin is the centre of mass.
    const Vec3 com = b->centerOfMass();
    const float connectionY = wheels.connectionY - rideHeightLift(*b);
    const btVector3 down(0, -1, 0), axle(-1, 0, 0);
    const float zs[2] = {wheels.frontAxleZ, wheels.rearAxleZ};
    for (int axleIndex = 0; axleIndex < 2; ++axleIndex) {
        for (int side = 0; side < 2; ++side) {
            const float x = side == 0 ? -wheels.halfTrack : wheels.halfTrack;
            const Vec3 p = Vec3{x, connectionY, zs[axleIndex]} - com;
            btWheelInfo& wi =
                v.addWheel(toBt(p), down, axle, wheels.suspensionRest, wheels.wheelRadius, t, axleIndex == 0);
            wi.m_rollInfluence = wheels.rollInfluence;
            wi.m_frictionSlip = axleIndex == 0 ? tuning.frontGrip : tuning.rearGrip;
        }
    }
    v.resetSuspension();
    for (int i = 0; i < v.getNumWheels(); ++i)
        v.updateWheelTransform(i, false);
    if (!b->isKinematic()) {
        bt_->world->addAction(&v);
        bt_->actionAdded = true;
    }
    w->addListener(*this);
}

namespace {
// At rest each spring carries a quarter of the weight: Bullet's spring force per wheel is
// stiffness * compression * mass, so it sags by g / (4 * stiffness).
float unliftedOriginHeight(const WheelLayout& w) {
    const float sag = 9.81f / (4.0f * std::max(w.stiffness, 1.0f));
    return w.wheelRadius + std::max(w.suspensionRest - sag, 0.0f) - w.connectionY;
}
float liftFor(const WheelLayout& w, float chassisBottom) {
    return std::max(0.0f, w.minGroundClearance - (unliftedOriginHeight(w) + chassisBottom));
}
} // namespace

float VehicleController::restHeight(const WheelLayout& w, float chassisBottomY) {
    return unliftedOriginHeight(w) + liftFor(w, chassisBottomY);
}

float VehicleController::rideHeightLift(RigidBody& b) const {
    // Lowest point of the chassis colliders in the car's frame (the body's shape is kept
    // about the centre of mass).
    btVector3 lo, hi;
    b.bullet().getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    return liftFor(wheels, lo.y() + b.centerOfMass().y);
}

void VehicleController::detach() {
    // Take the action out first: dropping the last listener may rebuild the Bullet world.
    if (bt_ && bt_->actionAdded && bt_->world) bt_->world->removeAction(bt_->vehicle.get());
    if (world_) world_->removeListener(*this);
    bt_.reset();
    world_ = nullptr;
    body_.reset();
}

void VehicleController::physicsWorldGone() {
    // The Bullet world is already gone; only our own objects are left to free.
    if (bt_) bt_->actionAdded = false;
    world_ = nullptr;
    bt_.reset();
    body_.reset();
}

// ---------------------------------------------------------------- stepping

void VehicleController::onPhysicsStep() {
    if (boostEnabled && boostStep) boostStep(*this);
}

void VehicleController::prePhysicsStep(float dt) {
    RigidBody* b = body_.get();
    if (!bt_ || !b || !b->inWorld()) return;
    bt_->raycaster->newStep();
    // A kinematic car (held at a spawn point) takes no part: its wheels would push against
    // an infinite mass.
    if (b->isKinematic()) {
        if (bt_->actionAdded) {
            bt_->world->removeAction(bt_->vehicle.get());
            bt_->actionAdded = false;
        }
        return;
    }
    if (!bt_->actionAdded) {
        bt_->vehicle->resetSuspension();
        bt_->world->addAction(bt_->vehicle.get());
        bt_->actionAdded = true;
    }
    applyInputs(dt);
    assists(dt);
}

void VehicleController::applyInputs(float dt) {
    btRaycastVehicle& v = *bt_->vehicle;
    const float throttle = clamp01(throttleInput);
    const float brake = clamp01(brakeInput);
    const float handbrake = clamp01(handbrakeInput);
    const float steer = std::clamp(steerInput, -1.0f, 1.0f);
    const float fwd = forwardSpeed();

    // Steering: less lock at speed, and the wheels turn at a finite rate. With our axle
    // direction a positive Bullet steering value turns the car to the right (+X).
    const float speedShare = clamp01(std::fabs(fwd) / std::max(tuning.topSpeedKmh, 1.0f));
    float lock = tuning.maxSteerDeg * lerp(1.0f, tuning.steerAtSpeedFactor, speedShare) * kDeg2Rad;
    // Not much more lock than the front tyres can turn into a corner: at v m/s a lock d asks
    // for v^2 tan(d) / wheelbase of sideways acceleration (see kCornerGripShare).
    const float ms = std::fabs(fwd) / kKmh;
    if (ms > 1.0f) {
        const float wheelbase = std::max(wheels.frontAxleZ - wheels.rearAxleZ, 0.5f);
        lock =
            std::min(lock, std::atan(kCornerGripShare * tuning.frontGrip * kGravity * wheelbase / (ms * ms)));
    }
    const float wanted = steer * lock;
    bt_->steerAngle = moveTowards(bt_->steerAngle, wanted, kSteerRate * dt);
    v.setSteeringValue(bt_->steerAngle, 0);
    v.setSteeringValue(bt_->steerAngle, 1);

    // Drive and brakes. Bullet's brake is the most impulse a wheel may take per step.
    float engine = 0;
    float brakeForce = 0;
    if (throttle > 0) {
        if (fwd < -2.0f)
            brakeForce += tuning.brakeForceN * throttle; // rolling back: stop first
        else
            engine = tuning.engineForceN * throttle * engineFade(fwd, tuning.topSpeedKmh);
    }
    if (brake > 0) {
        if (fwd > 2.0f || handbrake > 0.5f || throttle > 0) {
            brakeForce += tuning.brakeForceN * brake;
            engine = 0;
        } else {
            // At a standstill the brake pedal reverses.
            engine =
                -tuning.engineForceN * kReverseForceShare * brake * engineFade(-fwd, kReverseTopSpeedKmh);
        }
    }
    const float weight = tuning.massKg * 9.81f;
    const float coast = engine == 0 && brakeForce == 0 ? kRollingResistance * weight : 0.0f;
    for (int i = 0; i < v.getNumWheels(); ++i) {
        const bool rear = i >= 2;
        float wheelBrake = (brakeForce + coast) / 4.0f;
        if (rear) wheelBrake += tuning.brakeForceN * 0.5f * handbrake;
        v.setBrake(wheelBrake * dt, i);
        // Rear-wheel drive; a locked rear axle does not drive.
        v.applyEngineForce(rear && handbrake < 0.5f ? engine / 2.0f : 0.0f, i);
        v.getWheelInfo(i).m_frictionSlip =
            rear ? tuning.rearGrip * lerp(1.0f, 0.55f, handbrake) : tuning.frontGrip;
    }
}

void VehicleController::assists(float dt) {
    RigidBody& rb = *body_.get();
    btRigidBody& b = rb.bullet();
    const btMatrix3x3& basis = b.getWorldTransform().getBasis();
    const btVector3 right = basis.getColumn(0), up = basis.getColumn(1), fwd = basis.getColumn(2);
    const btVector3 worldUp(0, 1, 0);
    const btVector3 vel = b.getLinearVelocity();
    const float fwdSpeed = vel.dot(fwd);
    const float weight = tuning.massKg * 9.81f;
    const int onGround = wheelsOnGround();

    // Air drag, so coasting slows and top speed has a ceiling beyond the engine's.
    const float speedSq = vel.length2();
    if (speedSq > 1e-4f) b.applyCentralForce(-vel.normalized() * (kAirDragPerSpeedSq * speedSq));

    // The surface under the wheels: the mean of their contact normals (the world's up in the
    // air).
    btVector3 surface(0, 1, 0);
    bool onSurface = false;
    if (onGround > 0) {
        btVector3 n(0, 0, 0);
        for (int i = 0; i < bt_->vehicle->getNumWheels(); ++i)
            if (bt_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact)
                n += bt_->vehicle->getWheelInfo(i).m_raycastInfo.m_contactNormalWS;
        onSurface = n.length2() > 1e-6f;
        if (onSurface) surface = n.normalized();
    }

    // Parked: on the handbrake, no gas, all four wheels down, (almost) standing. Bullet's
    // wheel friction acts only after gravity has moved the car on by a step, so on a slope a
    // braked car would creep downhill a few centimetres a second; hold it against the slope.
    if (onGround == 4 && onSurface && clamp01(handbrakeInput) >= 0.5f && throttleInput <= 0.0f &&
        vel.length() < kParkedSpeed) {
        const btVector3 g = b.getGravity();
        b.applyCentralForce(-(g - surface * g.dot(surface)) * tuning.massKg);
    }

    if (onGround == 4 && surface.y() < 0.99f) {
        const btVector3 g = b.getGravity();
        const float pullOff = std::max(0.0f, static_cast<float>(g.dot(surface)));
        const float steep = clamp01(1.0f - static_cast<float>(surface.y()));
        b.applyCentralForce(-surface * (tuning.massKg * (pullOff + kSurfaceHoldG * kGravity * steep)));
    }

    btVector3 w = b.getAngularVelocity();
    if (onGround > 0) {
        // Downforce presses the car onto the road in proportion to its speed squared.
        const float down =
            std::min(tuning.downforcePerSpeedSq * fwdSpeed * fwdSpeed, kMaxDownforceG * weight);
        b.applyCentralForce(-up * down);

        // Anti-roll: let the body lean a little, then pull it back and damp the roll rate. The
        // lean is measured from the surface the wheels stand on, so a banked curve or a pipe
        // wall is not fought.
        const btVector3 level = onGround >= 3 ? surface : worldUp;
        const float sinRoll = up.cross(level).dot(fwd);
        const float freeSin = std::sin(kRollFreeDeg * kDeg2Rad);
        if (std::fabs(sinRoll) > freeSin) {
            const float excess = sinRoll - std::copysign(freeSin, sinRoll);
            w += fwd * (excess * kRollAssist * dt);
            w -= fwd * (w.dot(fwd) * std::min(1.0f, kRollDamping * dt));
        }
        // Yaw stability: a car may not turn faster than its rear tyres can carry it round
        // (yaw rate = sideways acceleration / speed); the excess is taken out quickly, so a
        // sharp flick or a kerb does not start a spin. The handbrake turns this off.
        const float v = std::sqrt(vel.x() * vel.x() + vel.z() * vel.z());
        if (onGround >= 2 && v > 5.0f && clamp01(handbrakeInput) < 0.5f) {
            const float maxYaw = kYawGripShare * tuning.rearGrip * kGravity / v;
            const float yaw = w.dot(up);
            if (std::fabs(yaw) > maxYaw) {
                const float excess = yaw - std::copysign(maxYaw, yaw);
                w -= up * (excess * std::min(1.0f, kYawDamping * dt));
            }
        }
        // Over the speed a boost may reach, the car is held back.
        const float cap = tuning.boostTopSpeedKmh / kKmh;
        const btVector3 flat(vel.x(), 0, vel.z());
        if (flat.length() > cap) {
            const btVector3 capped = flat * (cap / flat.length());
            b.setLinearVelocity(btVector3(capped.x(), vel.y(), capped.z()));
        }
    } else {
        // Airborne: ease back towards level and give the driver a little yaw and pitch.
        const btVector3 axis = up.cross(worldUp); // |axis| = sin(tilt)
        w += axis * (kAirLevelling * dt);
        const btVector3 tiltRate = w - worldUp * w.dot(worldUp);
        w -= tiltRate * std::min(1.0f, kAirDamping * dt);
        // Steering turns the car about its up axis towards a modest spin rate; let go, the
        // spin dies down the same way, so a long flight never lands sideways.
        const float yawRate = w.dot(up);
        const float wantYaw = std::clamp(steerInput, -1.0f, 1.0f) * kAirYawRate;
        w += up * (moveTowards(yawRate, wantYaw, kAirYaw * dt) - yawRate);
        // Gas is held through almost every jump, so it must not tip the car; the brake pedal
        // alone lifts the nose a little (for a car that would land nose first).
        if (throttleInput <= 0.0f) w -= right * (clamp01(brakeInput) * kAirPitch * dt);
    }
    b.setAngularVelocity(w);
}

// ---------------------------------------------------------------- car factory

GameObject& createCar(Engine& engine, std::string name, CarTuning tuning, GameObject* parent) {
    GameObject& car = engine.create(std::move(name), parent);
    auto& body = car.add<RigidBody>(tuning.massKg);
    body.setGroup(CollisionGroup::Car);
    body.setCenterOfMass(kCenterOfMass);
    body.setSleepingAllowed(false);
    body.setAngularDrag(0.05f);
    auto& chassis = car.add<BoxCollider>(kChassisSize, kChassisCenter);
    chassis.setFriction(0.3f); // the chassis slides along walls instead of sticking
    car.add<VehicleController>(tuning);
    return car;
}

} // namespace ht
