#pragma once
// The light and air of a 3D scene: one sun, the ambient light from the sky and the ground, the
// fog and the sky's own design (horizon band, zenith, sun disc, clouds). The renderer uses the
// first enabled Atmosphere on an active object; a scene without one gets these defaults, with
// no shadows.
//
// The sky controller's cycled colours (its middle and upper keys) are laid over this design at
// `skyTint`: 0 shows the design alone, 1 the cycled colour alone.
#include <cstdint>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace ht {

class Atmosphere : public Component {
public:
    Vec3 sunDirection{0.35f, 0.85f, -0.4f}; // towards the sun (normalised by the renderer)
    Colour sunColour{1.0f, 0.96f, 0.88f, 1};
    float sunStrength = 0.75f;
    Colour ambientSky{0.78f, 0.82f, 0.9f, 1};
    Colour ambientGround{0.55f, 0.5f, 0.45f, 1};
    float ambientStrength = 0.55f;

    Colour horizon{0.8f, 0.86f, 0.92f, 1}; // the band at the horizon, which the fog meets
    Colour zenith{0.28f, 0.5f, 0.86f, 1};
    float skyTint = 0.35f;
    float fogDistance = 420; // metres at which the fog has taken about two thirds of a colour

    bool sunDisc = true; // false: a pale moon instead of the sun
    int clouds = 14;     // puffs in the cloud layer
    Colour cloudColour{1, 1, 1, 1};
    std::uint32_t cloudSeed = 1;

    float shadowRange = 0;       // half-width in metres of the shadowed area around the view; 0: no shadows
    float shadowStrength = 0.6f; // share of the sunlight a shadow takes away
};

} // namespace ht
