#include "scenes/scenes.h"

#include "menus/menu_widgets.h"
#include "state/scene_names.h"

namespace ht {

void registerAllScenes(Engine& e) {
    e.registerScene(std::string(scenes::Startup), buildStartupScene);
    e.registerScene(std::string(scenes::CarSelection), buildCarSelectionScene);
    e.registerScene(std::string(scenes::TryRoom), buildTryRoomScene);
    e.registerScene(std::string(scenes::LevelSelection), buildLevelSelectionScene);
    e.registerScene(std::string(scenes::GamePlay), [](Engine& en) {
        buildGamePlayScene(en);
        // In a level the sound setting is the listener's master volume, as in the menus.
        en.create("SoundSystem").add<soundSystem>();
    });
    e.registerScene(std::string(scenes::GameOver), buildGameOverScene);
    e.registerScene(std::string(scenes::Editor), buildEditorScene);
}

} // namespace ht
