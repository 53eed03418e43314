/*
 * Keeps the player's key for each bindable control and answers lookups both ways. bound_ stores 0
 * for "use the default", which key() resolves, and control() searches through key() before falling
 * back on the fixed table in controlForScancode.
 */
#include "platform/desktop/key_bindings.h"

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include <algorithm>

namespace ht {

namespace {
bool bindable(Control c) {
    return std::find(kBindableControls.begin(), kBindableControls.end(), c) != kBindableControls.end();
}
} // namespace

void KeyBindings::bind(Control c, int scancode) {
    if (!bindable(c)) return;
    // Escape and F11 are refused, so they keep their fixed meaning whatever is stored.
    const bool usable = scancode > 0 && scancode < SDL_NUM_SCANCODES && !fixedKey(scancode);
    bound_[static_cast<std::size_t>(c)] = usable ? scancode : 0; // a bad stored value: the default
}

int KeyBindings::defaultKey(Control c) {
    switch (c) {
    case Control::Gas:
        return SDL_SCANCODE_UP;
    case Control::Brake:
        return SDL_SCANCODE_DOWN;
    case Control::Left:
        return SDL_SCANCODE_LEFT;
    case Control::Right:
        return SDL_SCANCODE_RIGHT;
    case Control::Handbrake:
        return SDL_SCANCODE_SPACE;
    case Control::Boost:
        return SDL_SCANCODE_LSHIFT;
    case Control::Reset:
        return SDL_SCANCODE_R;
    default:
        return 0;
    }
}

int KeyBindings::key(Control c) const {
    const int k = bound_[static_cast<std::size_t>(c)];
    return k > 0 ? k : defaultKey(c);
}

bool KeyBindings::fixedKey(int scancode) {
    return scancode == SDL_SCANCODE_ESCAPE || scancode == SDL_SCANCODE_F11;
}

// With Gas bound to I, Up gives nothing because it is Gas's default, while an unbound W still
// gives Gas. If two controls share a key, the first in kBindableControls wins.
std::optional<Control> KeyBindings::control(int scancode) const {
    if (scancode <= 0) return std::nullopt;
    if (fixedKey(scancode)) return controlForScancode(scancode);
    for (Control c : kBindableControls)
        if (key(c) == scancode) return c;
    // A second key (WASD, right Shift) while nothing is bound to it, and a default key the
    // player moved elsewhere no longer drives.
    const auto fallback = controlForScancode(scancode);
    if (!fallback) return std::nullopt;
    for (Control c : kBindableControls)
        if (defaultKey(c) == scancode) return std::nullopt;
    return fallback;
}

std::string scancodeName(int scancode) {
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return "?";
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    // SDL returns an empty string for a key without a name, so the number is shown instead.
    return name && *name ? std::string(name) : "KEY " + std::to_string(scancode);
}

} // namespace ht
