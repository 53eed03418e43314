#include "platform/desktop/race_synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ht::synth {

namespace {

constexpr float kTwoPi = 6.28318530718f;

float wrap(float p) {
    return p - std::floor(p);
}
float tri(float phase) {
    return 4.0f * std::fabs(phase - 0.5f) - 1.0f;
}
float semis(float rootHz, float st) {
    return rootHz * std::exp2(st / 12.0f);
}

} // namespace

float State::noise() {
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return static_cast<float>(rng) / 2147483648.0f - 1.0f;
}

// ------------------------------------------------------------------ the car

Gear gearAt(float speedKmh, float topKmh) {
    // Five gears, each a longer stretch than the one below, the fifth reaching past the top.
    static constexpr std::array<float, 6> kShift{0, 0.17f, 0.34f, 0.53f, 0.75f, 1.12f};
    const float x = std::max(speedKmh, 0.0f) / std::max(topKmh, 40.0f);
    Gear g;
    for (int i = 1; i < 6; ++i) {
        if (x < kShift[static_cast<std::size_t>(i)] || i == 5) {
            const float lo = kShift[static_cast<std::size_t>(i - 1)],
                        hi = kShift[static_cast<std::size_t>(i)];
            g.gear = i;
            g.revs = 0.3f + 0.7f * std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f);
            return g;
        }
    }
    return g;
}

float engine(State& s, const EngineInput& in, float dt) {
    const Gear g = gearAt(in.speedKmh, in.topKmh);
    // Standing, it idles; the revs ease (a real engine does not jump between two revs).
    const float wantRevs = in.speedKmh < 2 ? 0.22f + 0.1f * in.load : g.revs;
    s.lp2 += (wantRevs - s.lp2) * std::min(1.0f, dt * 12.0f);
    const float f = 34.0f + 150.0f * s.lp2; // the firing tone, Hz
    s.phase = wrap(s.phase + f * dt);
    s.phase2 = wrap(s.phase2 + f * 0.5f * dt);
    s.phase3 = wrap(s.phase3 + f * 2.0f * dt);
    const float load = std::clamp(in.load, 0.0f, 1.0f);
    const float raw = 0.5f * (2 * s.phase - 1) + 0.3f * (s.phase2 < 0.5f ? 1.0f : -1.0f) +
                      0.2f * load * std::sin(kTwoPi * s.phase3) + 0.08f * s.noise();
    // Under load the note opens up (less filtered) and grows louder; off the gas it burbles.
    s.lp += (raw - s.lp) * (0.035f + 0.11f * load);
    return s.lp * (0.65f + 0.45f * load);
}

float squeal(State& s, float amount, float t, float dt) {
    if (amount <= 0) return 0;
    const float f = 1180.0f + 90.0f * std::sin(kTwoPi * 6.5f * t) + 50.0f * std::sin(kTwoPi * 2.3f * t);
    s.phase = wrap(s.phase + f * dt);
    s.phase2 = wrap(s.phase2 + f * 2.01f * dt);
    s.bp += (s.noise() - s.bp) * 0.3f;
    const float tone = 0.55f * std::sin(kTwoPi * s.phase) + 0.2f * std::sin(kTwoPi * s.phase2);
    return std::clamp(amount, 0.0f, 1.0f) * (tone + 0.25f * s.bp);
}

float wind(State& s, float amount, float t, float dt) {
    (void)dt;
    if (amount <= 0) return 0;
    const float a = std::clamp(amount, 0.0f, 1.0f);
    // Low rumble and a higher hiss, both swaying slowly.
    s.lp += (s.noise() - s.lp) * (0.01f + 0.03f * a);
    s.lp2 += (s.noise() - s.lp2) * 0.2f;
    const float sway = 0.75f + 0.25f * std::sin(kTwoPi * 0.6f * t) * std::sin(kTwoPi * 0.23f * t + 1.0f);
    return a * sway * (3.0f * s.lp + 0.25f * a * s.lp2);
}

