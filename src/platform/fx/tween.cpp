/*
 * Builds the waypoint lists for shakes and punches and plays them on an object's position or
 * scale. shake and punch find or add the object's TweenRunner, compute offsets that end in zero,
 * and hand them to start, which records the current value as the base. onUpdate then moves along
 * the offsets, writes the base back at the end and runs the callbacks. At most one tween drives a
 * property at a time, because two would each take the other's swing for a base.
 */
#include "platform/fx/tween.h"

#include <algorithm>
#include <cmath>

namespace ht {

namespace {

// At least two segments, so there is one swing out and one back. A vibrato of 10 over 0.25 s gives
// 2.5, which rounds to 3; negative input counts as zero.
int segments(int vibrato, float duration) {
    return std::max(2, static_cast<int>(
                           std::lround(static_cast<float>(std::max(0, vibrato)) * std::max(0.0f, duration))));
}

Vec3 roundVec(Vec3 v) {
    return {std::round(v.x), std::round(v.y), std::round(v.z)};
}

TweenRunner& runnerOf(GameObject& obj) {
    if (auto* r = obj.get<TweenRunner>()) return *r;
    return obj.add<TweenRunner>();
}

} // namespace

std::vector<Vec3> shakeWaypoints(const ShakeSettings& s, Random& random) {
    const int n = segments(s.vibrato, s.duration);
    const float spread = std::clamp(s.randomness, 0.0f, 180.0f);
    std::vector<Vec3> pts;
    pts.reserve(static_cast<std::size_t>(n));
    float angle = random.range(0.0f, 360.0f);
    float zSign = random.value() < 0.5f ? -1.0f : 1.0f;
    for (int k = 0; k < n - 1; ++k) {
        // With n = 5 the four swings are scaled by 1, 0.8, 0.6 and 0.4, and the closing zero point
        // follows.
        const float fade = s.fadeOut ? static_cast<float>(n - k) / static_cast<float>(n) : 1.0f;
        const float a = angle * kDeg2Rad;
        pts.push_back(Vec3{std::cos(a) * s.strength.x, std::sin(a) * s.strength.y, zSign * s.strength.z} *
                      fade);
        // Mostly back across the centre, so the object shakes rather than wanders.
        angle += 180.0f + random.range(-spread * 0.5f, spread * 0.5f);
        zSign = -zSign;
    }
    pts.push_back({});
    return pts;
}

std::vector<Vec3> punchWaypoints(const PunchSettings& p) {
    const int n = segments(p.vibrato, p.duration);
    const float elasticity = std::clamp(p.elasticity, 0.0f, 1.0f);
    std::vector<Vec3> pts;
    pts.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n - 1; ++k) {
        const float decay = static_cast<float>(n - k) / static_cast<float>(n);
        // Even steps swing along the punch and odd ones against it, scaled by elasticity. With n =
        // 4 and elasticity 0.5 the factors are 1, -0.375, 0.5 and then 0.
        pts.push_back(k % 2 == 0 ? p.punch * decay : p.punch * (-elasticity * decay));
    }
    pts.push_back({});
    return pts;
}

Random& TweenRunner::random() {
    if (!seeded_) {
        // The seed depends on the object's id alone, so the same id repeats the same shakes.
        random_.seed(gameObject().id() * 0x9E3779B97F4A7C15ull + 1);
        seeded_ = true;
    }
    return random_;
}

TweenId TweenRunner::start(TweenProperty property, std::vector<Vec3> waypoints, float duration, bool snapping,
                           std::function<void()> onComplete) {
    static TweenId nextId = 1;
    // Put back and drop a tween already driving this property.
    for (auto it = tweens_.begin(); it != tweens_.end(); ++it)
        if (it->property == property) {
            // This must come before read below, or the new tween would take a value in mid-swing
            // as its base. The replaced tween's callback is dropped without being called.
            write(property, it->base);
            tweens_.erase(it);
            break;
        }
    // apply divides by the number of points and indexes the last one, so the list must not be
    // empty.
    if (waypoints.empty()) waypoints.push_back({});
    Tween t{nextId++, property, read(property),       std::move(waypoints), std::max(0.0f, duration),
            0,        snapping, std::move(onComplete)};
    tweens_.push_back(std::move(t));
    return tweens_.back().id;
}

