#pragma once
// The per-car controller: a Bullet raycast vehicle on the car's RigidBody, driven by five
// inputs, plus the boost values that the game's boost step reads and writes.
//
// The car object carries a RigidBody (group Car) with its chassis colliders and this
// component. Its forward is +Z, up is +Y. The controller adds four wheels from its geometry,
// turns the inputs into engine, brake and steering values each physics step and keeps the car
// an arcade stunt car: a low centre of mass, downforce, assists against rolling over and
// spinning, mild air control and a speed cap (the values are listed at CarTuning).
//
// Speeds at this API are in km/h (speed(), CarTuning::topSpeedKmh, AIDriver::maxSpeed).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/physics/physics_world.h"

class btRaycastVehicle;
struct btVehicleRaycaster; // Bullet declares it a struct (clang warns on a mismatch)

namespace ht {

class RigidBody;

// What a car is made of. A level builds it with fromStats from the car's entry in
// content/cars.json: the garage's stat bars ("bars": acceleration, topSpeed, handling, each
// 0..1; the same numbers the garage shows as CarsData `accelaration`, `topspeed`, `handling`)
// and "tuning"."massKg". A scene may also set the values directly.
//
// Tuning, and the car data each value comes from (figures measured on flat ground with the
// standard chassis of createCar, 1200 kg; top speed and 0-100 km/h with both bars alike):
//
//   value             car data            rule                        what it gives
//   topSpeedKmh       bars.topSpeed       130 + 70 * bar              128 / 163 / 197 km/h reached
//                                                                     at bar 0 / 0.5 / 1
//   engineForceN      bars.acceleration   mass * (6 + 6 * bar) N      0-100 km/h in 4.7 / 3.1 /
//                     tuning.massKg                                   2.3 s at bar 0 / 0.5 / 1
//   maxSteerDeg       bars.handling       26 + 12 * bar               full-lock circle at 60 km/h
//   frontGrip         bars.handling       1.8 + 1.0 * bar             36 / 30 / 25 m across, at
//   rearGrip          bars.handling       0.9 * frontGrip             100 km/h 90 / 71 / 59 m,
//                                                                     at bar 0 / 0.5 / 1
//   brakeForceN       tuning.massKg       mass * 10 N                 about 1 g of braking
//   boostTopSpeedKmh  bars.topSpeed       topSpeedKmh + 60            ceiling while boosting
//   massKg            tuning.massKg       as given                    the boost's fixed push
//                                                                     moves a heavy car less
//   wheels            look.wheelRadius,   radius as given; track and  see WheelLayout
//                     look.bodySize       axles from the body's size
//
// The damage bar (and "tuning"."toughness") does not change how a car drives. The other
// numbers under "tuning" in cars.json (engine and brake force, top speed, lock, grip) are the
// garage's description of the car; the level takes its driving from the bars.
//
// Shared by every car (vehicle_controller.cpp): steering lock that shrinks with speed
// (steerAtSpeedFactor at top speed) and is capped where, at speed v and wheelbase L, it would
// ask for more than 2 x frontGrip x g sideways (v^2 tan(lock) / L); a yaw assist that keeps the
// turn rate within 0.9 x rearGrip x g / v unless the handbrake is held (no spins at speed);
// downforce 2 N per (m/s)^2 up to 1.5 x the weight; air drag 0.35 N per (m/s)^2; rolling
// resistance 1.5 % of the weight when coasting; an anti-roll assist beyond 12 degrees of lean
// (14 rad/s^2 per unit of sin(lean), roll rate damped 4/s); in the air a pull back to level
// (2.5 rad/s^2 per unit of sin(tilt), tilt rate damped 1.2/s), steering turns the car at up to
// 0.9 rad/s (reached and let go at 1.6 rad/s^2), the brake alone lifts the nose
// (0.8 rad/s^2), gas does nothing; the chassis kept 0.2 m off the road (WheelLayout); parked on
// the handbrake (under 0.5 m/s, no gas, four wheels down) the car is held against the slope;
// the anti-roll assist measures lean from the surface under the wheels (a banked curve is not
// fought); surface hold for loops, pipes and banked curves: with all four wheels down on a
// surface steeper than flat, a force along the surface normal n (the mean contact normal) of
// mass x (the part of g pulling the car off the surface + 0.6 g x (1 - n.y)): on a wall 0.6 g,
// upside down 1.6 g, on a 30 degree bank 0.08 g, on flat road nothing.
struct CarTuning {
    float massKg = 1200.0f;
    // Top speed the engine drives the car to on flat ground, km/h (boost may go past it, up
    // to boostTopSpeedKmh).
    float topSpeedKmh = 160.0f;
    float boostTopSpeedKmh = 220.0f;
    // Engine force at the driven (rear) wheels in total, newtons, at standstill; it fades to 0
    // towards the top speed.
    float engineForceN = 9000.0f;
    // Total brake force in newtons (the handbrake locks the rear wheels with the same force).
    float brakeForceN = 12000.0f;
    // Front wheel lock at standstill, degrees; less at speed (steerAtSpeedFactor at top speed).
    float maxSteerDeg = 32.0f;
    float steerAtSpeedFactor = 0.35f;
    // Tyre grip (Bullet friction slip), front and rear; the handbrake drops the rear grip.
    float frontGrip = 2.2f;
    float rearGrip = 2.0f;
    // Downforce per (m/s)^2 of forward speed, newtons: keeps the car on the road over crests.
    float downforcePerSpeedSq = 2.0f;

