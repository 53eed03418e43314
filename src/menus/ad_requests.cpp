/*
 * Looks the advert object up by tag on each call, so no pointer to it is kept between scenes; a
 * missing object or script ends the request quietly.
 */
#include "menus/ad_requests.h"

#include <string>

#include "ads/primary_ads_script.h"

namespace ht {

void requestRewardedVideo(Engine& e, std::string_view code) {
    PrimaryAdsScript::fromvideo = std::string(code);
    GameObject* ads = e.findWithTag(kAdsTag);
    if (!ads) return;
    if (auto* p = ads->get<PrimaryAdsScript>()) p->ShowRewardBasedVideo();
}

void requestInterstitial(Engine& e) {
    GameObject* ads = e.findWithTag(kAdsTag);
    if (!ads) return;
    if (auto* p = ads->get<PrimaryAdsScript>()) p->ShowInterstitial();
}

} // namespace ht
