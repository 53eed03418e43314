#include "platform/desktop/scene_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/desktop/mesh_shapes.h"
#include "platform/render/atmosphere.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht {

namespace {

// Cars nearer the camera than this stay sharp through the speed blur (metres).
constexpr float kNearCar = 40.0f;

// An instance: model (16), colour (4), texture base+pattern (4), accent (4), size (4).
constexpr int kInstanceFloats = 32;
constexpr int kShadowSize = 512; // texels across the sun's square around the view
// A particle: position and size (4), colour (4), a paper scrap's turn (1).
constexpr int kParticleFloats = 9;
constexpr float kTurn = 2 * kPi; // a paper scrap's whole turn (radians)

// The mesh shaders come in two builds: with the texture patterns, and without them for the
// plain-coloured pieces (most of them). A software renderer runs every branch of a shader for
// every pixel, so the plain build must not carry the pattern code at all.
// The faces are flat, so the light of a face is the same all over it: it is worked out per
// vertex from the face's normal, and the pixel shader only paints the pattern and the fog
// (every instruction there is paid per pixel on a software renderer).
const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 9) in vec3 aNormal;
layout(location = 1) in vec4 iM0;
layout(location = 2) in vec4 iM1;
layout(location = 3) in vec4 iM2;
layout(location = 4) in vec4 iM3;
layout(location = 5) in vec4 iColour;
layout(location = 6) in vec4 iBase;
layout(location = 7) in vec4 iAccent;
layout(location = 8) in vec4 iSize;
layout(location = 10) in vec4 aColour; // a code-made mesh's vertex colour; white for the shapes
uniform mat4 uViewProj;
uniform mat4 uLightViewProj; // world to shadow-map coordinates (0..1)
// How far a receiver's shadow lookup moves off its face, metres at a face edge-on to the sun:
// a face cannot shadow itself (no acne bands on banked walls and kerbs at a low sun).
uniform float uShadowNormalOffset;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec3 uSunLight;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFog;
uniform vec3 uSunGlow;
uniform float uFogK; // 1 / fog distance squared
#if !defined(SHADOWS) && !defined(PATTERNS) && !defined(DEPTH_ONLY)
#define PLAIN 1
// Plain pieces are finished by the vertex: light and fog together in one colour, so the pixel
// shader only copies it (a face's vertices share its colour and normal, so it stays flat).
out vec4 vLit;
#elif defined(SHADOWS) && !defined(PATTERNS)
#define PLAIN_SHADOWED 1
// Plain pieces under the sun's shadow map: fogged all but the sun's part, which the pixel
// shader scales by the shadow lookup and adds (the same sum as fogging the lit colour).
out vec4 vLit;
out vec3 vSunFogged;
out vec3 vShadow;
#else
out vec3 vLocal;
out vec3 vShadow;
out vec4 vFog; // the fog's colour, and how much of it
flat out vec4 vColour;
flat out vec3 vSun;
flat out vec4 vBase;
flat out vec4 vAccent;
#endif
#if !defined(PLAIN)
// Where a point looks itself up in the sun's map: moved off its face (n faces the sun where
// `sun` > 0) by more the more edge-on the face is to the sun (slope-scaled), so the face's own
// depth, quantised in the map, never lands in front of it.
vec3 shadowLookup(vec3 p, vec3 n, float sun) {
    float edgeOn = sqrt(max(1.0 - sun * sun, 0.0));
    return (uLightViewProj * vec4(p + n * (uShadowNormalOffset * (0.3 + edgeOn)), 1.0)).xyz;
}
#endif
void main() {
    vec4 w = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
#ifdef DEPTH_ONLY
    gl_Position = uLightViewProj * w;
    return;
#endif
    // Normals go through the cofactor matrix: right under any scale, even a squashed one.
    vec3 a = iM0.xyz, b = iM1.xyz, c = iM2.xyz;
    vec3 n = mat3(cross(b, c), cross(c, a), cross(a, b)) * aNormal;
    float len = length(n);
    n = len > 1e-20 ? n / len : vec3(0.0, 1.0, 0.0);
    vec3 vToEye = uCamPos - w.xyz;
    if (dot(n, vToEye) < 0.0) n = -n; // the side facing the camera is the lit one
    float sun = max(dot(n, uSunDir), 0.0);
    // Light from the sky above and the ground below, and the sun, which shadows may take away.
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 albedo = iColour.rgb * aColour.rgb;
    vec4 colour;
    vec3 sunPart;
    if (aColour.a < 0.004) { // a glowing face: its own colour whatever the light
        colour = vec4(albedo, iColour.a);
        sunPart = vec3(0.0);
    } else {
        colour = vec4(albedo * ambient, iColour.a * aColour.a);
        sunPart = albedo * uSunLight * sun;
    }
    // The fog takes the colour of the sky's horizon behind it, sun glow and all.
    // (powers by squaring: a software renderer runs this for every vertex)
    float s = max(dot(-vToEye, uSunDir), 0.0) * inversesqrt(max(dot(vToEye, vToEye), 1e-6));
    float s2 = s * s, s6 = s2 * s2 * s2, s12 = s6 * s6, s24 = s12 * s12;
    // Fog by the vertex: the faces are small beside the fog's distance, and every
    // instruction per pixel costs a software renderer dearly.
    vec4 fog = vec4(uFog + uSunGlow * (s6 * 0.6 + s24 * s24 * 0.5), 1.0 - exp(-dot(vToEye, vToEye) * uFogK));
#if defined(PLAIN)
    vLit = vec4(mix(colour.rgb + sunPart, fog.rgb, fog.a), colour.a);
#elif defined(PLAIN_SHADOWED)
    vLit = vec4(mix(colour.rgb, fog.rgb, fog.a), colour.a);
    vSunFogged = sunPart * (1.0 - fog.a);
    vShadow = shadowLookup(w.xyz, n, sun);
#else
    vLocal = aPos * iSize.xyz;
    vShadow = shadowLookup(w.xyz, n, sun);
    vColour = colour;
    vSun = sunPart;
    vFog = fog;
    vBase = iBase;
    vAccent = iAccent;
#endif
    gl_Position = uViewProj * w;
}
)";

const char* kMeshFs = R"(#version 330 core
#if !defined(SHADOWS) && !defined(PATTERNS) && !defined(DEPTH_ONLY)
in vec4 vLit;
out vec4 fragColour;
void main() { fragColour = vLit; }
#else
in vec3 vShadow;
#ifdef GL_ES
precision highp sampler2DShadow;
#endif
uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;
out vec4 fragColour;
float sunShare() { return 1.0 - uShadowStrength * (1.0 - texture(uShadowMap, vShadow)); }
#if defined(SHADOWS) && !defined(PATTERNS)
in vec4 vLit;
in vec3 vSunFogged;
void main() { fragColour = vec4(vLit.rgb + vSunFogged * sunShare(), vLit.a); }
#else
in vec3 vLocal;
in vec4 vFog;
flat in vec4 vColour;
flat in vec3 vSun;
flat in vec4 vBase;
flat in vec4 vAccent;
float hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
void main() {
#ifdef DEPTH_ONLY
    fragColour = vec4(1.0);
    return;
#endif
#ifdef SHADOWS
    vec3 lit = vColour.rgb + vSun * sunShare();
#else
    vec3 lit = vColour.rgb + vSun;
#endif
#ifdef PATTERNS
    int pattern = int(vBase.w + 0.5);
    if (pattern > 0) {
        float t = 0.0;
        vec3 p = vLocal;
        if (pattern == 1) t = 1.0;                                                  // solid
        else if (pattern == 2) t = step(0.5, fract((p.x + p.y + p.z) * 1.5));       // stripes
        else if (pattern == 3) t = mod(floor(p.x * 2.0) + floor(p.y * 2.0) + floor(p.z * 2.0), 2.0); // checker
        else if (pattern == 4) t = step(length(fract(p * 2.0) - 0.5), 0.28);        // dots
        else if (pattern == 5) t = clamp(p.y * 0.5 + 0.5, 0.0, 1.0);                // gradient
        else t = hash(floor(p * 4.0));                                              // noise
        vec3 tex = pattern == 1 ? vBase.rgb : mix(vBase.rgb, vAccent.rgb, t);
        lit *= tex;
    }
#endif
    fragColour = vec4(mix(lit, vFog.rgb, vFog.a), vColour.a);
}
#endif
#endif
)";