bool TweenRunner::running(TweenId id) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return t.id == id; });
}

void TweenRunner::kill(bool complete) {
    // The list is emptied before any callback runs, so a tween started from a callback lands in
    // the live list and is kept. All bases are written back first, which lets that tween read a
    // settled value.
    std::vector<Tween> gone = std::move(tweens_);
    tweens_.clear();
    for (auto& t : gone)
        write(t.property, t.base);
    if (complete)
        for (auto& t : gone)
            if (t.onComplete) t.onComplete();
}

void TweenRunner::kill(TweenId id, bool complete) {
    auto it = std::find_if(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return t.id == id; });
    if (it == tweens_.end()) return;
    // Taken out before the callback, which may itself change tweens_.
    Tween t = std::move(*it);
    tweens_.erase(it);
    write(t.property, t.base);
    if (complete && t.onComplete) t.onComplete();
}

Vec3 TweenRunner::read(TweenProperty p) const {
    return p == TweenProperty::LocalPosition ? gameObject().localPosition() : gameObject().localScale();
}

void TweenRunner::write(TweenProperty p, Vec3 v) const {
    if (p == TweenProperty::LocalPosition)
        gameObject().setLocalPosition(v);
    else
        gameObject().setLocalScale(v);
}

void TweenRunner::apply(const Tween& t) const {
    Vec3 offset{};
    if (t.duration > 0 && t.elapsed < t.duration) {
        // Four points over 1 s give segments of 0.25 s. At 0.6 s k is 2 and local is 0.4, so the
        // offset lies 40% of the way from points[1] to points[2].
        const float seg = t.duration / static_cast<float>(t.points.size());
        // The min guards against rounding that would put a time just short of the end one past the
        // last point.
        const std::size_t k = std::min(t.points.size() - 1, static_cast<std::size_t>(t.elapsed / seg));
        const float local = (t.elapsed - seg * static_cast<float>(k)) / seg;
        const Vec3 from = k == 0 ? Vec3{} : t.points[k - 1];
        offset = lerp(from, t.points[k], local);
    }
    Vec3 v = t.base + offset;
    // Snapping rounds the sum, not the offset: a base of 0.4 plus 0.3 is written as 1.
    write(t.property, t.snapping ? roundVec(v) : v);
}

void TweenRunner::onUpdate() {
    if (tweens_.empty()) return;
    const float dt = engine().deltaTime();
    std::vector<std::function<void()>> finished;
    for (auto it = tweens_.begin(); it != tweens_.end();) {
        it->elapsed += dt;
        apply(*it);
        if (it->elapsed >= it->duration) {
            // Writes the exact base, since apply has just written a rounded one if the tween
            // snaps.
            write(it->property, it->base);
            if (it->onComplete) finished.push_back(std::move(it->onComplete));
            it = tweens_.erase(it);
        } else {
            ++it;
        }
    }
    // Callbacks last: one may start the next tween on this very runner.
    for (auto& f : finished)
        f();
}

TweenId shake(GameObject& obj, TweenProperty property, const ShakeSettings& s,
              std::function<void()> onComplete) {
    TweenRunner& r = runnerOf(obj);
    return r.start(property, shakeWaypoints(s, r.random()), s.duration, s.snapping, std::move(onComplete));
}

TweenId punch(GameObject& obj, TweenProperty property, const PunchSettings& p,
              std::function<void()> onComplete) {
    return runnerOf(obj).start(property, punchWaypoints(p), p.duration, p.snapping, std::move(onComplete));
}

void killTweens(GameObject& obj, bool complete) {
    // Looks the runner up without adding one, so an object that never had a tween stays as it was.
    if (auto* r = obj.get<TweenRunner>()) r->kill(complete);
}

std::size_t tweenCount(const GameObject& obj) {
    auto* r = obj.get<TweenRunner>();
    return r ? r->count() : 0;
}

} // namespace ht
