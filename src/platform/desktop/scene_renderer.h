#pragma once
// The 3D part of a frame: the sky gradient, every active MeshLook lit and flat-shaded through
// the highest-depth camera, particle systems, and the motion blur when the camera's object has
// an enabled MotionBlur. Needs a current GL 3.3 core context.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/desktop/gl_util.h"
#include "platform/desktop/render_scale.h"
#include "platform/desktop/sky_pass.h"
#include "platform/render/render.h"

namespace ht {

struct SceneStats {
    int meshes = 0;
    int particles = 0;
    long long triangles = 0; // drawn this frame, every instance counted
    int drawCalls = 0;       // of meshes
    bool blurred = false;
    bool hasCamera = false;
    float renderScale = 1; // the 3D scene's resolution as a share of the window's
};

class SceneRenderer {
public:
    SceneRenderer(); // throws DesktopError when a shader does not build
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws into the default framebuffer of `width`×`height` pixels. `dt` moves the particles
    // (scaled game time, so a paused game freezes them).
    void draw(Engine& engine, int width, int height, float dt);
    // A frame where something opaque covers the whole window: nothing 3D is drawn, the
    // particles still move, and the blur starts afresh next time.
    void skip(Engine& engine, float dt);
    [[nodiscard]] const SceneStats& stats() const { return stats_; }
    // The automatic resolution of the scene, its budget a frame's time on the display; the
    // HT_RENDER_SCALE variable fixes it (tests, comparisons).
    void setFrameBudget(double seconds) {
        scale_.setBudget(seconds);
        blurScale_.setBudget(seconds);
    }

private:
    struct Particle {
        Vec3 pos, vel;
        float age = 0, life = 1, size = 0.3f;
        Colour colour;
    };
    struct Emitter {
        std::weak_ptr<const char> token;
        int seenPlays = 0;
        float playingFor = 0;
        float carry = 0;
        std::vector<Particle> particles;
    };
    // This frame's instances of one mesh: opaque plain-coloured, opaque patterned, see-through.
    struct InstanceLists {
        std::vector<float> opaque, patterned, transparent;
        std::vector<float> casters; // the opaque ones that cast shadows
        void clearLists() {
            opaque.clear();
            patterned.clear();
            transparent.clear();
            casters.clear();
        }
    };
    struct MeshBatch : InstanceLists {
        gl::VertexArray vao;
        gl::Buffer vertices, instances;
        GLsizei vertexCount = 0;
    };
    // A code-made mesh's buffers, kept while someone holds the mesh.
    struct CustomMesh : InstanceLists {
        std::weak_ptr<const MeshData> source;
        gl::VertexArray vao;
        gl::Buffer vertices, indices, instances;
        GLsizei indexCount = 0;
        Vec3 centre; // bounding sphere in the mesh's own units
        float radius = 0;
        float nearest = 0;     // this frame: distance from the eye to the nearest instance's centre
        bool receives = false; // this frame: an instance lies where the shadow map reaches
        bool cull = true;      // this frame: every instance drawn culls its back faces
    };

    void ensureTargets(int width, int height);
    // The passes of a drawn frame: the world into the bound target at its size (after the
    // sun's shadow map), the motion blur, and the picture scaled to the window.
    void drawWorld(Engine& engine, Camera& camera, int width, int height);
    void present(const gl::Texture& picture, int width, int height);
    // Draws the casters' depth as the sun sees them (`sunClip`: the world to the sun's clip
    // space). Leaves the shadow map's framebuffer bound.
    void renderShadowMap(const gl::Mat4& sunClip);
    void simulateParticles(Engine& engine, float dt);
    void drawParticles(const gl::Mat4& viewProj, float pixelsPerUnitAtOne);
    void composeBlur(float amount);
    CustomMesh& customMesh(const std::shared_ptr<const MeshData>& mesh);
    void dropUnusedMeshes();

    gl::Program meshProgram_, patternedProgram_, shadowedProgram_, shadowedPatternedProgram_, depthProgram_;
    gl::Program particleProgram_, blurProgram_, presentProgram_;
    gl::Sampler linearSampler_, nearestSampler_;
    std::unique_ptr<SkyPass> sky_;
    gl::Framebuffer shadowFbo_;
    gl::Texture shadowTexture_;
    gl::VertexArray emptyVao_;
    std::array<MeshBatch, 6> batches_;
    std::unordered_map<const MeshData*, CustomMesh> customMeshes_;
    gl::VertexArray particleVao_;
    gl::Buffer particleBuffer_;
    std::vector<float> particleData_;
    // Per-frame scratch for the distance sorts, kept so each frame reuses the last one's room.
    std::vector<std::pair<float, std::size_t>> sortOrder_;
    std::vector<float> sortedScratch_;
    std::vector<CustomMesh*> nearMeshes_;
    std::unordered_map<const ParticleSystem*, Emitter> emitters_;
    Random rng_{12345};

    // Off-screen targets: the scene (when blurred or scaled), and the blur's two accumulation
    // images at half its size.
    int targetW_ = 0, targetH_ = 0;
    int historyW_ = 0, historyH_ = 0;
    GLuint worldTarget_ = 0; // where this frame's world pass draws
    gl::Framebuffer sceneFbo_;
    gl::Texture sceneColour_;
    gl::Renderbuffer sceneDepth_;
    std::array<gl::Framebuffer, 2> historyFbo_;
    std::array<gl::Texture, 2> historyColour_;
    int historyIndex_ = 0;
    bool historyValid_ = false;

    RenderScale scale_, blurScale_;
    std::chrono::steady_clock::time_point lastDraw_{};
    bool timing_ = false; // the last frame was drawn, so the time since says what a frame costs
    bool lastBlurred_ = false;

    SceneStats stats_;
};

} // namespace ht
