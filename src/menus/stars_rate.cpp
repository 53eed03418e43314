#include "menus/stars_rate.h"

#include <algorithm>

#include "platform/core/show.h"
#include "platform/device/device.h"
#include "platform/ui/widgets.h"

namespace ht {

namespace {
using objects::show;
void light(GameObject* star, bool on) {
    if (!star) return;
    if (auto* img = star->get<Image>()) img->setEnabled(on);
}
} // namespace

void Stars_rate::ratepopenable() {
    show(Ratepop, true);
}

void Stars_rate::stars_fill(int rateno) {
    for (GameObject* star : allstars)
        light(star, false);
    // A rating past the last star lights every star there is; nothing reads past the row.
    const int last = std::min(rateno, static_cast<int>(allstars.size()) - 1);
    for (int k = 0; k <= last; ++k)
        light(allstars[static_cast<std::size_t>(k)], true);
    const bool high = rateno > 2;
    show(okthanks, !high);
    show(_continue, high);
}

void Stars_rate::Okthanks_() {
    show(Ratepop, false);
}

void Stars_rate::Continue() {
    show(Ratepop, false);
    device(engine()).openURL(kStorePage);
}

} // namespace ht
