#pragma once
// Medals: bronze, silver and gold times of a level, set from the author's time (the autopilot's
// run shipped with the level), and the medal a time earns. A time earns every medal whose time
// it is at or under; the first time a medal is earned on a level it pays a bonus once.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/math.h"

namespace ht {

enum class Medal : int { None = 0, Bronze = 1, Silver = 2, Gold = 3 };

// How much slower than the author each medal may be, as a share of the author's time. Set with
// hangtime --headless --medal-survey --skill 0.6 (the autopilot held back to 0.6 of its skill,
// seeds 1 to 8): it takes bronze on 90 to 100 % of the levels, silver on 52 to 70 % and gold on
// 15 to 35 % (on average 95, 60 and 21 %). That driver comes within about 1 % of the author on
// most levels, so the margins are narrow.
inline constexpr double kGoldMargin = 0.0025;
inline constexpr double kSilverMargin = 0.010;
inline constexpr double kBronzeMargin = 0.050;

// The one-time bonus of each medal, in coins.
inline constexpr int kBronzeBonus = 500;
inline constexpr int kSilverBonus = 1000;
inline constexpr int kGoldBonus = 2000;

// Medal times in physics steps of 1/60 s: a time at or under one earns that medal.
struct MedalTimes {
    std::int32_t gold = 0;
    std::int32_t silver = 0;
    std::int32_t bronze = 0;

    [[nodiscard]] std::int32_t of(Medal m) const;
};

// The medal times of a level whose author time is `authorSteps` (rounded to whole steps, each
// at least one step over the one above it).
[[nodiscard]] MedalTimes medalTimes(std::int32_t authorSteps);
[[nodiscard]] Medal medalFor(std::int32_t steps, const MedalTimes& times);
// The medal above `m`; none above gold.
[[nodiscard]] std::optional<Medal> nextMedal(Medal m);
// The bonus for going from having `before` to having `after`: each medal passed pays its own.
[[nodiscard]] int medalBonus(Medal before, Medal after);
// "GOLD", "SILVER", "BRONZE", "" for none.
[[nodiscard]] const char* medalName(Medal m);
// What a medal looks like wherever it is shown; none is a dim grey.
[[nodiscard]] Colour medalColour(Medal m);
// "+0.53 s" style: how much faster `steps` must become to be at `target` (none when it is).
[[nodiscard]] std::string timeToFind(std::int32_t steps, std::int32_t target);
// A stored medal number (0 to 3); anything else reads as none.
[[nodiscard]] Medal medalOfNumber(int n);

} // namespace ht
