/*
 * Collects input in next_ while scripts read cur_, which changes only when publish() copies the
 * pending state over.
 */
#include "platform/core/input.h"

namespace ht {

float Input::axis(std::string_view name) const {
    if (name == "Mouse X") return cur_.mouseX;
    if (name == "Mouse Y") return cur_.mouseY;
    if (name == "Mouse ScrollWheel") return cur_.scroll;
    return 0.0f;
}

void Input::setKey(Key k, bool held) {
    // A key pressed and released before publish() still reads as down.
    if (held && !next_.keys[idx(k)]) next_.keysDown[idx(k)] = true;
    next_.keys[idx(k)] = held;
}

void Input::publish() {
    cur_ = next_;
    next_.mouseX = next_.mouseY = next_.scroll = 0;
    next_.keysDown.fill(false);
}

} // namespace ht
