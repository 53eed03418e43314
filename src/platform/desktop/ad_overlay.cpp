/*
 * Paints the current advert over the game and takes the input meant for it. No state is kept here:
 * draw, pointerDown and back each ask the service afresh what is shown. Layout is in canvas units,
 * multiplied by the frame's scale only when drawn, while presses are tested in canvas units.
 * Drawing and hit testing share closeButtonRect, so the button is pressed exactly where it
 * appears.
 */
#include "platform/desktop/ad_overlay.h"

#include <imgui.h>

#include <cmath>
#include <string>

#include "platform/desktop/widget_renderer.h"

namespace ht {

std::array<Vec2, 2> AdOverlay::closeButtonRect(Vec2 canvas) {
    // A box of 206 by 70 units, 24 from the top and right edges: on a canvas 1920 wide it spans x
    // = 1690 to 1896.
    return {Vec2{canvas.x - 230, 24}, Vec2{canvas.x - 24, 94}};
}

bool AdOverlay::draw(const AdService* ads, ImDrawList* dl, ImFont* font, const CanvasFrame& frame,
                     double time) const {
    if (!ads) return false;
    std::optional<ShownAdvert> ad = ads->shown();
    if (!ad) return false;
    const float s = frame.scale;
    const Vec2 size = frame.size;
    auto px = [&](float x, float y) { return ImVec2(x * s, y * s); };
    const Affine2 toPx = Affine2::scale({s, s});

    // The draw list paints in call order, so the opaque backdrop has to come first.
    dl->AddRectFilled(px(0, 0), px(size.x, size.y), IM_COL32(8, 8, 12, 255));
    // The creative: a slowly turning colour field with a title card.
    const float hue = static_cast<float>(std::fmod(time * 0.05, 1.0));
    Colour c1 = hsvToRgb(hue, 0.65f, 0.85f), c2 = hsvToRgb(std::fmod(hue + 0.35f, 1.0f), 0.7f, 0.55f);
    auto col = [](Colour c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, 1)); };
    const float m = 60;
    // Corners go clockwise from the top left, so diagonally opposite ones share a colour.
    dl->AddRectFilledMultiColor(px(m, m + 60), px(size.x - m, size.y - m), col(c1), col(c2), col(c1),
                                col(c2));
    const bool video = ad->format != AdFormat::Interstitial;
    const std::string title = ad->format == AdFormat::RewardedVideo ? "Rewarded video"
                              : ad->format == AdFormat::Video       ? "Video advert"
                                                                    : "Advertisement";
    const std::string net =
        std::string(ad->network == AdNetworkKind::Primary ? "primary network" : "backup network") +
        (ad->testMode ? "  (test ad)" : "") + "\n" + ad->unit;
    drawTextIn(dl, font, title, 64, {size.x, 160}, toPx * Affine2::translate({0, size.y * 0.5f - 160}),
               IM_COL32(255, 255, 255, 255), 1);
    drawTextIn(dl, font, net, 26, {size.x, 90}, toPx * Affine2::translate({0, size.y * 0.5f}),
               IM_COL32(235, 235, 245, 255), 1);

    // Progress along the bottom and the countdown.
    const float played = ad->length > 0 ? static_cast<float>(1.0 - ad->timeLeft / ad->length) : 1.0f;
    dl->AddRectFilled(px(m, size.y - m - 10), px(size.x - m, size.y - m), IM_COL32(0, 0, 0, 140));
    dl->AddRectFilled(px(m, size.y - m - 10),
                      px(m + (size.x - 2 * m) * std::clamp(played, 0.0f, 1.0f), size.y - m),
                      IM_COL32(255, 210, 60, 255));
    // Rounded up, so 0.2 seconds left still reads 1 and 0 appears only when the time is over.
    const int secs = static_cast<int>(std::ceil(ad->timeLeft));
    std::string countdown = ad->format == AdFormat::RewardedVideo ? "Reward in " + std::to_string(secs) + " s"
                                                                  : std::to_string(secs) + " s";
    drawTextIn(dl, font, countdown, 30, {400, 70}, toPx * Affine2::translate({m, 24}),
               IM_COL32(255, 255, 255, 255), 0);

    auto [a, b] = closeButtonRect(size);
    if (ad->skippable) {
        dl->AddRectFilled(px(a.x, a.y), px(b.x, b.y), IM_COL32(240, 240, 245, 235), 12 * s);
        drawTextIn(dl, font, video ? "Skip  >>" : "Close  X", 30, {b.x - a.x, b.y - a.y},
                   toPx * Affine2::translate(a), IM_COL32(20, 20, 28, 255), 1);
    } else {
        // The countdown disc sits 60 units right of the button's middle. The text box below is 60
        // units square and starts 30 left of and above the disc's centre, which centres the number
        // on it.
        ImVec2 ctr = px((a.x + b.x) / 2 + 60, (a.y + b.y) / 2);
        dl->AddCircleFilled(ctr, 30 * s, IM_COL32(0, 0, 0, 170), 32);
        drawTextIn(dl, font, std::to_string(secs), 30, {60, 60},
                   toPx * Affine2::translate({(a.x + b.x) / 2 + 30, (a.y + b.y) / 2 - 30}),
                   IM_COL32(255, 255, 255, 255), 1);
    }
    return true;
}

bool AdOverlay::pointerDown(AdService* ads, Vec2 p, Vec2 canvasSize) {
    if (!ads) return false;
    std::optional<ShownAdvert> ad = ads->shown();
    if (!ad) return false;
    auto [a, b] = closeButtonRect(canvasSize);
    if (ad->skippable && p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y) ads->closeShown();
    // A press that misses the button is consumed as well, so it does not reach the game
    // underneath.
    return true;
}

// True means an advert was up, not that it has closed: skippable is not tested here, and the
// request is simply passed to the service.
bool AdOverlay::back(AdService* ads) {
    if (!ads || !ads->shown()) return false;
    ads->closeShown();
    return true;
}

} // namespace ht
