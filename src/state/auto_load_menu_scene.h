#pragma once
#include "platform/core/engine.h"

namespace ht {

// Start-up: wait a moment of game time, then open the garage.
class AutoLoadMenuScene : public Script {
public:
    Routine LoadMenuScene(float waitTime);

private:
    void onStart() override;
};

} // namespace ht