float thump(State& s, float t, float dt) {
    const float f = 38.0f + 55.0f * std::exp(-t * 14.0f);
    s.phase = wrap(s.phase + f * dt);
    s.lp += (s.noise() - s.lp) * 0.12f;
    return std::exp(-t * 9.0f) * std::sin(kTwoPi * s.phase) + std::exp(-t * 30.0f) * 0.9f * s.lp;
}

float cheer(State& s, float t, float length, bool fanfare, float dt) {
    // The crowd's roar: noise in the band of voices, swelling in, held, dying away.
    const float env = std::min(1.0f, t / 0.15f) * std::clamp((length - t) / (length * 0.45f), 0.0f, 1.0f);
    const float n = s.noise();
    s.lp += (n - s.lp) * 0.18f;   // the band's top
    s.lp2 += (n - s.lp2) * 0.05f; // its bottom
    const float voices =
        (s.lp - s.lp2) * (1.0f + 0.35f * std::sin(kTwoPi * 3.1f * t) * std::sin(kTwoPi * 1.7f * t));
    // Whoops: a few rising tones over the crowd.
    const float whoop = std::fmod(t, 0.45f);
    s.phase = wrap(s.phase + (520.0f + 700.0f * whoop) * dt);
    float out = env * (1.6f * voices + 0.12f * std::exp(-whoop * 6.0f) * std::sin(kTwoPi * s.phase));
    // Claps: short bursts scattered over it.
    const float clap = std::fmod(t * 7.3f + std::sin(t * 13.0f) * 0.3f, 1.0f);
    out += env * 0.5f * std::exp(-clap * 40.0f) * n;
    if (fanfare) { // four rising notes, then the chord held
        static constexpr std::array<float, 4> kNotes{0, 4, 7, 12};
        const int i = std::min(3, static_cast<int>(t / 0.16f));
        const float noteT = i < 3 ? t - static_cast<float>(i) * 0.16f : t - 0.48f;
        s.phase2 = wrap(s.phase2 + semis(523.25f, kNotes[static_cast<std::size_t>(i)]) * dt);
        s.phase3 = wrap(s.phase3 + semis(523.25f, 7) * dt);
        const float held = i < 3 ? 0.0f : 0.5f;
        out += 0.35f * std::exp(-noteT * (i < 3 ? 5.0f : 1.4f)) * (tri(s.phase2) + held * tri(s.phase3));
    }
    return out;
}

// ------------------------------------------------------------------ music

namespace {

struct Tune {
    const char* place;
    float bpm;
    float rootHz;              // the key's root, for the bass an octave down
    std::array<int, 4> chords; // each bar's chord root, semitones over the key's root
    std::array<bool, 4> minor; // and whether it is minor
    int lead;                  // 0 triangle, 1 square, 2 bright saw, 3 bell
    bool drive;                // drums on every beat (busy places) or half of them
};

// The places as the level files name them, each with a tune of its own.
constexpr std::array<Tune, 8> kTunes{{
    {"canyon", 100, 146.83f, {0, 10, 8, 7}, {true, false, false, true}, 2, true},       // D minor, dusty rock
    {"desert", 96, 164.81f, {0, 1, 0, 10}, {true, false, true, false}, 0, false},       // E, Phrygian sway
    {"countryside", 112, 196.0f, {0, 5, 7, 5}, {false, false, false, false}, 0, false}, // G major, light
    {"seaside", 104, 174.61f, {0, 9, 5, 7}, {false, true, false, false}, 3, false},     // F major, breezy
    {"city", 124, 220.0f, {0, 8, 3, 10}, {true, false, false, false}, 1, true},         // A minor, busy
    {"nightcity", 118, 130.81f, {0, 8, 10, 7}, {true, false, false, true}, 2, true}, // C minor, synth night
    {"quarry", 132, 164.81f, {0, 0, 3, 5}, {true, true, false, false}, 1, true},     // E minor, heavy
    {"snow", 90, 233.08f, {0, 7, 9, 5}, {false, false, true, false}, 3, false},      // Bb major, bells
}};

float leadWave(int kind, float phase) {
    switch (kind) {
    case 1:
        return phase < 0.5f ? 0.6f : -0.6f;
    case 2:
        return 0.8f * (2 * phase - 1);
    case 3:
        return std::sin(kTwoPi * phase) + 0.3f * std::sin(kTwoPi * phase * 3.0f);
    default:
        return tri(phase);
    }
}

} // namespace

