// Used only while the game is linked without its intro sequence: the race starts as soon as
// the level is set up. A build with the intro links the intro's own definition instead (this
// one is weak and sits alone in its file, so the linker never prefers it).
#include "gameplay/race_standings.h"
#include "scenes/gameplay_scene.h"

namespace ht {

namespace {
// Runs in the first frame, after the level controller's start has filled the opponent list.
class StartRaceAtOnce : public Script {
public:
    AICarsEnable* list = nullptr;
    GameObject* controls = nullptr;

private:
    void onUpdate() override {
        if (list) list->CarsEnable();
        if (controls) controls->setActive(true);
        setEnabled(false);
    }
};
} // namespace

__attribute__((weak)) void addGamePlayIntro(Engine& e, GamePlaySceneParts& parts) {
    auto& starter = e.create("RaceStart").add<StartRaceAtOnce>();
    starter.list = parts.aiCars;
    starter.controls = parts.controllerUI;
}

} // namespace ht
