// The sky's colours as the renderer resolves them while the sky controller's colour runs
// through every hue: each point of the cycle must still read as a sky.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/desktop/sky_pass.h"

namespace ht {
namespace {

float luma(Colour c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}
// HSV saturation: the spread of the channels over the brightest one. Black has no brightest
// channel to divide by, so it returns 0, as a grey does.
float saturation(Colour c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return hi > 0 ? (hi - lo) / hi : 0;
}
// Hue in degrees, from 0 up to 360. A near grey returns 0, the same number as pure red, so a hue
// means something only next to a saturation; the checks below test both together.
float hue(Colour c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b}), d = hi - lo;
    if (d < 1e-5f) return 0;
    // With red brightest and more blue than green this sextant is negative: {1, 0, 0.5} gives
    // -0.5, then -30 degrees, which the return wraps to 330.
    float h = hi == c.r   ? std::fmod((c.g - c.b) / d, 6.0f)
              : hi == c.g ? (c.b - c.r) / d + 2
                          : (c.r - c.g) / d + 4;
    h *= 60;
    return h < 0 ? h + 360 : h;
}
// The cycled colour: full-circle hue at saturation 0.8, value 0.8.
Colour cycled(float h) {
    // Channels run between v - v * s = 0.16 and v = 0.8. At h = 0, f(5) stays at 0.8 while f(3)
    // and f(1) drop to 0.16: a red, far from any sky colour.
    const float v = 0.8f, s = 0.8f, x = h * 6;
    auto f = [&](float n) {
        const float k = std::fmod(n + x, 6.0f);
        return v - v * s * std::max(0.0f, std::min({k, 4 - k, 1.0f}));
    };
    return {f(5), f(3), f(1), 1};
}

struct Design {
    const char* name;
    Colour horizon, zenith;
    float tint;
};

TEST(SkyAir, EveryHueOfTheCycleReadsAsADaySky) {
    for (const Design d : {Design{"default", {0.8f, 0.86f, 0.92f, 1}, {0.28f, 0.5f, 0.86f, 1}, 0.35f},
                           Design{"warm horizon", {0.99f, 0.83f, 0.64f, 1}, {0.3f, 0.52f, 0.86f, 1}, 0.28f},
                           Design{"pale", {0.9f, 0.93f, 0.99f, 1}, {0.42f, 0.6f, 0.9f, 1}, 0.28f},
                           Design{"full tint", {0.84f, 0.91f, 0.97f, 1}, {0.27f, 0.53f, 0.92f, 1}, 1.0f}}) {
        Atmosphere a;
        a.horizon = d.horizon;
        a.zenith = d.zenith;
        a.skyTint = d.tint;
        float lowest = 1, highest = 0;
        for (int i = 0; i < 24; ++i) {
            // A new controller and profile for each hue, so no colour carries over from the step
            // before. The atmosphere is shared, as only the controller's colour varies within a
            // design.
            SkyController sky;
            sky.profile = defaultSkyProfile();
            const Colour c = cycled(static_cast<float>(i) / 24);
            sky.profile.group("SkyMiddleColorKey")->front().colour = c;
            sky.profile.group("SkyUpperColorKey")->front().colour = c;
            sky.updateSky();
            const Air air = resolveAir(&a, &sky, {});
            const std::string at = std::string(d.name) + ", hue " + std::to_string(i * 15);
            // High up: cyan to blue, or nearly grey.
            const float up = hue(air.upper);
            EXPECT_TRUE(saturation(air.upper) < 0.15f || (up >= 170 && up <= 250))
                << at << ": top at hue " << up;
            // Nowhere green or purple.
            for (const Colour band : {air.horizon, air.middle, air.upper}) {
                // Hue is judged only on a band with visible colour. The warm horizon as designed
                // has saturation 0.35 and hue 33, so it counts as strong and still clears both
                // forbidden ranges.
                const float h = hue(band);
                const bool strong = saturation(band) > 0.25f;
                EXPECT_FALSE(strong && h > 80 && h < 165) << at << ": a green band, hue " << h;
                EXPECT_FALSE(strong && h > 255 && h < 330) << at << ": a purple band, hue " << h;
            }
            // The designed brightness holds.
            EXPECT_NEAR(luma(air.upper), luma(d.zenith), 0.08f) << at;
            EXPECT_NEAR(luma(air.horizon), luma(d.horizon), 0.08f) << at;
            lowest = std::min(lowest, air.upper.b - air.upper.r);
            highest = std::max(highest, air.upper.b - air.upper.r);
        }
        // Guards against passing by ignoring the controller: the same sky at all 24 hues would
        // make the spread of blue minus red 0.
        EXPECT_GT(highest - lowest, 0.05f) << d.name << ": the cycle shows in the sky";
    }
}

} // namespace
} // namespace ht
