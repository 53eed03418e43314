#pragma once
// The air of a frame and the sky behind the scene. `Air` resolves a scene's Atmosphere and its
// sky controller's cycled colours into the colours the shaders use, so that the fog meets the
// sky's horizon band exactly. `SkyPass` draws the sky: the banded gradient (worked out on a
// coarse grid, which a software renderer shades cheaply), then the sun or the moon and the cloud
// layer as flat low-poly shapes at infinity, only where no scene geometry is.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/desktop/gl_util.h"
#include "platform/render/atmosphere.h"
#include "platform/render/render.h"

namespace ht {

struct Air {
    Vec3 sunDir{0.35f, 0.85f, -0.4f};            // towards the sun, normalised
    Colour sunLight;                             // colour × strength
    Colour ambientSky, ambientGround;            // × strength
    Colour horizon, middle, upper, lower;        // the sky's bands; the fog takes the horizon's colour
    Colour sunGlow;                              // added around the sun, in the sky and the fog alike
    float horizonBand = 0.1f, upperBand = 0.65f; // heights (sine of elevation) where the bands meet
    float fogDistance = 420;
    bool sunDisc = false;
    int clouds = 0;
    Colour cloudColour{1, 1, 1, 1};
    std::uint32_t cloudSeed = 1;
    float shadowRange = 0, shadowStrength = 0;
};

// `atmosphere` may be null (a menu scene): the sky is then the controller's colours as they are.
[[nodiscard]] Air resolveAir(const Atmosphere* atmosphere, const SkyController* sky, Colour fallback);

class SkyPass {
public:
    SkyPass(); // throws DesktopError when a shader does not build
    // Draws behind everything already in the depth buffer (depth test on, far plane).
    void draw(const Air& air, const gl::Mat4& viewRot, const gl::Mat4& proj, float tanX, float tanY);

private:
    void rebuildShapes(const Air& air);

    gl::Program gradient_, shapes_;
    gl::VertexArray emptyVao_, shapeVao_;
    gl::Buffer shapeBuffer_;
    GLsizei shapeVertices_ = 0;
    // what the shapes were built for
    std::uint32_t builtSeed_ = 0;
    int builtClouds = -1;
    bool builtSun_ = false;
    Vec3 builtSunDir_{};
    Colour builtCloud_{};
};

} // namespace ht
