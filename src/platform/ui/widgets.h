#pragma once
// User-interface widgets. Layout is in a virtual 1280×720 canvas: a widget's rectangle is its
// anchor (fraction of the parent rectangle, 0..1), a pixel offset from that anchor, a size
// and a pivot. The desktop door scales the canvas to the window.
#include <functional>
#include <optional>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace ht {

inline constexpr float kCanvasWidth = 1280.0f;
inline constexpr float kCanvasHeight = 720.0f;

class RectTransform : public Component {
public:
    Vec2 anchor{0.5f, 0.5f}; // in the parent rectangle, (0,0) top-left
    Vec2 offset{};           // pixels from the anchor (y down)
    Vec2 size{100, 40};
    Vec2 pivot{0.5f, 0.5f};
    // Local rotation as Euler angles in degrees (pedal tilt uses x or y, spin uses z).
    Vec3 localEuler{};
    // Moves with the object's local position x/y too, so scripts that slide a strip by its
    // local position (the level pages) move the widget.

    // Where the widget goes on a window taller than wide, when a screen lays itself out anew
    // there: the anchor and offset replace the ones above and the widget, with its children,
    // is drawn `scale` times larger about its pivot. A portrait canvas is 1280 units across and
    // far taller than 720, so a screen uses the height to make its widgets larger.
    struct Placement {
        Vec2 anchor{0.5f, 0.5f};
        Vec2 offset{};
        float scale = 1;
        Vec2 size{};         // a new size before the scale (0 x 0: the usual one)
        bool hidden = false; // not there at all (a second way to do what another button does)
    };
    std::optional<Placement> portrait;

    // A popup that holds the screen while it shows: every press anywhere goes to it (nothing
    // behind it takes one, and its shade dims the rest), and it is drawn over everything else.
    bool modal = false;
    // Drawn and reached by the pointer only while true; unlike an inactive object its buttons
    // stay there for the keys and pads (the on-screen driving controls when no finger drives).
    bool shown = true;
    // Drawn only on a window taller than wide (a hint to turn the phone).
    bool onlyUpright = false;
};

// A sprite is a named picture the renderer draws procedurally (icons, panels, stars).
struct Sprite {
    std::string name;
    Colour colour{1, 1, 1, 1};
    bool operator==(const Sprite&) const = default;
};

class Image : public Component {
public:
    enum class Fill { None, Horizontal, Vertical, Radial };
    Sprite sprite;
    Colour colour{1, 1, 1, 1};
    float fillAmount = 1.0f; // 0..1, used when fill != None
    Fill fill = Fill::None;
};

class Text : public Component {
public:
    std::string text;
    float fontSize = 28;
    Colour colour{1, 1, 1, 1};
    enum class Align { Left, Centre, Right } align = Align::Centre;
    // A counter that must not jump sideways (a race clock): when set, every digit is drawn on
    // the same advance, and the line is placed as this pattern would be (e.g. "0:00:00"), so a
    // text shorter than the pattern keeps its first characters where they were.
    std::string steadyPattern;
};

class Slider : public Component {
public:
    [[nodiscard]] float value() const { return value_; }
    // Sets the value (clamped to [minValue, maxValue]) and notifies when it changed.
    void setValue(float v);
    // Sets without notifying (scripts that restore a stored value).
    void setValueWithoutNotify(float v);
    float minValue = 0, maxValue = 1;
    std::function<void(float)> onValueChanged;

private:
    float value_ = 0;
};

// A button. Clicks, presses and releases come from the pointer (desktop), from --press in
// the headless door, or from tests; all three go through these calls.
class Button : public Component {
public:
    std::function<void()> onClick;
    std::function<void()> onPress;   // pointer went down on it (pedals, boost)
    std::function<void()> onRelease; // pointer went up after a press
    bool interactable = true;

    // Only an active, enabled, interactable button reacts.
    bool click();
    bool press();
    bool release();
    [[nodiscard]] bool held() const { return held_; }

private:
    bool held_ = false;
};

// Finds the active button on the object with that name; nullptr if there is none.
Button* findButton(Engine& engine, std::string_view objectName);

} // namespace ht
