#pragma once
// Small camera scripts of the level and garage scenes: circling and watching cameras, the
// boost's camera shake and speed particles, and a switch that lights the flame throwers.
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/weak.h"

namespace ht {

// Circles its object around Target_Rot, a fixed half degree per frame.
class Cam_Rot : public Script {
public:
    GameObject* Target_Rot = nullptr;

    static constexpr float kDegreesPerFrame = 0.5f;

private:
    void onUpdate() override;
};

// Keeps its object looking at target, world up kept up.
class CameraRotationScript : public Script {
public:
    GameObject* target = nullptr;

private:
    void onUpdate() override;
};

// On the main camera: starts a shake on the scene's camera shaker. The boost switches this
// component on while it runs; R on the keyboard shakes by hand while it is on.
class ShakeDemo1 : public Script {
public:
    void shakecam();

private:
    void onUpdate() override;

    Vec3 posInf{0.08f, 0.08f, 0.08f};
    Vec3 rotInf{1, 1, 1};
    float magn = 1;
    float rough = 2;
    float fadeIn = 0.1f;
    float fadeOut = 2;
};

// The speed particles shown during a boost.
class cameffectscript : public Script {
public:
    GameObject* fastparticle = nullptr;

    // The running scene's instance; empty before its first update and in scenes without one.
    static Weak<cameffectscript> ces;

    void floatblastenable();
    void floatblastdisable();

private:
    void onStart() override;
};

class camanim : public Script {
public:
    std::vector<GameObject*> flamethrows;

    void fireparticleenable();
};

// The rotation whose forward axis points along `direction` with `up` as near to up as it can
// be; a zero direction gives the identity.
[[nodiscard]] Quat lookRotation(Vec3 direction, Vec3 up = Vec3::up());

} // namespace ht
