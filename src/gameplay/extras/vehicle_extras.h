#pragma once
// What the game adds around a car's vehicle controller during a level: the boost (reserve,
// push, look and sound), the wide view while the boost button is held, and the reset button
// that stands the car back up.
#include <string_view>

#include "platform/core/engine.h"

namespace ht {

class VehicleController;

namespace extras {
inline constexpr std::string_view HangIdle = "hangidle";
inline constexpr std::string_view HangFly = "hangfly";
inline constexpr std::string_view RocketBoomer = "Rocket Boomer 1";
inline constexpr std::string_view MainCamera = "MainCamera";
} // namespace extras

// The boost, one physics step of one car. The vehicle package calls it for every shown car
// whose controller has boost enabled, the opponents' included.
struct BoostStep {
    static constexpr float kMinInput = 0.3f;   // boosts from this input on
    static constexpr float kFullInput = 0.8f;  // full boost: blur, rocket flames
    static constexpr float kMinReserve = 5.0f; // boosts only while the reserve is above this
    static constexpr float kFullReserve = 100.0f;
    static constexpr float kRegenDelay = 3.0f;   // seconds without boost before refilling
    static constexpr float kRegenDivisor = 1.5f; // refill at consumption rate / 1.5
    static constexpr float kPush = 5000.0f;      // newtons along the car's forward axis

    static void run(VehicleController& car);
};

// Makes BoostStep::run the vehicle package's boost hook (for the rest of the process).
void installBoostStep();

// Stands the car upright facing the way it faced, 3 units higher; velocities are kept and
// the car drops back onto the track.
void myresetcar(GameObject& car);

// On the object carrying the follow camera: the boost button's held flag, the main camera's
// wide view while boosting, and the reset button.
class forcecar : public Script {
public:
    static constexpr float kNormalFov = 70.0f;
    static constexpr float kWideFov = 100.0f;

    void boostenable() { _even = true; }
    void boostdisable() { _even = false; }
    // Resets the follow camera's player car; without one there is nothing to reset.
    void resetcar();

    [[nodiscard]] bool boostHeld() const { return _even; }

private:
    void onUpdate() override;

    bool _even = false;
};

// Switches the rendering of every mesh on the objects with this tag (and their children)
// on or off; objects that do not exist are skipped.
void setTaggedMeshRendering(Engine& e, std::string_view tag, bool on);

} // namespace ht
