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

namespace {

ImU32 col(Colour c, float a = 1) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, a));
}

// The creative: a house advert for the game itself. A dusk sky over hills, a ramp and a car
// in the air above it (its arc drifting with the clock), the name, a line and a call to play.
void drawHouseCreative(ImDrawList* dl, ImFont* font, Vec2 size, float s, double time) {
    auto px = [&](float x, float y) { return ImVec2(x * s, y * s); };
    const Affine2 toPx = Affine2::scale({s, s});
    const float w = size.x, h = size.y;
    dl->AddRectFilledMultiColor(px(0, 0), px(w, h), col({0.10f, 0.14f, 0.36f, 1}),
                                col({0.10f, 0.14f, 0.36f, 1}), col({0.98f, 0.55f, 0.32f, 1}),
                                col({0.98f, 0.55f, 0.32f, 1}));
    // The sun low over the hills.
    dl->AddCircleFilled(px(w * 0.72f, h * 0.66f), h * 0.16f * s, col({1.0f, 0.86f, 0.45f, 1}), 48);
    // Two rows of hills.
    for (int row = 0; row < 2; ++row) {
        const Colour c = row == 0 ? Colour{0.35f, 0.22f, 0.38f, 1} : Colour{0.16f, 0.12f, 0.24f, 1};
        const float base = h * (row == 0 ? 0.70f : 0.80f), amp = h * (row == 0 ? 0.07f : 0.05f);
        constexpr int kSteps = 24;
        for (int i = 0; i < kSteps; ++i) {
            const float x0 = w * static_cast<float>(i) / kSteps, x1 = w * static_cast<float>(i + 1) / kSteps;
            auto top = [&](float x) {
                return base - amp * (0.6f + 0.4f * std::sin(x / w * 9.0f + row * 2.0f));
            };
            dl->AddQuadFilled(px(x0, top(x0)), px(x1, top(x1)), px(x1, h), px(x0, h), col(c));
        }
    }
    // The ramp, and the car flying off it along an arc.
    const ImVec2 r0 = px(w * 0.10f, h * 0.86f), r1 = px(w * 0.34f, h * 0.86f), r2 = px(w * 0.34f, h * 0.70f);
    dl->AddTriangleFilled(r0, r1, r2, col({0.95f, 0.78f, 0.10f, 1}));
    for (int k = 0; k < 5; ++k) { // hazard stripes on its side
        const float t0 = 0.15f + k * 0.17f, t1 = t0 + 0.08f;
        auto along = [&](float t) { return ImVec2(r0.x + (r1.x - r0.x) * t, r0.y); };
        auto up = [&](float t) { return ImVec2(r0.x + (r2.x - r0.x) * t, r0.y + (r2.y - r0.y) * t); };
        dl->AddQuadFilled(along(t0), along(t1), up(t1), up(t0), col({0.1f, 0.1f, 0.12f, 1}));
    }
    const float phase = static_cast<float>(std::fmod(time * 0.35, 1.0));
    const float cx = w * (0.36f + 0.44f * phase), cy = h * (0.64f - 0.18f * std::sin(phase * kPi));
    const float tilt = (0.5f - phase) * 0.6f;
    auto rot = [&](float dx, float dy) {
        return px(cx + dx * std::cos(tilt) - dy * std::sin(tilt),
                  cy + dx * std::sin(tilt) + dy * std::cos(tilt));
    };
    const float cw = h * 0.13f, ch = h * 0.045f;
    dl->AddQuadFilled(rot(-cw, -ch * 0.2f), rot(cw, -ch * 0.2f), rot(cw, ch), rot(-cw, ch),
                      col({0.86f, 0.12f, 0.12f, 1}));
    dl->AddQuadFilled(rot(-cw * 0.5f, -ch * 1.3f), rot(cw * 0.4f, -ch * 1.3f), rot(cw * 0.6f, -ch * 0.2f),
                      rot(-cw * 0.7f, -ch * 0.2f), col({0.75f, 0.08f, 0.10f, 1}));
    for (float wx : {-0.6f, 0.6f})
        dl->AddCircleFilled(rot(cw * wx, ch), ch * 0.75f * s, col({0.08f, 0.08f, 0.1f, 1}), 20);
    // Speed lines behind it.
    for (int k = 0; k < 3; ++k)
        dl->AddLine(rot(-cw * (1.3f + 0.25f * k), -ch * 0.3f + ch * 0.5f * k),
                    rot(-cw * (2.3f + 0.35f * k), -ch * 0.3f + ch * 0.5f * k), col({1, 1, 1, 1}, 0.7f),
                    4.0f * s);

    // The name and the line, then the call to play.
    // Sized to the card (a small window has a small canvas), never wrapped mid-word.
    const float big = std::min(110.0f, w * 0.1f), small = std::min(34.0f, w * 0.03f);
    // (boxes three cards wide, centred on the card: one line each, however narrow the card)
    drawTextIn(dl, font, "HANGTIME", big, {3 * w, big * 1.3f}, toPx * Affine2::translate({-w, h * 0.07f}),
               IM_COL32(255, 255, 255, 255), 1);
    drawTextIn(dl, font, "Big air. Bigger loops. 40 levels to fly.", small, {3 * w, small * 1.8f},
               toPx * Affine2::translate({-w, h * 0.07f + big * 1.2f}), IM_COL32(255, 236, 200, 255), 1);
    const Vec2 ctaSize{320, 84};
    const Vec2 cta{w * 0.5f - ctaSize.x / 2, h * 0.88f - ctaSize.y / 2};
    const float pulse = 0.9f + 0.1f * static_cast<float>(std::sin(time * 4.0));
    dl->AddRectFilled(px(cta.x, cta.y), px(cta.x + ctaSize.x, cta.y + ctaSize.y),
                      col({0.16f, 0.78f, 0.32f, 1}, pulse), ctaSize.y * 0.5f * s);
    drawTextIn(dl, font, "PLAY NOW", 40, ctaSize, toPx * Affine2::translate(cta),
               IM_COL32(255, 255, 255, 255), 1);
}

} // namespace