    // acceleration, handling and topSpeed are the 0..1 stat-bar fills of the car (clamped);
    // see the table above.
    [[nodiscard]] static CarTuning fromStats(float acceleration, float handling, float topSpeed,
                                             float massKg = 1200.0f);
};

// Where the wheels sit and how the springs work; metres in the car's frame.
struct WheelLayout {
    float halfTrack = 0.8f;  // wheel centres from the middle, sideways
    float frontAxleZ = 1.3f; // +Z is forward
    float rearAxleZ = -1.2f;
    float connectionY = 0.35f; // where the suspension meets the chassis, above the origin
    float wheelRadius = 0.36f;
    float suspensionRest = 0.35f; // spring length at rest
    float suspensionTravelCm = 30.0f;
    float stiffness = 28.0f; // Bullet suspension stiffness (per unit mass)
    float compressionDamping = 2.8f;
    float relaxationDamping = 3.6f;
    float rollInfluence = 0.08f; // 1 = real, lower = less body roll from tyre forces
    // The chassis colliders clear a flat road by at least this much at rest: where the layout
    // would sit the body lower, the wheels are mounted lower instead (the car rides higher),
    // so the body does not scrape the foot of a ramp or a crest.
    float minGroundClearance = 0.2f;
};

// Settings shared by every car (the boost step picks its blow-off clip from here).
struct VehicleSettings {
    std::vector<AudioClip> blowOffClips{{"blowoff1", 0.6f}, {"blowoff2", 0.6f}, {"blowoff3", 0.7f}};
    // Each car casts its wheel rays against a short list of what stands near them, gathered
    // once a step; false: each ray walks the broadphase by itself (the same hits, slower; for
    // tests and benchmarks to compare). Read when a car joins the world.
    bool wheelRaysOnShortList = true;
};

// The car body every car shares: a chassis box of kChassisSize whose centre sits kChassisCenter
// above the object's origin, the centre of mass kCenterOfMass (low, so it does not tip over).
// At rest on flat ground the origin is about 0.27 m above the road.
inline constexpr Vec3 kChassisSize{1.8f, 0.6f, 4.2f};
inline constexpr Vec3 kChassisCenter{0, 0.45f, 0};
inline constexpr Vec3 kCenterOfMass{0, 0.1f, 0};

class VehicleController : public Component, public PhysicsStepListener {
public:
    VehicleController();
    explicit VehicleController(CarTuning tuning, WheelLayout wheels = {});
    ~VehicleController() override;

