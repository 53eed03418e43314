#include "platform/desktop/sky_pass.h"

#include <algorithm>
#include <cmath>

namespace ht {

namespace {

constexpr int kColumns = 16, kRows = 36;

const char* kGradientVs = R"(#version 330 core
uniform mat4 uInvViewRot;
uniform vec2 uTan;
uniform vec3 uHorizon;
uniform vec3 uMiddle;
uniform vec3 uUpper;
uniform vec3 uLower;
uniform vec3 uSunDir;
uniform vec3 uSunGlow;
uniform ivec2 uGrid;
uniform vec2 uBands; // where the horizon band meets the middle, and the middle the top
out vec3 vColour;
vec3 dirAt(ivec2 at) {
    vec2 ndc = vec2(at) / vec2(uGrid) * 2.0 - 1.0;
    return normalize((uInvViewRot * vec4(ndc.x * uTan.x, ndc.y * uTan.y, 1.0, 0.0)).xyz);
}
vec3 colourAt(vec3 dir) {
    float e = dir.y;
    vec3 c;
    if (e >= 0.0) c = e < uBands.x ? mix(uHorizon, uMiddle, smoothstep(0.0, uBands.x, e)) : mix(uMiddle, uUpper, smoothstep(uBands.x, uBands.y, e));
    else c = mix(uHorizon, uLower, smoothstep(0.0, 0.25, -e));
    float s = max(dot(dir, uSunDir), 0.0);
    return c + uSunGlow * (pow(s, 6.0) * 0.6 + pow(s, 48.0) * 0.5);
}
void main() {
    const ivec2 corner[6] = ivec2[6](ivec2(0, 0), ivec2(1, 0), ivec2(1, 1), ivec2(0, 0), ivec2(1, 1), ivec2(0, 1));
    int quad = gl_VertexID / 6;
    ivec2 cell = ivec2(quad % uGrid.x, quad / uGrid.x);
    ivec2 at = cell + corner[gl_VertexID % 6];
    vec3 dir = dirAt(at);
    vColour = colourAt(dir);
    gl_Position = vec4(vec2(at) / vec2(uGrid) * 2.0 - 1.0, 1.0, 1.0); // on the far plane: behind everything
    // Well below the horizon the sky is the picture's clear colour: a cell that is that colour
    // at all four corners is left out (mostly hidden by the ground, it costs a depth test a
    // pixel all the same).
    float most = 0.0;
    for (int i = 0; i < 4; ++i) {
        vec3 d = dirAt(cell + ivec2(i & 1, i >> 1));
        vec3 off = abs(colourAt(d) - uLower);
        most = max(most, d.y > -0.26 ? 1.0 : max(off.r, max(off.g, off.b)));
    }
    if (most < 0.5 / 255.0) gl_Position = vec4(0.0);
}
)";

const char* kColourFs = R"(#version 330 core
in vec4 vColour;
out vec4 fragColour;
void main() { fragColour = vColour; }
)";

const char* kGradientFs = R"(#version 330 core
in vec3 vColour;
out vec4 fragColour;
void main() { fragColour = vec4(vColour, 1.0); }
)";

// The sun, the moon, stars and clouds: directions, drawn at infinity.
const char* kShapesVs = R"(#version 330 core
layout(location = 0) in vec4 aDirHaze; // direction, and how far the horizon's haze takes it
layout(location = 1) in vec4 aColour;
uniform mat4 uViewRot;
uniform mat4 uProj;
uniform vec3 uHorizon;
out vec4 vColour;
void main() {
    vec4 p = uProj * (uViewRot * vec4(aDirHaze.xyz, 0.0));
    gl_Position = p.xyww; // on the far plane
    vColour = vec4(mix(aColour.rgb, uHorizon, aDirHaze.w), aColour.a);
}
)";

