/*
 * Builds interface objects in layers: widget creates an object and places it, image and label
 * attach content, and the larger helpers combine these. The portrait functions add a second
 * placement to an object already built and return that same object, so calls can be nested.
 * thumbScale works out how much a small control must grow to reach kThumb.
 */
#include "platform/ui/layout.h"

#include <algorithm>

namespace ht::ui {

GameObject& widget(Engine& e, std::string name, GameObject* parent, const Rect& r) {
    GameObject& o = e.create(std::move(name), parent);
    auto& rt = o.add<RectTransform>();
    rt.anchor = r.anchor;
    rt.offset = r.offset;
    rt.size = r.size;
    return o;
}

Image& image(GameObject& o, std::string sprite, Colour colour) {
    auto& img = o.add<Image>();
    img.sprite = Sprite{std::move(sprite), colour};
    img.colour = colour;
    return img;
}

Text& label(GameObject& o, std::string content, float fontSize, Colour colour) {
    auto& t = o.add<Text>();
    t.text = std::move(content);
    t.fontSize = fontSize;
    t.colour = colour;
    return t;
}

GameObject& picture(Engine& e, std::string name, GameObject* parent, const Rect& r, std::string sprite,
                    Colour colour) {
    GameObject& o = widget(e, std::move(name), parent, r);
    image(o, std::move(sprite), colour);
    return o;
}

GameObject& panel(Engine& e, std::string name, GameObject* parent, const Rect& r, Colour colour) {
    return picture(e, std::move(name), parent, r, "panel", colour);
}

GameObject& text(Engine& e, std::string name, GameObject* parent, const Rect& r, std::string content,
                 float fontSize, Colour colour) {
    GameObject& o = widget(e, std::move(name), parent, r);
    label(o, std::move(content), fontSize, colour);
    return o;
}

GameObject& button(Engine& e, std::string name, GameObject* parent, const Rect& r, std::string caption,
                   std::function<void()> onClick, Colour colour, std::string sprite) {
    // Built before name is moved into picture below, which may leave it empty.
    std::string labelName = name + "Label";
    GameObject& o = picture(e, std::move(name), parent, r, std::move(sprite), colour);
    o.add<Button>().onClick = std::move(onClick);
    if (!caption.empty()) {
        // A button 60 high gets size 30 text, one 59 high gets 22.
        const float fontSize = r.size.y >= 60 ? 30.0f : 22.0f;
        // The label is a child centred on the button with the button's full size; an empty caption
        // creates no label.
        text(e, std::move(labelName), &o, {{0.5f, 0.5f}, {}, r.size}, std::move(caption), fontSize);
    }
    return o;
}

Slider& slider(Engine& e, std::string name, GameObject* parent, const Rect& r) {
    GameObject& o = picture(e, std::move(name), parent, r, "slider_track", palette::kButtonGrey);
    auto& s = o.add<Slider>();
    s.minValue = 0;
    s.maxValue = 1;
    return s;
}

GameObject& inPortrait(GameObject& o, Vec2 anchor, Vec2 offset, float scale) {
    // An object without a RectTransform is returned unchanged.
    if (auto* rt = o.get<RectTransform>()) rt->portrait = RectTransform::Placement{anchor, offset, scale};
    return o;
}

GameObject& inPortrait(GameObject& o, Vec2 anchor, Vec2 offset, float scale, Vec2 size) {
    if (auto* rt = o.get<RectTransform>())
        rt->portrait = RectTransform::Placement{anchor, offset, scale, size};
    return o;
}

GameObject& hiddenInPortrait(GameObject& o) {
    if (auto* rt = o.get<RectTransform>()) {
        // The landscape anchor and offset are copied at call time, so later changes to them do not
        // reach this placement.
        rt->portrait = RectTransform::Placement{rt->anchor, rt->offset, 1};
        rt->portrait->hidden = true;
    }
    return o;
}

float thumbScale(Vec2 size, float parentScale) {
    // The shorter side decides: 100 by 40 under a parent scale of 0.5 gives 20, so the result is
    // kThumb / 20, but never below 1. A zero or negative side yields 1, which avoids dividing by
    // zero.
    const float side = std::min(size.x, size.y) * parentScale;
    return side > 0 ? std::max(1.0f, kThumb / side) : 1.0f;
}

} // namespace ht::ui
