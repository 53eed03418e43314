#include "platform/desktop/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/desktop/mesh_shapes.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht {

namespace {

constexpr int kInstanceFloats = 32; // model (16), colour (4), texture base+pattern (4), accent (4), size (4)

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
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec3 uSkyUp;
uniform vec3 uSkyDown;
out vec3 vToEye;
out vec3 vLocal;
flat out vec4 vColour;
flat out vec4 vBase;
flat out vec4 vAccent;
void main() {
    vec4 w = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
    // Normals go through the cofactor matrix: right under any scale, even a squashed one.
    vec3 a = iM0.xyz, b = iM1.xyz, c = iM2.xyz;
    vec3 n = mat3(cross(b, c), cross(c, a), cross(a, b)) * aNormal;
    float len = length(n);
    n = len > 1e-20 ? n / len : vec3(0.0, 1.0, 0.0);
    vToEye = uCamPos - w.xyz;
    if (dot(n, vToEye) < 0.0) n = -n; // the side facing the camera is the lit one
    float sun = max(dot(n, uSunDir), 0.0);
    // The sky tints the shadows a little; a vivid sky must not dye the whole world.
    vec3 ambient = mix(vec3(0.78, 0.80, 0.85), mix(uSkyDown, uSkyUp, n.y * 0.5 + 0.5), 0.35);
    vec3 light = ambient * 0.55 + vec3(1.0, 0.97, 0.9) * sun * 0.75;
    vLocal = aPos * iSize.xyz;
    vColour = vec4(iColour.rgb * aColour.rgb * light, iColour.a * aColour.a);
    vBase = iBase;
    vAccent = iAccent;
    gl_Position = uViewProj * w;
}
)";

const char* kMeshFs = R"(#version 330 core
in vec3 vToEye;
in vec3 vLocal;
flat in vec4 vColour;
flat in vec4 vBase;
flat in vec4 vAccent;
uniform vec3 uFog;
uniform float uFogDensity;
out vec4 fragColour;
float hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
void main() {
    vec3 lit = vColour.rgb;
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
    float fog = 1.0 - exp(-length(vToEye) * uFogDensity);
    fragColour = vec4(mix(lit, uFog, min(fog, 0.85)), vColour.a);
}
)";

const char* kFullscreenVs = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The sky is worked out at the corners of a grid over the screen and blended between them:
// the gradient changes slowly, and shading every pixel of it costs a software renderer dearly.
constexpr int kSkyColumns = 16, kSkyRows = 36;
const char* kSkyVs = R"(#version 330 core
uniform mat4 uInvViewRot;
uniform vec2 uTan;
uniform vec3 uUpper;
uniform vec3 uMiddle;
uniform vec3 uLower;
uniform ivec2 uGrid;
out vec3 vColour;
void main() {
    const ivec2 corner[6] = ivec2[6](ivec2(0, 0), ivec2(1, 0), ivec2(1, 1), ivec2(0, 0), ivec2(1, 1), ivec2(0, 1));
    int quad = gl_VertexID / 6;
    ivec2 at = ivec2(quad % uGrid.x, quad / uGrid.x) + corner[gl_VertexID % 6];
    vec2 ndc = vec2(at) / vec2(uGrid) * 2.0 - 1.0;
    vec3 dir = normalize((uInvViewRot * vec4(ndc.x * uTan.x, ndc.y * uTan.y, 1.0, 0.0)).xyz);
    float e = dir.y;
    vColour = e >= 0.0 ? mix(uMiddle, uUpper, smoothstep(0.0, 0.55, e)) : mix(uMiddle, uLower, smoothstep(0.0, 0.25, -e));
    gl_Position = vec4(ndc, 1.0, 1.0); // on the far plane: the sky goes behind everything
}
)";

const char* kSkyFs = R"(#version 330 core
in vec3 vColour;
out vec4 fragColour;
void main() { fragColour = vec4(vColour, 1.0); }
)";

