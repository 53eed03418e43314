#include "scenes/scenes.h"

#include "state/scene_names.h"

namespace ht {

void registerAllScenes(Engine& e) {
    e.registerScene(std::string(scenes::Startup), buildStartupScene);
    e.registerScene(std::string(scenes::CarSelection), buildCarSelectionScene);
    e.registerScene(std::string(scenes::TryRoom), buildTryRoomScene);
    e.registerScene(std::string(scenes::LevelSelection), buildLevelSelectionScene);
    e.registerScene(std::string(scenes::GamePlay), buildGamePlayScene);
    e.registerScene(std::string(scenes::GameOver), buildGameOverScene);
}

} // namespace ht
