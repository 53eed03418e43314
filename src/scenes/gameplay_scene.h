#pragma once
// The "GamePlay" scene: the chosen level and car (the other levels of both modes and the other
// cars stay content until asked for), the level controller and the race interface. The
// builder makes the level objects from content/levels/ and then hands the
// key objects to the intro sequence (cameras, countdown, black screen, boost and reset
// buttons, driver), which adds its own objects to the same scene.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/autopilot_mistakes.h"
#include "platform/core/engine.h"

namespace ht {

class AICarsEnable;
class GamePlayScript;
class Timer_Script;
struct LevelData;

struct GamePlaySceneParts {
    GameObject* staticObject = nullptr; // named "StaticObject", carries `gamePlay`
    GamePlayScript* gamePlay = nullptr;
    GameObject* mainCamera = nullptr; // tagged "MainCamera", carries a Camera
    GameObject* canvas = nullptr;     // root of the level's widgets
    // The countdown's final object (hidden at start); carries `aiCars`. The intro puts its
    // countdown script on it and chains the earlier countdown objects to it.
    GameObject* goUI = nullptr;
    AICarsEnable* aiCars = nullptr;
    GameObject* controllerUI = nullptr; // the on-screen driving controls (pedals, steering)
    GameObject* accelerator = nullptr;  // pedal buttons inside controllerUI
    GameObject* brake = nullptr;
    GameObject* dashBoard = nullptr; // dashboard widgets (the intro/extras fill it)
    GameObject* timerUI = nullptr;   // carries Timer_Script's display
    Timer_Script* timer = nullptr;

    // Drivable cars by car index, tagged "Player", and their display models: the chosen car's
    // built, the others null until garageCar builds them.
    std::vector<GameObject*> cars;
    std::vector<GameObject*> displayCars;
    // Garage car `i` of this load, built hidden on first asking (the ghost of a run driven in
    // another car wears that car's look); null for an index outside the garage. Valid while
    // the scene lives.
    std::function<GameObject*(int)> garageCar;
    // What the intro adds to each car (the driver, the boost's flames), for cars built later.
    std::shared_ptr<std::function<void(GameObject&)>> carExtras =
        std::make_shared<std::function<void(GameObject&)>>();
    // The level that this load plays, resolved from the store the way the level controller
    // resolves it (an index outside the arrays plays the last level / car 0).
    int mode = 0;
    int level = 0;
    int carIndex = 0;
    GameObject* playerCar = nullptr;      // cars[carIndex]
    GameObject* layout = nullptr;         // the shown level's layout object
    std::vector<GameObject*> opponents;   // the shown level's opponents (0 or 2)
    const LevelData* levelData = nullptr; // the shown level's content (start grid, cameras)
};

// Engine service: when present and on, the player's car drives itself along the level's
// racing line from the moment the driving controls appear (the headless door, autoplay).
struct PlayerAutopilot {
    bool on = false;
    // How well it drives (1: as well as it can; see AIDriver::setSkill), its noise drawn from
    // the run's seed and the level, and the mistakes scripted on top of it.
    float skill = 1.0f;
    std::uint64_t seed = 1;
    std::vector<AutopilotMistake> mistakes;
};

// Adds the intro sequence and the player-vehicle extras to a freshly built GamePlay scene.
// Defined by the intro; a default that just starts the race exists while there is none.
void addGamePlayIntro(Engine& e, GamePlaySceneParts& parts);

// The race's recorder, the level's ghost and best time, after the intro; or, when the results
// screen asked for it, the replay of the last run in place of the intro and the race.
void addRunRecords(Engine& e, GamePlaySceneParts& parts);

// Builds the scene into `e` and returns its parts (tests and benchmarks use them).
GamePlaySceneParts buildGamePlaySceneParts(Engine& e);

// A level car's physics alone, as the scene builds it: body, chassis collider and wheels, no
// scripts. Car `garageIndex` of the garage, or an opponent's car when it is outside the garage.
GameObject& makeLevelCarBody(Engine& e, const std::string& name, int garageIndex);

// Where the chosen car stands on show beside the start: the top of its turntable (a little
// above the start deck), the foot of the column under it (below the land) and its turn.
inline constexpr float kShowcaseRise = 0.8f; // the disc's top over the start deck
struct ShowcasePlace {
    Vec3 top{-13, kShowcaseRise, -14};
    float bottom = -10;
    Quat rotation = Quat::identity();
};
[[nodiscard]] ShowcasePlace showcasePlace(const LevelData& level);

// The "Box Broken" template: the splinters of a crate the player's car breaks, thrown apart.
GameObject& buildBrokenBox(Engine& e);

} // namespace ht
