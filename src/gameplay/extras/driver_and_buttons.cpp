/*
 * Poses the driver by IK and animates small pieces of the on-screen controls. The IK script hands
 * its targets to the Animator found at start, in the IK callback. The button script splits its
 * work: press and release calls just set a flag, and the update moves the tilt towards it frame by
 * frame.
 */
#include "gameplay/extras/driver_and_buttons.h"

#include <algorithm>

#include "platform/anim/animator.h"
#include "platform/ui/widgets.h"

namespace ht {

void handpostion::onStart() {
    animator = gameObject().get<Animator>();
}

void handpostion::onIK() {
    if (!animator || !engine().drawn()) return; // the driver's hands and feet are only for the eye
    if (!ikActive) {
        // Zero weights hand the limbs back to the plain animation; without this they would stay
        // pinned after ikActive is cleared.
        for (AvatarGoal g :
             {AvatarGoal::RightHand, AvatarGoal::LeftHand, AvatarGoal::RightFoot, AvatarGoal::LeftFoot}) {
            animator->setIKPositionWeight(g, 0);
            animator->setIKRotationWeight(g, 0);
        }
        animator->setLookAtWeight(0);
        return;
    }
    if (lookObj) {
        animator->setLookAtWeight(1);
        animator->setLookAtPosition(lookObj->position());
    }
    const std::pair<AvatarGoal, GameObject*> goals[] = {
        {AvatarGoal::RightHand, rightHandObj},
        {AvatarGoal::LeftHand, leftHandObj},
        {AvatarGoal::RightFoot, rightLegObj},
        {AvatarGoal::LeftFoot, leftLegObj},
    };
    for (auto [goal, target] : goals) {
        if (!target) continue; // an unset goal keeps whatever weights it had
        animator->setIKPositionWeight(goal, 1);
        animator->setIKRotationWeight(goal, 1);
        animator->setIKPosition(goal, target->position());
    }
}

void Accel_Brake_effect::AnimDown() {
    GoDown = true;
}
void Accel_Brake_effect::AnimUp() {
    GoDown = false;
}

void Accel_Brake_effect::onUpdate() {
    if (GoDown) {
        // The step is taken while the tilt is still at most 40, so it tops out at 44.
        if (addval >= 0 && addval <= kLastStepFrom) addval += kStep;
    } else if (addval > 0) {
        // Goes back at the same 4 degrees a frame, so a full tilt of 44 takes 11 frames; the floor
        // at 0 matters because the pressing branch needs a tilt of at least 0.
        addval = std::max(addval - kStep, 0.0f);
    }
    // Writes all three angles, so any other local rotation on the button is overwritten each
    // frame.
    if (auto* rect = gameObject().get<RectTransform>())
        rect->localEuler = forleftright ? Vec3{0, addval, 0} : Vec3{addval, 0, 0};
}

void Adjustment::onUpdate() {
    if (!reference || !select) return;
    // Compares the reference's own flag, so hiding one of its parents does not bring `select` up.
    select->setActive(!reference->activeSelf());
}

void Adjustment::onHidden() {
    if (select) select->setActive(false);
}

} // namespace ht
