#pragma once
// The pause in a race. The pause button rides with the driving controls, so it shows from GO
// to the finish; pressing it (or Escape, or the window losing focus) stops the game's clock and
// opens a panel to resume, start the level again or go back to the garage. Leaving the race by
// any way while paused gives the clock back, so no other screen starts frozen.
#include "platform/core/engine.h"

namespace ht {

class GamePlayScript;

class RacePause : public Script {
public:
    GameObject* panel = nullptr;  // hidden until paused
    GameObject* button = nullptr; // the pause button
    GamePlayScript* level = nullptr;

    void pause();
    void resume();
    void restartLevel();
    void home();
    [[nodiscard]] bool paused() const { return paused_; }

private:
    void onDestroy() override;

    bool paused_ = false;
};

} // namespace ht
