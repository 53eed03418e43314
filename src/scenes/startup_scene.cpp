#include "scenes/scenes.h"
#include "state/auto_load_menu_scene.h"

namespace ht {

// The start-up scene is built once per run, so the two advertising objects that outlive every
// load are made here and nowhere else.
void buildStartupScene(Engine& e) {
    e.create("AutoLoadMenuScene").add<AutoLoadMenuScene>();

    GameObject& ads = e.create("PrimaryAds");
    ads.setTag("ads");
    ads.markPersistent();

    GameObject& backup = e.create("BackupAds");
    backup.setTag("backupads");
    backup.markPersistent();
}

} // namespace ht
