#pragma once
// Follows the running level's intro from outside and names each step as it is reached: the
// shot on screen, a skip, each countdown object, and the start of the race with the opponents
// that drive. The headless door prints these beside its scene changes, so a run's transcript
// shows the intro without the game writing anything extra to its own debug log.
#include <functional>
#include <string>

#include "gameplay/intro.h"
#include "platform/core/weak.h"

namespace ht {

class IntroWatch {
public:
    using Say = std::function<void(const std::string&)>;

    // Looks at the intro between frames (after a frame, or after a button press); calls `say`
    // once for every step reached since the last look. A new level's intro starts it afresh.
    void afterFrame(const Say& say);

private:
    Weak<startingGame> intro_;
    int shot_ = 0; // 1..3 the shot camera last named, 0 none
    bool skipped_ = false;
    const GameObject* count_ = nullptr; // the countdown object last named
    bool raceOn_ = false;
};

} // namespace ht
