#include <string>

#include "ads/backupadsdisplay1.h"
#include "ads/backupadsdisplay2.h"
#include "ads/primary_ads_script.h"
#include "scenes/scenes.h"
#include "state/auto_load_menu_scene.h"

namespace ht {

// The start-up scene is built once per run, so the two advertising objects that outlive every
// load are made here and nowhere else.
void buildStartupScene(Engine& e) {
    e.create("AutoLoadMenuScene").add<AutoLoadMenuScene>();

    GameObject& ads = e.create("PrimaryAds");
    ads.setTag(std::string(kAdsTag));
    ads.markPersistent();
    ads.add<PrimaryAdsScript>();

    GameObject& backup = e.create("BackupAds");
    backup.setTag(std::string(kBackupAdsTag));
    backup.markPersistent();
    backup.add<backupadsdisplay1>().lowmem = false;
    backup.add<backupadsdisplay2>();
}

} // namespace ht
