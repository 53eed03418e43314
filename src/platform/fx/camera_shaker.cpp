/*
 * Makes camera shakes from seeded noise and lays their sum over the camera's own pose. Each frame
 * onUpdate takes the last shake off again, other scripts may move the camera, and onLateUpdate
 * advances the shakes and writes rest pose plus offset. The two hooks share the rest pose and the
 * last written pose, and comparing the latter with the camera shows whether something else has
 * moved it.
 */
#include "platform/fx/camera_shaker.h"

#include <algorithm>
#include <cmath>

namespace ht {

namespace {

// Integer hash (lowbias32) for lattice values; cheap and well mixed.
std::uint32_t hash32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Lattice value in [-1, 1].
float lattice(std::uint32_t seed, std::uint32_t axis, std::int64_t cell) {
    std::uint32_t h = hash32(seed ^ hash32(axis * 0x27d4eb2du ^ static_cast<std::uint32_t>(cell)));
    return static_cast<float>(h) / 2147483647.5f - 1.0f;
}

// Smooth value noise in [-1, 1]: continuous, with zero slope at the lattice points.
float valueNoise(std::uint32_t seed, std::uint32_t axis, float t) {
    float fl = std::floor(t);
    auto cell = static_cast<std::int64_t>(fl);
    float f = t - fl;
    // The smoothstep weight runs from 0 to 1 with no slope at either end, so neighbouring cells
    // join without a kink.
    float s = f * f * (3.0f - 2.0f * f);
    float a = lattice(seed, axis, cell);
    float b = lattice(seed, axis, cell + 1);
    return a + (b - a) * s;
}

} // namespace

CameraShakeInstance::CameraShakeInstance(float magnitude_, float roughness_, float fadeInTime,
                                         float fadeOutTime, std::uint32_t seed)
    : magnitude(magnitude_), roughness(roughness_), fadeInTime_(std::max(fadeInTime, 0.0f)),
      fadeOutTime_(std::max(fadeOutTime, 0.0f)), seed_(seed) {
    // With no fade-in the shake starts at full strength, already fading out. If the fade-out is
    // zero as well, currentFade gives 0 and the shake adds nothing.
    if (fadeInTime_ <= 0.0f) {
        fadingOut_ = true;
        fadeOutLeft_ = fadeOutTime_;
    }
    // Start somewhere along the noise so shakes started together do not move together.
    tick_ = static_cast<float>(hash32(seed) % 1000u) + 0.37f;
}

float CameraShakeInstance::currentFade() const {
    if (!fadingOut_) return fadeInTime_ > 0 ? clamp01(fadeInDone_ / fadeInTime_) : 1.0f;
    return fadeOutTime_ > 0 ? clamp01(fadeOutLeft_ / fadeOutTime_) : 0.0f;
}

Vec3 CameraShakeInstance::noise() const {
    return {valueNoise(seed_, 0, tick_), valueNoise(seed_, 1, tick_), valueNoise(seed_, 2, tick_)};
}

ShakeOffset CameraShakeInstance::update(float dt) {
    if (dt > 0) {
        if (!fadingOut_) {
            fadeInDone_ += dt;
            if (fadeInDone_ >= fadeInTime_) {
                fadingOut_ = true;
                // Time past the end of the fade-in is charged to the fade-out: a fade-in of 0.1 s,
                // a fade-out of 1 s and a first step of 0.15 s leave 0.95 s.
                fadeOutLeft_ = fadeOutTime_ - (fadeInDone_ - fadeInTime_);
            }
        } else {
            fadeOutLeft_ -= dt;
        }
        tick_ += dt * roughness * kCellsPerRoughness;
    }
    float amp = magnitude * currentFade();
    Vec3 n = noise() * amp;
    return {scale(n, positionInfluence), scale(n, rotationInfluence)};
}

CameraShaker::CameraShaker() = default;
CameraShaker::~CameraShaker() = default;

CameraShakeInstance& CameraShaker::shakeOnce(float magnitude, float roughness, float fadeInTime,
                                             float fadeOutTime) {
    // Each seed is hashed from the last, so a new shaker hands out the same series of seeds every
    // time.
    nextSeed_ = hash32(nextSeed_ + 0x6d2b79f5u);
    shakes_.push_back(
        std::make_unique<CameraShakeInstance>(magnitude, roughness, fadeInTime, fadeOutTime, nextSeed_));
    return *shakes_.back();
}

ShakeOffset CameraShaker::advance(float dt) {
    ShakeOffset sum;
    for (auto& s : shakes_) {
        ShakeOffset o = s->update(dt);
        sum.position += o.position;
        sum.rotationEuler += o.rotationEuler;
    }
    // Erased only after summing; a finished shake has a fade of 0, so its removal causes no jump.
    // The unique_ptrs keep the remaining shakes at their addresses while the vector closes up.
    shakes_.erase(std::remove_if(shakes_.begin(), shakes_.end(), [](const auto& s) { return s->finished(); }),
                  shakes_.end());
    return sum;
}

void CameraShaker::onCreate() {
    engine().provide<CameraShaker>(this);
}

void CameraShaker::onDestroy() {
    // Another shaker may have registered since, and its entry must stay.
    if (engine().service<CameraShaker>() == this)
        engine().provide<CameraShaker>(static_cast<CameraShaker*>(nullptr));
}

void CameraShaker::onUpdate() {
    GameObject& cam = gameObject();
    if (haveRest_ && cam.localPosition() == writtenPos_ && cam.localRotation() == writtenRot_) {
        cam.setLocalPosition(restPos_);
        cam.setLocalRotation(restRot_);
        // Recording the rest pose as written lets onLateUpdate recognise an untouched camera and
        // keep the rest it has.
        writtenPos_ = restPos_;
        writtenRot_ = restRot_;
    }
}

void CameraShaker::onLateUpdate() {
    GameObject& cam = gameObject();
    Vec3 lp = cam.localPosition();
    Quat lr = cam.localRotation();
    if (!haveRest_ || !(lp == writtenPos_) || !(lr == writtenRot_)) {
        restPos_ = lp;
        restRot_ = lr;
        haveRest_ = true;
    }
    offset_ = advance(engine().deltaTime());
    // Turning the offset by the rest rotation makes the camera shake along its own axes.
    writtenPos_ = restPos_ + restRot_ * offset_.position;
    writtenRot_ = (restRot_ * Quat::euler(offset_.rotationEuler)).normalized();
    // Without a shake the rest rotation is written exactly, free of rounding from the product and
    // normalising.
    if (offset_.position == Vec3{} && offset_.rotationEuler == Vec3{}) writtenRot_ = restRot_;
    cam.setLocalPosition(writtenPos_);
    cam.setLocalRotation(writtenRot_);
}

} // namespace ht
