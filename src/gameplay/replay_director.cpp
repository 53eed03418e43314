/*
 * Plays a recorded run back and films it. A fractional frame index, the cursor, is the one source
 * of time: each physics step advances it by the chosen rate, hands the same moment to the race
 * clock, poses the cars and scores the frames passed. The late update then reads the pose of the
 * first car, decides whether to cut to another shot and places the camera. Shot changes go through
 * one function, which resets the timers and labels that the next shot depends on.
 */
#include "gameplay/replay_director.h"

#include "gameplay/race_clock.h"

#include <algorithm>
#include <cmath>

#include "cameras/aux_cameras.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render.h"
#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"
#include "state/race_runs.h"
#include "state/scene_names.h"

namespace ht {

namespace {
constexpr float kChaseBack = 8.0f, kChaseUp = 3.0f;
constexpr float kTracksideReach = 60.0f; // a trackside camera takes the car from this far ahead
constexpr float kTracksideLetGo = 35.0f; // ... and lets it go this far past
constexpr float kMinShotSeconds = 1.5f;
constexpr float kOrbitRadius = 10.0f, kOrbitUp = 3.5f, kOrbitTurnPerSecond = 0.35f;
constexpr float kChaseFov = 65.0f;
} // namespace

std::vector<Vec3> ReplayDirector::tracksideAlong(const std::vector<Vec3>& path, float spacing) {
    std::vector<Vec3> out;
    if (path.size() < 2 || spacing <= 0) return out;
    // Distance from the start of the current segment to the next camera, carried over from one
    // segment to the next. With a spacing of 60 and segments of 100 m, cameras stand at 30 and 90;
    // the 150 left over becomes 50 into the second segment.
    float travelled = spacing * 0.5f;
    int side = 1;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const Vec3 a = path[i - 1], b = path[i];
        const Vec3 along = b - a;
        const float length = along.length();
        if (length < 1e-3f) continue;
        const Vec3 dir = along * (1.0f / length);
        Vec3 across = cross(Vec3::up(), dir);
        // On a vertical stretch the cross product vanishes and cannot be normalised, so a fixed
        // sideways direction stands in.
        across = across.lengthSq() > 1e-6f ? across.normalized() : Vec3::right();
        for (float at = travelled; at < length; at += spacing) {
            out.push_back(a + dir * at + across * (9.0f * static_cast<float>(side)) + Vec3{0, 3.0f, 0});
            side = -side;
            travelled = at + spacing;
        }
        travelled -= length;
    }
    return out;
}

void ReplayDirector::onStart() {
    for (GameObject* o : hidden)
        if (o) o->setActive(false);
    place();
    refreshLabels();
}

void ReplayDirector::pause() {
    paused_ = !paused_;
    refreshLabels();
}

void ReplayDirector::setRate(float rate) {
    rate_ = std::clamp(rate, 0.05f, 8.0f);
    // Choosing a speed also ends a pause.
    paused_ = false;
    refreshLabels();
}

void ReplayDirector::backToResults() {
    if (RaceRuns* runs = raceRuns(engine())) {
        runs->replayNext = false;
        runs->backFromReplay = true;
    }
    engine().loadScene(scenes::GameOver);
}

void ReplayDirector::onPhysicsStep() {
    const int frames = run.frameCount();
    if (frames == 0) return;
    // One step at rate 1 is one recorded frame; at 0.25 a frame takes four steps. The cursor stops
    // on the last frame, so the index stays valid after the run ends.
    if (!paused_) cursor_ = std::min(cursor_ + static_cast<double>(rate_), static_cast<double>(frames - 1));
    // The course's moving pieces keep the recorded race's time, slow motion and pause included.
    if (RaceClock* clock = RaceClock::of(engine())) clock->follow(cursor_ * Engine::kFixedDeltaTime);
    place();
    // Every frame up to the finish, each once and in order, whatever the speed of the replay.
    if (scoreStunts)
        if (PhysicsWorld* world = PhysicsWorld::of(engine())) {
            // The finish frame itself is left out, because the recorder stops scoring stunts once
            // the level is decided. Without a recorded finish every frame counts.
            const int end = run.finishFrame >= 0 ? std::min(run.finishFrame, frames) : frames;
            // Catches up on whole frames the cursor has passed. At rate 2 the first step moves it
            // to 2 and scores frames 0, 1 and 2; at 0.25 most steps score nothing. Skipping or
            // repeating a frame would feed the tracker a different run.
            for (; stuntFrames_ < end && stuntFrames_ <= static_cast<int>(cursor_); ++stuntFrames_) {
                const QuantPose& p = run.pose(stuntFrames_, 0);
                const Vec3 pos = p.position();
                const Quat rot = p.rotation();
                stepStunts(stunts_, *world, pos, rot);
            }
        }
    if (!finishReported_ && run.finishFrame >= 0 && cursor_ >= run.finishFrame) {
        // Set before the callback, since the cursor stays past the finish and the condition above
        // holds on every later step.
        finishReported_ = true;
        if (onFinishReached) onFinishReached(run.finishFrame);
    }
}

// Whole frames are the recorded poses themselves; between two (slow motion) the cars are
// drawn part way.
void ReplayDirector::place() {
    const int frames = run.frameCount();
    if (frames == 0) return;
    const int f0 = std::clamp(static_cast<int>(std::floor(cursor_)), 0, frames - 1);
    const int f1 = std::min(f0 + 1, frames - 1);
    const float t = static_cast<float>(cursor_ - f0);
    for (int c = 0; c < run.carCount && static_cast<std::size_t>(c) < cars.size(); ++c) {
        GameObject* car = cars[static_cast<std::size_t>(c)];
        if (!car) continue;
        const QuantPose& a = run.pose(f0, c);
        // On a whole frame, or on the last one where there is no next pose, the recorded pose is
        // used without blending.
        if (t <= 0.0f || f1 == f0) {
            car->setPosition(a.position());
            car->setRotation(a.rotation());
        } else {
            const QuantPose& b = run.pose(f1, c);
            car->setPosition(lerp(a.position(), b.position(), t));
            car->setRotation(nlerp(a.rotation(), b.rotation(), t));
        }
    }
    if (clock) clock->text = formatRaceTime(static_cast<std::int32_t>(std::lround(cursor_)));
}

