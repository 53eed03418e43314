#include "menus/ad_requests.h"

#include <string>

#if __has_include("ads/primary_ads_script.h")
#include "ads/primary_ads_script.h"
#define HT_HAVE_PRIMARY_ADS 1
#endif

namespace ht {

void requestRewardedVideo(Engine& e, std::string_view code) {
#ifdef HT_HAVE_PRIMARY_ADS
    PrimaryAdsScript::fromvideo = std::string(code);
    GameObject* ads = e.findWithTag(kAdsTag);
    if (!ads) return;
    if (auto* p = ads->get<PrimaryAdsScript>()) p->ShowRewardBasedVideo();
#else
    (void)e;
    (void)code;
#endif
}

void requestInterstitial(Engine& e) {
#ifdef HT_HAVE_PRIMARY_ADS
    GameObject* ads = e.findWithTag(kAdsTag);
    if (!ads) return;
    if (auto* p = ads->get<PrimaryAdsScript>()) p->ShowInterstitial();
#else
    (void)e;
#endif
}

} // namespace ht
