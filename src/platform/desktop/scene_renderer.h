#pragma once
// The 3D part of a frame: the sky gradient, every active MeshLook lit and flat-shaded through
// the highest-depth camera, particle systems, and the motion blur when the camera's object has
// an enabled MotionBlur. Needs a current GL 3.3 core context.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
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
    bool antiAliased = false; // the scene's edges smoothed on the way to the window
    bool shadowed = false;    // under the sun's shadow map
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
    // Draws `scene` once at `scale` of the window's size, apart from the frames: the automatic
    // scale, the frame timing, the blur's history and the stats stay as they were. Drawn
    // behind a loading screen, it has a software driver build the shader variants a kind of
    // frame needs before a screen's first frame needs them.
    void drawAside(Engine& scene, int width, int height, float scale);
    // The automatic resolution of the scene, its budget a frame's time on the display; the
    // HT_RENDER_SCALE variable fixes it (tests, comparisons).
    void setFrameBudget(double seconds) {
        scale_.setBudget(seconds);
        blurScale_.setBudget(seconds);
    }
    // Edge smoothing of the 3D scene; the widgets are never touched. Unless HT_FXAA sets it (0
    // off, 1 on) or this does, it is automatic: on while the frames have room for it.
    void setAntiAliasing(bool on) {
        antiAliasing_ = on;
        scale_.offerSmoothing(false);
    }
    [[nodiscard]] bool antiAliasing() const { return antiAliasing_; }
    // The sun's shadow map; unless HT_SHADOWS sets it (0 off, 1 on) or this does, it is
    // automatic: given up after the smoothing when frames run long, before the scene shrinks.
    void setShadows(bool on) {
        shadowMaps_ = on;
        scale_.offer(RenderScale::Extra::Shadows, false);
        blurScale_.offer(RenderScale::Extra::Shadows, false);
    }
    // The player's choices of the 3D picture: a fixed scale or automatic, smoothing and shadows
    // on, off or automatic. The HT_RENDER_SCALE, HT_FXAA and HT_SHADOWS variables win over them.
    struct Quality {
        std::optional<float> scale;
        std::optional<bool> smoothing, shadows;
        bool operator==(const Quality&) const = default;
    };
    void setQuality(const Quality& q);
    // How long the frame before this one waited for the display (vsync, pacing): no cost of
    // the frames, so the automatic scale leaves it out.
    void setDisplayWait(double seconds) { displayWait_ = seconds; }
    // The frames from now on are of the screen `name`, which keeps an automatic scale of its own.
    void enterScreen(const std::string& name) {
        scale_.enterScreen(name);
        blurScale_.enterScreen(name);
        frozenValid_ = false;
    }
    // Behind a popup that holds the screen the world is shown as it was when the popup opened:
    // drawn once more, then that picture again each frame (the popup's frames cost little).
    void setFrozen(bool on) {
        frozen_ = on;
        if (!on) frozenValid_ = false;
    }
    // At most about this many pixels for the scene (0: no limit): on a large or dense screen
    // (a phone's) it is drawn smaller and scaled up, the automatic scale working below that.
    void setPixelBudget(long long pixels) { pixelBudget_ = pixels; }

private:
    struct Particle {
        Vec3 pos, vel;
        float age = 0, life = 1, size = 0.3f;
        Colour colour;
        float turn = -1, turnRate = 0; // a paper scrap's angle and spin; -1: a glowing spark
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
    // What of the world a pass draws: all of it; all but the cars near the camera (the world
    // under the speed blur); or only those cars (drawn over the blurred picture).
    enum class WorldPart { Everything, AllButNearCars, NearCarsOnly };
    // The passes of a drawn frame: the world into the bound target at its size (after the
    // sun's shadow map), the motion blur, and the picture scaled to the window.
    void drawWorld(Engine& engine, Camera& camera, int width, int height,
                   WorldPart part = WorldPart::Everything);
    // Whether `o` is one of nearCars_ or a part of one.
    [[nodiscard]] bool ofNearCar(const GameObject& o) const;
    // The scene's picture with its edges smoothed, into `target` (the window, or the smoothed
    // picture's own target) at the scene's size.
    void smoothEdges(GLuint target);
    // `picture` to the window, scaled; leaves the window bound.
    void present(const gl::Texture& picture, int width, int height);
    // `picture` over the bound target through `prog`'s uPicture, one triangle over the viewport.
    void drawPicture(const gl::Program& prog, const gl::Texture& picture, const gl::Sampler& sampler);
    // Draws the casters' depth as the sun sees them (`sunClip`: the world to the sun's clip
    // space). Leaves the shadow map's framebuffer bound.
    void renderShadowMap(const gl::Mat4& sunClip);
    void simulateParticles(Engine& engine, float dt);
    void drawParticles(const gl::Mat4& viewProj, float pixelsPerUnitAtOne);
    void composeBlur(float amount);
    CustomMesh& customMesh(const std::shared_ptr<const MeshData>& mesh);
    void dropUnusedMeshes();

    gl::Program meshProgram_, patternedProgram_, shadowedProgram_, shadowedPatternedProgram_, depthProgram_;
    gl::Program particleProgram_, blurProgram_, presentProgram_, smoothProgram_;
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
    gl::Renderbuffer sceneDepth_; // never read: the passes only test against it
    // While blurred: the cars near the camera, drawn sharp over the blur.
    std::vector<const GameObject*> nearCars_;
    std::vector<MeshLook*> nearLooks_; // their looks, as the world's pass found them
    gl::Framebuffer smoothFbo_;        // the smoothed scene, when it is scaled up after
    gl::Texture smoothColour_;
    std::array<gl::Framebuffer, 2> historyFbo_;
    std::array<gl::Texture, 2> historyColour_;
    int historyIndex_ = 0;
    bool historyValid_ = false;

    RenderScale scale_, blurScale_;
    long long pixelBudget_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};
    bool timing_ = false; // the last frame was drawn, so the time since says what a frame costs
    double displayWait_ = 0;
    bool lastBlurred_ = false;
    bool antiAliasing_ = true;
    bool frozen_ = false, frozenValid_ = false;
    int frozenW_ = 0, frozenH_ = 0;
    bool scaleFromEnv_ = false, smoothingFromEnv_ = false, shadowsFromEnv_ = false;
    bool shadowMaps_ = true;
    bool shadowsAllowed_ = true; // for the frame being drawn

    SceneStats stats_;
};

} // namespace ht