Colour mixC(Colour a, Colour b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), 1};
}
Colour scaleC(Colour c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

void setColour3(const gl::Program& prog, const char* name, Colour c) {
    glUniform3f(prog.uniform(name), c.r, c.g, c.b);
}

float luma(Colour c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

// The hue of `c` in degrees, 0 to 360 (red 0, green 120, blue 240).
float hueDegrees(Colour c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    const float d = hi - lo;
    if (d < 1e-5f) return 0;
    float h = 0;
    if (hi == c.r)
        h = std::fmod((c.g - c.b) / d, 6.0f);
    else if (hi == c.g)
        h = (c.b - c.r) / d + 2;
    else
        h = (c.r - c.g) / d + 4;
    h *= 60;
    return h < 0 ? h + 360 : h;
}

// 1 at `centre`, easing to 0 at `halfWidth` degrees either side (round the colour circle).
float hueBump(float hue, float centre, float halfWidth) {
    const float d = std::fabs(std::fmod(hue - centre + 540.0f, 360.0f) - 180.0f);
    return 0.5f + 0.5f * std::cos(kPi * std::min(d / halfWidth, 1.0f));
}

// How much of a hue the top of a sky takes (cyan to blue), and its horizon (the oranges and
// golds of a low sun, cool haze, a little pink).
float zenithShare(float hue) {
    return hueBump(hue, 200, 70);
}
float horizonShare(float hue) {
    return std::max({hueBump(hue, 30, 55), 0.55f * hueBump(hue, 200, 60), 0.3f * hueBump(hue, 330, 40)});
}

// `design` moved `share` of the way to `cycled` brought to the design's brightness.
Colour tinted(Colour design, Colour cycled, float share) {
    const float ld = luma(design), lc = std::max(luma(cycled), 1e-3f);
    Colour c = scaleC(cycled, ld / lc);
    // Too bright a channel: paler instead (towards the grey of the same brightness).
    if (const float top = std::max({c.r, c.g, c.b}); top > 1) {
        const float keep = (1 - ld) / std::max(top - ld, 1e-4f);
        c = {ld + (c.r - ld) * keep, ld + (c.g - ld) * keep, ld + (c.b - ld) * keep, 1};
    }
    const Colour m = mixC(design, c, clamp01(share));
    return {clamp01(m.r), clamp01(m.g), clamp01(m.b), 1};
}

struct Rand {
    std::uint32_t s;
    float next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    }
};

Vec3 fromAngles(float azimuth, float elevation) {
    return {std::cos(elevation) * std::sin(azimuth), std::sin(elevation),
            std::cos(elevation) * std::cos(azimuth)};
}

} // namespace

Air resolveAir(const Atmosphere* atmosphere, const SkyController* sky, Colour fallback) {
    Air air;
    const Colour mid = sky ? sky->middle() : fallback;
    const Colour up = sky ? sky->upper() : fallback;
    const Colour low = sky ? sky->lower() : fallback;
    if (!atmosphere) {
        // No designed sky: the controller's colours as they are, and the old soft daylight.
        air.horizon = mid;
        air.middle = mid;
        air.upper = up;
        air.lower = low;
        air.sunGlow = {0, 0, 0, 1};
        air.sunLight = {0.75f, 0.73f, 0.68f, 1};
        air.ambientSky = scaleC(mixC({0.78f, 0.8f, 0.85f, 1}, up, 0.35f), 0.55f);
        air.ambientGround = scaleC(mixC({0.78f, 0.8f, 0.85f, 1}, low, 0.35f), 0.55f);
        air.fogDistance = 1400;
        air.sunDir = air.sunDir.normalized();
        air.horizonBand = 0;
        air.upperBand = 0.55f;
        return air;
    }
    const Atmosphere& a = *atmosphere;
    // The cycled colours run through every hue, and a sky is not every hue: each band shows
    // the cycled colour as strongly as a real sky could take that hue there. High up, the
    // cyans and blues show in full and the rest fade out (no green or purple zenith); at the
    // horizon the warm hues show as a sunset glow, the cool ones as haze, pinks faintly.
    // Each band keeps its designed brightness, so the sky never goes dark or garish.
    const float k = std::min(1.0f, clamp01(a.skyTint) * 2.2f);
    const float hueMid = hueDegrees(mid), hueUp = hueDegrees(up);
    const float highUp = zenithShare(hueUp), nearGround = horizonShare(hueMid);
    air.sunDir = a.sunDirection.lengthSq() > 1e-8f ? a.sunDirection.normalized() : Vec3{0, 1, 0};
    air.sunLight = scaleC(a.sunColour, a.sunStrength);
    air.horizon = tinted(a.horizon, mid, k * 0.55f * nearGround);
    air.middle = tinted(mixC(a.horizon, a.zenith, 0.45f), mid,
                        k * std::max(zenithShare(hueMid) * 0.8f, nearGround * 0.5f));
    air.upper = tinted(a.zenith, up, k * highUp);
    air.lower = mixC(air.horizon, a.ambientGround, 0.35f);
    air.sunGlow = a.sunDisc ? scaleC(a.sunColour, 0.45f) : Colour{0.05f, 0.06f, 0.1f, 1};
    // The sky's light, with a little of the cycled colour in it.
    air.ambientSky = scaleC(mixC(a.ambientSky, air.upper, 0.2f), a.ambientStrength);
    air.ambientGround = scaleC(a.ambientGround, a.ambientStrength);
    air.fogDistance = std::max(a.fogDistance, 10.0f);
    air.sunDisc = a.sunDisc;
    air.clouds = std::clamp(a.clouds, 0, 64);
    air.cloudColour = a.cloudColour;
    air.cloudSeed = a.cloudSeed;
    air.shadowRange = std::max(a.shadowRange, 0.0f);
    air.shadowStrength = clamp01(a.shadowStrength);
    return air;
}

