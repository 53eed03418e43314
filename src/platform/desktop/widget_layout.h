#pragma once
// Where each widget sits: the rectangles of the 1280×720 canvas resolved through their
// parents, with rotation and scale, and the canvas fitted to a window of any size. Pure
// arithmetic, shared by the drawing, the pointer hit test and the tests.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace ht {

// x' = a·x + c·y + tx, y' = b·x + d·y + ty
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    [[nodiscard]] Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    [[nodiscard]] Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    // Identity when the map is degenerate (a widget squashed to nothing).
    [[nodiscard]] Affine2 inverse() const;
    static Affine2 translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2 scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    // Counter-clockwise on screen for positive degrees (the canvas has y down).
    static Affine2 rotate(float degrees);
};

// The canvas on a window: the canvas keeps its 1280×720 units along the tighter window side
// and grows along the other, so anchored widgets stay at their edges on any aspect ratio.
struct CanvasFrame {
    float scale = 1;                        // window pixels per canvas unit
    Vec2 size{kCanvasWidth, kCanvasHeight}; // canvas units covering the window
    [[nodiscard]] Vec2 toPixels(Vec2 canvas) const { return canvas * scale; }
    [[nodiscard]] Vec2 toCanvas(Vec2 pixels) const { return pixels * (1.0f / scale); }
};
[[nodiscard]] CanvasFrame canvasFor(float windowWidth, float windowHeight);

// Window edges that anchored widgets keep out of (a phone's notch, rounded corners, the home
// bar), in window pixels, or in canvas units once divided by the frame's scale.
struct SafeArea {
    float left = 0, top = 0, right = 0, bottom = 0;
    [[nodiscard]] SafeArea scaled(float k) const { return {left * k, top * k, right * k, bottom * k}; }
    bool operator==(const SafeArea&) const = default;
};
// "l,t,r,b" (four numbers of pixels, none negative), as HT_SAFE_AREA gives them; nullopt when
// the text is not that.
[[nodiscard]] std::optional<SafeArea> parseSafeArea(std::string_view text);

struct WidgetBox {
    GameObject* object = nullptr;
    RectTransform* rect = nullptr;
    Affine2 toCanvas; // the widget's own space (0,0 top-left .. size) to canvas units
    Vec2 size;
    [[nodiscard]] bool contains(Vec2 canvasPoint) const;
    [[nodiscard]] std::array<Vec2, 4> corners() const; // canvas units: TL, TR, BR, BL
};

// Active widgets in drawing order: parents before children, siblings in creation order. A
// widget's parent rectangle is that of its nearest ancestor with a RectTransform, or the canvas.
// On a canvas taller than wide, a widget with a portrait placement sits and grows as it says.
// Widgets are anchored inside the safe area (canvas units): a screen-wide container shrinks
// to it, while a picture that fills the screen (a backdrop, a shade, the loading screen) still
// reaches the window's edges. Hidden widgets (RectTransform::shown false) are left out with
// their children.
[[nodiscard]] std::vector<WidgetBox> layoutWidgets(const Engine& engine, Vec2 canvasSize,
                                                   const SafeArea& safe = {});

// The popup that holds the screen (the last shown modal widget of `boxes`), or -1.
[[nodiscard]] int modalBox(const std::vector<WidgetBox>& boxes);
// The shown modal popup of the engine's objects, the last made when more than one shows; for
// the keys and pads, which have no layout to hand.
[[nodiscard]] const GameObject* shownModal(const Engine& engine);
// Whether `o` may take a press while `modal` (nullptr: none) holds the screen.
[[nodiscard]] bool reachable(const GameObject& o, const GameObject* modal);

// The topmost widget that catches a pointer at `canvasPoint` (an image that shows, a text, a
// button or a slider), or -1 when the pointer is on the open 3D view. While a modal popup
// shows, only it and what is in it catch the pointer, and it catches it anywhere.
[[nodiscard]] int widgetAt(const std::vector<WidgetBox>& boxes, Vec2 canvasPoint);

// The button or slider that a pointer at `canvasPoint` reaches: the topmost image, text,
// button or slider under it, or its nearest ancestor carrying a button or slider. A panel over
// a button therefore catches the pointer. Returns the index into `boxes`, or -1.
[[nodiscard]] int hitTest(const std::vector<WidgetBox>& boxes, Vec2 canvasPoint);

} // namespace ht
