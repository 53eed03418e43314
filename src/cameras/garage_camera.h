#pragma once
// The garage's camera: an orbit camera around the car on display that the player turns by
// dragging, zooms with the scroll wheel and that turns slowly all the way round by itself when
// left alone.
#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace ht {

class CamRotate;

namespace garagecam {
inline constexpr const char* kName = "GarageCamera";
// The starting pose: behind the turntable, a little above it, looking slightly down.
inline constexpr Vec3 kStartPosition{0, 1.9f, -6.6f};
inline constexpr float kStartPitch = 8.0f;
// The car body's middle, above the object the cars stand on.
inline constexpr float kLookHeight = 0.7f;
inline constexpr float kMinDistance = 4.0f;
inline constexpr float kMaxDistance = 12.0f;
inline constexpr int kMinPitch = 2; // never below the floor
inline constexpr int kMaxPitch = 40;
inline constexpr int kYawLimit = 360; // wide enough that the idle drift goes round and round
} // namespace garagecam

// Puts the orbit camera on the scene's object named "GarageCamera" (one with a Camera is
// created when the scene has none) and points it at `carOnDisplay`: the object the display
// cars stand on, which stays put while the player browses. The camera keeps its pose as the
// start of the orbit; its distance to the car becomes the starting distance. Without a car
// the camera orbits a point in front of itself.
CamRotate& addGarageCamera(Engine& e, GameObject* carOnDisplay);

} // namespace ht
