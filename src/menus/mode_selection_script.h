#pragma once
// The mode screen ("Try Room"): Ramps or Stunts, then on to the level screen.
#include "platform/core/engine.h"

namespace ht {

class modeSelectionScript : public Script {
public:
    GameObject* SettingsUI = nullptr;
    GameObject* LoadingUI = nullptr;

    void Ramps();
    void stunts();
    void DelayPlay();
    void freeRoam();
    void Tutorial();
    void backbutton();
    void settings();
    void backsettings();
};

} // namespace ht
