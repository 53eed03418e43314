#include "scenes/scenes.h"

namespace ht {

void buildGamePlayScene(Engine& e) { (void)e; }

} // namespace ht
