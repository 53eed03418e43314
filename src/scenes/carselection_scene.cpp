#include "scenes/scenes.h"

namespace ht {

void buildCarSelectionScene(Engine& e) { (void)e; }

} // namespace ht
