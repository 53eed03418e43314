#pragma once
// The best time of each level on its button of the level screen.
#include <vector>

#include "platform/core/engine.h"

namespace ht {

class Text;

class LevelBestTimes : public Script {
public:
    std::vector<Text*> labels; // by level index, one per level button

private:
    void onStart() override;
};

} // namespace ht
