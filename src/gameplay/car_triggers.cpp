/*
 * Answers the tags of the trigger volumes a car enters, stays in or leaves, with different effects
 * for the player and the rivals. Checkpoints write the place to come back to: the player's is a
 * shared scene object, a rival's is kept in its own fields. A fall reads that place, and both
 * kinds of car then go through putBack, which freezes the car and schedules RestartCar to free it.
 */
#include "gameplay/car_triggers.h"

#include <algorithm>

#include "gameplay/gameplay_script.h"
#include "gameplay/level_props.h"
#include "gameplay/tags.h"
#include "platform/audio/audio.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht {

namespace {
// Null when the scene lacks the object or the object lacks the script, so callers test it before
// reporting a result.
GamePlayScript* levelController(Engine& e) {
    GameObject* o = e.find(names::StaticObject);
    return o ? o->get<GamePlayScript>() : nullptr;
}
} // namespace

RigidBody* CarTriggers::body() const {
    return gameObject().get<RigidBody>();
}
VehicleController* CarTriggers::controller() const {
    return gameObject().get<VehicleController>();
}

// The limit lives in the AIDriver; a car without one is left as it is.
void CarTriggers::setSpeedLimit(float kmh) {
    if (auto* driver = gameObject().get<AIDriver>()) driver->maxSpeed = kmh;
}

void CarTriggers::playSound(std::string_view object) {
    if (GameObject* o = engine().find(object))
        if (auto* source = o->get<AudioSource>()) source->play();
}

void CarTriggers::onTriggerEnter(GameObject& volume) {
    const GameObject& car = gameObject();
    const std::string& v = volume.tag();

    // A car that is not the player's is put back only if it has an AIDriver; other objects
    // carrying this script pass through.
    if (v == tags::GameOver) {
        if (car.compareTag(tags::Player))
            fall();
        else if (gameObject().get<AIDriver>())
            rivalFall();
    }

    if (v == tags::FinishPlace) {
        if (car.compareTag(tags::Player)) {
            playSound(kFinishCheer);
            if (auto* level = levelController(engine())) level->LevelComplete();
        } else if (car.compareTag(tags::AIPlayer2)) {
            if (auto* level = levelController(engine())) level->LevelFailed(2);
        } else if (car.compareTag(tags::AIPlayer1)) {
            if (auto* level = levelController(engine())) level->LevelFailed(1);
        }
    }

    if (v == tags::SpeedDown && (car.compareTag(tags::AIPlayer2) || car.compareTag(tags::AIPlayer1)))
        if (auto* zone = volume.get<SpeedScript>()) setSpeedLimit(static_cast<float>(zone->speedValue));

    if (v == tags::SpeedUp) {
        if (car.compareTag(tags::AIPlayer2)) setSpeedLimit(kSpeedUpAIPlayer2);
        if (car.compareTag(tags::AIPlayer1)) setSpeedLimit(kSpeedUpAIPlayer1);
    }

    if (v == tags::SavePoint && car.compareTag(tags::Player))
        if (GameObject* spawn = engine().findWithTag(tags::spawnpoint)) {
            // A checkpoint further on (not the one the car starts in, nor one passed again).
            if (distance(spawn->position(), volume.position()) > 5.0f) playSound(kCheckpointCheer);
            // Moved only after the distance test: the other way round the distance would be zero
            // and the cheer would never sound.
            spawn->setPosition(volume.position());
            spawn->setRotation(volume.rotation());
        }
    // Kept in the car's own fields, because moving the shared spawnpoint would change where the
    // player comes back.
    if (v == tags::SavePoint && !car.compareTag(tags::Player)) {
        rivalSpawnSet_ = true;
        rivalSpawnPosition_ = onOwnLine(volume.position());
        rivalSpawnRotation_ = volume.rotation();
    }

    if (v == tags::Box && car.compareTag(tags::Player)) breakBox(volume);

    if (v == tags::speedbraker && car.compareTag(tags::Player)) {
        if (GameObject* boom = engine().find(names::MysticExplosionGreen))
            if (auto* explosion = boom->get<mystaticexplosion>()) explosion->greenexplosion();
        parachute(true);
        if (auto* b = body()) b->setDrag(kParachuteDrag);
    }

    if (v == tags::AINOS && car.compareTag(tags::AIPlayer))
        if (auto* c = controller()) c->boostInput = 1.0f;
}

// Sets the same state as entering does, so a car that RestartCar gave normal drag inside the
// volume gets the parachute's drag again.
void CarTriggers::onTriggerStay(GameObject& volume) {
    if (!volume.compareTag(tags::speedbraker) || !gameObject().compareTag(tags::Player)) return;
    engine().log("parachute");
    parachute(true);
    if (auto* b = body()) b->setDrag(kParachuteDrag);
}

void CarTriggers::onTriggerExit(GameObject& volume) {
    if (!volume.compareTag(tags::speedbraker) || !gameObject().compareTag(tags::Player)) return;
    engine().log("no parachute");
    parachute(false);
    if (auto* b = body()) b->setDrag(kNormalDrag);
}

