/*
 * Sets up the chosen level and car when the scene starts, moves the pedal animations each frame
 * and ends the level once. onStart publishes the instance through gps, then shows what the store
 * names and passes the opponents and the player's car on to the opponent list and the standings.
 * Both endings here go through claimOutcome, so the first one alone writes the result to the store
 * and schedules Gameoverscene, which lets a test drive take over before it loads the game over
 * scene.
 */
#include "gameplay/gameplay_script.h"

#include <algorithm>
#include <string>

#include "ads/primary_ads_script.h"
#include "gameplay/race_standings.h"
#include "gameplay/tags.h"
#include "gameplay/test_drive.h"
#include "platform/anim/animator.h"
#include "platform/core/show.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {

Weak<GamePlayScript> GamePlayScript::gps;

namespace {
constexpr float kPedalStep = 0.25f;
constexpr float kResultsDelay = 3.0f;
constexpr const char* kGameoverscene = "Gameoverscene";

using objects::show;
void hideAll(const std::vector<GameObject*>& list) {
    for (GameObject* o : list)
        show(o, false);
}
} // namespace

int GamePlayScript::levelIndexFor(int stored, std::size_t count) {
    if (count == 0) return -1;
    // With 10 levels, a stored 10 or -1 both give 9.
    if (stored < 0 || static_cast<std::size_t>(stored) >= count) return static_cast<int>(count) - 1;
    return stored;
}

int GamePlayScript::carIndexFor(int stored, std::size_t count) {
    if (count == 0) return -1;
    if (stored < 0 || static_cast<std::size_t>(stored) >= count) return 0;
    return stored;
}

void GamePlayScript::onStart() {
    gps = this;
    falldowncount = 0;
    SelectedLevel();
    selectedCar();
}

void GamePlayScript::SelectedLevel() {
    hideAll(Levels_Stunts);
    hideAll(Levels_Ramps);
    hideAll(Levels_Ramps_navmesh);
    hideAll(Levels_Stunts_navmesh);

    ProgressStore& s = store(engine());
    // Any stored mode other than kModeRamps counts as stunts, and the three lists below must come
    // from the same mode because one index serves them all.
    const bool stunts = s.getInt(keys::GameMode) != kModeRamps;
    const auto& layouts = stunts ? Levels_Stunts : Levels_Ramps;
    const auto& navmeshes = stunts ? Levels_Stunts_navmesh : Levels_Ramps_navmesh;
    const auto& opponents = stunts ? Stuntsopnentcars : Rampsopnentcars;

    const int k = levelIndexFor(s.getInt(keys::LevelSelected), layouts.size());
    if (k < 0) return;
    // `layouts` refers to the member array, so the entry that buildLevel fills in is seen by the
    // show() that follows.
    if (!layouts[static_cast<std::size_t>(k)] && buildLevel) buildLevel(stunts ? 1 : 0, k);
    show(layouts[static_cast<std::size_t>(k)], true);
    // The navmesh and opponent arrays may be shorter than the layouts, so the index is checked
    // against each of them separately.
    if (static_cast<std::size_t>(k) < navmeshes.size()) show(navmeshes[static_cast<std::size_t>(k)], true);

    if (!GoUI || static_cast<std::size_t>(k) >= opponents.size()) return;
    if (auto* list = GoUI->get<AICarsEnable>()) {
        // Only the first two slots belong to the level's opponents; a longer list keeps its
        // further entries.
        if (list->AICars.size() < 2) list->AICars.resize(2, nullptr);
        list->AICars[0] = opponents[static_cast<std::size_t>(k)].Car1;
        list->AICars[1] = opponents[static_cast<std::size_t>(k)].car2;
    }
}

