/*
 * Turns slider and button input into calls to the bound callbacks, storing the new value or held
 * state before the callback runs.
 */
#include "platform/ui/widgets.h"

#include <algorithm>

namespace ht {

void Slider::setValue(float v) {
    v = std::clamp(v, minValue, maxValue);
    // Compared after clamping, so a 0..1 slider already at 1 stays silent on setValue(1.5).
    if (v == value_) return;
    value_ = v;
    if (onValueChanged) onValueChanged(value_);
}

void Slider::setValueWithoutNotify(float v) {
    value_ = std::clamp(v, minValue, maxValue);
}

bool Button::click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    if (onClick) onClick();
    return true;
}

bool Button::press() {
    if (!interactable || !isActiveAndEnabled()) return false;
    held_ = true;
    if (onPress) onPress();
    return true;
}

bool Button::release() {
    // Checks only held_, so a button made non-interactable during a press still gets its
    // onRelease.
    if (!held_) return false;
    held_ = false;
    if (onRelease) onRelease();
    return true;
}

Button* findButton(Engine& engine, std::string_view objectName) {
    GameObject* o = engine.find(objectName);
    return o ? o->get<Button>() : nullptr;
}

} // namespace ht