void ReplayDirector::cut(Shot s, int spot) {
    shot_ = s;
    spot_ = spot;
    shotSeconds_ = 0;
    // Makes the next chase shot start at its proper place instead of gliding over from where an
    // earlier chase left off.
    chaseSet_ = false;
    refreshLabels();
}

void ReplayDirector::onLateUpdate() {
    if (!camera || cars.empty() || !cars.front()) return;
    // Unscaled time, so shot lengths and camera motion depend neither on the game's time scale nor
    // on the replay rate.
    const float dt = engine().unscaledDeltaTime();
    const GameObject& car = *cars.front();
    const Vec3 at = car.position();
    Vec3 forward = car.forward();
    // The heading is flattened so that slopes and jumps do not tilt the camera's path; a car
    // pointing straight up or down falls back to a fixed direction.
    forward.y = 0;
    forward = forward.lengthSq() > 1e-6f ? forward.normalized() : Vec3::forward();
    shotSeconds_ += dt;

    const bool finished = (run.finishFrame >= 0 && cursor_ >= run.finishFrame) || atEnd();
    if (finished && shot_ != Shot::FinishOrbit) {
        // Start the orbit from behind the car, where the viewer already is.
        orbitAngle_ = std::atan2(-forward.x, -forward.z);
        // No branch below leaves the orbit, so this is the last cut of the replay.
        cut(Shot::FinishOrbit);
    }
    if (shot_ == Shot::Trackside && spot_ >= 0) {
        const Vec3 toSpot = trackside[static_cast<std::size_t>(spot_)] - at;
        const float d = toSpot.length();
        const bool passed = dot(toSpot, forward) < 0;
        // The limit of 78 m lies beyond the 60 m at which a spot is taken, so a car near the edge
        // does not make the picture flicker between shots. The cut also zeroes the shot timer,
        // which keeps the chase test below from picking a new spot in the same frame.
        if (shotSeconds_ > kMinShotSeconds && (d > kTracksideReach * 1.3f || (passed && d > kTracksideLetGo)))
            cut(Shot::Chase);
    }
    if (shot_ == Shot::Chase && shotSeconds_ > kMinShotSeconds) {
        int best = -1;
        float bestD = kTracksideReach;
        for (std::size_t i = 0; i < trackside.size(); ++i) {
            const Vec3 toSpot = trackside[i] - at;
            const float d = toSpot.length();
            // Takes the nearest spot in reach that is still more than 15 m ahead along the
            // heading, so the car has yet to drive past it.
            if (d < bestD && dot(toSpot, forward) > 15.0f) {
                best = static_cast<int>(i);
                bestD = d;
            }
        }
        if (best >= 0) cut(Shot::Trackside, best);
    }

    auto* cam = camera->get<Camera>();
    const Vec3 target = at + Vec3{0, 1.0f, 0};
    Vec3 eye;
    float fov = kChaseFov;
    switch (shot_) {
    case Shot::FinishOrbit:
        if (!paused_) orbitAngle_ += kOrbitTurnPerSecond * dt;
        eye = at + Vec3{std::sin(orbitAngle_) * kOrbitRadius, kOrbitUp, std::cos(orbitAngle_) * kOrbitRadius};
        fov = 55.0f;
        break;
    case Shot::Trackside: {
        eye = trackside[static_cast<std::size_t>(spot_)];
        const float d = std::max((target - eye).length(), 1.0f);
        // Zoomed so the car fills about the same part of the picture wherever it is.
        fov = std::clamp(2.0f * std::atan(6.0f / d) * kRad2Deg, 14.0f, 60.0f);
        break;
    }
    case Shot::Chase: {
        const Vec3 wanted = at - forward * kChaseBack + Vec3{0, kChaseUp, 0};
        if (!chaseSet_) {
            chaseEye_ = wanted;
            chaseSet_ = true;
        } else if (!paused_) {
            // Closes a share of the gap that depends on elapsed time, about 18 % in 1/60 s, so the
            // camera follows equally fast at any frame rate.
            chaseEye_ = lerp(chaseEye_, wanted, 1.0f - std::exp(-12.0f * dt));
        }
        eye = chaseEye_;
        break;
    }
    }
    camera->setPosition(eye);
    camera->setRotation(lookRotation(target - eye));
    if (cam) cam->fieldOfView = fov;
}

void ReplayDirector::refreshLabels() {
    if (pauseCaption) pauseCaption->text = paused_ ? "PLAY" : "PAUSE";
    // No rate button is lit while paused, or when the rate is none of the listed ones.
    for (std::size_t i = 0; i < rateButtons.size() && i < std::size(kRates); ++i)
        if (Image* img = rateButtons[i])
            img->colour = !paused_ && std::fabs(rate_ - kRates[i]) < 1e-3f ? ui::palette::kButton
                                                                           : ui::palette::kButtonGrey;
    if (shotLabel) {
        switch (shot_) {
        case Shot::Chase:
            shotLabel->text = "CHASE CAM";
            break;
        case Shot::Trackside:
            shotLabel->text = "TRACKSIDE " + std::to_string(spot_ + 1);
            break;
        case Shot::FinishOrbit:
            shotLabel->text = "FINISH";
            break;
        }
    }
}

} // namespace ht
