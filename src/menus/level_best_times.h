#pragma once
// The best time and the medal of each level on its button of the level screen, and the medals
// won in each mode on the mode screen. Only records of the levels as their files now read
// count: one set on a course since changed is not this level's.
#include <array>
#include <vector>

#include "gameplay/medals.h"
#include "platform/core/engine.h"

namespace ht {

class Image;
class Text;

// The medal of each level of a mode, by level index (none where there is no record or no
// medal times for the level as it reads now).
[[nodiscard]] std::vector<Medal> levelMedals(Engine& e, int mode);

class LevelBestTimes : public Script {
public:
    std::vector<Text*> labels;       // by level index, one per level button
    std::vector<GameObject*> medals; // by level index: a disc in the button's corner
    std::vector<Text*> medalTexts;   // the disc's letter

private:
    void onStart() override;
};

// The mode screen's count of medals won in one mode: gold, silver, bronze.
class ModeMedals : public Script {
public:
    int mode = 0;
    std::array<Text*, 3> counts{}; // gold, silver, bronze

private:
    void onStart() override;
};

} // namespace ht