const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec4 aPosSize;
layout(location = 1) in vec4 aColour;
uniform mat4 uViewProj;
uniform float uPixelScale;
out vec4 vColour;
void main() {
    gl_Position = uViewProj * vec4(aPosSize.xyz, 1.0);
    gl_PointSize = clamp(aPosSize.w * uPixelScale / max(gl_Position.w, 0.05), 1.0, 256.0);
    vColour = aColour;
}
)";

const char* kParticleFs = R"(#version 330 core
in vec4 vColour;
out vec4 fragColour;
void main() {
    float r = length(gl_PointCoord - vec2(0.5));
    float a = smoothstep(0.5, 0.15, r);
    vec3 c = mix(vColour.rgb, vec3(1.0), smoothstep(0.22, 0.0, r) * 0.45); // a hot core
    fragColour = vec4(c, vColour.a * a);
}
)";

// Accumulation blur: the new image is mixed into the previous result, and streaked towards
// the centre, which reads as speed.
const char* kBlurFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uHistory;
uniform float uAmount;
out vec4 fragColour;
void main() {
    vec2 toCentre = vec2(0.5) - vUv;
    vec3 streak = vec3(0.0);
    for (int i = 0; i < 6; ++i) streak += texture(uScene, vUv + toCentre * (float(i) * 0.012 * uAmount)).rgb;
    streak /= 6.0;
    vec3 hist = texture(uHistory, vUv).rgb;
    fragColour = vec4(mix(streak, hist, uAmount * 0.85), 1.0);
}
)";

int patternCode(const Texture* t) {
    if (!t) return 0;
    switch (t->pattern) {
    case Texture::Pattern::Solid: return 1;
    case Texture::Pattern::Stripes: return 2;
    case Texture::Pattern::Checker: return 3;
    case Texture::Pattern::Dots: return 4;
    case Texture::Pattern::Gradient: return 5;
    case Texture::Pattern::Noise: return 6;
    }
    return 1;
}

void setVec3(GLuint prog, const char* name, Vec3 v) { glUniform3f(glGetUniformLocation(prog, name), v.x, v.y, v.z); }
void setColour3(GLuint prog, const char* name, Colour c) { glUniform3f(glGetUniformLocation(prog, name), c.r, c.g, c.b); }

} // namespace

