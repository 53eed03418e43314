#pragma once
// The build's advert settings, made quick for tests that go through the game's screens: every
// load fills after half a second, videos are short and can be closed at once.
#include <cstdint>

#include "platform/ads/ad_settings.h"

namespace ht::test {

inline AdsSettings quickAdsSettings(std::uint64_t seed) {
    AdsSettings s = loadAdsSettings(defaultAdsSettingsPath());
    s.seed = seed;
    s.primary.fillRate = 1.0;
    s.primary.loadLatency = 0.5;
    s.primary.videoLength = 2.0;
    s.primary.interstitialLength = 1.0;
    s.primary.videoSkippableAfter = 0.0;
    s.primary.interstitialSkippableAfter = 0.0;
    s.backup.fillRate = 1.0;
    s.backup.readyDelay = 0.5;
    return s;
}

} // namespace ht::test
