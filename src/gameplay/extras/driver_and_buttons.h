#pragma once
// Driver placement on the car (hands, feet and gaze by IK), the tilt of the on-screen pedal
// buttons and a small visibility link between two objects.
#include "platform/core/engine.h"
#include "platform/core/weak.h"

namespace ht {

class Animator;

// On the driver character: pins hands and feet to the car's wheel and pedals.
class handpostion : public Script {
public:
    Animator* animator = nullptr; // taken from the same object at start
    bool ikActive = false;
    GameObject* rightHandObj = nullptr;
    GameObject* leftHandObj = nullptr;
    GameObject* rightLegObj = nullptr;
    GameObject* leftLegObj = nullptr;
    GameObject* lookObj = nullptr;

private:
    void onStart() override;
    void onIK() override;
};

// On a pedal or steering button: tilts it while held, 4 degrees a frame up to 44.
class Accel_Brake_effect : public Script {
public:
    bool forleftright = false; // tilt about the vertical axis instead of the horizontal one

    static constexpr float kStep = 4.0f;
    static constexpr float kLastStepFrom = 40.0f;

    void AnimDown();
    void AnimUp();

    [[nodiscard]] float tilt() const { return addval; }

private:
    void onUpdate() override;

    bool GoDown = false;
    float addval = 0;
};

// Shows `select` exactly while `reference` is hidden by its own flag.
class Adjustment : public Script {
public:
    // Weak: the link may be torn down in either order when the scene goes.
    Weak<GameObject> reference;
    Weak<GameObject> select;

private:
    void onUpdate() override;
    void onHidden() override;
};

} // namespace ht