SceneRenderer::SceneRenderer() {
    meshProgram_ = gl::makeProgram(kMeshVs, kMeshFs, "mesh");
    {
        std::string patterned = kMeshFs;
        patterned.insert(patterned.find('\n') + 1, "#define PATTERNS 1\n");
        patternedProgram_ = gl::makeProgram(kMeshVs, patterned.c_str(), "patterned mesh");
    }
    skyProgram_ = gl::makeProgram(kSkyVs, kSkyFs, "sky");
    particleProgram_ = gl::makeProgram(kParticleVs, kParticleFs, "particles");
    blurProgram_ = gl::makeProgram(kFullscreenVs, kBlurFs, "motion blur");
    emptyVao_ = gl::makeVertexArray();

    const Shape shapes[] = {Shape::Box, Shape::Cylinder, Shape::Sphere, Shape::Wedge, Shape::Plane, Shape::Capsule};
    for (Shape s : shapes) {
        MeshBatch& b = batches_[static_cast<std::size_t>(s)];
        const std::vector<Vec3> tris = shapeTriangles(s);
        // Position and face normal per vertex; the light is worked out once per face from it.
        std::vector<Vec3> verts;
        verts.reserve(tris.size() * 2);
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
            const Vec3 n = cross(tris[i + 1] - tris[i], tris[i + 2] - tris[i]);
            for (std::size_t k = 0; k < 3; ++k) verts.insert(verts.end(), {tris[i + k], n});
        }
        b.vertexCount = static_cast<GLsizei>(tris.size());
        b.vao = gl::makeVertexArray();
        b.vertices = gl::makeBuffer();
        b.instances = gl::makeBuffer();
        glBindVertexArray(b.vao.id());
        glBindBuffer(GL_ARRAY_BUFFER, b.vertices.id());
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vec3)), verts.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 2 * sizeof(Vec3), nullptr);
        glEnableVertexAttribArray(9);
        glVertexAttribPointer(9, 3, GL_FLOAT, GL_FALSE, 2 * sizeof(Vec3), reinterpret_cast<const void*>(sizeof(Vec3)));
        glBindBuffer(GL_ARRAY_BUFFER, b.instances.id());
        for (GLuint a = 0; a < 8; ++a) {
            glEnableVertexAttribArray(1 + a);
            glVertexAttribPointer(1 + a, 4, GL_FLOAT, GL_FALSE, kInstanceFloats * sizeof(float),
                                  reinterpret_cast<const void*>(static_cast<std::uintptr_t>(a * 4 * sizeof(float))));
            glVertexAttribDivisor(1 + a, 1);
        }
    }
    particleVao_ = gl::makeVertexArray();
    particleBuffer_ = gl::makeBuffer();
    glBindVertexArray(particleVao_.id());
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_.id());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(0);
}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::ensureTargets(int w, int h) {
    if (w == targetW_ && h == targetH_ && sceneFbo_) return;
    targetW_ = w;
    targetH_ = h;
    historyValid_ = false;
    auto colourTarget = [&](gl::Framebuffer& fbo, gl::Texture& tex) {
        fbo = gl::makeFramebuffer();
        tex = gl::makeTexture();
        glBindTexture(GL_TEXTURE_2D, tex.id());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Nearest sampling: the blur reads each pixel of these at its own size, and the streak
        // averages six reads anyway; filtered reads cost a software renderer dearly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo.id());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex.id(), 0);
    };
    colourTarget(sceneFbo_, sceneColour_);
    sceneDepth_ = gl::makeRenderbuffer();
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_.id());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_.id());
    for (int i = 0; i < 2; ++i) colourTarget(historyFbo_[static_cast<std::size_t>(i)], historyColour_[static_cast<std::size_t>(i)]);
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
    if (blurOn) {
        ensureTargets(width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_.id());
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        historyValid_ = false;
    }
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    // Depth and stencil share one buffer: clearing both at once is a plain fill, clearing the
    // depth alone keeps the stencil bits of every pixel (nothing here uses the stencil).
    glStencilMask(0xFF);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    GameObject& camObj = camera->gameObject();
    const Vec3 eye = camObj.position();
    const Quat camRot = camObj.rotation();
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float fov = std::clamp(camera->fieldOfView, 1.0f, 170.0f);
    const float nearClip = std::max(camera->nearClip, 0.01f);
    const float farClip = std::max(camera->farClip, nearClip + 1.0f);
    const gl::Mat4 view = gl::viewFrom(eye, camRot);
    const gl::Mat4 proj = gl::perspective(fov, aspect, nearClip, farClip);
    const gl::Mat4 viewProj = proj * view;


    // Meshes, batched per shape, opaque first.
    for (auto& b : batches_) b.clearLists();
    for (auto& [key, m] : customMeshes_) m.clearLists();
    for (MeshLook* look : engine.findComponents<MeshLook>()) {
        if (!look->enabled() || !look->renderingEnabled) continue;
        GameObject& o = look->gameObject();
        gl::Mat4 model = gl::trs(o.position(), o.rotation(), o.lossyScale()) * gl::trs(look->offset, {}, look->size);
        Colour c = look->colour;
        const Texture* tex = nullptr;
        if (look->material) {
            c = look->material->colour;
            tex = look->material->mainTexture;
        }
        InstanceLists* lists = &batches_[static_cast<std::size_t>(look->shape)];
        if (look->mesh) {
            if (look->mesh->empty()) continue;
            lists = &customMesh(look->mesh);
        }
        InstanceLists& b = *lists;
        std::vector<float>& out = c.a < 0.999f ? b.transparent : (patternCode(tex) > 0 ? b.patterned : b.opaque);
        out.insert(out.end(), model.m.begin(), model.m.end());
        out.insert(out.end(), {c.r, c.g, c.b, c.a});
        if (tex)
            out.insert(out.end(), {tex->base.r, tex->base.g, tex->base.b, static_cast<float>(patternCode(tex)),
                                   tex->accent.r, tex->accent.g, tex->accent.b, 1});
        else
            out.insert(out.end(), {1, 1, 1, 0, 0, 0, 0, 0});
        out.insert(out.end(), {look->size.x, look->size.y, look->size.z, 0});
        ++stats_.meshes;
    }

    // The cars' wheels are objects of their own (their looks follow the physics).
    {
        for (VehicleController* car : engine.findComponents<VehicleController>()) {
            const float r = car->wheels.wheelRadius;
            Vec3 ground{};
            int grounded = 0;
            for (int i = 0; i < car->wheelCount(); ++i) {
                ground += car->wheelPosition(i);
                ++grounded;
            }
            // A soft dark patch under a car on its wheels stands in for its shadow.
            if (grounded == 4 && car->grounded()) {
                const Quat rot = car->gameObject().rotation();
                const Vec3 at = ground * 0.25f - rot * Vec3{0, r - 0.03f, 0};
                const Vec3 size{car->wheels.halfTrack * 2 + 0.7f, 0.01f,
                                std::fabs(car->wheels.frontAxleZ - car->wheels.rearAxleZ) + 1.6f};
                const gl::Mat4 model = gl::trs(at, rot, size);
                std::vector<float>& out = batches_[static_cast<std::size_t>(Shape::Cylinder)].transparent;
                out.insert(out.end(), model.m.begin(), model.m.end());
                out.insert(out.end(), {0, 0, 0, 0.38f, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0});
            }
        }
    }

    SkyController* sky = engine.service<SkyController>();
    Colour up = sky ? sky->upper() : camera->clearColour;
    Colour mid = sky ? sky->middle() : camera->clearColour;
    Colour low = sky ? sky->lower() : camera->clearColour;
    for (GLuint prog : {meshProgram_.id(), patternedProgram_.id()}) {
        glUseProgram(prog);
        glUniformMatrix4fv(glGetUniformLocation(prog, "uViewProj"), 1, GL_FALSE, viewProj.m.data());
        setVec3(prog, "uCamPos", eye);
        setVec3(prog, "uSunDir", Vec3{0.35f, 0.85f, -0.4f}.normalized());
        setColour3(prog, "uSkyUp", up);
        setColour3(prog, "uSkyDown", low);
        setColour3(prog, "uFog", mid);
        glUniform1f(glGetUniformLocation(prog, "uFogDensity"), 0.9f / std::max(farClip, 100.0f));
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Near pieces first, so the depth test spares the shading of what they hide; see-through
    // pieces far first, so they blend over each other in the right order.
    std::vector<std::pair<float, std::size_t>> order;
    std::vector<float> sorted;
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
            std::copy_n(data.data() + order[k].second * kInstanceFloats, kInstanceFloats, sorted.data() + k * kInstanceFloats);
        data.swap(sorted);
    };
    auto sortLists = [&](InstanceLists& b) {
        sortByDistance(b.opaque, false);
        sortByDistance(b.patterned, false);
        sortByDistance(b.transparent, true);
    };
    for (auto& b : batches_) sortLists(b);
    for (auto& [key, m] : customMeshes_) sortLists(m);
    auto hasPattern = [](const std::vector<float>& data) {
        for (std::size_t i = 19; i < data.size(); i += kInstanceFloats) // the pattern code of each instance
            if (data[i] > 0.5f) return true;
        return false;
    };
    auto upload = [&](const gl::VertexArray& vao, const gl::Buffer& instances, const std::vector<float>& data) {
        glUseProgram(hasPattern(data) ? patternedProgram_.id() : meshProgram_.id());
        glBindVertexArray(vao.id());
        glBindBuffer(GL_ARRAY_BUFFER, instances.id());
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STREAM_DRAW);
        return static_cast<GLsizei>(data.size() / kInstanceFloats);
    };
    auto drawList = [&](MeshBatch& b, const std::vector<float>& data) {
        if (data.empty()) return;
        const GLsizei n = upload(b.vao, b.instances, data);
        glDrawArraysInstanced(GL_TRIANGLES, 0, b.vertexCount, n);
    };
    auto drawCustom = [&](CustomMesh& m, const std::vector<float>& data) {
        if (data.empty()) return;
        const GLsizei n = upload(m.vao, m.instances, data);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, n);
    };
    // The shapes carry no vertex colours: they read the attribute's constant, white.
    glVertexAttrib4f(10, 1, 1, 1, 1);
    for (auto& b : batches_) {
        drawList(b, b.opaque);
        drawList(b, b.patterned);
    }
    for (auto& [key, m] : customMeshes_) {
        drawCustom(m, m.opaque);
        drawCustom(m, m.patterned);
    }
    // The sky after the opaque meshes, on the far plane, so only the pixels they left are shaded
    // (filling pixels is what a frame costs on a software renderer).
    const float tanHalf = std::tan(fov * kDeg2Rad * 0.5f);
    drawSky(engine, gl::trs({}, camRot, {1, 1, 1}), camera->clearColour, tanHalf * aspect, tanHalf);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (auto& b : batches_) drawList(b, b.transparent);
    for (auto& [key, m] : customMeshes_) drawCustom(m, m.transparent);

    drawParticles(viewProj, static_cast<float>(height) / (2.0f * std::tan(fov * kDeg2Rad * 0.5f)));
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);

    if (blurOn) {
        composeBlur(std::clamp(blur->amount, 0.0f, 0.95f), width, height);
        stats_.blurred = true;
    }
    dropUnusedMeshes();
}

