#pragma once
// The advert that a simulated network has on screen, drawn over the whole game: a house advert
// for the game itself, a small "Ad" badge with the countdown, and the close or skip button at
// the top right once the network offers it (the countdown in its place until then). Which
// network and unit it came from is told to the log (newlyShown), never drawn. While
// an advert is up it takes every pointer press; a rewarded video pays when it plays to its end
// (the network decides that; a skip forfeits the reward).
#include <optional>
#include <string>

#include "platform/ads/ad_service.h"
#include "platform/desktop/widget_layout.h"

struct ImDrawList;
struct ImFont;

namespace ht {

class AdOverlay {
public:
    // The close / skip button's rectangle on a canvas of `canvasSize` units.
    [[nodiscard]] static std::array<Vec2, 2> closeButtonRect(Vec2 canvasSize);

    // Draws the shown advert, if any. Returns whether one is on screen.
    bool draw(const AdService* ads, ImDrawList* dl, ImFont* font, const CanvasFrame& frame,
              double time) const;
    // A press at a canvas point while an advert is up: the close button closes it when offered.
    // Returns true when an advert is on screen (the press goes no further).
    static bool pointerDown(AdService* ads, Vec2 canvasPoint, Vec2 canvasSize);
    // Escape or the gamepad's back: closes when the network offers it. True if one was shown.
    static bool back(AdService* ads);
    [[nodiscard]] static bool showing(const AdService* ads) { return ads && ads->shown().has_value(); }
    // Once per advert put on screen: the line that names its network, format and unit.
    [[nodiscard]] std::optional<std::string> newlyShown(const AdService* ads);
    [[nodiscard]] static std::string described(const ShownAdvert& ad);

private:
    bool logged_ = false;
};

} // namespace ht