SkyPass::SkyPass() {
    gradient_ = gl::makeProgram(kGradientVs, kGradientFs, "sky");
    shapes_ = gl::makeProgram(kShapesVs, kColourFs, "sky shapes");
    emptyVao_ = gl::makeVertexArray();
    shapeVao_ = gl::makeVertexArray();
    shapeBuffer_ = gl::makeBuffer();
    glBindVertexArray(shapeVao_.id());
    glBindBuffer(GL_ARRAY_BUFFER, shapeBuffer_.id());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(0);
}

void SkyPass::rebuildShapes(const Air& air) {
    builtSeed_ = air.cloudSeed;
    builtClouds = air.clouds;
    builtSun_ = air.sunDisc;
    builtSunDir_ = air.sunDir;
    builtCloud_ = air.cloudColour;
    std::vector<float> v;
    auto vertex = [&](Vec3 dir, float haze, Colour c) {
        v.insert(v.end(), {dir.x, dir.y, dir.z, haze, c.r, c.g, c.b, c.a});
    };
    // A flat disc of directions around `centre`, `radius` radians across.
    auto disc = [&](Vec3 centre, float radius, float squash, Colour inner, Colour outer, int sides,
                    const std::vector<float>* jitter, float haze) {
        Vec3 side = cross(centre, {0, 1, 0});
        if (side.lengthSq() < 1e-6f) side = {1, 0, 0};
        side = side.normalized();
        const Vec3 upv = cross(side, centre).normalized();
        auto at = [&](int i, float r) {
            const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
            const float j =
                jitter ? (*jitter)[static_cast<std::size_t>(i % static_cast<int>(jitter->size()))] : 1.0f;
            float y = std::sin(a) * squash;
            if (jitter && y < 0) y *= 0.35f; // clouds have flat bottoms
            return (centre + side * (std::cos(a) * r * j) + upv * (y * r * j)).normalized();
        };
        for (int i = 0; i < sides; ++i) {
            vertex(centre, haze, inner);
            vertex(at(i, radius), haze, outer);
            vertex(at(i + 1, radius), haze, outer);
        }
    };
    Rand rnd{air.cloudSeed * 2654435761u + 17u};
    if (air.sunDisc) {
        const Colour core{1.0f, 0.98f, 0.9f, 1};
        disc(air.sunDir, 0.042f, 1, core, core, 20, nullptr, 0);
    } else {
        const Colour moon{0.9f, 0.92f, 1.0f, 1};
        disc(air.sunDir, 0.03f, 1, moon, moon, 16, nullptr, 0);
        for (int i = 0; i < 160; ++i) {
            const Vec3 d = fromAngles(rnd.next() * 2 * kPi, 0.08f + std::asin(rnd.next()) * 1.2f);
            const float b = 0.55f + 0.45f * rnd.next();
            disc(d, 0.0025f + 0.002f * rnd.next(), 1, {b, b, b * 1.05f, 1}, {b, b, b, 1}, 4, nullptr, 0);
        }
    }
    // Clouds: a few overlapping puffs each, lit from above, their undersides in the haze.
    for (int c = 0; c < air.clouds; ++c) {
        const float az = rnd.next() * 2 * kPi;
        const float el = 0.05f + rnd.next() * rnd.next() * 0.5f;
        const float size = 0.09f + rnd.next() * 0.14f;
        const int puffs = 3 + static_cast<int>(rnd.next() * 3);
        const float haze = 0.55f * (1.0f - std::min(el / 0.45f, 1.0f));
        for (int p = 0; p < puffs; ++p) {
            const float off = (static_cast<float>(p) - static_cast<float>(puffs - 1) * 0.5f) * size * 0.7f;
            const float r = size * (0.55f + 0.45f * rnd.next()) * (p == puffs / 2 ? 1.25f : 1.0f);
            const Vec3 centre = fromAngles(az + off / std::max(std::cos(el), 0.3f), el + r * 0.25f);
            std::vector<float> jitter(9);
            for (float& j : jitter)
                j = 0.85f + 0.3f * rnd.next();
            const Colour top = air.cloudColour;
            const Colour bottom = scaleC(air.cloudColour, 0.86f);
            disc(centre, r, 0.55f, top, bottom, 9, &jitter, haze);
        }
    }
    shapeVertices_ = static_cast<GLsizei>(v.size() / 8);
    glBindBuffer(GL_ARRAY_BUFFER, shapeBuffer_.id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
                 GL_STATIC_DRAW);
}

