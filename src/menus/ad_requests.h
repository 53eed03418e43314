#pragma once
// The two ways a screen asks for an advert: write the reward code, find the object tagged
// "ads", ask its PrimaryAdsScript. Nothing comes back; a paid video calls its receiver later.
#include <string_view>

#include "ads/reward_dispatch.h"
#include "platform/core/engine.h"

namespace ht {

// The code is written even when the scene has no advert object (it then waits for the next
// paid video from any screen).
void requestRewardedVideo(Engine& e, std::string_view code);
// Skipped when the scene has no advert object.
void requestInterstitial(Engine& e);

} // namespace ht