const char* kFullscreenVs = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec4 aPosSize;
layout(location = 1) in vec4 aColour;
layout(location = 2) in float aTurn;
uniform mat4 uViewProj;
uniform float uPixelScale;
out vec4 vColour;
out float vTurn;
void main() {
    gl_Position = uViewProj * vec4(aPosSize.xyz, 1.0);
    // A paper scrap that flies past the lens stays a scrap, not a sheet across the view.
    float most = aTurn < 0.0 ? 256.0 : 28.0 * uPixelScale / 600.0;
    gl_PointSize = clamp(aPosSize.w * uPixelScale / max(gl_Position.w, 0.05), 1.0, most);
    vColour = aColour;
    vTurn = aTurn;
}
)";

const char* kParticleFs = R"(#version 330 core
in vec4 vColour;
in float vTurn;
out vec4 fragColour;
void main() {
    vec2 p = gl_PointCoord - vec2(0.5);
    if (vTurn < 0.0) {
        float r = length(p);
        float a = smoothstep(0.5, 0.15, r);
        vec3 c = mix(vColour.rgb, vec3(1.0), smoothstep(0.22, 0.0, r) * 0.45); // a hot core
        fragColour = vec4(c, vColour.a * a);
        return;
    }
    // A paper scrap: a small oblong turning in the picture's plane while it flips over, so
    // it narrows to an edge and darkens as its face turns away.
    float cs = cos(vTurn), sn = sin(vTurn);
    vec2 q = vec2(cs * p.x - sn * p.y, sn * p.x + cs * p.y);
    float flip = abs(cos(vTurn * 1.7));
    vec2 half_ = vec2(0.42, max(0.26 * flip, 0.04));
    vec2 d = abs(q) - half_;
    float a = 1.0 - smoothstep(-0.03, 0.03, max(d.x, d.y));
    fragColour = vec4(vColour.rgb * (0.55 + 0.45 * flip), vColour.a * a);
}
)";

// Accumulation blur: the new image is mixed into the previous result, and streaked towards
// the centre, which reads as speed.
const char* kBlurFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uHistory;
uniform float uAmount;
uniform float uHistoryWeight;
out vec4 fragColour;
void main() {
    vec2 toCentre = vec2(0.5) - vUv;
    // Two reads along the streak, and the history read a little nearer the centre: what was
    // there a frame ago has moved out to here since (the world rushes outwards as the car
    // drives into it), so the trail grows into a streak from frame to frame.
    vec3 streak = 0.5 * (texture(uScene, vUv).rgb + texture(uScene, vUv + toCentre * (0.04 * uAmount)).rgb);
    vec3 hist = texture(uHistory, vUv + toCentre * (0.015 * uAmount)).rgb;
    fragColour = vec4(mix(streak, hist, uHistoryWeight), 1.0);
}
)";

// The edges of the scene smoothed, at the scene's own resolution: where the brightness around
// a pixel changes sharply, the pixel is averaged along the edge, its direction taken from the
// four diagonal neighbours, over a span that reaches the next stair step of a shallow edge.
// Exact reads only (five a pixel, nine on an edge): filtered reads and every instruction of a
// full-screen pass cost a software renderer dearly.
const char* kSmoothFs = R"(#version 330 core
uniform sampler2D uPicture;
out vec4 fragColour;
const vec3 kLuma = vec3(0.299, 0.587, 0.114);
ivec2 last;
vec3 at(vec2 p) { return texelFetch(uPicture, clamp(ivec2(p), ivec2(0), last), 0).rgb; }
void main() {
    last = textureSize(uPicture, 0) - 1;
    vec2 c = gl_FragCoord.xy;
    vec3 m = at(c);
    float lNw = dot(at(c + vec2(-1.0, 1.0)), kLuma), lNe = dot(at(c + vec2(1.0, 1.0)), kLuma);
    float lSw = dot(at(c + vec2(-1.0, -1.0)), kLuma), lSe = dot(at(c + vec2(1.0, -1.0)), kLuma);
    float lM = dot(m, kLuma);
    float lMin = min(lM, min(min(lNw, lNe), min(lSw, lSe)));
    float lMax = max(lM, max(max(lNw, lNe), max(lSw, lSe)));
    // Where the brightness barely changes there is no edge to smooth: most of the picture
    // stops here, after five reads.
    if (lMax - lMin < max(0.0312, lMax * 0.125)) {
        fragColour = vec4(m, 1.0);
        return;
    }
    vec2 dir = vec2((lSw + lSe) - (lNw + lNe), (lNw + lSw) - (lNe + lSe));
    float reduce = max((lNw + lNe + lSw + lSe) * (0.25 / 8.0), 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-8.0), vec2(8.0));
    vec3 a = 0.5 * (at(c - dir * (1.0 / 6.0)) + at(c + dir * (1.0 / 6.0)));
    vec3 b = a * 0.5 + 0.25 * (at(c - dir * 0.5) + at(c + dir * 0.5));
    float lB = dot(b, kLuma);
    fragColour = vec4((lB < lMin || lB > lMax) ? a : b, 1.0);
}
)";

// The scene to the window, scaled up (filtered).
const char* kPresentFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 fragColour;
void main() {
    fragColour = vec4(texture(uPicture, vUv).rgb, 1.0);
}
)";

int patternCode(const Texture* t) {
    if (!t) return 0;
    switch (t->pattern) {
    case Texture::Pattern::Solid:
        return 1;
    case Texture::Pattern::Stripes:
        return 2;
    case Texture::Pattern::Checker:
        return 3;
    case Texture::Pattern::Dots:
        return 4;
    case Texture::Pattern::Gradient:
        return 5;
    case Texture::Pattern::Noise:
        return 6;
    }
    return 1;
}

void setVec3(const gl::Program& prog, const char* name, Vec3 v) {
    glUniform3f(prog.uniform(name), v.x, v.y, v.z);
}
void setColour3(const gl::Program& prog, const char* name, Colour c) {
    glUniform3f(prog.uniform(name), c.r, c.g, c.b);
}

} // namespace

