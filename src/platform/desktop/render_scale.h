#pragma once
// How large the 3D scene is drawn, as a share of the window: the whole window while frames
// keep to their budget, a step lower when they run long for a while (kept only if the frames
// got quicker by it: a scene bound by its geometry gains nothing from fewer pixels), a step
// back up once there is room again. The scene is then scaled up to the window; the widgets are always drawn
// at the window's own resolution, so text stays crisp.
//
// Each screen keeps a scale of its own: a light menu is drawn whole from its first frame even
// right after a heavy race, and the next race starts from the scale the last one settled to.
//
// Where the edges are smoothed automatically, the smoothing is the first thing given up: a
// full picture with stair-stepped edges reads better than a blurred smaller one. It comes back
// only with room for its cost to spare, and after each time it had to go again it waits
// longer before trying, so it does not flicker on and off.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ht {

class RenderScale {
public:
    static constexpr std::array<float, 4> kSteps{1.0f, 0.85f, 0.72f, 0.6f};
    static constexpr int kWindow = 30; // frames looked at before each decision

    explicit RenderScale(double budgetSeconds = 1.0 / 60.0) : budget_(budgetSeconds) {}

    // The time a frame is meant to take (the display's period, at most 1/60 s).
    void setBudget(double seconds) { budget_ = seconds; }
    // One drawn frame took `seconds`, from its start to the next one's.
    void frameTook(double seconds);
    // What the frames took so far says nothing about the next ones (a new scene, frames not
    // drawn): the count starts afresh, the scale stays.
    void restart() { recent_.clear(); }
    // The frames from now on belong to the screen `name`: the scale the current screen got to
    // is kept for it, and the scale `name` had when last left comes back (the full picture
    // for a screen not seen before).
    void enterScreen(const std::string& name);
    // A scale set from outside (tests, comparisons) instead of the automatic one.
    void fix(std::optional<float> scale) { fixed_ = scale; }
    // Whether edge smoothing is part of the ladder, above the full scale (off: the ladder is
    // the scale alone, and smoothing() says nothing).
    void offerSmoothing(bool on) { smoothRung_ = on; }
    // Whether the frames have room for smoothed edges (always with a fixed scale).
    [[nodiscard]] bool smoothing() const { return fixed_ || !smoothRung_ || !state_.smoothOff; }

    [[nodiscard]] float value() const {
        return fixed_ ? *fixed_ : kSteps[static_cast<std::size_t>(state_.step)];
    }

private:
    // What a screen's scale has learnt: its step and how long to wait before trying lower.
    struct State {
        int step = 0;
        // Windows to wait before trying a lower step again, after one that did not help; the
        // wait doubles with each such try.
        int holdOff = 0, nextHoldOff = 10;
        bool smoothOff = false;
        // Windows to wait before smoothing again, doubling each time it had to go.
        int smoothHoldOff = 0, nextSmoothHoldOff = 10;
    };
    // Smoothing comes back only if frames this much longer would still keep the budget.
    static constexpr double kSmoothingCost = 1.5;
    bool smoothRung_ = false;
    double budget_;
    std::optional<float> fixed_;
    State state_;
    std::string screen_;
    std::map<std::string, State> screens_;
    std::vector<double> recent_;
    // After a step down: the frames before it, to judge it by.
    std::optional<double> before_;
};

} // namespace ht
