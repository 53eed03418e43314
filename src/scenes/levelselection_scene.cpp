#include "scenes/scenes.h"

namespace ht {

void buildLevelSelectionScene(Engine& e) { (void)e; }

} // namespace ht
