/*
 * Keeps an animator's current state by name and moves its time on, either by frame time or by
 * direct scrubbing. Shown animators register with the engine's AnimationSystem and hidden ones
 * leave it; its pass then advances those registered. Playing clears the scrub flag, while
 * scrubbing sets it and so stops advance() until the next plain play.
 */
#include "platform/anim/animator.h"

#include <algorithm>

namespace ht {

AnimState& Animator::addState(std::string name, float length, bool loop) {
    states.push_back(AnimState{std::move(name), length, loop, {}});
    // The reference points into the vector, so a later addState may invalidate it.
    return states.back();
}

AnimState* Animator::state(std::string_view name) {
    for (auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

void Animator::play(std::string_view name) {
    current_ = std::string(name);
    time_ = 0;
    normalized_ = 0;
    scrubbed_ = false;
    ended_ = false;
}

void Animator::play(std::string_view name, int /*layer*/, float normalizedTime) {
    // Scrubbed every frame (a progress marker), mostly to the state it is already in.
    if (current_ != name) current_.assign(name);
    normalized_ = normalizedTime;
    scrubbed_ = true;
    ended_ = true;
    AnimState* s = state(name);
    time_ = s ? normalizedTime * s->length : 0;
}

void Animator::advance(float dt) {
    if (scrubbed_ || current_.empty()) return;
    AnimState* s = state(current_);
    if (!s) return;
    time_ += dt * speed;
    // Keeps the divisions below from dividing by zero when a state has no length.
    float len = s->length > 0 ? s->length : 1e-6f;
    if (s->loop) {
        // Not wrapped for loops: 2.5 seconds into a 1 second loop gives 2.5, so the whole part
        // counts finished rounds.
        normalized_ = time_ / len;
        return;
    }
    normalized_ = std::min(time_ / len, 1.0f);
    if (!ended_ && time_ >= len) {
        // Set before the callback runs, so that a play() made inside it can clear the flag again
        // and the new state can end in its turn.
        ended_ = true;
        if (s->onEnd) {
            auto cb = s->onEnd; // the callback may replace the states
            cb();
        }
    }
}

void Animator::onShown() {
    if (auto* sys = engine().service<AnimationSystem>()) sys->add(this);
}

void Animator::onHidden() {
    if (auto* sys = engine().service<AnimationSystem>()) sys->remove(this);
}

void AnimationSystem::add(Animator* a) {
    if (std::find(animators_.begin(), animators_.end(), a) == animators_.end()) animators_.push_back(a);
}

void AnimationSystem::remove(Animator* a) {
    animators_.erase(std::remove(animators_.begin(), animators_.end(), a), animators_.end());
}

void AnimationSystem::animationPass(float dt) {
    // Callbacks may show or hide animators; walk a snapshot.
    std::vector<Animator*> snapshot = animators_;
    for (Animator* a : snapshot)
        if (std::find(animators_.begin(), animators_.end(), a) != animators_.end()) a->advance(dt);
}

} // namespace ht
