#pragma once
// A button that must be tapped twice: the first tap only asks ("TAP AGAIN") for a few seconds,
// the second within them acts. For what throws progress away (restarting a race), so a stray
// tap beside the pause button never does it.
#include <functional>
#include <string>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace ht {

class ConfirmTap : public Script {
public:
    Text* caption = nullptr;  // shows `asking` while armed, its own text otherwise
    Image* picture = nullptr; // tinted while armed
    std::string asking = "TAP AGAIN";
    float seconds = 3;         // real seconds (a paused race has no game time)
    std::function<void()> act; // the second tap

    // The button's click: arms, or acts when armed.
    void tap();
    [[nodiscard]] bool armed() const { return left_ > 0; }

private:
    void onUpdate() override;
    void disarm();
    float left_ = 0;
    std::string idleText_;
    Colour idleColour_{}, idleCaption_{};
};

} // namespace ht
