#pragma once
// Work done ahead while the start-up title card shows, one piece a frame, so that no screen
// later pays for it on the frame a player sees: the software driver's shader variants for
// every kind of 3D frame (drawn aside from a small scene of every sort of look: the shapes,
// patterned and see-through ones, a code-made mesh, particles, a chased car; with and without the sun's
// shadows, straight into the window, scaled, blurred), and the levels read from their files.
// HT_WARMUP=0 leaves it all to the screens that need it (comparisons).
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/atmosphere.h"
#include "platform/render/mesh_data.h"
#include "platform/render/render.h"

namespace ht {

class GameHost;
class SceneRenderer;

class DesktopWarmup {
public:
    DesktopWarmup();
    // False when HT_WARMUP=0 asks for none.
    [[nodiscard]] static bool wanted();
    // The next piece; true while pieces are left.
    bool step(GameHost& host, SceneRenderer& renderer, int width, int height);
    [[nodiscard]] bool done() const;

private:
    void setShadows(bool on);

    int next_ = 0;
    // The scene drawn aside; its textures and mesh live as long as it does.
    Texture pattern_;
    Material patterned_, seeThroughPatterned_;
    std::shared_ptr<MeshData> mesh_;
    std::unique_ptr<Engine> scene_;
    Atmosphere* air_ = nullptr;
    MotionBlur* blur_ = nullptr;
    ParticleSystem* sparks_ = nullptr;
    std::vector<std::pair<MeshLook*, unsigned>> looks_; // each with the group it belongs to
};

} // namespace ht
