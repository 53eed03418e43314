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
#include <vector>

#include "platform/core/engine.h"
#include "platform/desktop/gl_util.h"
#include "platform/desktop/render_scale.h"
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
    // The automatic resolution of the scene; fix() it for tests and comparisons (the
    // HT_RENDER_SCALE variable does that too).
    [[nodiscard]] RenderScale& renderScale() { return scale_; }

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
    // A run of a mesh's indices whose triangles lie together, with their bounds (mesh space).
    struct MeshChunk {
        GLsizei first = 0, count = 0; // indices
        Vec3 lo, hi;
    };
    // A code-made mesh's buffers, kept while someone holds the mesh.
    struct CustomMesh : InstanceLists {
        std::vector<MeshChunk> chunks; // at least one; more for a large mesh
        std::weak_ptr<const MeshData> source;
        gl::VertexArray vao;
        gl::Buffer vertices, indices, instances;
        GLsizei indexCount = 0;
    };

    void ensureTargets(int width, int height);
    // The passes of a drawn frame: the world into the bound target at its size, the motion
    // blur, and the picture scaled to the window.
    void drawWorld(Engine& engine, Camera& camera, int width, int height);
    void present(const gl::Texture& picture, int width, int height);
    void drawSky(Engine& engine, const gl::Mat4& invViewRot, Colour fallback, float tanX, float tanY);
    void simulateParticles(Engine& engine, float dt);
    void drawParticles(const gl::Mat4& viewProj, float pixelsPerUnitAtOne);
    void composeBlur(float amount);
    CustomMesh& customMesh(const std::shared_ptr<const MeshData>& mesh);
    // The mesh's indices reordered so that each chunk is one run of them.
    static std::vector<std::uint32_t> splitIntoChunks(const MeshData& mesh, std::vector<MeshChunk>& chunks);
    struct VisibleChunk {
        CustomMesh* mesh;
        std::size_t list; // 0 opaque, 1 patterned, 2 see-through
        const MeshChunk* chunk; // null: the whole mesh, every instance
        float distance;
    };
    std::vector<VisibleChunk> visibleChunks_;
    void dropUnusedMeshes();

    gl::Program meshProgram_, patternedProgram_, skyProgram_, particleProgram_, blurProgram_, presentProgram_;
    gl::Sampler linearSampler_, nearestSampler_;
    gl::VertexArray emptyVao_;
    std::array<MeshBatch, 6> batches_;
    std::unordered_map<const MeshData*, CustomMesh> customMeshes_;
    gl::VertexArray particleVao_;
    gl::Buffer particleBuffer_;
    std::vector<float> particleData_;
    std::unordered_map<const ParticleSystem*, Emitter> emitters_;
    Random rng_{12345};

    // Off-screen targets: the scene (when blurred or scaled), and the blur's two accumulation
    // images at half its size.
    int targetW_ = 0, targetH_ = 0;
    int historyW_ = 0, historyH_ = 0;
    gl::Framebuffer sceneFbo_;
    gl::Texture sceneColour_;
    gl::Renderbuffer sceneDepth_;
    std::array<gl::Framebuffer, 2> historyFbo_;
    std::array<gl::Texture, 2> historyColour_;
    int historyIndex_ = 0;
    bool historyValid_ = false;

    RenderScale scale_;
    std::chrono::steady_clock::time_point lastDraw_{};
    bool timing_ = false; // the last frame was drawn, so the time since says what a frame costs

    SceneStats stats_;
};

} // namespace ht