SceneRenderer::SceneRenderer() {
    // One source, built with the pieces each use needs: the texture patterns, the shadow
    // lookup, or nothing but depth for the shadow map.
    auto build = [](const char* defines, const char* name) {
        std::string vs = kMeshVs, fs = kMeshFs;
        vs.insert(vs.find('\n') + 1, defines);
        fs.insert(fs.find('\n') + 1, defines);
        return gl::makeProgram(vs.c_str(), fs.c_str(), name);
    };
    meshProgram_ = build("", "mesh");
    patternedProgram_ = build("#define PATTERNS 1\n", "patterned mesh");
    shadowedProgram_ = build("#define SHADOWS 1\n", "shadowed mesh");
    shadowedPatternedProgram_ = build("#define SHADOWS 1\n#define PATTERNS 1\n", "shadowed patterned mesh");
    depthProgram_ = build("#define DEPTH_ONLY 1\n", "shadow depth");
    sky_ = std::make_unique<SkyPass>();
    particleProgram_ = gl::makeProgram(kParticleVs, kParticleFs, "particles");
    blurProgram_ = gl::makeProgram(kFullscreenVs, kBlurFs, "motion blur");
    presentProgram_ = gl::makeProgram(kFullscreenVs, kPresentFs, "scene to window");
    smoothProgram_ = gl::makeProgram(kFullscreenVs, kSmoothFs, "smoothed edges");
    scale_.offerSmoothing(true);
    scale_.offer(RenderScale::Extra::Shadows, true);
    // Smoothing costs most where a view is busiest: a new screen earns it with its first frames.
    scale_.startWithout(RenderScale::Extra::Smoothing);
    blurScale_.offer(RenderScale::Extra::Shadows, true);
    // Under the blur the world's shadows hardly show: a boost earns the map with room to spare.
    blurScale_.startWithout(RenderScale::Extra::Shadows);
    // Nor does its resolution, while a boost's first frames at the full picture ran the longest
    // of a race: a screen's first boost starts two steps down and climbs if the frames have room.
    blurScale_.startBelow(2);
    if (const char* sun = std::getenv("HT_SHADOWS")) {
        const std::string v = sun;
        if (v == "0" || v == "1") {
            setShadows(v == "1");
            shadowsFromEnv_ = true;
        } else
            std::fprintf(stderr,
                         "hangtime: HT_SHADOWS=%s is neither 0 (no shadow map) nor 1 (always one); giving it "
                         "up when frames run long\n",
                         sun);
    }
    if (const char* aa = std::getenv("HT_FXAA")) {
        const std::string v = aa;
        if (v == "0" || v == "1") {
            antiAliasing_ = v == "1";
            scale_.offerSmoothing(false);
            smoothingFromEnv_ = true;
        } else
            std::fprintf(
                stderr,
                "hangtime: HT_FXAA=%s is neither 0 (edges as drawn) nor 1 (smoothed); smoothing them while "
                "frames have room\n",
                aa);
    }
    auto sampler = [](GLint filter) {
        gl::Sampler smp = gl::makeSampler();
        glSamplerParameteri(smp.id(), GL_TEXTURE_MIN_FILTER, filter);
        glSamplerParameteri(smp.id(), GL_TEXTURE_MAG_FILTER, filter);
        glSamplerParameteri(smp.id(), GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(smp.id(), GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return smp;
    };
    linearSampler_ = sampler(GL_LINEAR);
    nearestSampler_ = sampler(GL_NEAREST);
    if (const char* fixed = std::getenv("HT_RENDER_SCALE")) {
        // A scale for comparisons: 0.25 to 1, or "auto".
        char* end = nullptr;
        const float v = std::strtof(fixed, &end);
        if (end != fixed && *end == 0 && v >= 0.25f && v <= 1.0f) {
            scale_.fix(v);
            blurScale_.fix(v);
            scaleFromEnv_ = true;
        } else if (std::string(fixed) != "auto")
            std::fprintf(stderr,
                         "hangtime: HT_RENDER_SCALE=%s is not a number from 0.25 to 1 or \"auto\"; choosing "
                         "it automatically\n",
                         fixed);
    }
    emptyVao_ = gl::makeVertexArray();

    const Shape shapes[] = {Shape::Box,   Shape::Cylinder, Shape::Sphere,
                            Shape::Wedge, Shape::Plane,    Shape::Capsule};
    for (Shape s : shapes) {
        MeshBatch& b = batches_[static_cast<std::size_t>(s)];
        const std::vector<Vec3> tris = shapeTriangles(s);
        // Position and face normal per vertex; the light is worked out once per face from it.
        std::vector<Vec3> verts;
        verts.reserve(tris.size() * 2);
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
            const Vec3 n = cross(tris[i + 1] - tris[i], tris[i + 2] - tris[i]);
            for (std::size_t k = 0; k < 3; ++k)
                verts.insert(verts.end(), {tris[i + k], n});
        }
        b.vertexCount = static_cast<GLsizei>(tris.size());
        b.vao = gl::makeVertexArray();
        b.vertices = gl::makeBuffer();
        b.instances = gl::makeBuffer();
        glBindVertexArray(b.vao.id());
        glBindBuffer(GL_ARRAY_BUFFER, b.vertices.id());
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vec3)), verts.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 2 * sizeof(Vec3), nullptr);
        glEnableVertexAttribArray(9);
        glVertexAttribPointer(9, 3, GL_FLOAT, GL_FALSE, 2 * sizeof(Vec3),
                              reinterpret_cast<const void*>(sizeof(Vec3)));
        glBindBuffer(GL_ARRAY_BUFFER, b.instances.id());
        for (GLuint a = 0; a < 8; ++a) {
            glEnableVertexAttribArray(1 + a);
            glVertexAttribPointer(
                1 + a, 4, GL_FLOAT, GL_FALSE, kInstanceFloats * sizeof(float),
                reinterpret_cast<const void*>(static_cast<std::uintptr_t>(a * 4 * sizeof(float))));
            glVertexAttribDivisor(1 + a, 1);
        }
    }
    particleVao_ = gl::makeVertexArray();
    particleBuffer_ = gl::makeBuffer();
    glBindVertexArray(particleVao_.id());
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_.id());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, kParticleFloats * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kParticleFloats * sizeof(float),
                          reinterpret_cast<const void*>(4 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, kParticleFloats * sizeof(float),
                          reinterpret_cast<const void*>(8 * sizeof(float)));
    glBindVertexArray(0);
}

SceneRenderer::~SceneRenderer() = default;