void GamePlayScript::selectedCar() {
    hideAll(cars);
    hideAll(Displaycars);
    const int c = carIndexFor(store(engine()).getInt(keys::SelectedCar), cars.size());
    if (c < 0) return;
    const auto ci = static_cast<std::size_t>(c);
    if (!cars[ci] && buildCar) buildCar(c);
    if (ci < Displaycars.size()) show(Displaycars[ci], true);
    engine().log(std::to_string(c));
    show(cars[ci], true);

    GameObject* pd = engine().findWithTag(tags::PD);
    if (!pd || !cars[ci]) return;
    if (auto* standings = pd->get<positiondisplay>()) standings->playercar = cars[ci]->get<AiCarUIdisplay>();
}

void GamePlayScript::accel_down() {
    _Acceleration = true;
    _Brake = false;
}

void GamePlayScript::brake_down() {
    _Acceleration = false;
    _Brake = true;
}

void GamePlayScript::Brake_Accel_Release() {
    _Acceleration = false;
    _Brake = false;
}

void GamePlayScript::onUpdate() {
    // A pedal goes from 0 to 1 in four frames, whatever the frame time. While one pedal is held
    // the other keeps its value; both spring back only once neither is held.
    if (_Acceleration && !_Brake) {
        if (animaccelval < 1.0f) animaccelval += kPedalStep;
    } else if (_Brake && !_Acceleration) {
        if (animBrakeval < 1.0f) animBrakeval += kPedalStep;
    } else if (!_Acceleration && !_Brake) {
        // The accelerator springs back twice as fast as it goes down.
        if (animaccelval > 0) {
            animaccelval = std::max(animaccelval - kPedalStep, 0.0f);
            if (animaccelval > 0) animaccelval = std::max(animaccelval - kPedalStep, 0.0f);
        }
        // From 1 the brake takes four frames to reach 0, where the accelerator takes two (0.5,
        // then 0).
        if (animBrakeval > 0) animBrakeval = std::max(animBrakeval - kPedalStep, 0.0f);
    }
    scrubPedal(Anim_Accel, animaccelval);
    scrubPedal(Anim_Brake, animBrakeval);
}

void GamePlayScript::scrubPedal(GameObject* pedal, float t) {
    if (!pedal) return;
    if (auto* anim = pedal->get<Animator>()) anim->play("Anim", 0, t);
}

bool GamePlayScript::claimOutcome(int outcome) {
    // outcome_ starts at -1 and any value from 0 up counts as decided, so outcome codes must not
    // be negative.
    if (levelDecided()) return false;
    outcome_ = outcome;
    return true;
}

void GamePlayScript::LevelComplete() {
    // Claiming comes before any effect: a finish after a failure must not show a second panel,
    // overwrite GameStatus or schedule the results again.
    if (!claimOutcome(kOutcomeComplete)) return;
    show(_Levelcmpt, true);
    show(LevelCompleteScene, true);
    store(engine()).setInt(keys::GameStatus, kOutcomeComplete);
    invoke(kGameoverscene, kResultsDelay, &GamePlayScript::Gameoverscene);
}

void GamePlayScript::LevelFailed(int /*aino*/) {
    if (!claimOutcome(kOutcomeFailed)) return;
    show(LevelCompleteScene, true);
    show(_Levelfailed, true);
    store(engine()).setInt(keys::GameStatus, kOutcomeFailed);
    invoke(kGameoverscene, kResultsDelay, &GamePlayScript::Gameoverscene);
}

void GamePlayScript::Gameoverscene() {
    // When finish() returns true the game over scene is not loaded.
    if (auto* drive = engine().service<TestDrive>(); drive && drive->finish(engine(), outcome_)) return;
    engine().loadScene(scenes::GameOver);
}

void GamePlayScript::restart() {
    show(Loading__, true);
    engine().loadScene(scenes::GamePlay);
}

void GamePlayScript::AdDisplay() {
    // The count flips between 0 and 1, so calls 1 and 3 only set it and calls 2 and 4 ask for an
    // ad. It goes back to 0 even when no ads object is found.
    if (falldowncount == 1) {
        falldowncount = 0;
        if (GameObject* ads = engine().findWithTag(tags::ads))
            if (auto* script = ads->get<PrimaryAdsScript>()) script->ShowInterstitial();
    } else {
        falldowncount = 1;
    }
}

} // namespace ht
