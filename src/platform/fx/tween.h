#pragma once
// Shake and punch tweens on an object's transform. They run on game time (a time scale of 0
// freezes them), pause while their object is hidden, and die with their object. Each ends
// back on the value it started from and may call a completion callback.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/random.h"

namespace ht {

enum class TweenProperty { LocalPosition, LocalScale };

struct ShakeSettings {
    float duration = 1.0f;  // seconds
    Vec3 strength{1, 1, 1}; // largest offset per axis
    int vibrato = 10;       // direction changes per second
    float randomness = 90;  // degrees, 0..180: how far each new direction strays from the reverse of the last
    bool snapping = false;  // round the tweened value to whole units
    bool fadeOut = true;    // offsets shrink towards the end
};

struct PunchSettings {
    Vec3 punch{};          // first swing, added to the start value
    float duration = 1.0f; // seconds
    int vibrato = 10;      // swings per second; fewer than two still swings out and back
    float elasticity = 1;  // 0..1: how far each swing back overshoots the start value
    bool snapping = false;
};

using TweenId = std::uint64_t;

// Carries the running tweens of its object; added by the functions below on first use.
class TweenRunner : public Component {
public:
    TweenId start(TweenProperty property, std::vector<Vec3> waypoints, float duration, bool snapping,
                  std::function<void()> onComplete);
    // Stops every tween (or the one given) and puts the value back where it started; with
    // `complete` the completion callbacks run too.
    void kill(bool complete = false);
    void kill(TweenId id, bool complete = false);
    [[nodiscard]] std::size_t count() const { return tweens_.size(); }
    [[nodiscard]] bool running(TweenId id) const;
    // Per-object stream, so shakes never disturb the game's own random draws.
    Random& random();

private:
    struct Tween {
        TweenId id;
        TweenProperty property;
        Vec3 base;                // value when the tween began
        std::vector<Vec3> points; // offsets from base; the last is zero
        float duration;
        float elapsed = 0;
        bool snapping;
        std::function<void()> onComplete;
    };
    void onUpdate() override;
    void apply(const Tween& t) const;
    [[nodiscard]] Vec3 read(TweenProperty p) const;
    void write(TweenProperty p, Vec3 v) const;

    std::vector<Tween> tweens_;
    Random random_;
    bool seeded_ = false;
};

// A new tween of a property replaces one still running on that property (which is put back
// first), so repeated pulses never drift the object.
TweenId shake(GameObject& obj, TweenProperty property, const ShakeSettings& s,
              std::function<void()> onComplete = {});
TweenId punch(GameObject& obj, TweenProperty property, const PunchSettings& p,
              std::function<void()> onComplete = {});
inline TweenId shakePosition(GameObject& obj, const ShakeSettings& s, std::function<void()> onComplete = {}) {
    return shake(obj, TweenProperty::LocalPosition, s, std::move(onComplete));
}
inline TweenId punchScale(GameObject& obj, const PunchSettings& p, std::function<void()> onComplete = {}) {
    return punch(obj, TweenProperty::LocalScale, p, std::move(onComplete));
}
void killTweens(GameObject& obj, bool complete = false);
[[nodiscard]] std::size_t tweenCount(const GameObject& obj);

// The offsets a shake or punch passes through, evenly spaced in time; exposed for tests.
[[nodiscard]] std::vector<Vec3> shakeWaypoints(const ShakeSettings& s, Random& random);
[[nodiscard]] std::vector<Vec3> punchWaypoints(const PunchSettings& p);

} // namespace ht
