#include "platform/desktop/widget_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace ht {

Affine2 Affine2::inverse() const {
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return {};
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Affine2 Affine2::rotate(float degrees) {
    float r = degrees * kDeg2Rad;
    float cs = std::cos(r), sn = std::sin(r);
    return {cs, -sn, sn, cs, 0, 0};
}

CanvasFrame canvasFor(float w, float h) {
    CanvasFrame f;
    if (w <= 0 || h <= 0) return f;
    f.scale = std::min(w / kCanvasWidth, h / kCanvasHeight);
    f.size = {w / f.scale, h / f.scale};
    return f;
}

bool WidgetBox::contains(Vec2 p) const {
    Vec2 l = toCanvas.inverse().apply(p);
    return l.x >= 0 && l.y >= 0 && l.x <= size.x && l.y <= size.y;
}

std::array<Vec2, 4> WidgetBox::corners() const {
    return {toCanvas.apply({0, 0}), toCanvas.apply({size.x, 0}), toCanvas.apply({size.x, size.y}),
            toCanvas.apply({0, size.y})};
}

namespace {

struct Frame {
    Affine2 toCanvas;
    Vec2 size;
    bool screen = false; // the screen's safe area (the canvas, or a container that fills it)
};

struct Walk {
    bool portrait = false;
    Frame window; // the whole window, for pictures that fill the screen
    std::vector<WidgetBox>& out;
};

void walk(GameObject& o, const Frame& outer, Walk& w) {
    if (!o.activeSelf()) return;
    Frame mine = outer;
    mine.screen = false;
    if (auto* rt = o.get<RectTransform>()) {
        const bool portrait = w.portrait;
        if (!rt->shown || (rt->onlyUpright && !portrait)) return;
        Frame parent = outer;
        Vec3 lp = o.localPosition();
        Vec3 ls = o.localScale();
        const RectTransform::Placement* turned = portrait && rt->portrait ? &*rt->portrait : nullptr;
        if (turned && turned->hidden) return;
        const Vec2 anchor = turned ? turned->anchor : rt->anchor;
        const Vec2 offset = turned ? turned->offset : rt->offset;
        const float grow = turned ? turned->scale : 1.0f;
        // Tilt about x or y shows as a squash of the other axis.
        float sx = grow * ls.x * std::cos(rt->localEuler.y * kDeg2Rad);
        float sy = grow * ls.y * std::cos(rt->localEuler.x * kDeg2Rad);
        Vec2 size = turned && turned->size.x > 0 && turned->size.y > 0 ? turned->size : rt->size;
        // A centred rectangle of the whole 1280×720 canvas means "the whole parent": on a
        // wider or taller window it stretches, so what is anchored in it reaches the edges.
        const bool whole = rt->anchor == Vec2{0.5f, 0.5f} && rt->pivot == Vec2{0.5f, 0.5f} &&
                           rt->offset == Vec2{} && size == Vec2{kCanvasWidth, kCanvasHeight};
        if (whole) {
            // A picture that fills the screen goes under the notch too; a container keeps to the
            // safe area, and so does what is anchored in it.
            if (parent.screen && o.get<Image>()) parent = w.window;
            size = parent.size;
            mine.screen = parent.screen && !turned;
        }
        Vec2 at{anchor.x * parent.size.x + offset.x + lp.x, anchor.y * parent.size.y + offset.y - lp.y};
        Vec2 pivot{rt->pivot.x * size.x, rt->pivot.y * size.y};
        mine.toCanvas = parent.toCanvas * Affine2::translate(at) * Affine2::rotate(rt->localEuler.z) *
                        Affine2::scale({sx, sy}) * Affine2::translate({-pivot.x, -pivot.y});
        mine.size = size;
        w.out.push_back({&o, rt, mine.toCanvas, size});
    } else {
        mine.screen = outer.screen;
    }
    for (GameObject* ch : o.children())
        walk(*ch, mine, w);
}

bool within(const GameObject* o, const GameObject* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

} // namespace

std::optional<SafeArea> parseSafeArea(std::string_view text) {
    float v[4];
    std::string_view rest = text;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = i < 3 ? rest.find(',') : rest.size();
        if (comma == std::string_view::npos) return std::nullopt;
        const std::string part(rest.substr(0, comma));
        char* end = nullptr;
        v[i] = std::strtof(part.c_str(), &end);
        if (part.empty() || end != part.c_str() + part.size() || !std::isfinite(v[i]) || v[i] < 0)
            return std::nullopt;
        rest = i < 3 ? rest.substr(comma + 1) : std::string_view{};
    }
    return SafeArea{v[0], v[1], v[2], v[3]};
}

std::vector<WidgetBox> layoutWidgets(const Engine& engine, Vec2 canvasSize, const SafeArea& safe) {
    std::vector<WidgetBox> out;
    // Never more inset than leaves half the window on either axis.
    const float l = std::min(safe.left, canvasSize.x * 0.25f), r = std::min(safe.right, canvasSize.x * 0.25f);
    const float t = std::min(safe.top, canvasSize.y * 0.25f), b = std::min(safe.bottom, canvasSize.y * 0.25f);
    Frame canvas{Affine2::translate({l, t}), {canvasSize.x - l - r, canvasSize.y - t - b}, true};
    Walk w{canvasSize.y > canvasSize.x, Frame{{}, canvasSize, false}, out};
    // Only the trees that hold a shown widget are walked, as the roots were made (ids follow
    // creation order): a level's world is thousands of objects with none.
    std::vector<GameObject*> roots;
    for (const RectTransform* rt : engine.findComponents<RectTransform>()) {
        GameObject* root = &rt->gameObject();
        while (root->parent())
            root = root->parent();
        if (roots.empty() || roots.back() != root) roots.push_back(root);
    }
    std::sort(roots.begin(), roots.end(),
              [](const GameObject* a, const GameObject* b) { return a->id() < b->id(); });
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    for (GameObject* o : roots)
        walk(*o, canvas, w);
    return out;
}

int modalBox(const std::vector<WidgetBox>& boxes) {
    for (int i = static_cast<int>(boxes.size()) - 1; i >= 0; --i)
        if (boxes[static_cast<std::size_t>(i)].rect->modal) return i;
    return -1;
}

const GameObject* shownModal(const Engine& engine) {
    const GameObject* top = nullptr;
    for (const RectTransform* rt : engine.findComponents<RectTransform>()) {
        if (!rt->modal || !rt->shown) continue;
        const GameObject& o = rt->gameObject();
        if (o.activeInHierarchy() && (!top || o.id() > top->id())) top = &o;
    }
    return top;
}

bool reachable(const GameObject& o, const GameObject* modal) {
    return !modal || within(&o, modal);
}

int widgetAt(const std::vector<WidgetBox>& boxes, Vec2 p) {
    const int modal = modalBox(boxes);
    const GameObject* holder = modal >= 0 ? boxes[static_cast<std::size_t>(modal)].object : nullptr;
    for (int i = static_cast<int>(boxes.size()) - 1; i >= 0; --i) {
        const WidgetBox& b = boxes[static_cast<std::size_t>(i)];
        GameObject* o = b.object;
        if (!reachable(*o, holder)) continue;
        auto on = [](const Component* c) { return c && c->enabled(); };
        // A picture faded out to nothing (a fade screen between shots) is not there to press:
        // it lets the pointer through to what is drawn under it.
        const Image* img = o->get<Image>();
        const bool seen = on(img) && img->colour.a * img->sprite.colour.a > 0.0f;
        const bool catches = seen || on(o->get<Text>()) || on(o->get<Button>()) || on(o->get<Slider>());
        if (catches && b.contains(p)) return i;
    }
    // Outside the popup the press is the popup's: it goes nowhere (and turns no camera).
    return modal;
}

int hitTest(const std::vector<WidgetBox>& boxes, Vec2 p) {
    const int i = widgetAt(boxes, p);
    if (i < 0) return -1;
    // Bubble up to the nearest button or slider, as a label on a button presses the button.
    for (GameObject* up = boxes[static_cast<std::size_t>(i)].object; up; up = up->parent()) {
        if (up->get<Button>() || up->get<Slider>()) {
            for (int j = i; j >= 0; --j)
                if (boxes[static_cast<std::size_t>(j)].object == up) return j;
            return -1;
        }
    }
    return -1;
}

} // namespace ht
