#pragma once
// The keys the player drives with. Each bindable control has one key of the player's choice
// (by default the arrows, Space, left Shift and R); WASD and the right Shift stay as second keys
// for as long as no control is bound to them. Escape (back) and F11 (fullscreen) are fixed.
#include <array>
#include <optional>
#include <string>

#include "platform/desktop/input_map.h"

namespace ht {

// The controls a player may bind, in the order the settings list them.
inline constexpr std::array<Control, 7> kBindableControls{Control::Gas,   Control::Brake,     Control::Left,
                                                          Control::Right, Control::Handbrake, Control::Boost,
                                                          Control::Reset};

class KeyBindings {
public:
    // Binds `scancode` to `c` (0, or a key that cannot be bound: its default key again).
    // Unbindable controls are left alone.
    void bind(Control c, int scancode);
    // The key `c` answers to first.
    [[nodiscard]] int key(Control c) const;
    [[nodiscard]] static int defaultKey(Control c);
    [[nodiscard]] std::optional<Control> control(int scancode) const;
    // Escape and F11: not for binding.
    [[nodiscard]] static bool fixedKey(int scancode);

private:
    std::array<int, static_cast<std::size_t>(Control::Count)> bound_{};
};

// A key's name as a player reads it on the keyboard ("Left Shift", "W").
[[nodiscard]] std::string scancodeName(int scancode);

} // namespace ht
