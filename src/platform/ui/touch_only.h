#pragma once
// On-screen controls for a finger: the widget shows while the player drives by touch and hides
// once a key or a pad is used, coming back with the next touch (Input::touchInUse). Hidden, its
// buttons stay where the keys and pads find them.
#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace ht {

class TouchOnly : public Script {
private:
    void onUpdate() override {
        if (auto* rt = gameObject().get<RectTransform>()) rt->shown = engine().input().touchInUse();
    }
};

// Hides its object once it has shown for `seconds` of real time (a hint that has said its piece).
class HideAfter : public Script {
public:
    float seconds = 6;

private:
    void onUpdate() override {
        left_ -= engine().unscaledDeltaTime();
        if (left_ <= 0) gameObject().setActive(false);
    }
    void onShown() override { left_ = seconds; }
    float left_ = 0;
};

} // namespace ht
