#include "platform/desktop/widget_layout.h"

#include <algorithm>
#include <cmath>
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
};

void walk(GameObject& o, const Frame& parent, bool portrait, std::vector<WidgetBox>& out) {
    if (!o.activeSelf()) return;
    Frame mine = parent;
    if (auto* rt = o.get<RectTransform>()) {
        Vec3 lp = o.localPosition();
        Vec3 ls = o.localScale();
        const RectTransform::Placement* turned = portrait && rt->portrait ? &*rt->portrait : nullptr;
        const Vec2 anchor = turned ? turned->anchor : rt->anchor;
        const Vec2 offset = turned ? turned->offset : rt->offset;
        const float grow = turned ? turned->scale : 1.0f;
        // Tilt about x or y shows as a squash of the other axis.
        float sx = grow * ls.x * std::cos(rt->localEuler.y * kDeg2Rad);
        float sy = grow * ls.y * std::cos(rt->localEuler.x * kDeg2Rad);
        Vec2 size = rt->size;
        // A centred rectangle of the whole 1280×720 canvas means "the whole parent": on a
        // wider or taller window it stretches, so what is anchored in it reaches the edges.
        if (rt->anchor == Vec2{0.5f, 0.5f} && rt->pivot == Vec2{0.5f, 0.5f} && rt->offset == Vec2{} &&
            size == Vec2{kCanvasWidth, kCanvasHeight})
            size = parent.size;
        Vec2 at{anchor.x * parent.size.x + offset.x + lp.x, anchor.y * parent.size.y + offset.y - lp.y};
        Vec2 pivot{rt->pivot.x * size.x, rt->pivot.y * size.y};
        mine.toCanvas = parent.toCanvas * Affine2::translate(at) * Affine2::rotate(rt->localEuler.z) *
                        Affine2::scale({sx, sy}) * Affine2::translate({-pivot.x, -pivot.y});
        mine.size = size;
        out.push_back({&o, rt, mine.toCanvas, size});
    }
    for (GameObject* ch : o.children())
        walk(*ch, mine, portrait, out);
}

} // namespace

std::vector<WidgetBox> layoutWidgets(const Engine& engine, Vec2 canvasSize) {
    std::vector<WidgetBox> out;
    Frame canvas{{}, canvasSize};
    const bool portrait = canvasSize.y > canvasSize.x;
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
        walk(*o, canvas, portrait, out);
    return out;
}

int widgetAt(const std::vector<WidgetBox>& boxes, Vec2 p) {
    for (int i = static_cast<int>(boxes.size()) - 1; i >= 0; --i) {
        const WidgetBox& b = boxes[static_cast<std::size_t>(i)];
        GameObject* o = b.object;
        auto on = [](const Component* c) { return c && c->enabled(); };
        // A picture faded out to nothing (a fade screen between shots) is not there to press:
        // it lets the pointer through to what is drawn under it.
        const Image* img = o->get<Image>();
        const bool seen = on(img) && img->colour.a * img->sprite.colour.a > 0.0f;
        const bool catches = seen || on(o->get<Text>()) || on(o->get<Button>()) || on(o->get<Slider>());
        if (catches && b.contains(p)) return i;
    }
    return -1;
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
