#include "scenes/scenes.h"

namespace ht {

void buildTryRoomScene(Engine& e) { (void)e; }

} // namespace ht
