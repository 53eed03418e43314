/*
 * Carries out the choices on the mode screen. Picking a mode shows the loading panel, stores the
 * mode under keys::GameMode and then loads the level selection scene, either through DelayPlay or
 * directly. Nothing here hides the loading panel again.
 */
#include "menus/mode_selection_script.h"

#include "platform/core/show.h"
#include "state/keys.h"
#include "state/mode_names.h"
#include "state/scene_names.h"

namespace ht {

namespace {
using objects::show;
} // namespace

void modeSelectionScript::Ramps() {
    show(LoadingUI, true);
    store(engine()).setInt(keys::GameMode, kModeRamps);
    engine().log(modeName(kModeRamps));
    // DelayPlay needs no argument because the mode is already in the store, so stunts can schedule
    // the same method.
    invoke("DelayPlay", 3.0f, &modeSelectionScript::DelayPlay);
}

void modeSelectionScript::stunts() {
    show(LoadingUI, true);
    store(engine()).setInt(keys::GameMode, kModeStunts);
    engine().log(modeName(kModeStunts));
    invoke("DelayPlay", 3.0f, &modeSelectionScript::DelayPlay);
}

void modeSelectionScript::DelayPlay() {
    engine().loadScene(scenes::LevelSelection);
}

// Stores the same mode as Ramps, but requests the scene within this call instead of scheduling
// DelayPlay.
void modeSelectionScript::freeRoam() {
    show(LoadingUI, true);
    store(engine()).setInt(keys::GameMode, kModeRamps);
    engine().loadScene(scenes::LevelSelection);
    engine().log(modeName(kModeRamps));
}

void modeSelectionScript::Tutorial() {
    show(LoadingUI, true);
    store(engine()).setInt(keys::GameMode, kModeStunts);
    engine().loadScene(scenes::LevelSelection);
    engine().log(modeName(kModeStunts));
}

// Leaves the stored game mode as it was.
void modeSelectionScript::backbutton() {
    show(LoadingUI, true);
    engine().loadScene(scenes::CarSelection);
}

void modeSelectionScript::settings() {
    engine().log("settings");
    show(SettingsUI, true);
}

void modeSelectionScript::backsettings() {
    show(SettingsUI, false);
}

} // namespace ht
