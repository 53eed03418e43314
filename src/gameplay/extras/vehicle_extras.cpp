/*
 * Runs the boost of each car on the physics step and the boost view of the player's camera on the
 * frame update. BoostStep::run is reached through a hook that installBoostStep has to set first;
 * it drains or refills the reserve, pushes the car and starts the effects. forcecar reads the same
 * boost input and works on the same blur and rocket, switching them off whenever the wide view is
 * not wanted. The two therefore have to be changed together.
 */
#include "gameplay/extras/vehicle_extras.h"

#include "cameras/aux_cameras.h"
#include "gameplay/tags.h"
#include "platform/audio/audio.h"
#include "platform/core/number_text.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/render.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht {

namespace {

// Goes through all components instead of fetching one, so an object with several meshes has each
// of them switched, and then its children.
void meshRendering(GameObject& o, bool on) {
    // Walked every frame while no boost runs: no list is made on the way.
    for (const auto& c : o.components())
        if (auto* m = dynamic_cast<MeshLook*>(c.get())) m->renderingEnabled = on;
    for (GameObject* ch : o.children())
        meshRendering(*ch, on);
}

// The two hanging characters' meshes: each tag on its own, a missing one is skipped.
void hangMeshesOff(Engine& e) {
    setTaggedMeshRendering(e, extras::HangIdle, false);
    setTaggedMeshRendering(e, extras::HangFly, false);
}

ParticleSystem* rocketParticles(Engine& e) {
    GameObject* o = e.find(extras::RocketBoomer);
    return o ? o->get<ParticleSystem>() : nullptr;
}

void stopRocket(Engine& e) {
    if (ParticleSystem* p = rocketParticles(e)) p->stop();
}

GameObject* mainCamera(Engine& e) {
    return e.findWithTag(extras::MainCamera);
}

void setMotionBlur(GameObject* cam, bool on) {
    if (!cam) return;
    if (auto* blur = cam->get<MotionBlur>()) blur->setEnabled(on);
}

ShakeDemo1* shakeOf(GameObject* cam) {
    return cam ? cam->get<ShakeDemo1>() : nullptr;
}

// The opponents' cars boost too; the chase camera's effects belong to the player's car.
bool isOpponent(const VehicleController& car) {
    const GameObject& o = car.gameObject();
    return o.compareTag(tags::AIPlayer1) || o.compareTag(tags::AIPlayer2) || o.compareTag(tags::AIPlayer);
}

// Fills only the sources that are missing, so sounds assigned beforehand are kept and later steps
// add nothing. The rest of the boost step uses both pointers without testing them and relies on
// this call.
void createSounds(VehicleController& car) {
    GameObject& o = car.gameObject();
    if (!car.boostSound) {
        AudioSource& s = o.add<AudioSource>();
        s.clip = AudioClip{"boost", 1.0f};
        s.loop = true;
        car.boostSound = &s;
    }
    if (!car.blowOffSound) car.blowOffSound = &o.add<AudioSource>();
}

} // namespace

void setTaggedMeshRendering(Engine& e, std::string_view tag, bool on) {
    e.forEachWithTag(tag, [on](GameObject& o) { meshRendering(o, on); });
}

