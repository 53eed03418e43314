#include "gameplay/car_triggers.h"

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

    if (v == tags::GameOver && car.compareTag(tags::Player)) fall();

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
            spawn->setPosition(volume.position());
            spawn->setRotation(volume.rotation());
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

void CarTriggers::fall() {
    engine().log("GAmeOver");
    if (GamePlayScript* level = GamePlayScript::gps.get()) level->AdDisplay();
    GameObject* spawn = engine().findWithTag(tags::spawnpoint);
    if (!spawn) return;
    RigidBody* b = body();
    if (b)
        b->teleport(spawn->position(), spawn->rotation());
    else {
        gameObject().setPosition(spawn->position());
        gameObject().setRotation(spawn->rotation());
    }
    if (b) {
        b->setKinematic(true);
        b->setVelocity({});
        b->setAngularVelocity({});
        b->setDrag(kFrozenDrag);
    }
    if (auto* c = controller()) c->handbrakeInput = 1.0f;
    invoke("RestartCar", kRestartDelay, &CarTriggers::RestartCar);
}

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

void CarTriggers::breakBox(GameObject& box) {
    box.setActive(false);
    const Vec3 at = box.position() + Vec3{0, kBrokenBoxRise, 0};
    if (GameObject* broken = engine().instantiate(names::BoxBroken, at, box.rotation()))
        engine().destroy(*broken, kBrokenBoxLife);
}

} // namespace ht
