#pragma once
// The cars of a level as the player sees them: the garage's model on each drivable car, its
// wheels following the physics, and the opponents' own body styles.
#include <string_view>

#include "menus/garage_content.h"
#include "platform/core/engine.h"

namespace ht {

// Builds the car model under a level car (whose origin rides carRestHeight above the road)
// and keeps its wheel objects on the raycast vehicle's wheels.
void addRaceCarModel(Engine& e, GameObject& car, const CarLook& look);

// The body an opponent drives: a style of its own per rival, in the level's colour for it,
// on the standard opponent chassis (CarLook's default sizes).
[[nodiscard]] CarLook opponentLook(std::string_view tag, Colour colour);

} // namespace ht