namespace {

// The sun's view of a square around the view, as clip coordinates.
gl::Mat4 sunClip(const Air& air, Vec3 eye, Vec3 viewForward) {
    // The square covers the ground ahead of the view, where the player's car is.
    const float range = air.shadowRange;
    Vec3 ahead{viewForward.x, 0, viewForward.z};
    ahead = ahead.lengthSq() > 1e-6f ? ahead.normalized() * (range * 0.55f) : Vec3{};
    const Vec3 focus = eye + ahead;
    const Vec3 z = -air.sunDir;
    Vec3 x = cross(Vec3{0, 1, 0}, z);
    x = x.lengthSq() > 1e-6f ? x.normalized() : Vec3{1, 0, 0};
    const Vec3 y = cross(z, x);
    // Whole texels only, so the shadows' edges do not crawl as the view moves.
    const float texel = 2 * range / static_cast<float>(kShadowSize);
    const float fx = std::floor(dot(focus, x) / texel) * texel,
                fy = std::floor(dot(focus, y) / texel) * texel;
    const float depth = 500, fz = dot(focus, z) - depth * 0.5f;
    gl::Mat4 clip;
    const Vec3 rows[3] = {x / range, y / range, z * (2.0f / depth)};
    const float offsets[3] = {-fx / range, -fy / range, -2.0f * fz / depth - 1.0f};
    for (int r = 0; r < 3; ++r) {
        clip(r, 0) = rows[r].x;
        clip(r, 1) = rows[r].y;
        clip(r, 2) = rows[r].z;
        clip(r, 3) = offsets[r];
    }
    return clip;
}

// The planes of a clip volume (Gribb and Hartmann), inward, for sphere tests.
struct Frustum {
    std::array<std::array<float, 4>, 6> planes{};
    explicit Frustum(const gl::Mat4& m) {
        for (int i = 0; i < 3; ++i)
            for (int sgn = 0; sgn < 2; ++sgn) {
                auto& p = planes[static_cast<std::size_t>(i * 2 + sgn)];
                const float k = sgn ? -1.0f : 1.0f;
                for (int c = 0; c < 4; ++c)
                    p[static_cast<std::size_t>(c)] = m(3, c) + k * m(i, c);
                const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                if (len > 1e-12f)
                    for (float& v : p)
                        v /= len;
            }
    }
    [[nodiscard]] bool sees(Vec3 c, float r) const {
        for (const auto& p : planes)
            if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return false;
        return true;
    }
};

} // namespace

void SceneRenderer::renderShadowMap(const gl::Mat4& clip) {
    if (!shadowFbo_) {
        shadowTexture_ = gl::makeTexture();
        glBindTexture(GL_TEXTURE_2D, shadowTexture_.id());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        // Filtered comparisons soften the edges by a texel at no extra reads.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
#ifdef __EMSCRIPTEN__
        // WebGL has no border colour: the map's edge texels stretch on beyond it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
#else
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        const float border[4] = {1, 1, 1, 1}; // outside the map: in the sun
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
#endif
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        shadowFbo_ = gl::makeFramebuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_.id());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_.id(), 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_.id());
    glViewport(0, 0, kShadowSize, kShadowSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    const gl::Program& prog = depthProgram_;
    glUseProgram(prog.id());
    glUniformMatrix4fv(prog.uniform("uLightViewProj"), 1, GL_FALSE, clip.m.data());
    auto upload = [](const gl::VertexArray& vao, const gl::Buffer& instances,
                     const std::vector<float>& data) {
        glBindVertexArray(vao.id());
        glBindBuffer(GL_ARRAY_BUFFER, instances.id());
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STREAM_DRAW);
        return static_cast<GLsizei>(data.size() / kInstanceFloats);
    };
    glVertexAttrib4f(10, 1, 1, 1, 1);
    for (auto& b : batches_)
        if (!b.casters.empty())
            glDrawArraysInstanced(GL_TRIANGLES, 0, b.vertexCount, upload(b.vao, b.instances, b.casters));
    for (auto& [key, m] : customMeshes_)
        if (!m.casters.empty())
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                    upload(m.vao, m.instances, m.casters));
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthFunc(GL_LEQUAL);
}

