#pragma once
// How large the 3D scene is drawn, as a share of the window: the whole window while frames
// keep to their budget, a step lower when they run long for a while (kept only if the frames
// got quicker by it: a scene bound by its geometry gains nothing from fewer pixels), a step
// back up once there is room again. The scene is then scaled up to the window; the widgets are always drawn
// at the window's own resolution, so text stays crisp.
#include <array>
#include <optional>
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
    // A scale set from outside (tests, comparisons) instead of the automatic one.
    void fix(std::optional<float> scale) { fixed_ = scale; }

    [[nodiscard]] float value() const { return fixed_ ? *fixed_ : kSteps[static_cast<std::size_t>(step_)]; }

private:
    double budget_;
    std::optional<float> fixed_;
    int step_ = 0;
    std::vector<double> recent_;
    // After a step down: the frames before it, to judge it by.
    std::optional<double> before_;
    // Windows to wait before trying a lower step again, after one that did not help; the wait
    // doubles with each such try.
    int holdOff_ = 0, nextHoldOff_ = 10;
};

} // namespace ht
