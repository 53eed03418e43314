/*
 * Carries timed button holds through a run. Each request becomes a state that starts waiting, and
 * a call between frames moves it on by comparing its times with the engine's frame clock. Whatever
 * is still waiting or held when the run ends gets a line in the final report.
 */
#include "app/holds.h"

#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>

#include "gameplay/tags.h"
#include "platform/core/engine.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht {

std::string formatTime(double t) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(3) << t;
    return s.str();
}

std::vector<HoldState> holdStates(const std::vector<HoldAt>& holds) {
    std::vector<HoldState> out;
    for (const HoldAt& h : holds)
        out.push_back({h});
    return out;
}

void runHolds(Engine& engine, std::vector<HoldState>& holds, std::ostream& out) {
    // The small margin lets a hold due at 2.0 s start when the clock reads 1.9999995, rather than
    // a frame late.
    const double now = engine.frameClock() + 1e-6;
    // Made only when a line is written: most steps change no hold.
    const auto at = [&engine] { return "[" + formatTime(engine.frameClock()) + " s] "; };
    for (HoldState& h : holds) {
        if (h.stage == 0 && h.hold.start <= now) {
            // Done is the default, so a hold that cannot be pressed is reported once and not
            // retried; only a successful press sets it back to held.
            h.stage = 2;
            Button* b = findButton(engine, h.hold.button);
            if (!b) {
                out << at() << "no active button named \"" << h.hold.button << "\" to hold\n";
            } else if (!b->onPress) {
                out << at() << "\"" << h.hold.button << "\" is not held down; press it with --press "
                    << h.hold.button << "@SECONDS\n";
            } else if (b->press()) {
                h.stage = 1;
                h.button = b;
                out << at() << "holding \"" << h.hold.button << "\"\n";
            } else {
                out << at() << "no active button named \"" << h.hold.button << "\" to hold\n";
            }
        }
        // Not an else: a hold whose end has also passed is pressed and released in the same call.
        if (h.stage == 1 && h.hold.end <= now) {
            h.stage = 2;
            // The same button, if it is still there (a scene change destroys it).
            Button* b = findButton(engine, h.hold.button);
            // The stored pointer may outlive its button, so it is only compared, never followed.
            if (b && b == h.button && b->release()) {
                out << at() << "released \"" << h.hold.button << "\"";
                // Where the player's car is, so a driving test sees what the hold did.
                if (GameObject* car = engine.findWithTag(tags::Player))
                    if (auto* vc = car->get<VehicleController>())
                        out << " (player car at " << std::lround(vc->speed()) << " km/h)";
                out << "\n";
            } else
                out << at() << "\"" << h.hold.button << "\" was gone before its release\n";
        }
    }
}

void reportUnfinishedHolds(const Engine& engine, const std::vector<HoldState>& holds, std::ostream& out) {
    // Failed holds are at stage 2 too, having had their line already.
    for (const HoldState& h : holds)
        if (h.stage < 2)
            out << "hold of \"" << h.hold.button << "\" from " << formatTime(h.hold.start) << " s "
                << (h.stage == 0 ? "not reached" : "not released") << " (the run ended at "
                << formatTime(engine.frameClock()) << " s)\n";
}

} // namespace ht