void SceneRenderer::ensureTargets(int w, int h) {
    if (w == targetW_ && h == targetH_ && sceneFbo_) return;
    targetW_ = w;
    targetH_ = h;
    historyValid_ = false;
    // How they are read is the samplers' business (filtered when scaled, exact when not).
    auto colourTarget = [&](gl::Framebuffer& fbo, gl::Texture& tex, int tw, int th) {
        fbo = gl::makeFramebuffer();
        tex = gl::makeTexture();
        glBindTexture(GL_TEXTURE_2D, tex.id());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo.id());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex.id(), 0);
    };
    colourTarget(sceneFbo_, sceneColour_, w, h);
    sceneDepth_ = gl::makeRenderbuffer();
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_.id());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_.id());
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    colourTarget(smoothFbo_, smoothColour_, w, h);
    // The blur works at half the scene's resolution: a blurred picture loses nothing by it,
    // and it is a quarter of the pixels.
    historyW_ = std::max(1, w / 2);
    historyH_ = std::max(1, h / 2);
    for (std::size_t i = 0; i < 2; ++i)
        colourTarget(historyFbo_[i], historyColour_[i], historyW_, historyH_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::draw(Engine& engine, int width, int height, float dt) {
    stats_ = {};
    if (width <= 0 || height <= 0) return;
    simulateParticles(engine, dt);

    // The highest-depth enabled camera on an active object draws; the first one wins a tie.
    Camera* camera = nullptr;
    for (Camera* c : engine.findComponents<Camera>())
        if (c->enabled() && (!camera || c->depth > camera->depth)) camera = c;
    if (!camera) {
        timing_ = false;
        scale_.restart();
        blurScale_.restart();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(0.08f, 0.09f, 0.12f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        historyValid_ = false;
        return;
    }
    stats_.hasCamera = true;

    MotionBlur* blur = camera->gameObject().get<MotionBlur>();
    const bool blurOn = blur && blur->enabled() && blur->amount > 0;
    if (frozen_ && frozenValid_ && frozenW_ == width && frozenH_ == height) {
        // The picture kept behind a popup; its quick frames say nothing of the scene's cost.
        timing_ = false;
        stats_.renderScale = static_cast<float>(targetH_) / static_cast<float>(height);
        present(sceneColour_, width, height);
        return;
    }
    // The scene's resolution follows how long the frames take (see RenderScale); frames through
    // the blur cost more and come in bursts (a boost), so they keep a scale of their own.
    const auto now = std::chrono::steady_clock::now();
    if (timing_)
        (lastBlurred_ ? blurScale_ : scale_)
            .frameTook(std::chrono::duration<double>(now - lastDraw_).count(), displayWait_);
    lastDraw_ = now;
    timing_ = true;
    lastBlurred_ = blurOn;
    float ceiling = 1.0f;
    if (const double pixels = static_cast<double>(width) * static_cast<double>(height);
        pixelBudget_ > 0 && pixels > static_cast<double>(pixelBudget_))
        ceiling = static_cast<float>(std::sqrt(static_cast<double>(pixelBudget_) / pixels));
    const float scale = std::clamp((blurOn ? blurScale_ : scale_).value() * ceiling, 0.25f, 1.0f);
    const int sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
    const int sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
    stats_.renderScale = static_cast<float>(sh) / static_cast<float>(height);
    // Drawn into a target of its own when it is to be blurred, smoothed or scaled up; straight
    // into the window otherwise.
    const bool smooth = antiAliasing_ && scale_.smoothing();
    const bool offscreen = blurOn || smooth || sw != width || sh != height || frozen_;
    if (offscreen) ensureTargets(sw, sh);
    worldTarget_ = offscreen ? sceneFbo_.id() : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, worldTarget_);
    if (!blurOn) historyValid_ = false;
    shadowsAllowed_ = shadowMaps_ && (blurOn ? blurScale_ : scale_).has(RenderScale::Extra::Shadows);
    nearCars_.clear();
    nearLooks_.clear();
    if (blurOn)
        for (VehicleController* car : engine.findComponents<VehicleController>())
            if ((car->gameObject().position() - camera->gameObject().position()).length() < kNearCar)
                nearCars_.push_back(&car->gameObject());
    drawWorld(engine, *camera, sw, sh, blurOn ? WorldPart::AllButNearCars : WorldPart::Everything);
    if (blurOn) {
        composeBlur(std::clamp(blur->amount, 0.0f, 0.95f));
        stats_.blurred = true;
        present(historyColour_[static_cast<std::size_t>(historyIndex_)], width, height);
        // The cars near the camera move with it: they stay sharp, drawn over the blurred
        // world at the window's own resolution, however small the world was drawn.
        worldTarget_ = 0;
        drawWorld(engine, *camera, width, height, WorldPart::NearCarsOnly);
    } else if (smooth) {
        // At full resolution the smoothing is the copy to the window; scaled, it smooths the
        // scene at its own size and the picture is scaled up after.
        const bool scaled = sw != width || sh != height;
        smoothEdges(scaled ? smoothFbo_.id() : 0);
        if (scaled) present(smoothColour_, width, height);
        stats_.antiAliased = true;
    } else if (offscreen) {
        present(sceneColour_, width, height);
    }
    // The scene's own picture stays in its target, to be shown again behind a popup.
    frozenValid_ = frozen_ && !blurOn;
    frozenW_ = width;
    frozenH_ = height;
    dropUnusedMeshes();
}

void SceneRenderer::drawAside(Engine& scene, int width, int height, float scale) {
    const RenderScale keepScale = scale_, keepBlurScale = blurScale_;
    const auto keepLastDraw = lastDraw_;
    const bool keepTiming = timing_, keepLastBlurred = lastBlurred_;
    const SceneStats keepStats = stats_;
    timing_ = false;
    scale_.fix(scale);
    blurScale_.fix(scale);
    draw(scene, width, height, 1.0f / 60.0f);
    scale_ = keepScale;
    blurScale_ = keepBlurScale;
    lastDraw_ = keepLastDraw;
    timing_ = keepTiming;
    lastBlurred_ = keepLastBlurred;
    stats_ = keepStats;
    historyValid_ = false; // the blur's history now holds the scene drawn aside
}

bool SceneRenderer::ofNearCar(const GameObject& o) const {
    for (const GameObject* p = &o; p; p = p->parent())
        if (std::find(nearCars_.begin(), nearCars_.end(), p) != nearCars_.end()) return true;
    return false;
}

void SceneRenderer::drawWorld(Engine& engine, Camera& cam, int width, int height, WorldPart part) {
    Camera* camera = &cam;
    const bool carsOnly = part == WorldPart::NearCarsOnly;

    GameObject& camObj = camera->gameObject();
    const Vec3 eye = camObj.position();
    const Quat camRot = camObj.rotation();
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // The chase camera frames the car for the picture's real shape.
    if (auto* chase = camObj.get<FollowCamera>()) chase->aspect = aspect;
    const float fov =
        gl::verticalFovFor(std::clamp(camera->fieldOfView, 1.0f, 170.0f), aspect, camera->narrowestAspect);
    const float nearClip = std::max(camera->nearClip, 0.01f);
    const float farClip = std::max(camera->farClip, nearClip + 1.0f);
    const gl::Mat4 view = gl::viewFrom(eye, camRot);
    const gl::Mat4 proj = gl::perspective(fov, aspect, nearClip, farClip);
    const gl::Mat4 viewProj = proj * view;

    // The light and the air: the scene's Atmosphere, if any, with the sky controller's colours.
    const Atmosphere* atmosphere = nullptr;
    for (Atmosphere* a : engine.findComponents<Atmosphere>())
        if (a->enabled()) {
            atmosphere = a;
            break;
        }
    const Air air = resolveAir(atmosphere, engine.service<SkyController>(), camera->clearColour);
    const bool shadowsOn = shadowsAllowed_ && air.shadowRange > 0 && air.shadowStrength > 0;
    stats_.shadowed = shadowsOn;
    const gl::Mat4 sunView = shadowsOn ? sunClip(air, eye, camRot * Vec3{0, 0, 1}) : gl::Mat4{};
    // Code-made meshes out of sight (a chunk of scenery behind the camera) are not drawn.
    const Frustum inView(viewProj), inSun(sunView);

    // Meshes, batched per shape, opaque first.
    for (auto& b : batches_)
        b.clearLists();
    for (auto& [key, m] : customMeshes_) {
        m.clearLists();
        m.nearest = 1e30f;
        m.receives = false;
        m.cull = true;
    }
    // Under the blur the near cars are drawn in a pass of their own, of the looks the world's
    // pass found on them; in the world's pass they still cast their shadows.
    std::vector<MeshLook*> all;
    if (!carsOnly) all = engine.findComponents<MeshLook>();
    for (MeshLook* look : carsOnly ? nearLooks_ : all) {
        if (!look->enabled() || !look->renderingEnabled) continue;
        GameObject& o = look->gameObject();
        const bool shadowOnly = part == WorldPart::AllButNearCars && ofNearCar(o);
        if (shadowOnly) nearLooks_.push_back(look);
        gl::Mat4 model =
            gl::trs(o.position(), o.rotation(), o.lossyScale()) * gl::trs(look->offset, {}, look->size);
        Colour c = look->colour;
        const Texture* tex = nullptr;
        if (look->material) {
            c = look->material->colour;
            tex = look->material->mainTexture;
        }
        InstanceLists* lists = &batches_[static_cast<std::size_t>(look->shape)];
        bool casts = look->castShadow && shadowsOn && !carsOnly;
        if (look->mesh) {
            if (look->mesh->empty()) continue;
            CustomMesh* chosen = &customMesh(look->mesh);
            const float grow =
                std::max({std::fabs(model.m[0]) + std::fabs(model.m[1]) + std::fabs(model.m[2]),
                          std::fabs(model.m[4]) + std::fabs(model.m[5]) + std::fabs(model.m[6]),
                          std::fabs(model.m[8]) + std::fabs(model.m[9]) + std::fabs(model.m[10])});
            // Wholly past its distance, the look's plainer stand-in is drawn instead (nothing, if
            // it has none there).
            if (look->farMesh &&
                (model.transformPoint(chosen->centre) - eye).length() - chosen->radius * grow >
                    look->farFrom) {
                if (look->farMesh->empty()) continue;
                chosen = &customMesh(look->farMesh);
            }
            CustomMesh& m = *chosen;
            const Vec3 centre = model.transformPoint(m.centre);
            const float radius = m.radius * grow;
            const bool sunSees = shadowsOn && inSun.sees(centre, radius);
            casts = casts && sunSees;
            // Past where the fog has taken everything, nothing is drawn at all.
            const float distance = (centre - eye).length();
            if (distance - radius > air.fogDistance * 1.9f) continue;
            m.nearest = std::min(m.nearest, distance + static_cast<float>(look->drawOrder) * 1e6f);
            const bool seen = inView.sees(centre, radius) && !shadowOnly;
            if (!casts && !seen) continue;
            lists = &m;
            // A mirrored instance turns its faces' winding round: it is drawn two-sided.
            const float det = model.m[0] * (model.m[5] * model.m[10] - model.m[6] * model.m[9]) -
                              model.m[4] * (model.m[1] * model.m[10] - model.m[2] * model.m[9]) +
                              model.m[8] * (model.m[1] * model.m[6] - model.m[2] * model.m[5]);
            m.cull = m.cull && look->cullBackFaces && det > 0;
            m.receives = m.receives || (look->receiveShadow && sunSees);
            if (!seen) { // a shadow from out of sight
                if (c.a >= 0.999f) {
                    m.casters.insert(m.casters.end(), model.m.begin(), model.m.end());
                    m.casters.insert(m.casters.end(),
                                     {c.r, c.g, c.b, c.a, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0});
                }
                continue;
            }
        }
        const bool castsHere = casts && c.a >= 0.999f;
        if (shadowOnly && !castsHere) continue;
        InstanceLists& b = *lists;
        std::vector<float>& out = shadowOnly     ? b.casters
                                  : c.a < 0.999f ? b.transparent
                                                 : (patternCode(tex) > 0 ? b.patterned : b.opaque);
        out.insert(out.end(), model.m.begin(), model.m.end());
        out.insert(out.end(), {c.r, c.g, c.b, c.a});
        if (tex)
            out.insert(out.end(),
                       {tex->base.r, tex->base.g, tex->base.b, static_cast<float>(patternCode(tex)),
                        tex->accent.r, tex->accent.g, tex->accent.b, 1});
        else
            out.insert(out.end(), {1, 1, 1, 0, 0, 0, 0, 0});
        out.insert(out.end(), {look->size.x, look->size.y, look->size.z, 0});
        if (shadowOnly) continue; // written straight into the casters
        if (castsHere) b.casters.insert(b.casters.end(), out.end() - kInstanceFloats, out.end());
        ++stats_.meshes;
    }

    // A soft dark patch under a car on its wheels stands in for its shadow where the scene has
    // no shadow map (the world's pass lays it, under the near cars too).
    if (!shadowsOn && !carsOnly) {
        for (VehicleController* car : engine.findComponents<VehicleController>()) {
            if (car->wheelCount() != 4 || !car->grounded()) continue;
            Vec3 ground{};
            for (int w = 0; w < 4; ++w)
                ground += car->wheelPosition(w);
            const Quat rot = car->gameObject().rotation();
            const Vec3 at = ground * 0.25f - rot * Vec3{0, car->wheels.wheelRadius - 0.03f, 0};
            const Vec3 size{car->wheels.halfTrack * 2 + 0.7f, 0.01f,
                            std::fabs(car->wheels.frontAxleZ - car->wheels.rearAxleZ) + 1.6f};
            const gl::Mat4 model = gl::trs(at, rot, size);
            std::vector<float>& out = batches_[static_cast<std::size_t>(Shape::Cylinder)].transparent;
            out.insert(out.end(), model.m.begin(), model.m.end());
            out.insert(out.end(), {0, 0, 0, 0.38f, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0});
        }
    }

    gl::Mat4 lightViewProj;
    if (shadowsOn) {
        // The near cars' pass reads the map the world's pass drew this frame.
        if (!carsOnly) renderShadowMap(sunView);
        gl::Mat4 toMap; // clip space -1..1 to the map's 0..1
        for (int r = 0; r < 3; ++r) {
            toMap(r, r) = 0.5f;
            toMap(r, 3) = 0.5f;
        }
        lightViewProj = toMap * sunView;
        glBindFramebuffer(GL_FRAMEBUFFER, worldTarget_);
    }
    // Cleared only after the shadow map, so the picture's first command is a clear of all of
    // it: a tiled software renderer then never loads the old picture. Colour, depth and
    // stencil at once (depth and stencil share one buffer: both at once is a plain fill). The
    // colour is the sky's below the horizon, which the sky leaves to it.
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(air.lower.r, air.lower.g, air.lower.b, 1);
    // The near cars go over the picture already there, with a depth of their own.
    glClear((carsOnly ? 0 : GL_COLOR_BUFFER_BIT) | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, shadowsOn ? shadowTexture_.id() : 0);
    glActiveTexture(GL_TEXTURE0);
    for (const gl::Program* each :
         {&meshProgram_, &patternedProgram_, &shadowedProgram_, &shadowedPatternedProgram_}) {
        const gl::Program& prog = *each;
        glUseProgram(prog.id());
        glUniformMatrix4fv(prog.uniform("uViewProj"), 1, GL_FALSE, viewProj.m.data());
        glUniformMatrix4fv(prog.uniform("uLightViewProj"), 1, GL_FALSE, lightViewProj.m.data());
        setVec3(prog, "uCamPos", eye);
        setVec3(prog, "uSunDir", air.sunDir);
        setColour3(prog, "uSunLight", air.sunLight);
        setColour3(prog, "uAmbientSky", air.ambientSky);
        setColour3(prog, "uAmbientGround", air.ambientGround);
        setColour3(prog, "uFog", air.horizon);
        setColour3(prog, "uSunGlow", air.sunGlow);
        glUniform1f(prog.uniform("uFogK"), 1.0f / (air.fogDistance * air.fogDistance));
        glUniform1i(prog.uniform("uShadowMap"), 3);
        glUniform1f(prog.uniform("uShadowStrength"), air.shadowStrength);
        // About a texel and a half of the map.
        glUniform1f(prog.uniform("uShadowNormalOffset"), 1.5f * 2.0f * air.shadowRange / kShadowSize);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Near pieces first, so the depth test spares the shading of what they hide; see-through
    // pieces far first, so they blend over each other in the right order.
    auto& order = sortOrder_;
    auto& sorted = sortedScratch_;
    auto sortByDistance = [&](std::vector<float>& data, bool farFirst) {
        const std::size_t n = data.size() / kInstanceFloats;
        if (n < 2) return;
        order.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const float* m = data.data() + i * kInstanceFloats;
            const Vec3 at{m[12], m[13], m[14]};
            order.emplace_back((at - eye).lengthSq(), i);
        }
        std::sort(order.begin(), order.end(), [farFirst](const auto& a, const auto& b) {
            return farFirst ? a.first > b.first : a.first < b.first;
        });
        sorted.resize(data.size());
        for (std::size_t k = 0; k < n; ++k)
            std::copy_n(data.data() + order[k].second * kInstanceFloats, kInstanceFloats,
                        sorted.data() + k * kInstanceFloats);
        data.swap(sorted);
    };
    auto sortLists = [&](InstanceLists& b) {
        sortByDistance(b.opaque, false);
        sortByDistance(b.patterned, false);
        sortByDistance(b.transparent, true);
    };
    for (auto& b : batches_)
        sortLists(b);
    for (auto& [key, m] : customMeshes_)
        sortLists(m);
    auto hasPattern = [](const std::vector<float>& data) {
        for (std::size_t i = 19; i < data.size(); i += kInstanceFloats) // the pattern code of each instance
            if (data[i] > 0.5f) return true;
        return false;
    };
    // Programs and culling change only between draws that differ: every change of state is
    // checked and passed on per draw by a browser's graphics layers.
    GLuint program = 0;
    bool culling = false;
    auto setCulling = [&](bool on) {
        if (on == culling) return;
        culling = on;
        if (on) {
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
        } else {
            glDisable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
        }
    };
    // Only what lies in the sun's square looks its shadows up; the rest has none to show.
    // The opaque and patterned lists are split by pattern already; only the see-through list mixes.
    auto upload = [&](const gl::VertexArray& vao, const gl::Buffer& instances, const std::vector<float>& data,
                      bool patterned, bool receives = true) {
        const bool shadowed = shadowsOn && receives;
        const GLuint wanted = shadowed ? (patterned ? shadowedPatternedProgram_.id() : shadowedProgram_.id())
                                       : (patterned ? patternedProgram_.id() : meshProgram_.id());
        if (wanted != program) {
            glUseProgram(wanted);
            program = wanted;
        }
        glBindVertexArray(vao.id());
        glBindBuffer(GL_ARRAY_BUFFER, instances.id());
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STREAM_DRAW);
        return static_cast<GLsizei>(data.size() / kInstanceFloats);
    };
    auto drawList = [&](MeshBatch& b, const std::vector<float>& data, bool patterned) {
        if (data.empty()) return;
        const GLsizei n = upload(b.vao, b.instances, data, patterned);
        glDrawArraysInstanced(GL_TRIANGLES, 0, b.vertexCount, n);
        stats_.triangles += static_cast<long long>(b.vertexCount / 3) * n;
        ++stats_.drawCalls;
    };
    auto drawCustom = [&](CustomMesh& m, const std::vector<float>& data, bool patterned) {
        if (data.empty()) return;
        const GLsizei n = upload(m.vao, m.instances, data, patterned, m.receives);
        // The view turns the world's left-handed frame into GL's right-handed one: a face wound
        // counter-clockwise from its front shows clockwise on the screen.
        setCulling(m.cull);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, n);
        stats_.triangles += static_cast<long long>(m.indexCount / 3) * n;
        ++stats_.drawCalls;
    };
    // The shapes carry no vertex colours: they read the attribute's constant, white.
    glVertexAttrib4f(10, 1, 1, 1, 1);
    for (auto& b : batches_) {
        drawList(b, b.opaque, false);
        drawList(b, b.patterned, true);
    }
    // Code-made meshes nearest first too: a tile of the town hides the tiles behind it.
    std::vector<CustomMesh*>& near = nearMeshes_;
    near.clear();
    for (auto& [key, m] : customMeshes_)
        if (!m.opaque.empty() || !m.patterned.empty()) near.push_back(&m);
    std::sort(near.begin(), near.end(),
              [](const CustomMesh* a, const CustomMesh* b) { return a->nearest < b->nearest; });
    for (CustomMesh* m : near) {
        drawCustom(*m, m->opaque, false);
        drawCustom(*m, m->patterned, true);
    }
    // The sky after the opaque meshes, on the far plane, so only the pixels they left are shaded
    // (filling pixels is what a frame costs on a software renderer).
    const float tanHalf = std::tan(fov * kDeg2Rad * 0.5f);
    setCulling(false);
    if (!carsOnly) sky_->draw(air, gl::viewFrom({}, camRot), proj, tanHalf * aspect, tanHalf);
    program = 0; // the sky's own
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (auto& b : batches_)
        drawList(b, b.transparent, hasPattern(b.transparent));
    for (auto& [key, m] : customMeshes_)
        drawCustom(m, m.transparent, hasPattern(m.transparent));
    setCulling(false);

    // Under the blur the sparks and flames go with the near cars, sharp: most of them are
    // the boost's own, at the car's tail.
    if (part != WorldPart::AllButNearCars)
        drawParticles(viewProj, static_cast<float>(height) / (2.0f * tanHalf));
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

