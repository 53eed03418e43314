#pragma once
// Small helpers the scene builders use to lay out screens: a widget object with its rectangle,
// a panel, a label, an image, a button with a caption. They only create objects and set what
// they look like; behaviour is bound by the caller.
#include <functional>
#include <string>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace ht::ui {

// Colours shared by the menu screens, so every screen reads as one game.
namespace palette {
inline constexpr Colour kBackdrop{0.08f, 0.10f, 0.16f, 1};
inline constexpr Colour kPanel{0.13f, 0.16f, 0.25f, 0.94f};
inline constexpr Colour kPanelEdge{0.95f, 0.62f, 0.10f, 1};
inline constexpr Colour kButton{0.96f, 0.55f, 0.08f, 1};
inline constexpr Colour kButtonGreen{0.20f, 0.72f, 0.30f, 1};
inline constexpr Colour kButtonBlue{0.18f, 0.45f, 0.85f, 1};
inline constexpr Colour kButtonRed{0.82f, 0.20f, 0.18f, 1};
inline constexpr Colour kButtonGrey{0.40f, 0.42f, 0.48f, 1};
inline constexpr Colour kText{1, 1, 1, 1};
inline constexpr Colour kTextDim{0.75f, 0.78f, 0.85f, 1};
inline constexpr Colour kGold{1.0f, 0.82f, 0.20f, 1};
inline constexpr Colour kShade{0, 0, 0, 0.65f};
} // namespace palette

// A rectangle in the parent's rectangle: anchor as a fraction (0,0 top-left), offset in canvas
// pixels from it (y down), size in pixels; the pivot is the rectangle's centre.
struct Rect {
    Vec2 anchor{0.5f, 0.5f};
    Vec2 offset{};
    Vec2 size{100, 40};
};
// A rectangle of the given size centred at (x, y) pixels from the parent's centre.
[[nodiscard]] constexpr Rect centred(float x, float y, float w, float h) {
    return {{0.5f, 0.5f}, {x, y}, {w, h}};
}
// The whole parent.
[[nodiscard]] constexpr Rect fill() {
    return {{0.5f, 0.5f}, {0, 0}, {kCanvasWidth, kCanvasHeight}};
}

GameObject& widget(Engine& e, std::string name, GameObject* parent, const Rect& r);
Image& image(GameObject& o, std::string sprite, Colour colour);
Text& label(GameObject& o, std::string text, float fontSize = 28, Colour colour = palette::kText);

// An object with an image, created under `parent`.
GameObject& picture(Engine& e, std::string name, GameObject* parent, const Rect& r, std::string sprite,
                    Colour colour);
// A panel: a picture with the "panel" sprite.
GameObject& panel(Engine& e, std::string name, GameObject* parent, const Rect& r,
                  Colour colour = palette::kPanel);
// A text object.
GameObject& text(Engine& e, std::string name, GameObject* parent, const Rect& r, std::string content,
                 float fontSize = 28, Colour colour = palette::kText);
// A button: image, Button bound to `onClick`, and a caption on a child object "<name>Label".
GameObject& button(Engine& e, std::string name, GameObject* parent, const Rect& r, std::string caption,
                   std::function<void()> onClick, Colour colour = palette::kButton,
                   std::string sprite = "button");
// A horizontal slider with a track picture; the caller binds onValueChanged.
Slider& slider(Engine& e, std::string name, GameObject* parent, const Rect& r);

// Where the widget `o` goes on a window taller than wide: `anchor` and `offset` as in a Rect,
// drawn `scale` times larger with its children (see RectTransform::portrait).
GameObject& inPortrait(GameObject& o, Vec2 anchor, Vec2 offset, float scale);
// Left out on a window taller than wide.
GameObject& hiddenInPortrait(GameObject& o);
// The same with a size of its own there (a panel that stacks its rows instead of lining them up).
GameObject& inPortrait(GameObject& o, Vec2 anchor, Vec2 offset, float scale, Vec2 size);
// Canvas units a button's shorter side spans on a window taller than wide, so that a thumb
// finds it (9 mm on a 5-inch 720x1280 phone, more than 44 CSS pixels on a 390x844 one).
inline constexpr float kThumb = 192;
// The scale that makes a widget of `size`, inside parents grown `parentScale` times, a thumb's
// size (never smaller than it is).
[[nodiscard]] float thumbScale(Vec2 size, float parentScale = 1);

} // namespace ht::ui