    // ---- inputs (set by the driving buttons, the AI driver, the course triggers) ----
    float throttleInput = 0;  // 0..1, gas
    float brakeInput = 0;     // 0..1; at (near) standstill a held brake with no gas reverses
    float handbrakeInput = 0; // 0..1, locks the rear wheels
    float steerInput = 0;     // -1 (left) .. 1 (right)
    float boostInput = 0;     // 0..1, how hard the boost is asked for this step

    // ---- boost values (the game's boost step owns their meaning) ----
    bool boostEnabled = false;
    float boostReserve = 100.0f;       // fuel left; the boost step regenerates it up to 100
    float consumptionRate = 25.0f;     // reserve used per second while boosting
    float regenerationTimer = 0.0f;    // seconds since the boost last ran
    AudioSource* boostSound = nullptr; // looping; created by the boost step on first use
    AudioSource* blowOffSound = nullptr;
    [[nodiscard]] static VehicleSettings& sharedSettings();

    // Runs once per physics step for every shown car with boostEnabled, inside the scripts'
    // physics step (so a force it adds acts in this step's simulation). Set by the game.
    static std::function<void(VehicleController&)> boostStep;

    // ---- car ----
    CarTuning tuning;
    WheelLayout wheels;
    void setTuning(CarTuning t);

    // Speed in km/h (always >= 0) in the car's own plane, as its speedometer shows it:
    // bouncing on the springs is not speed.
    [[nodiscard]] float speed() const;
    // Speed along the car's forward axis in km/h; negative when rolling backwards.
    [[nodiscard]] float forwardSpeed() const;
    // Wheels touching something this step (0..4).
    [[nodiscard]] int wheelsOnGround() const;
    [[nodiscard]] bool grounded() const { return wheelsOnGround() > 0; }
    // The car's up axis points more down than up (it lies on its roof or side).
    [[nodiscard]] bool upsideDown() const;
    [[nodiscard]] RigidBody* body() const;
    // All inputs back to zero.
    void releaseInputs();
    // Full brake and handbrake, no gas or steering: the car stands.
    void holdStill();

    // How high the origin of a car with these wheels rides above a flat road at rest, when
    // the lowest point of its chassis colliders is `chassisBottomY` in the car's frame
    // (the mounts are lowered for minGroundClearance as on a real car).
    [[nodiscard]] static float restHeight(const WheelLayout& wheels, float chassisBottomY);

    // Wheel state for drawing: world position and rotation of wheel i (0 FL, 1 FR, 2 RL, 3 RR).
    [[nodiscard]] int wheelCount() const;
    [[nodiscard]] Vec3 wheelPosition(int i) const;
    [[nodiscard]] Quat wheelRotation(int i) const;

    // PhysicsStepListener
    void prePhysicsStep(float dt) override;
    void physicsWorldGone() override;

protected:
    void onShown() override;
    void onHidden() override;
    void onDestroy() override;
    void onPhysicsStep() override;

private:
    struct Bullet;
    void attach();
    void detach();
    void applyInputs(float dt);
    // How far the wheel mounts move down to keep wheels.minGroundClearance under the chassis.
    [[nodiscard]] float rideHeightLift(RigidBody& b) const;
    void assists(float dt);

    std::unique_ptr<Bullet> bt_;
    PhysicsWorld* world_ = nullptr;
    Weak<RigidBody> body_;
};

// A ready car: object `name` with a RigidBody (group Car, the tuning's mass, low centre of
// mass, never asleep), a BoxCollider chassis and a VehicleController. The scene may add
// looks, scripts and an AIDriver afterwards.
GameObject& createCar(Engine& engine, std::string name, CarTuning tuning = {}, GameObject* parent = nullptr);

} // namespace ht
