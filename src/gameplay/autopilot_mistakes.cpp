/*
 * Reads scripted mistakes from short texts and plays them on a car while the race clock runs.
 * parseMistake gives back either a mistake or an error line, never both. onPhysicsStep then
 * compares the race time with the list on each step: a fall goes to the CarTriggers beside the
 * driver, a brake goes to the driver's own brake flag.
 */
#include "gameplay/autopilot_mistakes.h"

#include <cmath>

#include "gameplay/car_triggers.h"
#include "gameplay/race_clock.h"
#include "platform/core/number_text.h"
#include "platform/vehicle/ai_driver.h"

namespace ht {

namespace {

// The error texts below spell this limit out as 3600, so they have to change with it.
constexpr float kMaxRaceSeconds = 3600.0f;

// The finite test is needed beside the range: a NaN compares false with both bounds and would pass
// them.
std::optional<float> seconds(std::string_view s) {
    float v = 0;
    if (!readFloat(s, v) || !std::isfinite(v) || v < 0 || v > kMaxRaceSeconds) return std::nullopt;
    return v;
}

} // namespace

MistakeParse parseMistake(std::string_view text) {
    MistakeParse out;
    const std::string quoted = "'" + std::string(text) + "'";
    const auto at = text.find('@');
    if (at == std::string_view::npos) {
        out.error = quoted + " is not fall@SECONDS or brake@START-END";
        return out;
    }
    const std::string_view kind = text.substr(0, at), when = text.substr(at + 1);
    AutopilotMistake m;
    if (kind == "fall") {
        const auto t = seconds(when);
        if (!t) {
            out.error =
                "'" + std::string(when) + "' in " + quoted + " is not a race time in seconds (0 to 3600)";
            return out;
        }
        m.kind = AutopilotMistake::Kind::Fall;
        m.start = *t;
    } else if (kind == "brake") {
        const auto dash = when.find('-');
        const auto a = dash == std::string_view::npos ? std::nullopt : seconds(when.substr(0, dash));
        const auto b = dash == std::string_view::npos ? std::nullopt : seconds(when.substr(dash + 1));
        if (!a || !b) {
            out.error =
                "'" + std::string(when) + "' in " + quoted + " is not START-END in race seconds (0 to 3600)";
            return out;
        }
        // Equal times are refused too, since the stretch leaves out its end and would be empty.
        if (*b <= *a) {
            out.error = quoted + " ends before it starts";
            return out;
        }
        m.kind = AutopilotMistake::Kind::Brake;
        m.start = *a;
        m.end = *b;
    } else {
        out.error = "'" + std::string(kind) + "' in " + quoted + " is not a mistake (fall or brake)";
        return out;
    }
    out.mistake = m;
    return out;
}

void AutopilotMistakes::onPhysicsStep() {
    const RaceClock* clock = RaceClock::of(engine());
    if (!driver || !clock || !clock->running()) return;
    const double t = clock->seconds();
    // Flags go by index and keep their values when the list grows, so reordering mistakes during a
    // race would mix up which falls are done.
    done_.resize(mistakes.size(), false);
    bool braking = false;
    for (std::size_t i = 0; i < mistakes.size(); ++i) {
        const AutopilotMistake& m = mistakes[i];
        if (m.kind == AutopilotMistake::Kind::Brake) {
            // For 12-15 the brake is on at 12 and off again at 15; overlapping stretches simply
            // join.
            braking = braking || (t >= m.start && t < m.end);
        } else if (!done_[i] && t >= m.start) {
            // Marked before the lookup, so a car without CarTriggers is not tried again and no
            // fall is counted.
            done_[i] = true;
            if (auto* triggers = driver->gameObject().get<CarTriggers>()) {
                triggers->fallOffCourse();
                ++falls_;
            }
        }
    }
    driver->holdBrake = braking;
}

} // namespace ht
