#pragma once
// The level controller: shows the chosen level and car, hands the level's opponents to the
// opponent list, animates the pedals, counts falls and ends the level.
#include <functional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/weak.h"

namespace ht {

class GamePlayScript : public Script {
public:
    struct opponentCars {
        GameObject* Car1 = nullptr;
        GameObject* car2 = nullptr;
    };

    GameObject* GoUI = nullptr; // carries AICarsEnable
    std::vector<opponentCars> Stuntsopnentcars;
    std::vector<opponentCars> Rampsopnentcars;
    std::vector<GameObject*> cars;
    std::vector<GameObject*> Levels_Ramps;
    std::vector<GameObject*> Levels_Stunts;
    std::vector<GameObject*> Levels_Ramps_navmesh;
    std::vector<GameObject*> Levels_Stunts_navmesh;
    std::vector<GameObject*> Displaycars;
    GameObject* Anim_Accel = nullptr;
    GameObject* Anim_Brake = nullptr;
    GameObject* Loading__ = nullptr;
    GameObject* _Levelcmpt = nullptr;
    GameObject* _Levelfailed = nullptr;
    int falldowncount = 0;
    static Weak<GamePlayScript> gps;
    GameObject* LevelCompleteScene = nullptr;

    // The scene builds only the level and the car it plays; the other entries of the arrays
    // above stay empty (data, not objects) until one is chosen. When the store names one of
    // them at level start, these build it into the arrays first. Unset: nothing is built.
    std::function<void(int mode, int level)> buildLevel;
    std::function<void(int car)> buildCar;

    void SelectedLevel();
    void selectedCar();
    void accel_down();
    void brake_down();
    void Brake_Accel_Release();
    void LevelComplete();
    void LevelFailed(int aino);
    void Gameoverscene();
    void restart();
    void AdDisplay();

    // The level is decided by the first of complete, failed or time up; later outcomes of the
    // same level change nothing. Returns true for the call that decides it.
    bool claimOutcome(int outcome);
    [[nodiscard]] bool levelDecided() const { return outcome_ >= 0; }
    [[nodiscard]] int outcome() const { return outcome_; }

    [[nodiscard]] float acceleratorValue() const { return animaccelval; }
    [[nodiscard]] float brakeValue() const { return animBrakeval; }

    // An index the arrays do not hold (the last level of a mode cleared, a damaged save) plays
    // the last level; a car index they do not hold plays car 0. -1 for an empty array.
    [[nodiscard]] static int levelIndexFor(int stored, std::size_t count);
    [[nodiscard]] static int carIndexFor(int stored, std::size_t count);

private:
    void onStart() override;
    void onUpdate() override;
    void scrubPedal(GameObject* pedal, float t);

    bool _Acceleration = false;
    bool _Brake = false;
    float animaccelval = 0;
    float animBrakeval = 0;
    int outcome_ = -1;
};

} // namespace ht
