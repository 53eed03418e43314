#pragma once
// The race's synthesised sounds, one sample at a time (the mixer's audio thread calls them):
// a car's engine through its gears, the tyres, the wind, a landing's thump, the crowd's cheer
// and a music loop for each place a level is set in. Each works on a small state of its own;
// `t` is the seconds since the sound began and dt the sample's length.
#include <cstdint>
#include <string_view>

namespace ht::synth {

// A voice's running state: oscillator phases, filters and its noise.
struct State {
    float phase = 0, phase2 = 0, phase3 = 0, lp = 0, lp2 = 0, bp = 0;
    std::uint32_t rng = 22222;
    float noise(); // white, -1..1
};

// What the engine is doing: km/h, how hard the gas is held (0..1) and the car's top speed.
struct EngineInput {
    float speedKmh = 0, load = 0, topKmh = 180;
};
// The gear (1..5) and the revs (0.3..1 of the rev range) at a speed; up a gear the revs drop.
struct Gear {
    int gear = 1;
    float revs = 0.3f;
};
[[nodiscard]] Gear gearAt(float speedKmh, float topKmh);
// The engine's note: a firing tone with its half and second harmonics, brighter and louder
// under load. About -1..1.
float engine(State& s, const EngineInput& in, float dt);
// Tyres squealing (amount 0..1 sets how hard); a wavering tone over hiss.
float squeal(State& s, float amount, float t, float dt);
// Air rushing past (amount 0..1), low and breathy, swelling with it.
float wind(State& s, float amount, float t, float dt);
// A landing: a low thump and a crunch, `length` seconds long.
float thump(State& s, float t, float dt);
// A crowd cheering for `length` seconds (a checkpoint's short one, the finish's long one with
// a fanfare on top when `fanfare`).
float cheer(State& s, float t, float length, bool fanfare, float dt);

// The music loops, one per place (the names the level files use); unknown names get the first.
[[nodiscard]] int musicTheme(std::string_view clipName);
// Seconds of one pass of a theme's loop (it starts again seamlessly after that).
[[nodiscard]] float musicLoopSeconds(int theme);
float music(State& s, int theme, float t, float dt);

} // namespace ht::synth