SceneRenderer::CustomMesh& SceneRenderer::customMesh(const std::shared_ptr<const MeshData>& mesh) {
    auto it = customMeshes_.find(mesh.get());
    if (it != customMeshes_.end() && !it->second.source.expired()) return it->second;
    if (it != customMeshes_.end()) customMeshes_.erase(it); // a freed mesh's address came back
    CustomMesh& m = customMeshes_[mesh.get()];
    m.source = mesh;
    Vec3 lo, hi;
    mesh->bounds(lo, hi);
    m.centre = (lo + hi) * 0.5f;
    m.radius = (hi - lo).length() * 0.5f;
    // Position, normal and colour per vertex, interleaved.
    std::vector<float> verts;
    verts.reserve(mesh->positions.size() * 10);
    for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
        const Vec3 p = mesh->positions[i];
        const Vec3 n = i < mesh->normals.size() ? mesh->normals[i] : Vec3{0, 1, 0};
        const Colour c = i < mesh->colours.size() ? mesh->colours[i] : Colour{};
        verts.insert(verts.end(), {p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, c.a});
    }
    m.indexCount = static_cast<GLsizei>(mesh->indices.size());
    m.vao = gl::makeVertexArray();
    m.vertices = gl::makeBuffer();
    m.indices = gl::makeBuffer();
    m.instances = gl::makeBuffer();
    glBindVertexArray(m.vao.id());
    glBindBuffer(GL_ARRAY_BUFFER, m.vertices.id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(),
                 GL_STATIC_DRAW);
    constexpr GLsizei stride = 10 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(9);
    glVertexAttribPointer(9, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(10);
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(6 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices.id());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)), mesh->indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, m.instances.id());
    for (GLuint a = 0; a < 8; ++a) {
        glEnableVertexAttribArray(1 + a);
        glVertexAttribPointer(
            1 + a, 4, GL_FLOAT, GL_FALSE, kInstanceFloats * sizeof(float),
            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(a * 4 * sizeof(float))));
        glVertexAttribDivisor(1 + a, 1);
    }
    glBindVertexArray(0);
    return m;
}