void SkyPass::draw(const Air& air, const gl::Mat4& viewRot, const gl::Mat4& proj, float tanX, float tanY) {
    // The inverse of a rotation is its transpose.
    gl::Mat4 inv;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inv(r, c) = viewRot(c, r);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    const gl::Program& prog = gradient_;
    glUseProgram(prog.id());
    glUniformMatrix4fv(prog.uniform("uInvViewRot"), 1, GL_FALSE, inv.m.data());
    glUniform2f(prog.uniform("uTan"), tanX, tanY);
    setColour3(prog, "uHorizon", air.horizon);
    setColour3(prog, "uMiddle", air.middle);
    setColour3(prog, "uUpper", air.upper);
    setColour3(prog, "uLower", air.lower);
    setColour3(prog, "uSunGlow", air.sunGlow);
    glUniform3f(prog.uniform("uSunDir"), air.sunDir.x, air.sunDir.y, air.sunDir.z);
    glUniform2i(prog.uniform("uGrid"), kColumns, kRows);
    glUniform2f(prog.uniform("uBands"), air.horizonBand, air.upperBand);
    glBindVertexArray(emptyVao_.id());
    glDrawArrays(GL_TRIANGLES, 0, kColumns * kRows * 6);

    if (air.sunDisc || air.clouds > 0 || air.sunGlow.b > 0) {
        if (builtSeed_ != air.cloudSeed || builtClouds != air.clouds || builtSun_ != air.sunDisc ||
            (builtSunDir_ - air.sunDir).lengthSq() > 1e-8f || !(builtCloud_ == air.cloudColour))
            rebuildShapes(air);
        if (shapeVertices_ > 0) {
            glUseProgram(shapes_.id());
            glUniformMatrix4fv(shapes_.uniform("uViewRot"), 1, GL_FALSE, viewRot.m.data());
            glUniformMatrix4fv(shapes_.uniform("uProj"), 1, GL_FALSE, proj.m.data());
            setColour3(shapes_, "uHorizon", air.horizon);
            // Opaque shapes: blending costs a software renderer a read of every pixel it covers
            // (the gradient's own glow is the sun's halo).
            glBindVertexArray(shapeVao_.id());
            glDrawArrays(GL_TRIANGLES, 0, shapeVertices_);
        }
    }
    glDepthMask(GL_TRUE);
}

} // namespace ht
