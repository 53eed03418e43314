#include "gameplay/level_props.h"

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/render.h"

namespace ht {

void ChildCount::onCreate() {
    Deattch();
}

void ChildCount::Deattch() {
    PhysicsWorld* world = PhysicsWorld::of(engine());
    if (!world) return;
    const Vec3 p = gameObject().position();
    // One push per collider found, so a body with several colliders in reach is pushed for
    // each of them; a collider on a child without its own body pushes nothing.
    for (const OverlapHit& hit : world->overlapSphere(p, radius)) {
        if (!hit.hasOwnBody()) continue;
        hit.body->addExplosionForce(power, p, radius, kUpwardsModifier);
    }
}

void mystaticexplosion::greenexplosion() {
    if (particles.empty()) return;
    if (GameObject* first = particles.front())
        if (auto* sound = first->get<AudioSource>()) sound->play();
    for (GameObject* part : particles) {
        if (!part) continue;
        if (auto* ps = part->get<ParticleSystem>()) ps->play();
    }
}

void parachutescript::EnableParachute() {
    if (para1) para1->setActive(true);
    if (para2) para2->setActive(true);
}

void parachutescript::DisableParachute() {
    if (para1) para1->setActive(false);
    if (para2) para2->setActive(false);
}

void TextureChange::onStart() {
    maxTextures = static_cast<int>(myTextures.size()) - 1;
    ChangeTexture();
}

void TextureChange::ChangeTexture() {
    // Nothing to show: the flip-book does not start.
    if (maxTextures < 0 || arrayPos > maxTextures) return;
    if (mainobject)
        if (auto* look = mainobject->get<MeshLook>(); look && look->material)
            look->material->mainTexture = myTextures[static_cast<std::size_t>(arrayPos)];
    arrayPos = arrayPos == maxTextures ? 0 : arrayPos + 1;
    invoke("ChangeTexture", kInterval, &TextureChange::ChangeTexture);
}

Colour ModifySkyAtRuntime::skyColour(float secondsSinceLoad, float speed) {
    float hue = std::fmod(secondsSinceLoad * speed, 1.0f);
    if (hue < 0) hue += 1.0f;
    return hsvToRgb(hue, 0.8f, 0.8f, 1.0f);
}

void ModifySkyAtRuntime::onUpdate() {
    if (!engine().drawn()) return; // the sky's colours are only for the eye
    auto* sky = engine().service<SkyController>();
    if (!sky) return;
    const Colour c = skyColour(engine().timeSinceLevelLoad(), speed);
    for (const char* key : {"SkyMiddleColorKey", "SkyUpperColorKey"})
        if (auto* keys = sky->profile.group(key); keys && !keys->empty()) keys->front().colour = c;
    sky->updateSky();
}

} // namespace ht