void SceneRenderer::dropUnusedMeshes() {
    // A mesh nobody holds any more (its scene is gone) gives its buffers back.
    for (auto it = customMeshes_.begin(); it != customMeshes_.end();)
        it = it->second.source.expired() ? customMeshes_.erase(it) : std::next(it);
}

void SceneRenderer::skip(Engine& engine, float dt) {
    stats_ = {};
    frozenValid_ = false;
    timing_ = false;
    scale_.restart();
    blurScale_.restart();
    simulateParticles(engine, dt);
    historyValid_ = false;
}

void SceneRenderer::simulateParticles(Engine& engine, float dt) {
    std::vector<ParticleSystem*> systems = engine.findComponents<ParticleSystem>(false);
    // Forget emitters whose component is gone.
    for (auto it = emitters_.begin(); it != emitters_.end();) {
        if (it->second.token.expired())
            it = emitters_.erase(it);
        else
            ++it;
    }
    auto u = [](Random& r) { return r.range(-1.0f, 1.0f); };
    for (ParticleSystem* ps : systems) {
        Emitter& em = emitters_[ps];
        if (em.token.expired()) {
            em = Emitter{};
            em.token = ps->lifeToken();
        }
        const bool active = ps->isActiveAndEnabled();
        if (ps->playCount() != em.seenPlays) {
            em.seenPlays = ps->playCount();
            em.playingFor = 0;
            em.carry = 0;
        }
        if (active && ps->isPlaying()) {
            em.playingFor += dt;
            // A one-shot burst sends most of its particles at once, then stops by itself.
            float toEmit = ps->rate * dt;
            if (!ps->loop && em.playingFor <= dt + 1e-6f)
                toEmit += ps->rate * std::max(ps->duration, 0.1f) * 0.5f;
            em.carry += toEmit;
            GameObject& o = ps->gameObject();
            const Vec3 origin = o.position();
            const Quat rot = o.rotation();
            const std::size_t cap = 4000;
            while (em.carry >= 1.0f && em.particles.size() < cap) {
                em.carry -= 1.0f;
                Vec3 dir;
                if (ps->paper) {
                    // Thrown up and outwards, like a confetti cannon's shot.
                    do
                        dir = {u(rng_), u(rng_) * 0.5f + 0.6f, u(rng_)};
                    while (dir.lengthSq() < 1e-4f);
                    dir = dir.normalized();
                } else if (ps->loop) {
                    // A jet along the emitter's forward axis, opening in a cone (a negative
                    // speed sends it backwards: the speed lines fly at the camera).
                    dir = (rot * Vec3{u(rng_) * 0.35f, u(rng_) * 0.35f, 1.0f}).normalized();
                } else {
                    do
                        dir = {u(rng_), u(rng_), u(rng_)};
                    while (dir.lengthSq() > 1.0f || dir.lengthSq() < 1e-4f);
                    dir = dir.normalized();
                }
                Particle p;
                p.pos = origin;
                p.vel = dir * (ps->speed * (0.6f + 0.4f * (u(rng_) * 0.5f + 0.5f)));
                p.life = std::max(ps->lifetime, 0.05f) * (0.7f + 0.3f * (u(rng_) * 0.5f + 0.5f));
                p.size = ps->size;
                p.colour = ps->colour;
                if (ps->paper) {
                    // Mostly the emitter's colour, the rest white, gold and rose scraps.
                    static constexpr Colour kFestive[] = {
                        {1, 1, 1, 1}, {1, 0.82f, 0.2f, 1}, {1, 0.4f, 0.6f, 1}};
                    const float pick = u(rng_) * 0.5f + 0.5f;
                    if (pick > 0.55f)
                        p.colour = kFestive[std::min(2, static_cast<int>((pick - 0.55f) / 0.15f))];
                    p.turn = (u(rng_) * 0.5f + 0.5f) * kTurn;
                    p.turnRate = u(rng_) * 9.0f;
                    p.life *= 2.5f; // paper hangs in the air
                }
                em.particles.push_back(p);
            }
            if (em.carry > 1.0f) em.carry = 1.0f;
            if (!ps->loop && em.playingFor >= ps->duration) ps->stop();
        }
        for (Particle& p : em.particles) {
            p.age += dt;
            if (p.turn >= 0) {
                // Paper meets the air: quick to lose its throw, slow to fall, and it sways.
                p.vel.y -= 6.0f * dt;
                p.vel *= 1.0f / (1.0f + 3.0f * dt);
                p.turn = std::fmod(p.turn + p.turnRate * dt, kTurn);
                if (p.turn < 0) p.turn += kTurn;
                p.pos.x += std::sin(p.age * 3.0f + p.turnRate) * 0.6f * dt;
            } else {
                p.vel.y -= (ps->loop ? 0.5f : 3.0f) * dt;
                p.vel *= 1.0f / (1.0f + 0.8f * dt);
            }
            p.pos += p.vel * dt;
        }
        std::erase_if(em.particles, [](const Particle& p) { return p.age >= p.life; });
        if (!active) em.particles.clear();
    }
}