SceneRenderer::CustomMesh& SceneRenderer::customMesh(const std::shared_ptr<const MeshData>& mesh) {
    auto it = customMeshes_.find(mesh.get());
    if (it != customMeshes_.end() && !it->second.source.expired()) return it->second;
    if (it != customMeshes_.end()) customMeshes_.erase(it); // a freed mesh's address came back
    CustomMesh& m = customMeshes_[mesh.get()];
    m.source = mesh;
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
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(), GL_STATIC_DRAW);
    constexpr GLsizei stride = 10 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(9);
    glVertexAttribPointer(9, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(10);
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices.id());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, m.instances.id());
    for (GLuint a = 0; a < 8; ++a) {
        glEnableVertexAttribArray(1 + a);
        glVertexAttribPointer(1 + a, 4, GL_FLOAT, GL_FALSE, kInstanceFloats * sizeof(float),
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
    simulateParticles(engine, dt);
    historyValid_ = false;
}

void SceneRenderer::drawSky(Engine& engine, const gl::Mat4& invViewRot, Colour fallback, float tanX, float tanY) {
    SkyController* sky = engine.service<SkyController>();
    Colour up = sky ? sky->upper() : fallback;
    Colour mid = sky ? sky->middle() : fallback;
    Colour low = sky ? sky->lower() : fallback;
    GLuint prog = skyProgram_.id();
    glUseProgram(prog);
    glUniformMatrix4fv(glGetUniformLocation(prog, "uInvViewRot"), 1, GL_FALSE, invViewRot.m.data());
    glUniform2f(glGetUniformLocation(prog, "uTan"), tanX, tanY);
    setColour3(prog, "uUpper", up);
    setColour3(prog, "uMiddle", mid);
    setColour3(prog, "uLower", low);
    glUniform2i(glGetUniformLocation(prog, "uGrid"), kSkyColumns, kSkyRows);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glBindVertexArray(emptyVao_.id());
    glDrawArrays(GL_TRIANGLES, 0, kSkyColumns * kSkyRows * 6);
    glDepthMask(GL_TRUE);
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
            if (!ps->loop && em.playingFor <= dt + 1e-6f) toEmit += ps->rate * std::max(ps->duration, 0.1f) * 0.5f;
            em.carry += toEmit;
            GameObject& o = ps->gameObject();
            const Vec3 origin = o.position();
            const Quat rot = o.rotation();
            const std::size_t cap = 4000;
            while (em.carry >= 1.0f && em.particles.size() < cap) {
                em.carry -= 1.0f;
                Vec3 dir;
                if (ps->loop) {
                    // A jet along the emitter's forward axis, opening in a cone (a negative
                    // speed sends it backwards: the speed lines fly at the camera).
                    dir = (rot * Vec3{u(rng_) * 0.35f, u(rng_) * 0.35f, 1.0f}).normalized();
                } else {
                    do dir = {u(rng_), u(rng_), u(rng_)};
                    while (dir.lengthSq() > 1.0f || dir.lengthSq() < 1e-4f);
                    dir = dir.normalized();
                }
                Particle p;
                p.pos = origin;
                p.vel = dir * (ps->speed * (0.6f + 0.4f * (u(rng_) * 0.5f + 0.5f)));
                p.life = std::max(ps->lifetime, 0.05f) * (0.7f + 0.3f * (u(rng_) * 0.5f + 0.5f));
                p.size = ps->size;
                p.colour = ps->colour;
                em.particles.push_back(p);
            }
            if (em.carry > 1.0f) em.carry = 1.0f;
            if (!ps->loop && em.playingFor >= ps->duration) ps->stop();
        }
        for (Particle& p : em.particles) {
            p.age += dt;
            p.vel.y -= (ps->loop ? 0.5f : 3.0f) * dt;
            p.vel *= 1.0f / (1.0f + 0.8f * dt);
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
            float t = p.age / p.life;
            float size = p.size * (1.0f + t * 1.5f);
            particleData_.insert(particleData_.end(),
                                 {p.pos.x, p.pos.y, p.pos.z, size, p.colour.r, p.colour.g, p.colour.b, p.colour.a * (1.0f - t)});
        }
    }
    stats_.particles = static_cast<int>(particleData_.size() / 8);
    if (particleData_.empty()) return;
    GLuint prog = particleProgram_.id();
    glUseProgram(prog);
    glUniformMatrix4fv(glGetUniformLocation(prog, "uViewProj"), 1, GL_FALSE, viewProj.m.data());
    glUniform1f(glGetUniformLocation(prog, "uPixelScale"), pixelScale);
