#include "platform/desktop/render_scale.h"

#include <algorithm>

namespace ht {

void RenderScale::enterScreen(const std::string& name) {
    if (name == screen_) return;
    State& left = screens_[screen_];
    left = state_;
    // A step still on trial was never shown to help: the screen keeps the one before it.
    if (before_) --left.step;
    before_.reset();
    trial_.reset();
    recent_.clear();
    auto it = screens_.find(name);
    state_ = it != screens_.end() ? it->second : fresh();
    screen_ = name;
}

void RenderScale::frameTook(double seconds, double waited) {
    recent_.push_back(seconds > budget_ * 1.5 ? seconds : std::max(0.0, seconds - waited));
    const int n = static_cast<int>(recent_.size());
    if (n == kQuick) {
        const double m = median();
        if (trial_) {
            // An extra just taken back that leaves the frames over their budget goes again
            // after these few frames, not after a whole window of them.
            if (m > budget_ * kOver) {
                endTrial(m);
                recent_.clear();
                return;
            }
        } else if ((before_ && m > *before_ * kNoGain) ||
                   ((before_ || canGiveUp()) && m > budget_ * kFarOver)) {
            // Not waited out for a whole window: a step down that made the frames no quicker (a
            // view bound by its geometry, or by the picture's own pass up to the window), and
            // frames far over their budget (a wide shot, the first frames of a boost) when
            // there is something to give up or a step down to judge.
            recent_.clear();
            decide(m);
            return;
        }
    }
    if (n < kWindow) return;
    const double typical = median();
    recent_.clear();
    decide(typical);
}

double RenderScale::median() {
    // The median: a single hitch (a shader built, a scene loaded) decides nothing. The order
    // of the frames counts for nothing either, so they are sorted where they are.
    const auto mid = recent_.begin() + static_cast<std::ptrdiff_t>(recent_.size() / 2);
    std::nth_element(recent_.begin(), mid, recent_.end());
    return *mid;
}

bool RenderScale::extraOn() const {
    for (std::size_t i = 0; i < kExtras; ++i)
        if (extras_[i].offered && !state_.extras[i].off) return true;
    return false;
}

bool RenderScale::canGiveUp() const {
    if (state_.step == 0 && extraOn()) return true;
    return state_.holdOff.over() && state_.step < static_cast<int>(kSteps.size()) - 1;
}

void RenderScale::decide(double typical) {
    const int last = static_cast<int>(kSteps.size()) - 1;
    int& step = state_.step;
    if (trial_) {
        // The whole window with an extra just taken back: over the budget, it goes again.
        if (typical > budget_ * kOver) {
            endTrial(typical);
            return;
        }
        trial_.reset();
    }
    if (before_) {
        const double was = *before_;
        before_.reset();
        if (typical > was * kNoGain) {
            --step;
            state_.holdOff.start();
            return;
        }
    }
    state_.holdOff.tick();
    for (State::Rung& r : state_.extras)
        r.holdOff.tick();
    if (step == 0 && moveExtras(typical)) return;
    // The picture shrinks only once every extra on offer is given up.
    if (step == 0 && extraOn()) return;
    if (typical > budget_ * kOver && step < last && state_.holdOff.over()) {
        ++step;
        before_ = typical;
    } else if (step > 0) {
        // Up only when the frame would keep its budget even if all of it grew with the pixels.
        const double grow = static_cast<double>(kSteps[static_cast<std::size_t>(step - 1)] /
                                                kSteps[static_cast<std::size_t>(step)]);
        if (typical * grow * grow < budget_ * 0.85) --step;
    }
}

void RenderScale::giveUp(State::Rung& r) {
    r.off = true;
    r.holdOff.start();
}

void RenderScale::endTrial(double typical) {
    const std::size_t i = *trial_;
    trial_.reset();
    State::Rung& r = state_.extras[i];
    r.seenSeconds = std::max(0.0, typical - trialBefore_);
    giveUp(r);
}

bool RenderScale::moveExtras(double typical) {
    if (typical > budget_ * kOver) {
        for (std::size_t i = 0; i < kExtras; ++i) {
            State::Rung& r = state_.extras[i];
            if (!extras_[i].offered || r.off) continue;
            giveUp(r);
            return true;
        }
        return false;
    }
    // The last one given up is the first to come back.
    for (std::size_t i = kExtras; i-- > 0;) {
        State::Rung& r = state_.extras[i];
        if (!extras_[i].offered || !r.off) continue;
        const double room = budget_ * (r.untried ? 1.0 : 0.85);
        if (r.holdOff.over() && typical * extras_[i].cost < room && typical + r.seenSeconds < room) {
            r.off = r.untried = false;
            trial_ = i;
            trialBefore_ = typical;
            return true;
        }
        return false;
    }
    return false;
}

} // namespace ht
