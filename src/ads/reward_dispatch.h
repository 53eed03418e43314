#pragma once
// Pays the reward code in PrimaryAdsScript::fromvideo. Both networks pay the same codes and
// amounts; they differ only in whether a garage that has been left still gets its video.
#include <string_view>

#include "platform/core/engine.h"

namespace ht {

enum class RewardingNetwork { Primary, Backup };

inline constexpr int kLevelDoubleRewardCoins = 5000;

namespace rewardcodes {
inline constexpr std::string_view getcar = "getcar";
inline constexpr std::string_view getchar = "getchar";
inline constexpr std::string_view dailydoublereward = "dailydoublereward";
inline constexpr std::string_view leveldoublereward = "leveldoublereward";
inline constexpr std::string_view skipmission = "skipmission";
} // namespace rewardcodes

// A code that matches none of the five pays nothing; so does a game without a progress store.
void payReward(Engine& engine, RewardingNetwork network);

} // namespace ht
