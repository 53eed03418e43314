/*
 * Arms on the first tap, saving the idle look, and acts on a second one made before the countdown
 * in onUpdate runs out.
 */
#include "platform/ui/confirm_tap.h"

namespace ht {

void ConfirmTap::tap() {
    if (armed()) {
        // Disarming comes first, so the callback runs with the idle look restored and the button
        // no longer armed.
        disarm();
        if (act) act();
        return;
    }
    left_ = seconds;
    if (caption) {
        idleText_ = caption->text;
        idleCaption_ = caption->colour;
        caption->text = asking;
        caption->colour = {1.0f, 0.82f, 0.2f, 1};
    }
    if (picture) {
        idleColour_ = picture->colour;
        picture->colour = {1.0f, 0.55f, 0.2f, 1};
    }
}

void ConfirmTap::disarm() {
    if (!armed()) return;
    left_ = 0;
    if (caption) {
        caption->text = idleText_;
        caption->colour = idleCaption_;
    }
    if (picture) picture->colour = idleColour_;
}

void ConfirmTap::onUpdate() {
    if (!armed()) return;
    left_ -= engine().unscaledDeltaTime();
    if (left_ <= 0) {
        left_ = 1e-6f; // disarm() restores only what an armed tap changed
        disarm();
    }
}

} // namespace ht
