#pragma once
// Camera shake: one shaker per scene, on the camera it moves, and one-shot shakes that it
// sums. A shake is smooth noise scaled by its magnitude and by a fade envelope (up over the
// fade-in time, then straight down over the fade-out time); its position and rotation
// influences scale the noise per axis (metres and degrees at magnitude 1). Overlapping
// shakes add up, so many small ones started in a row make a strong rumble.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace ht {

struct ShakeOffset {
    Vec3 position{};      // metres, in the camera's parent frame
    Vec3 rotationEuler{}; // degrees
};

class CameraShakeInstance {
public:
    CameraShakeInstance(float magnitude, float roughness, float fadeInTime, float fadeOutTime,
                        std::uint32_t seed);

    Vec3 positionInfluence{0.15f, 0.15f, 0.15f};
    Vec3 rotationInfluence{1, 1, 1};
    float magnitude;
    // How fast the noise moves: noise cells per second is roughness times kCellsPerRoughness.
    float roughness;

    static constexpr float kCellsPerRoughness = 10.0f;

    // Advances the shake by dt seconds and returns its contribution for this moment.
    ShakeOffset update(float dt);

    // 0..1: the envelope at the current moment.
    [[nodiscard]] float currentFade() const;
    [[nodiscard]] bool finished() const { return fadingOut_ && fadeOutLeft_ <= 0.0f; }
    [[nodiscard]] float fadeInTime() const { return fadeInTime_; }
    [[nodiscard]] float fadeOutTime() const { return fadeOutTime_; }

private:
    [[nodiscard]] Vec3 noise() const;

    float fadeInTime_, fadeOutTime_;
    float fadeInDone_ = 0;  // seconds of fade-in behind us
    float fadeOutLeft_ = 0; // seconds of fade-out still ahead
    bool fadingOut_ = false;
    float tick_ = 0; // position along the noise, in cells
    std::uint32_t seed_;
};

class CameraShaker : public Component {
public:
    CameraShaker();
    ~CameraShaker() override;

    // The scene's shaker, or null when the scene has none.
    [[nodiscard]] static CameraShaker* instance(const Engine& engine) {
        return engine.service<CameraShaker>();
    }

    // Starts a one-shot shake and hands it back so its influences can be set. The reference
    // stays valid until the shake has faded out (at the earliest the next frame).
    CameraShakeInstance& shakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime);

    [[nodiscard]] std::size_t activeShakes() const { return shakes_.size(); }
    // What was applied to the camera on the last frame.
    [[nodiscard]] const ShakeOffset& currentOffset() const { return offset_; }

    // Advances every shake by dt, drops the finished ones and returns the sum.
    ShakeOffset advance(float dt);

protected:
    void onCreate() override;
    void onDestroy() override;
    void onUpdate() override;
    void onLateUpdate() override;

private:
    std::vector<std::unique_ptr<CameraShakeInstance>> shakes_;
    std::uint32_t nextSeed_ = 0x9e3779b9u;
    ShakeOffset offset_{};
    // The camera's pose without the shake, and the pose we last wrote: when the two written
    // and read differ, another script has placed the camera and its pose is the new rest.
    // The rest pose is put back early each frame, so scripts that trail the camera from where
    // it stands (a follow camera) never build on last frame's shake.
    Vec3 restPos_{};
    Quat restRot_{};
    Vec3 writtenPos_{};
    Quat writtenRot_{};
    bool haveRest_ = false;
};

} // namespace ht
