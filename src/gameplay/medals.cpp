/*
 * Turns an author's step count into three medal times, ranks a run against them, and supplies the
 * bonus, name, colour and gap text that go with a medal. The functions keep no state between
 * calls. Several rely on the Medal values running from 0 for none up to 3 for gold, so that order
 * must stay.
 */
#include "gameplay/medals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ht {

namespace {
std::int32_t withMargin(std::int32_t steps, double margin) {
    return static_cast<std::int32_t>(std::lround(static_cast<double>(steps) * (1.0 + margin)));
}
} // namespace

std::int32_t MedalTimes::of(Medal m) const {
    switch (m) {
    case Medal::Gold:
        return gold;
    case Medal::Silver:
        return silver;
    case Medal::Bronze:
        return bronze;
    case Medal::None:
        break;
    }
    return 0;
}

MedalTimes medalTimes(std::int32_t authorSteps) {
    MedalTimes t;
    const std::int32_t author = std::max<std::int32_t>(authorSteps, 1);
    t.gold = withMargin(author, kGoldMargin);
    // On short levels the margins round to the same step, so each time is pushed at least one past
    // the one above: author 1 gives 1, 2 and 3, while 3600 gives 3609, 3636 and 3780.
    t.silver = std::max(withMargin(author, kSilverMargin), t.gold + 1);
    t.bronze = std::max(withMargin(author, kBronzeMargin), t.silver + 1);
    return t;
}

Medal medalFor(std::int32_t steps, const MedalTimes& times) {
    if (steps <= 0) return Medal::None;
    if (steps <= times.gold) return Medal::Gold;
    if (steps <= times.silver) return Medal::Silver;
    if (steps <= times.bronze) return Medal::Bronze;
    return Medal::None;
}

std::optional<Medal> nextMedal(Medal m) {
    if (m == Medal::Gold) return std::nullopt;
    return static_cast<Medal>(static_cast<int>(m) + 1);
}

int medalBonus(Medal before, Medal after) {
    constexpr int kBonus[4] = {0, kBronzeBonus, kSilverBonus, kGoldBonus};
    int sum = 0;
    // Starts one above the medal already held: None to Gold pays 500 + 1000 + 2000 = 3500, and an
    // equal or lower medal pays 0.
    for (int m = static_cast<int>(before) + 1; m <= static_cast<int>(after); ++m)
        sum += kBonus[m];
    return sum;
}

const char* medalName(Medal m) {
    switch (m) {
    case Medal::Gold:
        return "GOLD";
    case Medal::Silver:
        return "SILVER";
    case Medal::Bronze:
        return "BRONZE";
    case Medal::None:
        break;
    }
    return "";
}

Colour medalColour(Medal m) {
    switch (m) {
    case Medal::Gold:
        return {1.0f, 0.80f, 0.18f, 1};
    case Medal::Silver:
        return {0.78f, 0.82f, 0.88f, 1};
    case Medal::Bronze:
        return {0.86f, 0.52f, 0.26f, 1};
    case Medal::None:
        break;
    }
    return {0.40f, 0.42f, 0.48f, 1};
}

std::string timeToFind(std::int32_t steps, std::int32_t target) {
    // Adding 30 rounds to the nearest millisecond, and the print then cuts to hundredths: 32 steps
    // make 533 ms, written 0.53 s.
    const long long ms = (static_cast<long long>(std::max(steps - target, 0)) * 1000 + 30) / 60;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%02lld s", ms / 1000, (ms % 1000) / 10);
    return buf;
}

Medal medalOfNumber(int n) {
    return n >= 1 && n <= 3 ? static_cast<Medal>(n) : Medal::None;
}

} // namespace ht
