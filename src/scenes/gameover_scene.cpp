#include "scenes/scenes.h"

namespace ht {

void buildGameOverScene(Engine& e) { (void)e; }

} // namespace ht
