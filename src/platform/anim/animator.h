#pragma once
// Animation states and inverse-kinematics goals. An animator holds named states with a length;
// a state is either played (time advances each frame and, at the end of a one-shot state, its
// end callback runs) or scrubbed to a normalized time (pedals, progress markers).
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace ht {

enum class AvatarGoal { LeftFoot, RightFoot, LeftHand, RightHand, Count };

struct AnimState {
    std::string name;
    float length = 1.0f; // seconds
    bool loop = false;
    // Runs once when a played one-shot state reaches its end.
    std::function<void()> onEnd;
};

class Animator : public Component {
public:
    std::vector<AnimState> states;
    float speed = 1.0f;

    AnimState& addState(std::string name, float length, bool loop = false);
    [[nodiscard]] AnimState* state(std::string_view name);

    // Play a state from its start.
    void play(std::string_view state);
    // Scrub: hold the state at normalized time t on a layer (only layer 0 is used).
    void play(std::string_view state, int layer, float normalizedTime);
    [[nodiscard]] const std::string& currentState() const { return current_; }
    [[nodiscard]] float normalizedTime() const { return normalized_; }
    [[nodiscard]] bool scrubbed() const { return scrubbed_; }

    // Advanced by the animation system once per frame.
    void advance(float dt);

    // IK goals, read by the renderer to pose the character.
    void setIKPositionWeight(AvatarGoal g, float w) { goals_[idx(g)].positionWeight = w; }
    void setIKRotationWeight(AvatarGoal g, float w) { goals_[idx(g)].rotationWeight = w; }
    void setIKPosition(AvatarGoal g, Vec3 p) { goals_[idx(g)].position = p; }
    void setIKRotation(AvatarGoal g, Quat q) { goals_[idx(g)].rotation = q; }
    [[nodiscard]] float ikPositionWeight(AvatarGoal g) const { return goals_[idx(g)].positionWeight; }
    [[nodiscard]] float ikRotationWeight(AvatarGoal g) const { return goals_[idx(g)].rotationWeight; }
    [[nodiscard]] Vec3 ikPosition(AvatarGoal g) const { return goals_[idx(g)].position; }
    void setLookAtWeight(float w) { lookAtWeight_ = w; }
    void setLookAtPosition(Vec3 p) { lookAtPosition_ = p; }
    [[nodiscard]] float lookAtWeight() const { return lookAtWeight_; }
    [[nodiscard]] Vec3 lookAtPosition() const { return lookAtPosition_; }

protected:
    void onShown() override;
    void onHidden() override;

private:
    static constexpr std::size_t idx(AvatarGoal g) { return static_cast<std::size_t>(g); }
    struct Goal {
        Vec3 position{};
        Quat rotation{};
        float positionWeight = 0, rotationWeight = 0;
    };
    std::array<Goal, static_cast<std::size_t>(AvatarGoal::Count)> goals_{};
    float lookAtWeight_ = 0;
    Vec3 lookAtPosition_{};
    std::string current_;
    float time_ = 0;
    float normalized_ = 0;
    bool scrubbed_ = false;
    bool ended_ = false;
};

// Advances every shown animator once per frame, before the IK pass.
class AnimationSystem : public EngineSystem {
public:
    void animationPass(float dt) override;
    void add(Animator* a);
    void remove(Animator* a);

private:
    std::vector<Animator*> animators_;
};

} // namespace ht