void SceneRenderer::drawParticles(const gl::Mat4& viewProj, float pixelScale) {
    particleData_.clear();
    for (auto& [ps, em] : emitters_) {
        (void)ps;
        for (const Particle& p : em.particles) {
            const float t = p.age / p.life;
            const bool paper = p.turn >= 0;
            // Sparks swell and fade; paper keeps its size and fades only at the end.
            const float size = paper ? p.size : p.size * (1.0f + t * 1.5f);
            const float alpha = paper ? std::min(1.0f, (1.0f - t) * 4.0f) : 1.0f - t;
            particleData_.insert(particleData_.end(), {p.pos.x, p.pos.y, p.pos.z, size, p.colour.r,
                                                       p.colour.g, p.colour.b, p.colour.a * alpha, p.turn});
        }
    }
    stats_.particles = static_cast<int>(particleData_.size() / kParticleFloats);
    if (particleData_.empty()) return;
    const gl::Program& prog = particleProgram_;
    glUseProgram(prog.id());
    glUniformMatrix4fv(prog.uniform("uViewProj"), 1, GL_FALSE, viewProj.m.data());
    glUniform1f(prog.uniform("uPixelScale"), pixelScale);
#ifndef __EMSCRIPTEN__
    glEnable(GL_PROGRAM_POINT_SIZE); // always on in WebGL2, where the switch is an error
#endif
    glEnable(GL_BLEND);
    // Ordinary blending: an added glow would wash the green burst out to white on a bright sky.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glBindVertexArray(particleVao_.id());
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_.id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleData_.size() * sizeof(float)),
                 particleData_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_POINTS, 0, stats_.particles);
}

void SceneRenderer::composeBlur(float amount) {
    const std::size_t prev = static_cast<std::size_t>(historyIndex_);
    const std::size_t next = 1 - prev;
    glBindFramebuffer(GL_FRAMEBUFFER, historyFbo_[next].id());
    glViewport(0, 0, historyW_, historyH_);
    const gl::Program& prog = blurProgram_;
    glUseProgram(prog.id());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColour_.id());
    glBindSampler(0, linearSampler_.id()); // each half-size pixel averages the four under it
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, historyColour_[prev].id());
    glBindSampler(1, linearSampler_.id()); // read between its pixels, a little nearer the centre
    glUniform1i(prog.uniform("uScene"), 0);
    glUniform1i(prog.uniform("uHistory"), 1);
    glUniform1f(prog.uniform("uAmount"), amount);
    // The first blurred frame has no history yet: it starts as this frame.
    glUniform1f(prog.uniform("uHistoryWeight"), historyValid_ ? amount * 0.85f : 0.0f);
    glBindVertexArray(emptyVao_.id());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindSampler(1, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);
    historyIndex_ = static_cast<int>(next);
    historyValid_ = true;
}

void SceneRenderer::smoothEdges(GLuint target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, targetW_, targetH_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    drawPicture(smoothProgram_, sceneColour_, nearestSampler_);
}

void SceneRenderer::drawPicture(const gl::Program& prog, const gl::Texture& picture,
                                const gl::Sampler& sampler) {
    glUseProgram(prog.id());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, picture.id());
    glBindSampler(0, sampler.id());
    glUniform1i(prog.uniform("uPicture"), 0);
    glBindVertexArray(emptyVao_.id());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindSampler(0, 0);
    glBindVertexArray(0);
}

void SceneRenderer::present(const gl::Texture& picture, int width, int height) {
    // A textured triangle over the window, filtered: a blit would cost a software renderer
    // more than drawing it.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    drawPicture(presentProgram_, picture, linearSampler_);
}

void SceneRenderer::setQuality(const Quality& q) {
    if (!scaleFromEnv_) {
        const std::optional<float> scale =
            q.scale ? std::optional<float>(std::clamp(*q.scale, 0.25f, 1.0f)) : std::nullopt;
        scale_.fix(scale);
        blurScale_.fix(scale);
    }
    if (!smoothingFromEnv_) {
        antiAliasing_ = q.smoothing.value_or(true);
        scale_.offerSmoothing(!q.smoothing);
    }
    if (!shadowsFromEnv_) {
        shadowMaps_ = q.shadows.value_or(true);
        scale_.offer(RenderScale::Extra::Shadows, !q.shadows);
        blurScale_.offer(RenderScale::Extra::Shadows, !q.shadows);
    }
}

} // namespace ht
