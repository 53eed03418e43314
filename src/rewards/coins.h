#pragma once
// Adding to the coin balance: a read of "TotalCoins" followed by a write of the new value.
// A save edited close to the integer limit saturates instead of wrapping to a negative balance.
#include <algorithm>
#include <cstdint>

#include "state/keys.h"

namespace ht {

[[nodiscard]] inline std::int32_t saturatingAdd(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

inline void addCoins(ProgressStore& s, std::int32_t amount) {
    s.setInt(keys::TotalCoins, saturatingAdd(s.getInt(keys::TotalCoins), amount));
}

} // namespace ht
