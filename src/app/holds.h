#pragma once
// --hold NAME@START-END: press-and-release buttons (pedals, steering, boost) held down over a
// stretch of game time, for both doors.
#include <iosfwd>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace ht {

class Button;
class Engine;

// A --hold on its way: 0 waiting, 1 held, 2 done.
struct HoldState {
    HoldAt hold;
    int stage = 0;
    Button* button = nullptr;
};

// Game time as the run's log writes it ("12.345").
[[nodiscard]] std::string formatTime(double t);

[[nodiscard]] std::vector<HoldState> holdStates(const std::vector<HoldAt>& holds);
// Presses and releases the held buttons whose times have come (call between frames); says
// what it did, and when it lets go, the player car's speed.
void runHolds(Engine& engine, std::vector<HoldState>& holds, std::ostream& out);
// The holds the run ended before finishing.
void reportUnfinishedHolds(const Engine& engine, const std::vector<HoldState>& holds, std::ostream& out);

} // namespace ht
