/*
 * Starts a coroutine that suspends for one second, then asks the engine for the garage scene.
 */
#include "state/auto_load_menu_scene.h"

#include "state/scene_names.h"

namespace ht {

void AutoLoadMenuScene::onStart() {
    startRoutine(LoadMenuScene(1.0f));
}

Routine AutoLoadMenuScene::LoadMenuScene(float waitTime) {
    co_await seconds(waitTime);
    engine().loadScene(scenes::CarSelection);
}

} // namespace ht