// The camera is handled before the canopy is looked up, so it backs off and returns even in a
// scene without a parachute object.
void CarTriggers::parachute(bool open) {
    // The chase camera backs off so the canopies behind the car do not fill the picture.
    if (GameObject* cam = engine().findWithTag(tags::MainCamera))
        if (auto* chase = cam->get<FollowCamera>())
            chase->extraDistance = open ? kParachuteCameraPullBack : 0.0f;
    GameObject* o = engine().findWithTag(tags::Parachute);
    auto* chute = o ? o->get<parachutescript>() : nullptr;
    if (!chute) return;
    if (open)
        chute->EnableParachute();
    else
        chute->DisableParachute();
}

// Drops the checkpoint onto each segment of the rival's path and keeps the closest point. With a
// segment from x 0, z 0 to x 0, z 10 and a checkpoint at x 4, z 5, t is 0.5 and the point is x 0,
// z 5; its squared distance 16 is under 36, so it is used. At x 7 the square is 49 and the
// checkpoint itself is returned.
Vec3 CarTriggers::onOwnLine(Vec3 checkpoint) const {
    // A rival keeps to its own line across the road, so it is not put back on the player's.
    const AIDriver* driver = gameObject().get<AIDriver>();
    if (!driver || driver->pathSize() < 2) return checkpoint;
    Vec3 best = checkpoint;
    float bestD = 1e30f;
    for (std::size_t i = 0; i + 1 < driver->pathSize(); ++i) {
        const Vec3 a = driver->waypoint(i), b = driver->waypoint(i + 1);
        // Worked out on the ground plane: the height is left out here and the point takes the
        // checkpoint's height, so only the sideways distance counts.
        const Vec3 ab{b.x - a.x, 0, b.z - a.z};
        const float len2 = ab.lengthSq();
        // Two waypoints at the same spot would mean a division by zero; t = 0 then uses the first
        // of them. The clamp keeps the point between the segment's ends.
        const float t =
            len2 > 1e-6f
                ? std::clamp(((checkpoint.x - a.x) * ab.x + (checkpoint.z - a.z) * ab.z) / len2, 0.0f, 1.0f)
                : 0.0f;
        const Vec3 p{a.x + ab.x * t, checkpoint.y, a.z + ab.z * t};
        const float d = (p - checkpoint).lengthSq();
        if (d < bestD) {
            bestD = d;
            best = p;
        }
    }
    // Only a step to the side: a line far from the checkpoint is another stretch of road.
    return bestD < kRivalLaneReach * kRivalLaneReach ? best : checkpoint;
}

// A checkpoint stored before this runs must not be overwritten by the starting place.
void CarTriggers::onStart() {
    if (rivalSpawnSet_) return;
    rivalSpawnPosition_ = gameObject().position();
    rivalSpawnRotation_ = gameObject().rotation();
}

// The log line and AdDisplay come first and happen even when no spawnpoint exists; in that case
// the car is neither moved nor counted as fallen.
void CarTriggers::fall() {
    engine().log("GAmeOver");
    if (GamePlayScript* level = GamePlayScript::gps.get()) level->AdDisplay();
    GameObject* spawn = engine().findWithTag(tags::spawnpoint);
    if (!spawn) return;
    putBack(spawn->position(), spawn->rotation());
}

void CarTriggers::fallOffCourse() {
    if (gameObject().compareTag(tags::Player))
        fall();
    else
        rivalFall();
}

void CarTriggers::rivalFall() {
    putBack(rivalSpawnPosition_, rivalSpawnRotation_);
}

// Shared end of every fall. A car with a body is moved through the body, one without through its
// object, and in both cases the handbrake and the delayed restart follow.
void CarTriggers::putBack(Vec3 position, Quat rotation) {
    ++falls_;
    RigidBody* b = body();
    if (b)
        b->teleport(position, rotation);
    else {
        gameObject().setPosition(position);
        gameObject().setRotation(rotation);
    }
    if (b) {
        // The body is held in place with its speeds cleared, so nothing of the fall is carried
        // over; RestartCar has to undo the kinematic flag and the drag, or the car would stay
        // stuck.
        b->setKinematic(true);
        b->setVelocity({});
        b->setAngularVelocity({});
        b->setDrag(kFrozenDrag);
    }
    if (auto* c = controller()) c->handbrakeInput = 1.0f;
    invoke("RestartCar", kRestartDelay, &CarTriggers::RestartCar);
}

// Second half of putBack, run kRestartDelay seconds later. The speeds are cleared again once the
// body is no longer kinematic, so the car sets off from rest. Both brake inputs are left at full
// here, and this class does not set them back.
void CarTriggers::RestartCar() {
    if (auto* c = controller()) {
        c->brakeInput = 1.0f;
        c->handbrakeInput = 1.0f;
    }
    if (auto* b = body()) {
        b->setDrag(kNormalDrag);
        b->setKinematic(false);
        b->setVelocity({});
        b->setAngularVelocity({});
    }
}

// The whole box is only switched off, so its position and rotation can still be read for the
// broken copy. If no copy can be made, the box just disappears.
void CarTriggers::breakBox(GameObject& box) {
    box.setActive(false);
    const Vec3 at = box.position() + Vec3{0, kBrokenBoxRise, 0};
    if (GameObject* broken = engine().instantiate(names::BoxBroken, at, box.rotation()))
        engine().destroy(*broken, kBrokenBoxLife);
}

} // namespace ht
