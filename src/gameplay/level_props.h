#pragma once
// Level dressing: a burst that throws nearby bodies apart, the green explosion, the
// parachutes, the speed limit of a speed-down zone, a texture flip-book and the hue-cycling sky.
#include <vector>

#include "platform/core/engine.h"

namespace ht {

struct Texture;

// Throws the bodies around its object apart once, when the object is created (the pieces of
// a broken box fly off).
class ChildCount : public Script {
public:
    float radius = 5;
    float power = 10;

    static constexpr float kUpwardsModifier = 3.0f;

private:
    void onCreate() override;
    void Deattch();
};

// On the object named "MysticExplosionGreen".
class mystaticexplosion : public Script {
public:
    std::vector<GameObject*> particles; // the first one also carries the explosion sound

    void greenexplosion();
};

// On the object tagged "Parachute".
class parachutescript : public Script {
public:
    GameObject* para1 = nullptr;
    GameObject* para2 = nullptr;

    void EnableParachute();
    void DisableParachute();
};

// On a speed-down volume: the speed limit (km/h) it imposes on the opponents. No behaviour of
// its own; the course triggers read it.
class SpeedScript : public Script {
public:
    int speedValue = 0;
};

// Shows its textures in turn on `mainobject`'s material, ten a second, without end.
class TextureChange : public Script {
public:
    std::vector<const Texture*> myTextures = std::vector<const Texture*>(5, nullptr);
    GameObject* mainobject = nullptr;

    static constexpr float kInterval = 0.1f;

    [[nodiscard]] int nextIndex() const { return arrayPos; }

private:
    void onStart() override;
    void ChangeTexture();

    int maxTextures = 0;
    int arrayPos = 0;
};

// Runs the sky's middle and upper colours through the hues.
class ModifySkyAtRuntime : public Script {
public:
    float speed = 0.15f; // hue cycles per second

    [[nodiscard]] static Colour skyColour(float secondsSinceLoad, float speed);

private:
    void onUpdate() override;
};

} // namespace ht