bool AdOverlay::draw(const AdService* ads, ImDrawList* dl, ImFont* font, const CanvasFrame& frame,
                     double time) const {
    if (!ads) return false;
    std::optional<ShownAdvert> ad = ads->shown();
    if (!ad) return false;
    const float s = frame.scale;
    const Vec2 size = frame.size;
    auto px = [&](float x, float y) { return ImVec2(x * s, y * s); };
    const Affine2 toPx = Affine2::scale({s, s});
    // Drawn in canvas units and mapped to pixels afterwards: ImGui must not cull glyphs by
    // the window's pixel rectangle (a small window has fewer pixels than the canvas units).
    dl->PushClipRect(ImVec2(-1e6f, -1e6f), ImVec2(1e6f, 1e6f), false);
    // The network and its unit go to the log, never onto the picture (see described()).
    drawHouseCreative(dl, font, size, s, time);

    // The small print real adverts carry, top left: what it is and how long it has left.
    const int secs = static_cast<int>(std::ceil(ad->timeLeft));
    const bool video = ad->format != AdFormat::Interstitial;
    const std::string badge = ad->format == AdFormat::RewardedVideo
                                  ? "Ad  ·  reward in " + std::to_string(secs) + " s"
                                  : "Ad  ·  " + std::to_string(secs) + " s";
    dl->AddRectFilled(px(24, 24), px(330, 74), IM_COL32(0, 0, 0, 120), 25 * s);
    drawTextIn(dl, font, badge, 26, {306, 50}, toPx * Affine2::translate({24, 24}),
               IM_COL32(255, 255, 255, 230), 1);
    // A thin progress line along the top edge.
    const float played = ad->length > 0 ? static_cast<float>(1.0 - ad->timeLeft / ad->length) : 1.0f;
    dl->AddRectFilled(px(0, 0), px(size.x * std::clamp(played, 0.0f, 1.0f), 6), IM_COL32(255, 255, 255, 200));

    // Top right: a round close (or skip) button once the network offers it, the countdown in
    // its place until then. The press area is the whole closeButtonRect.
    auto [a, b] = closeButtonRect(size);
    const ImVec2 ctr = px(b.x - 35, (a.y + b.y) / 2);
    const float r = 30 * s;
    if (ad->skippable) {
        if (video) {
            dl->AddRectFilled(px(a.x + 40, a.y + 5), px(b.x, b.y - 5), IM_COL32(0, 0, 0, 150), 30 * s);
            drawTextIn(dl, font, "Skip ad  >", 28, {b.x - a.x - 40, b.y - a.y - 10},
                       toPx * Affine2::translate({a.x + 40, a.y + 5}), IM_COL32(255, 255, 255, 255), 1);
        } else {
            dl->AddCircleFilled(ctr, r, IM_COL32(0, 0, 0, 150), 32);
            dl->AddCircle(ctr, r, IM_COL32(255, 255, 255, 200), 32, 2.0f * s);
            const float k = r * 0.38f;
            dl->AddLine(ImVec2(ctr.x - k, ctr.y - k), ImVec2(ctr.x + k, ctr.y + k),
                        IM_COL32(255, 255, 255, 255), 4 * s);
            dl->AddLine(ImVec2(ctr.x - k, ctr.y + k), ImVec2(ctr.x + k, ctr.y - k),
                        IM_COL32(255, 255, 255, 255), 4 * s);
        }
    } else {
        dl->AddCircleFilled(ctr, r, IM_COL32(0, 0, 0, 150), 32);
        const float left =
            ad->length > 0 ? std::clamp(static_cast<float>(ad->timeLeft / ad->length), 0.0f, 1.0f) : 0;
        dl->PathArcTo(ctr, r - 3 * s, -kPi / 2, -kPi / 2 + 2 * kPi * left, 32);
        dl->PathStroke(IM_COL32(255, 255, 255, 220), 0, 3.0f * s);
        drawTextIn(dl, font, std::to_string(secs), 28, {60, 60},
                   toPx * Affine2::translate({b.x - 65, (a.y + b.y) / 2 - 30}), IM_COL32(255, 255, 255, 255),
                   1);
    }
    dl->PopClipRect();
    return true;
}

std::string AdOverlay::described(const ShownAdvert& ad) {
    const char* format = ad.format == AdFormat::RewardedVideo ? "rewarded video"
                         : ad.format == AdFormat::Video       ? "video"
                                                              : "interstitial";
    return std::string("advert shown: ") + (ad.network == AdNetworkKind::Primary ? "primary" : "backup") +
           " network, " + format + ", unit " + ad.unit + (ad.testMode ? " (test ad)" : "");
}

std::optional<std::string> AdOverlay::newlyShown(const AdService* ads) {
    std::optional<ShownAdvert> ad = ads ? ads->shown() : std::nullopt;
    if (!ad) {
        logged_ = false;
        return std::nullopt;
    }
    if (logged_) return std::nullopt;
    logged_ = true;
    return described(*ad);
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
