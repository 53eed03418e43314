/*
 * Compares the hand-written number formatter and parser with std::to_chars and std::from_chars,
 * which serve as the reference. Writing is tried on chosen values and on seeded random ones, as
 * double and float, in shortest and fixed notation. Reading must first agree on whether the whole
 * text is a number, and then on its value.
 */
#include "platform/core/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace ht {
namespace {

// The narrowing to float matters, because the shortest digits depend on the type: 0.1f gives "0.1"
// as a float but "0.10000000149011612" as a double.
std::string standardText(double v, bool isFloat, bool fixed) {
    // Fixed notation of the tiniest doubles takes over 320 characters, so a usual small buffer
    // would overflow into an error.
    char buf[400];
    std::to_chars_result r{};
    if (isFloat)
        r = fixed ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::fixed)
                  : std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
    else
        r = fixed ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                  : std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The text the browser build makes without std::to_chars is the standard library's, digit for
// digit: seeded runs print the same lines in both builds.
TEST(NumberText, TheFallbackWritesWhatTheStandardLibraryWrites) {
    for (double v : {0.0, -0.0, 1.0, 37.0, 100.0, 1e9, 123456789.0, 0.5, 0.1, 99.98333, -2.5, 1e-5, 0.0001,
                     1234.5678, 3e21, 1.0 / 3.0, 5000.0, 0.30000000000000004}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(detail::shortestText(v, false, false), standardText(v, false, false));
        EXPECT_EQ(detail::shortestText(v, false, true), standardText(v, false, true));
        EXPECT_EQ(detail::shortestText(static_cast<float>(v), true, false), standardText(v, true, false));
    }
    std::mt19937_64 bits(5);
    for (int i = 0; i < 3000; ++i) {
        // Raw bits reach the whole exponent range, subnormals included; infinities and NaNs are
        // filtered out below.
        const std::uint64_t b = bits();
        double d;
        std::memcpy(&d, &b, sizeof d);
        float f;
        const auto b32 = static_cast<std::uint32_t>(b >> 32);
        std::memcpy(&f, &b32, sizeof f);
        if (std::isfinite(d)) {
            ASSERT_EQ(detail::shortestText(d, false, false), standardText(d, false, false)) << d;
        }
        if (std::isfinite(f)) {
            ASSERT_EQ(detail::shortestText(f, true, false), standardText(f, true, false)) << f;
        }
        // The cast to signed comes before the subtraction, which would otherwise wrap. Results run
        // from -15625 to just under 15625 in exact steps of 1/64.
        const double ordinary = static_cast<double>(static_cast<std::int64_t>(b % 2000000) - 1000000) / 64.0;
        ASSERT_EQ(detail::shortestText(ordinary, false, true), standardText(ordinary, false, true))
            << ordinary;
    }
}

TEST(NumberText, TheFallbackReadsWhatTheStandardLibraryReads) {
    for (const char* text : {"1", "-2.5", "0.1", "1e3", "3.4e38", "1e39", "", "+1", " 1", "1 ", "0x10",
                             "1.5x", "inf", "nan", "-", ".5", "5.", "1e", "-0"}) {
        SCOPED_TRACE(text);
        const std::string_view s(text);
        float standard = -7, fallback = -7;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), standard);
        // from_chars accepts a leading number, so "1.5x" succeeds and stops at the x. Requiring
        // the end of the text turns that into a refusal.
        const bool standardOk = ec == std::errc{} && p == s.data() + s.size();
        EXPECT_EQ(detail::readFloat(s, fallback), standardOk);
        if (standardOk) {
            // NaN never equals itself, so it needs its own check.
            if (std::isnan(standard))
                EXPECT_TRUE(std::isnan(fallback));
            else
                EXPECT_EQ(fallback, standard);
        }
    }
}

} // namespace
} // namespace ht
