#include "platform/desktop/render_scale.h"

#include <algorithm>

namespace ht {

void RenderScale::frameTook(double seconds) {
    recent_.push_back(seconds);
    if (static_cast<int>(recent_.size()) < kWindow) return;
    // The median: a single hitch (a shader built, a scene loaded) decides nothing.
    std::nth_element(recent_.begin(), recent_.begin() + kWindow / 2, recent_.end());
    const double typical = recent_[kWindow / 2];
    recent_.clear();
    const int last = static_cast<int>(kSteps.size()) - 1;
    if (before_) {
        const double was = *before_;
        before_.reset();
        if (typical > was * 0.92) {
            --step_;
            holdOff_ = nextHoldOff_;
            nextHoldOff_ = std::min(nextHoldOff_ * 2, 640);
            return;
        }
    }
    if (holdOff_ > 0) --holdOff_;
    if (typical > budget_ * 1.15 && step_ < last && holdOff_ == 0) {
        ++step_;
        before_ = typical;
    } else if (step_ > 0) {
        // Up only when the frame would keep its budget even if all of it grew with the pixels.
        const double grow = static_cast<double>(kSteps[static_cast<std::size_t>(step_ - 1)] /
                                                kSteps[static_cast<std::size_t>(step_)]);
        if (typical * grow * grow < budget_ * 0.85) --step_;
    }
}

} // namespace ht
