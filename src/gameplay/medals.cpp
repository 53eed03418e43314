#include "gameplay/medals.h"

#include <algorithm>
#include <cmath>

namespace ht {

namespace {
std::int32_t withMargin(std::int32_t steps, double margin) {
    return static_cast<std::int32_t>(std::lround(static_cast<double>(steps) * (1.0 + margin)));
}
} // namespace

std::int32_t MedalTimes::of(Medal m) const {
    switch (m) {
    case Medal::Gold: return gold;
    case Medal::Silver: return silver;
    case Medal::Bronze: return bronze;
    case Medal::None: break;
    }
    return 0;
}

MedalTimes medalTimes(std::int32_t authorSteps) {
    MedalTimes t;
    const std::int32_t author = std::max<std::int32_t>(authorSteps, 1);
    t.gold = withMargin(author, kGoldMargin);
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
    for (int m = static_cast<int>(before) + 1; m <= static_cast<int>(after); ++m)
        sum += kBonus[m];
    return sum;
}

const char* medalName(Medal m) {
    switch (m) {
    case Medal::Gold: return "GOLD";
    case Medal::Silver: return "SILVER";
    case Medal::Bronze: return "BRONZE";
    case Medal::None: break;
    }
    return "";
}

Medal medalOfNumber(int n) {
    return n >= 1 && n <= 3 ? static_cast<Medal>(n) : Medal::None;
}

} // namespace ht
