#pragma once
// Input as the scripts see it. Doors (desktop, headless, tests) write the next frame's state;
// the engine publishes it at the input phase of the frame.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ht {

enum class Key : std::uint8_t {
    R,
    Escape,
    Space,
    Left,
    Right,
    Up,
    Down,
    W,
    A,
    S,
    D,
    Shift,
    F11,
    Return,
    Count
};

class Input {
public:
    // --- read by scripts ---
    [[nodiscard]] bool pointerHeld() const { return cur_.pointer; }
    [[nodiscard]] bool keyHeld(Key k) const { return cur_.keys[idx(k)]; }
    // Went down during this frame.
    [[nodiscard]] bool keyDown(Key k) const { return cur_.keysDown[idx(k)]; }
    // "Mouse X", "Mouse Y", "Mouse ScrollWheel"; anything else reads 0.
    [[nodiscard]] float axis(std::string_view name) const;
    [[nodiscard]] float pointerX() const { return cur_.px; }
    [[nodiscard]] float pointerY() const { return cur_.py; }
    // Whether the player drives by touch: the last driving input was a finger (or the device
    // is a touch screen and no key or pad has been used yet). The on-screen driving controls
    // show only then. True until a door says otherwise (the headless door, tests).
    [[nodiscard]] bool touchInUse() const { return touchInUse_; }

    // --- written by doors ---
    void setPointer(bool held) { next_.pointer = held; }
    void setPointerPosition(float x, float y) {
        next_.px = x;
        next_.py = y;
    }
    void addMouseDelta(float dx, float dy) {
        next_.mouseX += dx;
        next_.mouseY += dy;
    }
    // Forgets the motion gathered so far for the next frame (a press starts a drag from there).
    void dropMouseDelta() { next_.mouseX = next_.mouseY = 0; }
    void addScroll(float s) { next_.scroll += s; }
    void setKey(Key k, bool held);
    void setTouchInUse(bool touch) { touchInUse_ = touch; }

    // --- a settings screen binding a key: the next key pressed goes to it, not to the game ---
    // The catcher gets the key's code (0: the player gave up, with Escape) and its name.
    using KeyCatcher = std::function<void(int code, const std::string& name)>;
    void catchNextKey(KeyCatcher catcher) { catcher_ = std::move(catcher); }
    [[nodiscard]] bool catchingKey() const { return static_cast<bool>(catcher_); }
    // Door: hands a key to the catcher; false when none waits.
    bool deliverKey(int code, const std::string& name) {
        if (!catcher_) return false;
        KeyCatcher c = std::move(catcher_);
        catcher_ = nullptr;
        c(code, name);
        return true;
    }
    // The name of the key bound to the bindable control number `control` (the settings' order:
    // gas, brake, left, right, handbrake, boost, reset), `code` as stored (0: its default key),
    // as the door knows keys (just the number without a door).
    [[nodiscard]] std::string keyName(int code, int control) const {
        return namer_ ? namer_(code, control) : "KEY " + std::to_string(code);
    }
    void setKeyNamer(std::function<std::string(int code, int control)> namer) { namer_ = std::move(namer); }

    // Engine: make the pending state current; per-frame edges and deltas start again.
    void publish();

private:
    static constexpr std::size_t idx(Key k) { return static_cast<std::size_t>(k); }
    struct State {
        bool pointer = false;
        float px = 0, py = 0;
        float mouseX = 0, mouseY = 0, scroll = 0;
        std::array<bool, static_cast<std::size_t>(Key::Count)> keys{};
        std::array<bool, static_cast<std::size_t>(Key::Count)> keysDown{};
    };
    State cur_, next_;
    bool touchInUse_ = true;
    KeyCatcher catcher_;
    std::function<std::string(int, int)> namer_;
};

} // namespace ht
