// The race's synthesised sounds: the engine's gears, a level's music loop for each place, and
// the car's landings heard as hard as they were.
#include "platform/desktop/race_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/desktop/audio_mixer.h"
#include "platform/vehicle/vehicle_fixture.h"

namespace ht {
namespace {

// Feeds the synthesiser speeds, loads and place names and measures what comes out. The first three
// tests call it directly, the engine and music one sample at a time with a fresh synth::State for
// each run; the last goes through a simulated car and the mixer. Loudness is compared as ratios of
// RMS levels, so those checks hold whatever the overall volume.
constexpr float kSampleDt = 1.0f / AudioMixer::kSampleRate;

TEST(RaceSynth, RevsClimbThroughEachGearAndDropAtTheShift) {
    int gear = 1, shifts = 0;
    float lastRevs = 0;
    // The sweep runs on past the 180 given to gearAt, so the revs must stay in range and not sag
    // there either.
    for (float kmh = 1; kmh < 200; kmh += 0.5f) {
        const synth::Gear g = synth::gearAt(kmh, 180);
        ASSERT_GE(g.gear, gear) << "never down a gear while speeding up, at " << kmh;
        ASSERT_GE(g.revs, 0.3f);
        ASSERT_LE(g.revs, 1.0f);
        if (g.gear > gear) {
            // With revs never under 0.3, a drop of more than 0.3 means each shift comes above 0.6.
            EXPECT_LT(g.revs, lastRevs - 0.3f) << "the revs drop as it changes up at " << kmh;
            ++shifts;
        } else {
            EXPECT_GE(g.revs, lastRevs) << kmh;
        }
        gear = g.gear;
        lastRevs = g.revs;
    }
    EXPECT_EQ(shifts, 4) << "five gears";
}

float rmsOf(const std::vector<float>& v) {
    double sum = 0;
    for (float x : v)
        sum += static_cast<double>(x) * x;
    // An empty vector gives 0 instead of dividing by zero.
    return static_cast<float>(std::sqrt(sum / static_cast<double>(std::max<std::size_t>(v.size(), 1))));
}

TEST(RaceSynth, TheEngineIsLouderAndHigherUnderLoadAndAtRevs) {
    auto run = [](float kmh, float load) {
        synth::State s;
        std::vector<float> out;
        for (int i = 0; i < AudioMixer::kSampleRate; ++i)
            out.push_back(synth::engine(s, {kmh, load, 180}, kSampleDt));
        out.erase(out.begin(), out.begin() + AudioMixer::kSampleRate / 2); // past the revs' easing
        return out;
    };
    EXPECT_GT(rmsOf(run(60, 1)), rmsOf(run(60, 0)) * 1.3f) << "the gas held";
    // Zero crossings count the pitch: high in a gear against low in the same gear.
    auto crossings = [](const std::vector<float>& v) {
        int n = 0;
        // Zero counts as positive, so -1, 0, 1 is one crossing, not two.
        for (std::size_t i = 1; i < v.size(); ++i)
            n += (v[i - 1] < 0) != (v[i] < 0);
        return n;
    };
    // A shift between the two speeds would drop the revs and could turn the comparison round, so
    // 32 serves only if it shares the gear of 60.
    const float low = synth::gearAt(32, 180).gear == synth::gearAt(60, 180).gear ? 32.0f : 35.0f;
    EXPECT_GT(crossings(run(60, 1)), crossings(run(low, 1)));
}

TEST(RaceSynth, EachPlaceHasItsOwnLoopInRange) {
    // The order matters: each name's index is the theme number expected for it.
    const char* places[] = {"canyon", "desert",    "countryside", "seaside",
                            "city",   "nightcity", "quarry",      "snow"};
    std::vector<std::vector<float>> heard;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(places[i]);
        const int theme = synth::musicTheme(std::string("music_") + places[i]);
        EXPECT_EQ(theme, i);
        EXPECT_GT(synth::musicLoopSeconds(theme), 10.0f);
        EXPECT_LT(synth::musicLoopSeconds(theme), 30.0f);
        synth::State s;
        std::vector<float> out;
        // Four seconds stay inside the first pass of a loop that must last over ten.
        for (int k = 0; k < AudioMixer::kSampleRate * 4; ++k)
            out.push_back(synth::music(s, theme, static_cast<float>(k) * kSampleDt, kSampleDt));
        float peak = 0;
        for (float x : out)
            peak = std::max(peak, std::fabs(x));
        EXPECT_LT(peak, 1.0f) << "no clipping";
        EXPECT_GT(rmsOf(out), 0.03f) << "and heard";
        for (const auto& other : heard)
            EXPECT_NE(other, out) << "a tune of its own";
        heard.push_back(std::move(out));
    }
    EXPECT_EQ(synth::musicTheme("music_unknown"), 0);
}

class RaceSounds : public test::VehicleTest {};

// A car dropped onto the floor: what the mixer plays just after it lands, against the same car
// standing. A bigger drop is a louder thump.
TEST_F(RaceSounds, ALandingThumpsAsHardAsTheDrop) {
    auto landing = [&](float height) {
        VehicleController& car = carOnFloor({0, 0.5f, 0});
        AudioListener listener;
        engine.provide(&listener);
        AudioMixer mixer(false);
        // Two floats for each sample frame, a sixtieth of a second in all.
        std::vector<float> out(static_cast<std::size_t>(AudioMixer::kSampleRate / 60) * 2);
        auto frame = [&] {
            steps(1);
            mixer.sync(engine, 1.0f / 60);
            mixer.render(out.data(), AudioMixer::kSampleRate / 60);
            return rmsOf(out);
        };
        for (int i = 0; i < 30; ++i)
            (void)frame();
        const float standing = frame();
        car.body()->teleport({0, height, 0}, {});
        int i = 0;
        // At least three frames pass first, as the wheels may still count as grounded just after
        // the teleport.
        while (car.wheelsOnGround() == 0 || i < 3) {
            (void)frame();
            // Gives up after about four seconds of frames, so a car that never lands cannot hang
            // the test.
            if (++i > 240) break;
        }
        float loudest = 0;
        // The loudest of 12 frames, a fifth of a second, catches a thump that peaks after first
        // contact.
        for (int k = 0; k < 12; ++k)
            loudest = std::max(loudest, frame());
        // The listener is a local, so the engine must let go of it before this lambda returns.
        engine.provide<AudioListener>(nullptr);
        return loudest / std::max(standing, 1e-4f);
    };
    const float small = landing(2.0f), big = landing(9.0f);
    EXPECT_GT(small, 1.2f) << "a drop is heard";
    EXPECT_GT(big, small * 1.3f) << "a bigger drop louder";
}

} // namespace
} // namespace ht
