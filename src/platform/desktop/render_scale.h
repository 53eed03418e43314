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
// Above the full scale sit the extras it offers, given up in order before the picture
// shrinks: first the edge smoothing (a full picture with stair-stepped edges reads better than
// a blurred smaller one), then the sun's shadow map (the cars keep a soft patch under them).
// They come back the other way round, each only with room for its cost to spare, and after
// each time one had to go again it waits longer before trying, so none flickers on and off.
//
// Frames far over their budget decide after a few of them rather than a whole window, and an
// extra taken back goes again after a few frames if they run over: a heavy new view costs a
// sixth of a second of long frames, not half a second. A step down that left the frames no
// quicker is taken back after those few frames too. An extra that had to go is tried again
// only where the frames have room for what it was seen to add the last time it had to go
// on that screen, so a screen that cannot keep it no longer pays for tries that cannot last.
#include <algorithm>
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
    // Frames whose median runs this far over the budget decide after kQuick of them.
    static constexpr int kQuick = 10;
    static constexpr double kFarOver = 1.4;
    // A window whose median runs over the budget gives something up: a frame that misses the
    // display's period shows twice.
    static constexpr double kOver = 1.0;
    // A step down is kept only if the frames got at least this much quicker by it.
    static constexpr double kNoGain = 0.92;
    // What the frames can do without before the picture shrinks, in the order they go.
    enum class Extra { Smoothing, Shadows };
    static constexpr std::size_t kExtras = 2;

    explicit RenderScale(double budgetSeconds = 1.0 / 60.0) : budget_(budgetSeconds) {}

    // The time a frame is meant to take (the display's period, at most 1/60 s).
    void setBudget(double seconds) { budget_ = seconds; }
    // One drawn frame took `seconds`, from its start to the next one's, of which it spent
    // `waited` waiting for the display (vsync, pacing) rather than on its work. The wait is left
    // out, so paced frames still show the room they have; but a frame that missed the display's
    // refresh (over one and a half budgets) counts whole, whatever the wait.
    void frameTook(double seconds, double waited = 0);
    // What the frames took so far says nothing about the next ones (a new scene, frames not
    // drawn): the count starts afresh, the scale stays.
    void restart() { recent_.clear(); }
    // The frames from now on belong to the screen `name`: the scale the current screen got to
    // is kept for it, and the scale `name` had when last left comes back (the full picture
    // for a screen not seen before).
    void enterScreen(const std::string& name);
    // A scale set from outside (tests, comparisons) instead of the automatic one.
    void fix(std::optional<float> scale) { fixed_ = scale; }
    // Whether `extra` is part of the ladder (not offered: the ladder goes on without it, and
    // has() says nothing of it).
    void offer(Extra extra, bool on) { extras_[index(extra)].offered = on; }
    // Whether the frames have room for `extra` (always with a fixed scale).
    [[nodiscard]] bool has(Extra extra) const {
        const std::size_t i = index(extra);
        return fixed_ || !extras_[i].offered || !state_.extras[i].off;
    }
    void offerSmoothing(bool on) { offer(Extra::Smoothing, on); }
    // On a screen not seen before, `extra` starts given up and comes back after the first
    // frames if they show room for it: a heavy new view (a wide shot of a whole level) does not
    // pay for it until its frames say whether they can.
    void startWithout(Extra extra) {
        extras_[index(extra)].startsOff = true;
        if (screens_.empty() && recent_.empty()) state_ = fresh();
    }
    [[nodiscard]] bool smoothing() const { return has(Extra::Smoothing); }
    // On a screen not seen before, the scale starts `steps` below the full picture and climbs
    // from there only with room to spare: frames whose full picture is sure to run long (the
    // blur's first frames) do not spend a sixth of a second finding that out.
    void startBelow(int steps) {
        startStep_ = std::clamp(steps, 0, static_cast<int>(kSteps.size()) - 1);
        if (screens_.empty() && recent_.empty()) state_ = fresh();
    }

    [[nodiscard]] float value() const {
        return fixed_ ? *fixed_ : kSteps[static_cast<std::size_t>(state_.step)];
    }

private:
    // Windows to wait before trying something again that did not pay; the wait doubles with
    // each such try.
    struct HoldOff {
        int left = 0, next = 10;
        void start() {
            left = next;
            next = std::min(next * 2, 640);
        }
        void tick() {
            if (left > 0) --left;
        }
        [[nodiscard]] bool over() const { return left == 0; }
    };
    // What a screen's scale has learnt: its step and how long to wait before trying lower.
    struct State {
        int step = 0;
        HoldOff holdOff; // before a lower step again, after one that did not help
        struct Rung {
            bool off = false;
            // Never yet tried on this screen: it is tried as soon as it would fit the budget
            // at all (the frames after it say whether it stays).
            bool untried = false;
            HoldOff holdOff; // before trying it again, after it had to go
            // What it added to the median frame the last time it had to go (0: never seen).
            double seenSeconds = 0;
        };
        std::array<Rung, kExtras> extras{};
    };
    struct Offer {
        bool offered = false;
        // It comes back only if frames this much longer would still keep the budget.
        double cost = 1.5;
        bool startsOff = false;
    };
    // A screen not seen before.
    [[nodiscard]] State fresh() const {
        State s;
        s.step = startStep_;
        for (std::size_t i = 0; i < kExtras; ++i)
            s.extras[i].off = s.extras[i].untried = extras_[i].startsOff;
        return s;
    }
    static constexpr std::size_t index(Extra e) { return static_cast<std::size_t>(e); }
    // The median of the frames so far (it reorders them).
    double median();
    // Whether an extra on offer is still on.
    [[nodiscard]] bool extraOn() const;
    // The window's verdict: `typical` is the median frame.
    void decide(double typical);
    // Whether there is an extra to give up or a step to go down to now.
    [[nodiscard]] bool canGiveUp() const;
    // An extra goes, and waits longer than last time before it is tried again.
    static void giveUp(State::Rung& r);
    // An extra on trial goes: what it added to the median frame is kept for its next trials.
    void endTrial(double typical);
    // Gives up or takes back an extra where the frames say so; true if it did.
    bool moveExtras(double typical);
    std::array<Offer, kExtras> extras_{Offer{false, 1.5, false}, Offer{false, 1.4, false}};
    int startStep_ = 0;
    double budget_;
    std::optional<float> fixed_;
    State state_;
    std::string screen_;
    std::map<std::string, State> screens_;
    std::vector<double> recent_;
    // After a step down: the frames before it, to judge it by.
    std::optional<double> before_;
    // An extra just taken back: the first frames after it say whether it stays, and the
    // median frame before it, to tell what it added.
    std::optional<std::size_t> trial_;
    double trialBefore_ = 0;
};

} // namespace ht
