#pragma once
// One builder per scene. Each creates the scene's objects, sets the scripts' fields from
// content/ and binds the buttons.
#include "platform/core/engine.h"

namespace ht {

void buildStartupScene(Engine& e);
void buildCarSelectionScene(Engine& e);
void buildTryRoomScene(Engine& e);
void buildLevelSelectionScene(Engine& e);
void buildGamePlayScene(Engine& e);
void buildGameOverScene(Engine& e);
void buildEditorScene(Engine& e);

// Registers all six scenes (and the object templates) with the engine.
void registerAllScenes(Engine& e);

} // namespace ht
