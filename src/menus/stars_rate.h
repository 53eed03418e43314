#pragma once
// The rating popup: a row of stars; four or more lead to the store page, fewer to a thank-you.
// Nothing is stored: the popup neither remembers a rating nor stops asking.
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace ht {

class Stars_rate : public Script {
public:
    static constexpr std::string_view kStorePage = "market://details?id=com.hangtime.stunts";

    std::vector<GameObject*> allstars; // in order from the first star; each carries an Image
    GameObject* okthanks = nullptr;    // offered after three stars or fewer
    GameObject* _continue = nullptr;   // offered after four stars or more
    GameObject* Ratepop = nullptr;

    void ratepopenable();
    void stars_fill(int rateno);
    void Okthanks_();
    void Continue();
};

} // namespace ht