int musicTheme(std::string_view clip) {
    for (std::size_t i = 0; i < kTunes.size(); ++i)
        if (clip.find(kTunes[i].place) != std::string_view::npos &&
            !(std::string_view(kTunes[i].place) == "city" &&
              clip.find("nightcity") != std::string_view::npos))
            return static_cast<int>(i);
    return 0;
}

float musicLoopSeconds(int theme) {
    const Tune& tune = kTunes[static_cast<std::size_t>(std::clamp(theme, 0, 7))];
    return 8 * 4 * 60.0f / tune.bpm; // eight bars of four beats: the four chords twice
}

float music(State& s, int theme, float t, float dt) {
    const Tune& tune = kTunes[static_cast<std::size_t>(std::clamp(theme, 0, 7))];
    const float beat = 60.0f / tune.bpm;
    const float loopT = std::fmod(t, musicLoopSeconds(theme));
    const int beatIndex = static_cast<int>(loopT / beat);
    const int bar = beatIndex / 4;
    const float beatT = loopT - static_cast<float>(beatIndex) * beat;
    const std::size_t chord = static_cast<std::size_t>(bar % 4);
    const float rootSt = static_cast<float>(tune.chords[chord]);
    const float third = tune.minor[chord] ? 3.0f : 4.0f;

    // The bass: the chord's root on each beat, its fifth on the off-beat.
    const bool off = beatT >= beat * 0.5f;
    const float bassT = off ? beatT - beat * 0.5f : beatT;
    s.phase = wrap(s.phase + semis(tune.rootHz * 0.5f, rootSt + (off ? 7.0f : 0.0f)) * dt);
    const float bass = 0.32f * tri(s.phase) * std::exp(-bassT * 3.0f);

    // The lead: an arpeggio of the chord in eighths, a new turn in the second half of the loop.
    const int eighth = static_cast<int>(loopT / (beat * 0.5f));
    const float eighthT = loopT - static_cast<float>(eighth) * beat * 0.5f;
    static constexpr std::array<int, 8> kFirst{0, 1, 2, 1, 0, 2, 3, 2}, kSecond{2, 3, 1, 2, 3, 2, 1, 0};
    const int step = (bar >= 4 ? kSecond : kFirst)[static_cast<std::size_t>(eighth % 8)];
    const float tones[4] = {0, third, 7, 12};
    s.phase2 = wrap(s.phase2 + semis(tune.rootHz, rootSt + tones[step]) * dt);
    const float lead =
        0.2f * leadWave(tune.lead, s.phase2) * std::exp(-eighthT * (tune.lead == 3 ? 4.0f : 7.0f));

    // The drums: a kick on the downbeats, a snare between, a hat on the eighths.
    const bool kickBeat = tune.drive ? beatIndex % 2 == 0 : beatIndex % 4 == 0;
    const bool snareBeat = beatIndex % 2 == 1;
    const float n = s.noise();
    float drums = 0;
    if (kickBeat) {
        s.phase3 = wrap(s.phase3 + (45.0f + 90.0f * std::exp(-beatT * 25.0f)) * dt);
        drums += 0.45f * std::exp(-beatT * 10.0f) * std::sin(kTwoPi * s.phase3);
    }
    s.lp += (n - s.lp) * 0.3f;
    if (snareBeat) drums += 0.22f * std::exp(-beatT * 18.0f) * s.lp;
    drums += 0.06f * std::exp(-eighthT * 60.0f) * (n - s.lp);
    return bass + lead + drums;
}

} // namespace ht::synth
