/*
 * Polls the stunt tracker once a frame, puts its total and newest event on screen, and fades the
 * event out again.
 */
#include "gameplay/stunt_hud.h"

#include <algorithm>

#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"

namespace ht {

void StuntHud::onLateUpdate() {
    const StuntTracker* t = source ? source() : nullptr;
    if (!t) return;
    if (t->total() != shownTotal_) {
        shownTotal_ = t->total();
        if (total) total->text = "STUNTS " + std::to_string(shownTotal_);
    }
    const auto& events = t->events();
    if (events.size() > seen_) {
        // Taking the whole count skips to the newest event: of several scored by one landing, only
        // the last is shown and logged.
        seen_ = events.size();
        const StuntEvent& last = events.back();
        engine().log("stunt: " + last.name + " +" + std::to_string(last.points) + " (total " +
                     std::to_string(t->total()) + ")");
        age_ = 0;
        const bool crashed = last.points == 0;
        if (popup) {
            popup->text = crashed ? last.name : last.name + "  +" + std::to_string(last.points);
            popup->colour = crashed ? ui::palette::kButtonRed : ui::palette::kGold;
        }
        if (combo)
            combo->text =
                last.combo >= 2
                    ? "COMBO x" + std::to_string(std::min(last.combo, StuntTracker::kMaxComboFactor))
                    : "";
    } else {
        age_ += engine().deltaTime();
    }
    // Shown whole, then faded out.
    const float alpha = std::clamp((kPopupSeconds - age_) / kFadeSeconds, 0.0f, 1.0f);
    // Alpha is 1 up to 1.7 s, 0.5 at 1.95 s and 0 from 2.2 s on. It is set after the colour above,
    // which would otherwise replace it.
    if (popup) popup->colour.a = alpha;
    if (combo) combo->colour.a = alpha;
}

} // namespace ht