#ifndef __EMSCRIPTEN__
    glEnable(GL_PROGRAM_POINT_SIZE); // always on in WebGL2, where the switch is an error
#endif
    glEnable(GL_BLEND);
    // Ordinary blending: an added glow would wash the green burst out to white on a bright sky.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glBindVertexArray(particleVao_.id());
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_.id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleData_.size() * sizeof(float)), particleData_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_POINTS, 0, stats_.particles);
}

void SceneRenderer::composeBlur(float amount, int width, int height) {
    const std::size_t prev = static_cast<std::size_t>(historyIndex_);
    const std::size_t next = 1 - prev;
    if (!historyValid_) {
        // First blurred frame: the history starts as this frame.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_.id());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, historyFbo_[prev].id());
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        historyValid_ = true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, historyFbo_[next].id());
    glViewport(0, 0, width, height);
    GLuint prog = blurProgram_.id();
    glUseProgram(prog);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColour_.id());
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, historyColour_[prev].id());
    glUniform1i(glGetUniformLocation(prog, "uScene"), 0);
    glUniform1i(glGetUniformLocation(prog, "uHistory"), 1);
    glUniform1f(glGetUniformLocation(prog, "uAmount"), amount);
    glBindVertexArray(emptyVao_.id());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, historyFbo_[next].id());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    historyIndex_ = static_cast<int>(next);
}

} // namespace ht