void BoostStep::run(VehicleController& car) {
    if (!car.boostEnabled) return;
    createSounds(car);
    Engine& e = car.engine();
    const float dt = e.fixedDeltaTime();
    // At a reserve of exactly 5 there is no boost; it has to be above that.
    const bool boosting = car.boostInput >= kMinInput && car.boostReserve > kMinReserve;

    if (boosting) {
        // The last boosting step may end below the minimum: at a rate of 10 and a step of 0.02 s,
        // 5.1 becomes 4.9. The push still happens in that step, and the next one no longer boosts.
        car.boostReserve -= car.consumptionRate * dt;
        car.regenerationTimer = 0;
        if (!car.boostSound->isPlaying()) car.boostSound->play();

        // A rival's boost pushes its own car; the camera's effects are the player's.
        if (isOpponent(car)) {
            if (RigidBody* body = car.body()) body->addForce(car.gameObject().forward() * kPush);
            return;
        }
        // Without the scene's camera effects the boost only burns reserve and sounds.
        cameffectscript* ces = cameffectscript::ces.get();
        // For the player this comes before the push, so a scene without the effects script gives
        // no acceleration either.
        if (!ces) return;
        ces->floatblastenable();
        if (RigidBody* body = car.body()) body->addForce(car.gameObject().forward() * kPush);
        GameObject* cam = mainCamera(e);
        ShakeDemo1* shake = shakeOf(cam);
        if (shake) shake->setEnabled(true);
        // The reserve is tested again because it has just been lowered. An input from 0.3 up to
        // 0.8 gets the same push at the same cost, but without blur and flames.
        if (car.boostInput >= kFullInput && car.boostReserve > kMinReserve) {
            setMotionBlur(cam, true);
            hangMeshesOff(e);
            if (ParticleSystem* p = rocketParticles(e)) p->play();
        } else {
            e.log("boostInput" + numberText(car.boostInput) + "_gasInput" + numberText(car.throttleInput) +
                  "NoS" + numberText(car.boostReserve));
            setMotionBlur(cam, false);
            stopRocket(e);
        }
        if (shake) shake->shakecam();
        return;
    }

    // With a rate of 30 the refill is 20 a second, so going from 5 to 100 takes 4.75 s after the 3
    // s wait. The limit is tested before adding, so the reserve can end slightly over 100, by less
    // than one step's refill.
    if (car.boostReserve < kFullReserve && car.regenerationTimer > kRegenDelay)
        car.boostReserve += (car.consumptionRate / kRegenDivisor) * dt;
    car.regenerationTimer += dt;

    // The looping sound doubles as the mark that the previous step boosted: stopping it here makes
    // the clean-up run once per boost. A rival has only its sound to stop.
    if (car.boostSound->isPlaying() && isOpponent(car)) {
        car.boostSound->stop();
    } else if (car.boostSound->isPlaying()) {
        // First step after a boost.
        car.boostSound->stop();
        GameObject* cam = mainCamera(e);
        if (ShakeDemo1* shake = shakeOf(cam)) shake->setEnabled(false);
        stopRocket(e);
        if (car.regenerationTimer > 0.1f) {
            setMotionBlur(cam, false);
            hangMeshesOff(e);
        }
        const auto& clips = VehicleController::sharedSettings().blowOffClips;
        // Without shared clips there is no index to draw, and the boost ends without a blow-off
        // sound.
        if (!clips.empty()) {
            car.blowOffSound->clip =
                clips[static_cast<std::size_t>(e.random().range(0, static_cast<int>(clips.size())))];
            car.blowOffSound->play();
        }
        if (cameffectscript* ces = cameffectscript::ces.get()) ces->floatblastdisable();
    }
}

// The hook is one static pointer shared by all controllers, so calling this again changes nothing.
void installBoostStep() {
    VehicleController::boostStep = &BoostStep::run;
}

// Only the turn about the vertical axis is kept; pitch and roll become zero.
void myresetcar(GameObject& car) {
    const float yaw = car.rotation().eulerAngles().y;
    car.setRotation(Quat::euler(0, yaw, 0));
    car.setPosition(car.position() + Vec3::up() * 3.0f);
}

void forcecar::resetcar() {
    auto* follow = gameObject().get<FollowCamera>();
    if (GameObject* car = follow ? follow->playerCarObject() : nullptr) myresetcar(*car);
}

void forcecar::onUpdate() {
    auto* follow = gameObject().get<FollowCamera>();
    VehicleController* car = follow ? follow->playerCar() : nullptr;
    if (!car) return;
    Engine& e = engine();
    // Needs both the held button and enough input, so holding the button alone does not widen the
    // view.
    const bool wide = _even && car->boostInput > BoostStep::kMinInput;
    GameObject* camObj = mainCamera(e);
    Camera* cam = camObj ? camObj->get<Camera>() : nullptr;
    const float t = e.deltaTime();
    if (wide) {
        // Each frame covers a share of the remaining gap equal to the frame time: from 70 towards
        // 100 with 0.02 s gives 70.6. The view therefore eases in and slows down as it gets near.
        if (cam) cam->fieldOfView = lerp(cam->fieldOfView, kWideFov, t);
        return;
    }
    if (cam) cam->fieldOfView = lerp(cam->fieldOfView, kNormalFov, t);
    // Repeated on every frame without the wide view, so blur and flames started by BoostStep::run
    // last only while the button's flag is set.
    setMotionBlur(camObj, false);
    hangMeshesOff(e);
    stopRocket(e);
}

} // namespace ht
