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

} // namespace ht
