#pragma once
// The 3D part of a frame: the sky gradient, every active MeshLook lit and flat-shaded through
// the highest-depth camera, particle systems, and the motion blur when the camera's object has
// an enabled MotionBlur. Needs a current GL 3.3 core context.
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/desktop/gl_util.h"
#include "platform/render/render.h"

namespace ht {

struct SceneStats {
    int meshes = 0;
    int particles = 0;
    bool blurred = false;
    bool hasCamera = false;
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
        void clearLists() {
            opaque.clear();
            patterned.clear();
            transparent.clear();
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
    };

    void ensureTargets(int width, int height);
    void drawSky(Engine& engine, const gl::Mat4& invViewRot, Colour fallback, float tanX, float tanY);
    void simulateParticles(Engine& engine, float dt);
    void drawParticles(const gl::Mat4& viewProj, float pixelsPerUnitAtOne);
    void composeBlur(float amount, int width, int height);
    CustomMesh& customMesh(const std::shared_ptr<const MeshData>& mesh);
    void dropUnusedMeshes();

    gl::Program meshProgram_, patternedProgram_, skyProgram_, particleProgram_, blurProgram_;
    gl::VertexArray emptyVao_;
    std::array<MeshBatch, 6> batches_;
    std::unordered_map<const MeshData*, CustomMesh> customMeshes_;
    gl::VertexArray particleVao_;
    gl::Buffer particleBuffer_;
    std::vector<float> particleData_;
    std::unordered_map<const ParticleSystem*, Emitter> emitters_;
    Random rng_{12345};

    // Off-screen targets for the blur: the scene, and two accumulation images.
    int targetW_ = 0, targetH_ = 0;
    gl::Framebuffer sceneFbo_;
    gl::Texture sceneColour_;
    gl::Renderbuffer sceneDepth_;
    std::array<gl::Framebuffer, 2> historyFbo_;
    std::array<gl::Texture, 2> historyColour_;
    int historyIndex_ = 0;
    bool historyValid_ = false;

    SceneStats stats_;
};

} // namespace ht
