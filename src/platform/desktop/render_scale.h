#pragma once
// How large the 3D scene is drawn, as a share of the window: the whole window while frames
// keep to their budget, a step lower when they run long for a while (kept only if the frames
// got quicker by it: a scene bound by its geometry gains nothing from fewer pixels), a step
// back up once there is room again. The scene is then scaled up to the window; the widgets are always drawn
// at the window's own resolution, so text stays crisp.
//
// Each screen keeps a scale of its own: a light menu is drawn whole from its first frame even
// right after a heavy race, and the next race starts from the scale the last one settled to.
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
    };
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
