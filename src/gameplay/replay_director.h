#pragma once
// The replay of a recorded run, directed like a broadcast: the recorded cars move along their
// poses while the camera cuts between trackside cameras the player's car passes, a chase
// camera behind it, and an orbit around it once it has reached the finish. Pause and three
// speeds; the way out goes back to the results.
#include <functional>
#include <string>
#include <vector>

#include "gameplay/run_recording.h"
#include "gameplay/stunts.h"
#include "platform/core/engine.h"

namespace ht {

class Image;
class Text;

class ReplayDirector : public Script {
public:
    enum class Shot { Chase, Trackside, FinishOrbit };
    static constexpr float kRates[3] = {0.25f, 1.0f, 2.0f};

    RunRecording run;
    std::vector<GameObject*> cars;   // the recorded cars, by the recording's car order
    std::vector<GameObject*> hidden; // the level's own cars, hidden while the replay runs
    GameObject* camera = nullptr;    // carries a Camera
    std::vector<Vec3> trackside;     // camera places beside the course
    Text* clock = nullptr;
    Text* shotLabel = nullptr;
    Text* pauseCaption = nullptr;
    std::vector<Image*> rateButtons; // one per kRates entry, lit when chosen
    // Called once, when the replay reaches the recorded finish (with its frame).
    std::function<void(int)> onFinishReached;
    // Stunts mode: the player's stunts scored again from the recorded poses as they play,
    // just as the race scored them.
    bool scoreStunts = false;
    [[nodiscard]] const StuntTracker& stunts() const { return stunts_; }

    void pause(); // pauses, or plays on when paused
    void setRate(float rate);
    void backToResults();

    [[nodiscard]] bool paused() const { return paused_; }
    [[nodiscard]] float rate() const { return rate_; }
    [[nodiscard]] double cursor() const { return cursor_; }
    [[nodiscard]] Shot shot() const { return shot_; }
    [[nodiscard]] bool atEnd() const { return cursor_ >= run.frameCount() - 1; }

    // Trackside camera places along a racing line: every `spacing` metres, to alternate sides.
    [[nodiscard]] static std::vector<Vec3> tracksideAlong(const std::vector<Vec3>& path,
                                                          float spacing = 60.0f);

private:
    void onStart() override;
    void onPhysicsStep() override;
    void onLateUpdate() override;
    void place();
    void refreshLabels();
    void cut(Shot s, int spot = -1);

    double cursor_ = 0;
    float rate_ = 1.0f;
    bool paused_ = false;
    bool finishReported_ = false;
    Shot shot_ = Shot::Chase;
    int spot_ = -1;
    float shotSeconds_ = 0;
    float orbitAngle_ = 0;
    Vec3 chaseEye_{};
    bool chaseSet_ = false;
    StuntTracker stunts_;
    int stuntFrames_ = 0; // frames the tracker has seen
};

} // namespace ht
