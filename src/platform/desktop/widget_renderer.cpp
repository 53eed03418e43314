/*
 * Draws the game's widgets as ImGui shapes and sends the finished geometry to OpenGL. A frame runs
 * beginFrame, then drawWidgets, then render: the first fixes the canvas scale, the second lays the
 * widgets out into boxes_ and fills ImGui's background list, the third uploads the draw lists and
 * issues the GL calls. Each box is drawn in its own units, and LocalDraw then moves the new
 * vertices to pixels. Pictures are built from circles, triangles and rectangles chosen by sprite
 * name, so the only texture made here is the font atlas.
 */
#include "platform/desktop/widget_renderer.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unordered_map>

namespace ht {

namespace {

// The shapes drawImage can produce. Several sprite names may share one kind, and Panel doubles as
// the answer for unknown names. The switch in drawImage has no default, so a kind added here draws
// nothing until it gets a case there.
enum class SpriteKind {
    Panel,
    Backdrop,
    Circle,
    Marker,
    PlayerMarker,
    Star,
    StarEmpty,
    Lock,
    ArrowRight,
    ArrowLeft,
    Tick,
    Gear,
    Hand,
    Pedal,
    Turn,
    Pause,
    Spinner,
    Video,
    Ramp,
    Loop,
    Checker,
    Coins,
    CoinsAndCar,
    Portrait,
    Frame
};

// Sprites are named pictures that we draw ourselves; the exact name says which picture.
const std::unordered_map<std::string_view, SpriteKind>& pictures() {
    using K = SpriteKind;
    // Built once on the first call and kept. The string_view keys point at string literals, which
    // live as long as the program; a key taken from a temporary string would dangle.
    static const std::unordered_map<std::string_view, SpriteKind> table = {
        {"panel", K::Panel},
        {"banner", K::Panel},
        {"bar_fill", K::Panel},
        {"bar_track", K::Panel},
        {"black", K::Panel},
        {"boost_gauge", K::Panel},
        {"button", K::Panel},
        {"button_boost", K::Panel},
        {"button_skip", K::Panel},
        {"coin_box", K::Panel},
        {"dashboard", K::Panel},
        {"level_new", K::Panel},
        {"loading", K::Panel},
        {"progress_bar", K::Panel},
        {"reward_tile", K::Panel},
        {"shade", K::Panel},
        {"slider_track", K::Panel},
        {"backdrop_levels", K::Backdrop},
        {"backdrop_mode", K::Backdrop},
        {"backdrop_results", K::Backdrop},
        {"car_marker", K::Marker},
        {"car_marker_player", K::PlayerMarker},
        {"coin", K::Circle},
        {"round_button", K::Circle},
        {"coins", K::Coins},
        {"coins_and_car", K::CoinsAndCar},
        {"star", K::Star},
        {"star_empty", K::StarEmpty},
        {"padlock", K::Lock},
        {"level_locked", K::Lock},
        {"level_cleared", K::Tick},
        {"gear", K::Gear},
        {"hand", K::Hand},
        {"pedal_Accelerator", K::Pedal},
        {"pedal_Brake", K::Pedal},
        {"arrow_left", K::ArrowLeft},
        {"pedal_Left", K::ArrowLeft},
        {"arrow_right", K::ArrowRight},
        {"pedal_Right", K::ArrowRight},
        {"icon_reset", K::Turn},
        {"icon_retry", K::Turn},
        {"icon_pause", K::Pause},
        {"spinner", K::Spinner},
        {"video", K::Video},
        {"mode_ramps", K::Ramp},
        {"mode_stunts", K::Loop},
        {"checker", K::Checker},
        {"portrait", K::Portrait},
        {"reward_frame", K::Frame},
        {"roster_frame", K::Frame},
    };
    return table;
}

// A name without a picture of its own (and the empty name) is a plain panel.
SpriteKind spriteKind(const std::string& name) {
    // The lookup goes through a string_view, so no string is copied although this runs for each
    // image in each frame.
    const auto& table = pictures();
    const auto it = table.find(name);
    return it == table.end() ? SpriteKind::Panel : it->second;
}

// Packs a colour for ImGui. Tint multiplies the colour channels and alphaMul only the alpha. A
// tint above 1 brightens, and the cap keeps the result in range: 0.95 at tint 1.15 gives 1.09 and
// is stored as 1.
ImU32 rgba(Colour c, float tint = 1, float alphaMul = 1) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(std::min(c.r * tint, 1.0f), std::min(c.g * tint, 1.0f),
                                                 std::min(c.b * tint, 1.0f),
                                                 std::clamp(c.a * alphaMul, 0.0f, 1.0f)));
}

// Draws in the widget's own units; the caller maps the new vertices to pixels afterwards.
class LocalDraw {
public:
    // Remembers how many vertices the list already holds, so that only those added during this
    // object's life are moved.
    LocalDraw(ImDrawList* dl, const Affine2& toPixels)
        : dl_(dl), map_(toPixels), start_(dl->VtxBuffer.Size) {}
    // The mapping happens here, at the end of the scope. Two of these alive at once on the same
    // list would map the shared vertices twice, so one must end before the next begins.
    ~LocalDraw() {
        for (int i = start_; i < dl_->VtxBuffer.Size; ++i) {
            // Only vertex positions are mapped; clip rectangles pushed in the meantime stay as
            // they were given.
            ImVec2& p = dl_->VtxBuffer[i].pos;
            Vec2 q = map_.apply({p.x, p.y});
            p = ImVec2(q.x, q.y);
        }
    }
    LocalDraw(const LocalDraw&) = delete;
    LocalDraw& operator=(const LocalDraw&) = delete;

private:
    ImDrawList* dl_;
    Affine2 map_;
    int start_;
};

// The base shape of most widgets. a is the top left corner and b the bottom right, in widget
// units.
void panel(ImDrawList* dl, ImVec2 a, ImVec2 b, Colour c, float tint, float alpha, float rounding) {
    dl->AddRectFilled(a, b, rgba(c, tint, alpha), rounding);
    // A light band on the upper half gives a button-sized panel some body; a large panel gets
    // a thin rim of light along its top instead.
    float h = b.y - a.y;
    // A nearly transparent panel must not show a white band floating on nothing, and one of 6
    // units or less has no room for it.
    if (c.a < 0.05f || h <= 6) return;
    if (h <= 140)
        dl->AddRectFilled(a, ImVec2(b.x, a.y + h * 0.45f), rgba({1, 1, 1, 0.10f}, 1, alpha), rounding,
                          ImDrawFlags_RoundCornersTop);
    else
        dl->AddRect(a, b, rgba({1, 1, 1, 0.08f}, 1, alpha), rounding, 0, 2.0f);
}

// Three coins in a little heap.
void coins(ImDrawList* dl, ImVec2 ctr, float r, ImU32 col, float alpha) {
    for (int i = 0; i < 3; ++i) {
        // The coins sit at -0.45r, 0 and +0.45r across, the middle one raised by 0.25r and the
        // outer two lowered by 0.15r. Being 0.5r in radius they overlap, and later ones cover
        // earlier ones.
        ImVec2 cc(ctr.x - r * 0.45f + static_cast<float>(i) * r * 0.45f,
                  ctr.y + (i == 1 ? -r * 0.25f : r * 0.15f));
        dl->AddCircleFilled(cc, r * 0.5f, col, 28);
        dl->AddCircle(cc, r * 0.38f, rgba({1, 1, 1, 0.4f}, 1, alpha), 28, std::max(1.0f, r * 0.05f));
    }
}

// Ten points around the centre, 36 degrees apart, alternate between the full radius and 0.45 of
// it, which makes five tips with the first pointing straight up.
void star(ImDrawList* dl, ImVec2 c, float r, ImU32 col, bool filled) {
    ImVec2 pts[10];
    for (int i = 0; i < 10; ++i) {
        float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        float rr = (i % 2 == 0) ? r : r * 0.45f;
        pts[i] = ImVec2(c.x + std::cos(a) * rr, c.y + std::sin(a) * rr);
    }
    // A star is not convex, so ImGui's convex fill would not suit it. The filled form is a fan of
    // ten triangles from the centre; the modulo joins the last point back to the first.
    if (filled)
        for (int i = 0; i < 10; ++i)
            dl->AddTriangleFilled(c, pts[i], pts[(i + 1) % 10], col);
    else
        dl->AddPolyline(pts, 10, col, ImDrawFlags_Closed, std::max(1.5f, r * 0.12f));
}

// The point at a given angle and distance from c. Since y grows downwards, angles increase
// clockwise on screen and -kPi / 2 is straight up.
ImVec2 at(ImVec2 c, float r, float angle) {
    return ImVec2(c.x + std::cos(angle) * r, c.y + std::sin(angle) * r);
}

// A glyph for an icon-style button: the image colour is the glyph, on a dark disc so a caption
// in the usual light text stays readable over it.
void iconDisc(ImDrawList* dl, ImVec2 c, float r, float alpha) {
    dl->AddCircleFilled(c, r, rgba({0.06f, 0.07f, 0.10f, 0.55f}, 1, alpha), 40);
}

void gear(ImDrawList* dl, ImVec2 c, float r, ImU32 col) {
    const int teeth = 8;
    for (int i = 0; i < teeth; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / teeth;
        // Half the angle a tooth takes at its root: 180 / 8 * 0.55, about 12 degrees, so each
        // tooth covers some 25 of its 45 degrees and gaps remain between them.
        float w = kPi / teeth * 0.55f;
        ImVec2 q[4] = {at(c, r * 0.62f, a - w), at(c, r, a - w * 0.7f), at(c, r, a + w * 0.7f),
                       at(c, r * 0.62f, a + w)};
        dl->AddConvexPolyFilled(q, 4, col);
    }
    // A ring drawn as one thick line: a width of 0.26r around 0.52r reaches from 0.39r to 0.65r.
    // That overlaps the tooth roots at 0.62r, so no seam shows, and leaves the hole open.
    dl->AddCircle(c, r * 0.52f, col, 32, r * 0.26f);
}

void turnArrow(ImDrawList* dl, ImVec2 c, float r, ImU32 col) {
    const float th = std::max(1.5f, r * 0.2f);
    // The arc runs clockwise from -63 to 225 degrees, which leaves a gap of 72 degrees at the top.
    // The arrowhead goes on the starting end, at the upper right.
    dl->PathArcTo(c, r * 0.62f, -kPi * 0.35f, kPi * 1.25f, 28);
    dl->PathStroke(col, 0, th);
    ImVec2 tip = at(c, r * 0.62f, -kPi * 0.35f);
    dl->AddTriangleFilled(ImVec2(tip.x - r * 0.05f, tip.y - r * 0.38f),
                          ImVec2(tip.x + r * 0.34f, tip.y + r * 0.02f),
                          ImVec2(tip.x - r * 0.26f, tip.y + r * 0.22f), col);
}

void hand(ImDrawList* dl, float w, float h, ImU32 col, ImU32 edge) {
    // A pointing hand: palm, the index finger up, a thumb on the side.
    const float u = std::min(w, h);
    // The hand is laid out in a square of side u centred in the box, so a wide or tall box does
    // not stretch it. p turns fractions of that square into widget units.
    const ImVec2 o((w - u) / 2, (h - u) / 2);
    auto p = [&](float x, float y) { return ImVec2(o.x + x * u, o.y + y * u); };
    dl->AddRectFilled(p(0.38f, 0.04f), p(0.56f, 0.60f), col, u * 0.09f);
    dl->AddRectFilled(p(0.26f, 0.46f), p(0.84f, 0.96f), col, u * 0.16f);
    dl->AddRectFilled(p(0.12f, 0.52f), p(0.34f, 0.78f), col, u * 0.10f);
    dl->AddLine(p(0.58f, 0.50f), p(0.58f, 0.66f), edge, std::max(1.0f, u * 0.03f));
    dl->AddLine(p(0.71f, 0.50f), p(0.71f, 0.66f), edge, std::max(1.0f, u * 0.03f));
}

// Draws one image in a box from (0, 0) to size; the caller must have a LocalDraw open to place it.
// A fill mode is handled first and returns early, so a partly filled image shows only its colour
// and amount, and the picture its name stands for applies to unfilled images alone.
void drawImage(ImDrawList* dl, const Image& img, Vec2 size, float tint, float alpha) {
    // The image's colour is what shows: the builders and scripts keep the sprite's colour
    // in it (a swapped sprite brings its colour along), and a fade changes its alpha.
    const Colour c = img.colour;
    const float w = size.x, h = size.y;
    float f = std::clamp(img.fillAmount, 0.0f, 1.0f);
    SpriteKind kind = spriteKind(img.sprite.name);
    ImU32 col = rgba(c, tint, alpha);
    // Corners take 18% of the shorter side, up to 22 units: a height of 100 gives 18, while 200
    // would give 36 and is held to 22. An image with no sprite name gets square corners.
    float rounding = std::min(std::min(w, h) * (img.sprite.name.empty() ? 0.0f : 0.18f), 22.0f);
    // Rounded corners on something that fills the canvas would let what is behind show through at
    // the screen's corners.
    if (w >= kCanvasWidth * 0.95f && h >= kCanvasHeight * 0.95f) rounding = 0; // a screen cover
    if (img.fill == Image::Fill::Horizontal) {
        // The bar grows from the left. Its rounding is held to half the filled width, so at 10% of
        // a 200-unit bar the 20-unit sliver gets corners of at most 10.
        if (f > 0)
            panel(dl, ImVec2(0, 0), ImVec2(w * f, h), c, tint, alpha, std::min(rounding, w * f * 0.5f));
        return;
    }
    if (img.fill == Image::Fill::Vertical) {
        // With y pointing down, the top edge moves from h towards 0 as the amount rises, so the
        // bar fills upwards from the bottom.
        if (f > 0)
            panel(dl, ImVec2(0, h * (1 - f)), ImVec2(w, h), c, tint, alpha, std::min(rounding, h * f * 0.5f));
        return;
    }
    if (img.fill == Image::Fill::Radial) {
        if (f <= 0) return;
        ImVec2 ctr(w / 2, h / 2);
        float r = std::min(w, h) / 2;
        // The number of slices follows the filled share to keep the edge equally smooth: half a
        // circle takes 24 of 48. At least three are used, so a small wedge still gets a curved
        // edge.
        int segs = std::max(3, static_cast<int>(48 * f));
        for (int i = 0; i < segs; ++i) {
            // The sweep starts at the top and goes clockwise. The end of one slice is computed
            // with the same formula as the start of the next, so they meet.
            float a0 = -kPi / 2 + 2 * kPi * f * static_cast<float>(i) / static_cast<float>(segs);
            float a1 = -kPi / 2 + 2 * kPi * f * static_cast<float>(i + 1) / static_cast<float>(segs);
            dl->AddTriangleFilled(ctr, at(ctr, r, a0), at(ctr, r, a1), col);
        }
        return;
    }
    const ImVec2 ctr(w / 2, h / 2);
    const float r = std::min(w, h) / 2;
    // Both fixed colours take the image's own alpha as well as the widget's, so white and dark
    // details fade out together with the coloured parts.
    const ImU32 light = rgba({1, 1, 1, 0.9f}, 1, alpha * c.a);
    const ImU32 dark = rgba({0.05f, 0.05f, 0.08f, 0.85f}, 1, alpha * c.a);
    switch (kind) {
    case SpriteKind::Panel:
        panel(dl, ImVec2(0, 0), ImVec2(w, h), c, tint, alpha, rounding);
        break;
    case SpriteKind::Backdrop: {
        // Full-screen backdrops: the colour deepening towards the bottom.
        Colour top{c.r * 2.4f, c.g * 2.4f, c.b * 2.4f, c.a}, bottom{c.r * 0.8f, c.g * 0.8f, c.b * 0.8f, c.a};
        dl->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(w, h), rgba(top, tint, alpha),
                                    rgba(top, tint, alpha), rgba(bottom, tint, alpha),
                                    rgba(bottom, tint, alpha));
        break;
    }
    case SpriteKind::Frame:
        // The outline is inset by 2 units so that the stroke, which is centred on its path, stays
        // mostly within the box.
        dl->AddRect(ImVec2(2, 2), ImVec2(w - 2, h - 2), col, rounding, 0, std::max(2.0f, r * 0.08f));
        break;
    case SpriteKind::Circle:
        dl->AddCircleFilled(ctr, r, col, 32);
        dl->AddCircle(ctr, r * 0.8f, rgba({1, 1, 1, 0.35f}, 1, alpha), 32, std::max(1.0f, r * 0.08f));
        break;
    case SpriteKind::Marker:
        // A rival on the progress bar: its car's colour inside a dark ring, which keeps a black
        // or a white car apart from the bar and the player's marker.
        dl->AddCircleFilled(ctr, r, dark, 24);
        dl->AddCircleFilled(ctr, r * 0.72f, col, 24);
        break;
    case SpriteKind::PlayerMarker:
        // The player on the progress bar: larger, the car's colour in a white ring with a dark
        // rim, so it stands out from the rivals whatever the car's colour.
        dl->AddCircleFilled(ctr, r, dark, 32);
        dl->AddCircleFilled(ctr, r * 0.86f, light, 32);
        dl->AddCircleFilled(ctr, r * 0.62f, col, 32);
        break;
    case SpriteKind::Coins:
        coins(dl, ctr, r, col, alpha);
        break;
    case SpriteKind::CoinsAndCar: {
        // The coins, and beside them the car that comes with them.
        coins(dl, ImVec2(ctr.x - r * 0.85f, ctr.y + r * 0.05f), r * 0.85f, col, alpha);
        const ImVec2 car(ctr.x + r * 0.95f, ctr.y + r * 0.1f);
        const float cw = r * 1.6f, ch = r * 0.44f;
        dl->AddRectFilled(ImVec2(car.x - cw / 2, car.y - ch / 2), ImVec2(car.x + cw / 2, car.y + ch / 2),
                          light, ch * 0.3f);
        dl->AddRectFilled(ImVec2(car.x - cw * 0.28f, car.y - ch * 1.15f),
                          ImVec2(car.x + cw * 0.22f, car.y - ch / 2), light, ch * 0.3f);
        for (float s : {-1.0f, 1.0f})
            dl->AddCircleFilled(ImVec2(car.x + s * cw * 0.3f, car.y + ch * 0.55f), ch * 0.45f, dark, 14);
        break;
    }
    case SpriteKind::Star:
        star(dl, ctr, r, col, true);
        break;
    case SpriteKind::StarEmpty:
        star(dl, ctr, r * 0.92f, col, false);
        break;
    case SpriteKind::Lock: {
        float bw = r * 1.3f, bh = r * 1.0f;
        dl->AddRectFilled(ImVec2(ctr.x - bw / 2, ctr.y - bh * 0.1f),
                          ImVec2(ctr.x + bw / 2, ctr.y + bh * 0.9f), col, r * 0.12f);
        // From kPi to 2 * kPi is the upper half of a circle with y pointing down, which forms the
        // shackle standing on the top edge of the body.
        dl->PathArcTo(ImVec2(ctr.x, ctr.y - bh * 0.1f), bw * 0.32f, kPi, 2 * kPi, 16);
        dl->PathStroke(col, 0, std::max(1.0f, r * 0.16f));
        dl->AddCircleFilled(ImVec2(ctr.x, ctr.y + bh * 0.35f), r * 0.12f, dark, 12);
        break;
    }
    case SpriteKind::ArrowRight:
    case SpriteKind::ArrowLeft: {
        // The sign mirrors one triangle around the centre, so both arrows stay exact reflections
        // of each other.
        float s = kind == SpriteKind::ArrowRight ? 1.0f : -1.0f;
        dl->AddTriangleFilled(ImVec2(ctr.x + s * r * 0.8f, ctr.y),
                              ImVec2(ctr.x - s * r * 0.6f, ctr.y - r * 0.8f),
                              ImVec2(ctr.x - s * r * 0.6f, ctr.y + r * 0.8f), col);
        break;
    }
    case SpriteKind::Tick: {
        panel(dl, ImVec2(0, 0), ImVec2(w, h), c, tint, alpha, rounding);
        // The tick sits in the top right corner of the panel, measured from the right edge, which
        // leaves the middle free for a caption.
        ImVec2 pts[3] = {ImVec2(w - r * 0.62f, r * 0.34f), ImVec2(w - r * 0.46f, r * 0.5f),
                         ImVec2(w - r * 0.18f, r * 0.14f)};
        dl->AddPolyline(pts, 3, light, 0, std::max(1.5f, r * 0.07f));
        break;
    }
    case SpriteKind::Gear:
        panel(dl, ImVec2(0, 0), ImVec2(w, h), c, tint, alpha, rounding);
        gear(dl, ctr, r * 0.62f, light);
        break;
    case SpriteKind::Turn:
        iconDisc(dl, ctr, r, alpha);
        turnArrow(dl, ctr, r * 0.9f, rgba(c, tint, alpha * 0.45f)); // faint: a caption may sit on it
        break;
    case SpriteKind::Pause: {
        iconDisc(dl, ctr, r, alpha);
        const ImU32 bars = rgba(c, tint, alpha);
        for (float side : {-1.0f, 1.0f})
            dl->AddRectFilled(ImVec2(ctr.x + side * r * 0.3f - r * 0.13f, ctr.y - r * 0.42f),
                              ImVec2(ctr.x + side * r * 0.3f + r * 0.13f, ctr.y + r * 0.42f), bars,
                              r * 0.06f);
        break;
    }
    case SpriteKind::Hand:
        hand(dl, w, h, col, dark);
        break;
    case SpriteKind::Pedal: {
        // A pedal plate with grooves across it.
        panel(dl, ImVec2(0, 0), ImVec2(w, h), c, tint, alpha, std::min(w, h) * 0.14f);
        const ImU32 groove = rgba({0, 0, 0, 0.28f}, 1, alpha);
        for (int i = 1; i <= 5; ++i) {
            // The five grooves fall at about 25, 37, 50, 63 and 75% of the height, evenly spaced
            // around the middle.
            float y = h * (0.12f + 0.76f * static_cast<float>(i) / 6.0f);
            dl->AddRectFilled(ImVec2(w * 0.18f, y - h * 0.025f), ImVec2(w * 0.82f, y + h * 0.025f), groove,
                              h * 0.02f);
        }
        break;
    }
    case SpriteKind::Spinner: {
        // The angle comes straight from ImGui's clock, so no animation state is stored. At 5
        // radians a second one turn takes about 1.26 seconds.
        const float t = static_cast<float>(ImGui::GetTime());
        for (int i = 0; i < 8; ++i) {
            float a = t * 5.0f + static_cast<float>(i) * kPi / 4;
            // Opacity climbs from 0.25 on the first dot to 1 on the last. Higher dots lie further
            // clockwise, the way the ring turns, so the brightest leads and the others trail it.
            float fade = 0.25f + 0.75f * static_cast<float>(i) / 7.0f;
            dl->AddCircleFilled(at(ctr, r * 0.7f, a), r * 0.16f, rgba(c, tint, alpha * fade), 12);
        }
        break;
    }
    case SpriteKind::Video: {
        panel(dl, ImVec2(0, 0), ImVec2(w, h), c, tint, alpha, rounding);
        ImVec2 pc(w - r * 0.55f, h * 0.5f);
        float pr = r * 0.32f;
        dl->AddCircleFilled(pc, pr, rgba({1, 1, 1, 0.85f}, 1, alpha), 20);
        dl->AddTriangleFilled(ImVec2(pc.x - pr * 0.35f, pc.y - pr * 0.5f), ImVec2(pc.x + pr * 0.55f, pc.y),
                              ImVec2(pc.x - pr * 0.35f, pc.y + pr * 0.5f), col);
        break;
    }
    case SpriteKind::Ramp:
    case SpriteKind::Loop: {
        // The mode pictures: a ramp with a car leaping off it, or a loop high above the ground.
        panel(dl, ImVec2(0, 0), ImVec2(w, h), c, tint, alpha, rounding);
        const ImU32 ground = rgba({0.08f, 0.08f, 0.12f, 0.55f}, 1, alpha);
        dl->AddRectFilled(ImVec2(w * 0.06f, h * 0.78f), ImVec2(w * 0.94f, h * 0.86f), ground, h * 0.03f);
        ImVec2 car(w * 0.66f, h * 0.30f);
        if (kind == SpriteKind::Ramp) {
            dl->AddTriangleFilled(ImVec2(w * 0.12f, h * 0.78f), ImVec2(w * 0.46f, h * 0.78f),
                                  ImVec2(w * 0.46f, h * 0.46f), ground);
        } else {
            dl->AddRectFilled(ImVec2(w * 0.46f, h * 0.50f), ImVec2(w * 0.54f, h * 0.78f), ground);
            dl->AddCircle(ImVec2(w * 0.30f, h * 0.44f), h * 0.24f, ground, 40, h * 0.06f);
            car = ImVec2(w * 0.72f, h * 0.40f);
        }
        const float cw = w * 0.16f, ch = h * 0.09f;
        dl->AddRectFilled(ImVec2(car.x - cw / 2, car.y - ch / 2), ImVec2(car.x + cw / 2, car.y + ch / 2),
                          light, ch * 0.3f);
        dl->AddRectFilled(ImVec2(car.x - cw * 0.25f, car.y - ch * 1.1f),
                          ImVec2(car.x + cw * 0.2f, car.y - ch / 2), light, ch * 0.3f);
        dl->AddCircleFilled(ImVec2(car.x - cw * 0.3f, car.y + ch * 0.55f), ch * 0.45f, dark, 14);
        dl->AddCircleFilled(ImVec2(car.x + cw * 0.3f, car.y + ch * 0.55f), ch * 0.45f, dark, 14);
        for (int i = 0; i < 3; ++i) {
            // Three speed lines behind the car, spaced down its height. They all start 0.6 car
            // widths back from its centre, and their lengths grow from 0.2 to 0.45 to 0.7 car
            // widths.
            float y = car.y - ch * 0.6f + static_cast<float>(i) * ch * 0.6f;
            dl->AddLine(ImVec2(car.x - cw * (0.8f + 0.25f * static_cast<float>(i)), y),
                        ImVec2(car.x - cw * 0.6f, y), rgba({1, 1, 1, 0.5f}, 1, alpha),
                        std::max(1.0f, h * 0.015f));
        }
        break;
    }
    case SpriteKind::Checker: {
        // The column count is chosen to make the cells close to square over two rows: 200 by 20
        // gives 20 columns of 10 by 10. The floor of 4 keeps a very flat box from producing a huge
        // number of columns, and two is the least that still alternates.
        const int cols = std::max(2, static_cast<int>(w / std::max(h / 2, 4.0f)));
        const float cw = w / static_cast<float>(cols), chh = h / 2;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < cols; ++x)
                dl->AddRectFilled(ImVec2(static_cast<float>(x) * cw, static_cast<float>(y) * chh),
                                  ImVec2(static_cast<float>(x + 1) * cw, static_cast<float>(y + 1) * chh),
                                  (x + y) % 2 ? dark : col);
        break;
    }
    case SpriteKind::Portrait: {
        panel(dl, ImVec2(0, 0), ImVec2(w, h), c, tint, alpha, rounding);
        const ImU32 figure = rgba({1, 1, 1, 0.35f}, 1, alpha);
        dl->AddCircleFilled(ImVec2(ctr.x, h * 0.38f), r * 0.3f, figure, 24);
        // The shoulders are the upper half of a disc whose centre lies just above the bottom edge;
        // the path is closed and filled as one convex shape.
        dl->PathArcTo(ImVec2(ctr.x, h * 0.98f), r * 0.62f, kPi, 2 * kPi, 24);
        dl->PathFillConvex(figure);
        break;
    }
    }
}

// Draws the whole track, the part up to the value, and the knob, in that order so the knob lies on
// top. The knob is centred on the value, so at either end it reaches 0.45 of the height past the
// box.
void drawSlider(ImDrawList* dl, const Slider& s, Vec2 size) {
    float range = s.maxValue - s.minValue;
    // An empty or reversed range puts the knob at the left end, which also avoids dividing by
    // zero.
    float t = range > 0 ? (s.value() - s.minValue) / range : 0;
    float h = size.y, w = size.x;
    float trackH = std::max(4.0f, h * 0.3f);
    ImVec2 a(0, h / 2 - trackH / 2), b(w, h / 2 + trackH / 2);
    dl->AddRectFilled(a, b, rgba({0.15f, 0.15f, 0.18f, 0.9f}), trackH / 2);
    dl->AddRectFilled(a, ImVec2(w * t, b.y), rgba({0.2f, 0.7f, 1.0f, 1}), trackH / 2);
    dl->AddCircleFilled(ImVec2(w * t, h / 2), h * 0.45f, rgba({0.95f, 0.95f, 0.98f, 1}), 24);
}

} // namespace

// Tells whether a name is listed in the table. This differs from spriteKind, which answers Panel
// both for listed panels and for names it does not know.
bool drawsSprite(std::string_view name) {
    return pictures().contains(name);
}

// Draws wrapped text, centred vertically in a box of the given size. align is 0 for left, 2 for
// right and anything else for centred. It opens its own LocalDraw, so it must not be called while
// another is alive on the same list.
void drawTextIn(ImDrawList* dl, ImFont* font, const std::string& text, float fontSize, Vec2 size,
                const Affine2& toPixels, unsigned colour, int align) {
    if (text.empty() || fontSize <= 0) return;
    LocalDraw local(dl, toPixels);
    // Lines: explicit breaks, then word wrap at the box width.
    std::vector<std::pair<const char*, const char*>> lines;
    const char* s = text.c_str();
    const char* end = s + text.size();
    // The font was baked at one size; the wrapping function wants the ratio to it, while the
    // measuring and drawing calls take the size itself.
    const float scale = fontSize / font->FontSize;
    while (s < end) {
        const char* nl = std::find(s, end, '\n');
        const char* ls = s;
        while (ls < nl) {
            // A box no wider than one font size cannot hold sensible words, so there the line is
            // left whole and may run over the sides.
            const char* cut = size.x > fontSize ? font->CalcWordWrapPositionA(scale, ls, nl, size.x) : nl;
            // If not even one character fits, take one byte anyway; otherwise ls would not advance
            // and the loop would not end.
            if (cut == ls) cut = std::min(nl, ls + 1);
            lines.push_back({ls, cut});
            ls = cut;
            // Spaces at a wrap point belong to neither line; kept, they would shift the next line
            // when it is aligned.
            while (ls < nl && *ls == ' ')
                ++ls;
        }
        // An empty line between two breaks still needs its height, so it goes in as an empty
        // range. A break at the very end adds no line, because s then equals end.
        if (nl == s) lines.push_back({s, s});
        s = nl < end ? nl + 1 : end;
    }
    const float lineH = fontSize * 1.15f;
    // Centres the block of lines, then moves down by half the extra line spacing. Two lines of
    // size 40 in a height of 100 have a line height of 46, so the first starts at 50 - 46 + 3 = 7
    // and the second ends at 93, leaving 7 on both sides. Text too tall for the box overflows
    // equally above and below.
    float y = size.y / 2 - lineH * static_cast<float>(lines.size()) / 2 + (lineH - fontSize) / 2;
    // A black shadow at half the text's alpha: the top byte is halved by the shift, and the second
    // mask removes the bit that falls into the colour below. An alpha of 255 gives 127, so the
    // shadow fades along with the text.
    const ImU32 shadow = (colour & 0xFF000000u) >> 1 & 0xFF000000u;
    for (auto [a, b] : lines) {
        float lw = font->CalcTextSizeA(fontSize, FLT_MAX, 0, a, b).x;
        float x = align == 0 ? 0 : (align == 2 ? size.x - lw : (size.x - lw) / 2);
        float off = std::max(1.0f, fontSize * 0.05f);
        dl->AddText(font, fontSize, ImVec2(x + off, y + off), shadow, a, b);
        dl->AddText(font, fontSize, ImVec2(x, y), colour, a, b);
        y += lineH;
    }
}

// One line with every digit on the widest digit's advance (centred in its cell), placed where
// the text's steady pattern would be: the clock's characters do not move as its numbers change.
static void drawSteadyText(ImDrawList* dl, ImFont* font, const Text& tx, Vec2 size, const Affine2& toPixels,
                           unsigned colour, int align) {
    if (tx.text.empty() || tx.fontSize <= 0) return;
    LocalDraw local(dl, toPixels);
    const float scale = tx.fontSize / font->FontSize;
    auto advance = [&](char c) {
        const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(static_cast<unsigned char>(c)));
        return g ? g->AdvanceX * scale : tx.fontSize * 0.5f;
    };
    float cell = 0;
    // The widest of the ten digits sets the cell, so a narrow 1 takes as much room as an 8. Other
    // characters keep their natural advance.
    for (char d = '0'; d <= '9'; ++d)
        cell = std::max(cell, advance(d));
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto width = [&](const std::string& t) {
        float w = 0;
        for (char c : t)
            w += isDigit(c) ? cell : advance(c);
        return w;
    };
    // The starting point comes from the pattern's width and not the text's. A text longer than its
    // pattern therefore keeps the same left edge and grows to the right.
    const float pw = width(tx.steadyPattern);
    float x = align == 0 ? 0 : (align == 2 ? size.x - pw : (size.x - pw) / 2);
    const float y = (size.y - tx.fontSize) / 2;
    const ImU32 shadow = (colour & 0xFF000000u) >> 1 & 0xFF000000u;
    const float off = std::max(1.0f, tx.fontSize * 0.05f);
    for (std::size_t i = 0; i < tx.text.size(); ++i) {
        const char* c = tx.text.c_str() + i;
        const float a = advance(*c), w = isDigit(*c) ? cell : a;
        // Half of the spare room goes to the left of a digit. For other characters w equals a and
        // nothing shifts.
        const float gx = x + (w - a) / 2;
        dl->AddText(font, tx.fontSize, ImVec2(gx + off, y + off), shadow, c, c + 1);
        dl->AddText(font, tx.fontSize, ImVec2(gx, y), colour, c, c + 1);
        x += w;
    }
}

// Sets up ImGui, its font and the GL objects. The GL context must already be current, since
// textures, programs and buffers are made here.
WidgetRenderer::WidgetRenderer(SDL_Window* window, void* glContext, const std::string& fontPath) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // With these names null, ImGui writes no settings or log file.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    std::error_code ec;
    // Checked beforehand because ImGui asserts on a font file it cannot open. The error code
    // overload reports a failed lookup as false instead of throwing.
    if (!fontPath.empty() && std::filesystem::is_regular_file(fontPath, ec)) {
        ImFontConfig cfg;
        cfg.OversampleH = 2;
        font_ = io.Fonts->AddFontFromFileTTF(fontPath.c_str(), 40.0f, &cfg);
    }
    // Must be set before the fallback below, which makes font_ non-null in either case; the flag
    // records whether the requested font is the one in use.
    fontLoaded_ = font_ != nullptr;
    if (!font_) font_ = io.Fonts->AddFontDefault();
    ImGui_ImplSDL2_InitForOpenGL(window, glContext);
    io.BackendRendererName = "hangtime";
    // Lets ImGui put more vertices in one list than its index type can count, by giving commands a
    // VtxOffset. renderDrawData adds that offset to the indices, which this flag depends on.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;

    // The atlas holds white letters: their coverage alone, one byte a texel.
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Fonts have to be added before this call, as it builds the atlas from those registered so
    // far.
    io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    fontTexture_ = gl::makeTexture();
    glBindTexture(GL_TEXTURE_2D, fontTexture_.id());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are tightly packed at one byte a texel. With the default alignment of 4, GL would
    // expect padding after rows whose width is not a multiple of 4 and the letters would come out
    // slanted. The default is restored after the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The GL name travels through ImGui as an opaque id; renderDrawData casts it back and compares
    // it with fontTexture_ to recognise atlas commands.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(fontTexture_.id())));

    const char* vs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
uniform vec2 uScale;
uniform vec2 uOffset;
out vec2 vUv;
out vec4 vColour;
void main() {
    vUv = aUv;
    vColour = aColour;
    gl_Position = vec4(aPos * uScale + uOffset, 0.0, 1.0);
}
)";
    // Plain shapes need only their vertex colour, so this program skips the texture fetch. Both
    // programs share the vertex shader and so the same two uniforms.
    plainProgram_ = gl::makeProgram(vs, R"(#version 330 core
in vec2 vUv;
in vec4 vColour;
out vec4 fragColour;
void main() { fragColour = vColour; }
)",
                                    "widgets");
    letterProgram_ = gl::makeProgram(vs, R"(#version 330 core
in vec2 vUv;
in vec4 vColour;
uniform sampler2D uFont;
out vec4 fragColour;
void main() { fragColour = vec4(vColour.rgb, vColour.a * texture(uFont, vUv).r); }
)",
                                     "letters");
    vao_ = gl::makeVertexArray();
    vertices_ = gl::makeBuffer();
    indices_ = gl::makeBuffer();
    // The vertex array remembers the index buffer and the attribute layout, so it must be bound
    // first. Drawing later needs only the vertex array, plus the vertex buffer for its upload.
    glBindVertexArray(vao_.id());
    glBindBuffer(GL_ARRAY_BUFFER, vertices_.id());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.id());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, uv)));
    glEnableVertexAttribArray(2);
    // Colours are four bytes a vertex; GL_TRUE makes GL scale 0 to 255 into 0 to 1 for the shader.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);
}

// The SDL backend keeps its state inside the ImGui context, so it must shut down before the
// context is destroyed.
WidgetRenderer::~WidgetRenderer() {
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

// The SDL backend writes the display size and the elapsed time, so the time is adjusted after it
// and before ImGui::NewFrame reads it. The canvas is worked out anew each frame and thereby
// follows a resized window.
void WidgetRenderer::beginFrame() {
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // A browser's clock ticks in steps of a tenth of a millisecond or more: two quick frames can
    // read the same time, and the widgets refuse a frame that took none.
    io.DeltaTime = std::max(io.DeltaTime, 1e-5f);
    ImGui::NewFrame();
    frame_ = canvasFor(io.DisplaySize.x, io.DisplaySize.y);
}

// Replaces boxes_ using the canvas of the current frame. The safe area is divided by the canvas
// scale to bring it into canvas units: at a scale of 2, a value of 60 enters the layout as 30.
void WidgetRenderer::relayout(const Engine& engine) {
    boxes_ = layoutWidgets(engine, frame_.size, safe_.scaled(1.0f / frame_.scale));
}

// True when a single full, opaque panel or backdrop covers the canvas. It looks at boxes_ as the
// last relayout left them, and several boxes that cover the screen only together do not count.
bool WidgetRenderer::screenCovered() const {
    const Vec2 size = frame_.size;
    for (const WidgetBox& b : boxes_) {
        const Image* img = b.object->get<Image>();
        if (!img || !img->enabled() || img->colour.a < 0.999f || img->fill != Image::Fill::None) continue;
        const SpriteKind k = spriteKind(img->sprite.name);
        if (k != SpriteKind::Panel && k != SpriteKind::Backdrop) continue;
        const float e = 0.5f; // inside by half a unit, for rounding
        // Testing the four corners is enough: a box under an affine map stays convex, so one that
        // contains all four also contains everything between them.
        if (b.contains({e, e}) && b.contains({size.x - e, e}) && b.contains({e, size.y - e}) &&
            b.contains({size.x - e, size.y - e}))
            return true;
    }
    return false;
}

// The foreground list is drawn after everything else, so what goes here lies over the widgets,
// which use the background list. It takes pixels, not canvas units.
ImDrawList* WidgetRenderer::overlay() const {
    return ImGui::GetForegroundDrawList();
}

void WidgetRenderer::drawWidgets(const Engine& engine) {
    relayout(engine);
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    // ImGui skips letters outside the current clip rectangle as they are added. At that moment
    // they are still in widget units, so the screen's rectangle would drop the wrong ones; this
    // one is wide enough to keep them all.
    dl->PushClipRect(ImVec2(-1e6f, -1e6f), ImVec2(1e6f, 1e6f), false);
    // A popup that holds the screen goes over everything, the rest dimmed under it.
    const int modal = modalBox(boxes_);
    const GameObject* holder = modal >= 0 ? boxes_[static_cast<std::size_t>(modal)].object : nullptr;
    // First pass: everything the popup's holder does not reach, or simply all boxes when there is
    // no popup. The boxes it does reach wait for the second pass, so they come out above the
    // dimming.
    for (const WidgetBox& box : boxes_)
        if (!holder || !reachable(*box.object, holder)) drawBox(dl, box);
    if (holder) {
        const WidgetBox& m = boxes_[static_cast<std::size_t>(modal)];
        const Vec2 size = frame_.size;
        const bool wholeScreen = m.contains({1, 1}) && m.contains({size.x - 1, size.y - 1});
        // A popup that fills the screen hides the rest anyway, so the dimming is left out. The
        // rectangle is drawn without a LocalDraw and so has to be scaled to pixels by hand.
        if (!wholeScreen)
            dl->AddRectFilled(ImVec2(0, 0), ImVec2(size.x * frame_.scale, size.y * frame_.scale),
                              IM_COL32(0, 0, 0, 120));
        for (const WidgetBox& box : boxes_)
            if (reachable(*box.object, holder)) drawBox(dl, box);
    }
    dl->PopClipRect();
}

// Draws one widget in a fixed order: image or default button plate, then slider, then text on top.
void WidgetRenderer::drawBox(ImDrawList* dl, const WidgetBox& box) {
    // Read from right to left: the widget's units to canvas units, then canvas units to pixels.
    const Affine2 toPx = Affine2::scale({frame_.scale, frame_.scale}) * box.toCanvas;
    GameObject* o = box.object;
    Button* btn = o->get<Button>();
    float tint = 1, alpha = 1;
    if (btn && btn->enabled()) {
        // Only one state applies, in this order: a disabled button is faded and shows neither
        // press nor hover, and a held button darkens even while the pointer is over it.
        if (!btn->interactable)
            alpha = 0.55f;
        else if (btn->held())
            tint = 0.72f;
        else if (hovered_ == o)
            tint = 1.15f;
    }
    Image* img = o->get<Image>();
    {
        // The braces end this LocalDraw before the text is added. The text functions open their
        // own, and vertices under both would be mapped twice.
        LocalDraw local(dl, toPx);
        if (img && img->enabled())
            drawImage(dl, *img, box.size, tint, alpha);
        else if (btn && btn->enabled())
            panel(dl, ImVec2(0, 0), ImVec2(box.size.x, box.size.y), {0.18f, 0.42f, 0.85f, 0.95f}, tint, alpha,
                  std::min(box.size.x, box.size.y) * 0.2f);
        if (auto* sl = o->get<Slider>(); sl && sl->enabled()) drawSlider(dl, *sl, box.size);
    }
    if (auto* tx = o->get<Text>(); tx && tx->enabled()) {
        int align = tx->align == Text::Align::Left ? 0 : (tx->align == Text::Align::Right ? 2 : 1);
        if (!tx->steadyPattern.empty())
            drawSteadyText(dl, font_, *tx, box.size, toPx, rgba(tx->colour, 1, alpha), align);
        else
            drawTextIn(dl, font_, tx->text, tx->fontSize, box.size, toPx, rgba(tx->colour, 1, alpha), align);
    }
}

// ImGui::Render closes the frame and completes the draw lists; the draw data is not valid before
// it.
void WidgetRenderer::render() {
    ImGui::Render();
    renderDrawData(*ImGui::GetDrawData());
}

void WidgetRenderer::renderDrawData(const ImDrawData& data) {
    drawCalls_ = 0;
    const int fbW = static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x);
    const int fbH = static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y);
    // Nothing to draw, or a window with no area, such as a minimised one. Leaving here also avoids
    // dividing by a zero display size below; the draw call count is already reset to 0.
    if (fbW <= 0 || fbH <= 0 || data.TotalVtxCount == 0) return;

    // Every list into one vertex and one index buffer; the indices are made to count from the
    // start of the one buffer (32 bits: no list's offset needs a base vertex from the GL).
    vertexData_.resize(static_cast<std::size_t>(data.TotalVtxCount) * sizeof(ImDrawVert));
    indexData_.resize(static_cast<std::size_t>(data.TotalIdxCount));
    std::size_t vtx = 0, idx = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        std::memcpy(vertexData_.data() + vtx * sizeof(ImDrawVert), list->VtxBuffer.Data,
                    static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
        for (const ImDrawCmd& cmd : list->CmdBuffer)
            for (unsigned i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i)
                indexData_[idx + i] =
                    static_cast<std::uint32_t>(vtx + cmd.VtxOffset + list->IdxBuffer.Data[i]);
        vtx += static_cast<std::size_t>(list->VtxBuffer.Size);
        idx += static_cast<std::size_t>(list->IdxBuffer.Size);
    }
    glBindVertexArray(vao_.id());
    glBindBuffer(GL_ARRAY_BUFFER, vertices_.id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexData_.size()), vertexData_.data(),
                 GL_STREAM_DRAW);
    // This reaches indices_ through the vertex array bound above, so that binding has to come
    // first.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexData_.size() * sizeof(std::uint32_t)),
                 indexData_.data(), GL_STREAM_DRAW);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fbW, fbH);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Colour blends as usual, but alpha is added with a factor of one to keep an opaque target
    // opaque: half-transparent over 1 gives 0.5 + 0.5 = 1, where the colour factors would give
    // 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    // Display coordinates (y down) to clip space.
    const float sx = 2.0f / data.DisplaySize.x, sy = -2.0f / data.DisplaySize.y;
    const float ox = -1.0f - data.DisplayPos.x * sx, oy = 1.0f - data.DisplayPos.y * sy;
    for (const gl::Program* each : {&plainProgram_, &letterProgram_}) {
        const gl::Program& prog = *each;
        glUseProgram(prog.id());
        glUniform2f(prog.uniform("uScale"), sx, sy);
        glUniform2f(prog.uniform("uOffset"), ox, oy);
    }
    glUniform1i(letterProgram_.uniform("uFont"), 0);
    glActiveTexture(GL_TEXTURE0);
    // The program and texture last bound here, kept to skip repeated binds. Zero matches no real
    // object, so the first run binds what it needs.
    GLuint program = 0, texture = 0;

    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    // ImGui gives untextured shapes the coordinates of one white texel. They are copied unchanged
    // into the vertices, so an exact comparison of floats works.
    auto plain = [&](const ImDrawVert& v) { return v.uv.x == white.x && v.uv.y == white.y; };
    std::size_t baseIndex = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        const ImDrawVert* verts = list->VtxBuffer.Data;
        const ImDrawIdx* ids = list->IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // The reset marker is a special value and not a real function, so calling it would
                // crash.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            const float fx = data.FramebufferScale.x, fy = data.FramebufferScale.y;
            const ImVec4 clip(
                (cmd.ClipRect.x - data.DisplayPos.x) * fx, (cmd.ClipRect.y - data.DisplayPos.y) * fy,
                (cmd.ClipRect.z - data.DisplayPos.x) * fx, (cmd.ClipRect.w - data.DisplayPos.y) * fy);
            if (clip.z <= clip.x || clip.w <= clip.y) continue;
            // GL counts the scissor box from the bottom left, so its lower edge is the framebuffer
            // height minus the clip's bottom: 720 - 700 = 20.
            glScissor(static_cast<int>(clip.x), static_cast<int>(static_cast<float>(fbH) - clip.w),
                      static_cast<int>(clip.z - clip.x), static_cast<int>(clip.w - clip.y));
            const auto tex = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID()));
            // Only in the font atlas does the white texel's position mean a plain shape; commands
            // with another texture go to the letter program, which samples it.
            const bool atlas = tex == fontTexture_.id();
            // Runs of triangles that are all plain or all lettered, in drawing order.
            const unsigned first = cmd.IdxOffset, end = cmd.IdxOffset + cmd.ElemCount;
            unsigned runStart = first;
            // Draws the triangles from runStart up to upTo and moves runStart on. An empty range
            // does nothing, which covers commands without elements. The byte offset adds baseIndex
            // because all lists share one index buffer.
            auto flush = [&](unsigned upTo, bool runPlain) {
                if (upTo <= runStart) return;
                const GLuint want = runPlain ? plainProgram_.id() : letterProgram_.id();
                if (want != program) glUseProgram(program = want);
                if (!runPlain && tex != texture) glBindTexture(GL_TEXTURE_2D, texture = tex);
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(upTo - runStart), GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>((baseIndex + runStart) * sizeof(std::uint32_t)));
                ++drawCalls_;
                runStart = upTo;
            };
            bool runPlain = true;
            for (unsigned i = first; i + 2 < end; i += 3) {
                const ImDrawVert* base = verts + cmd.VtxOffset;
                const bool p =
                    atlas && plain(base[ids[i]]) && plain(base[ids[i + 1]]) && plain(base[ids[i + 2]]);
                // The first triangle sets the type of the run, and each change of type closes it.
                // Two plain triangles followed by two lettered ones flush at 6 and again at 12,
                // making two draw calls. Sorting by type would use fewer calls but break the
                // overlap, since without a depth test later triangles cover earlier ones.
                if (i == first)
                    runPlain = p;
                else if (p != runPlain) {
                    flush(i, runPlain);
                    runPlain = p;
                }
            }
            // The last run has no change of type after it, so it is drawn here.
            flush(end, runPlain);
        }
        // Counts the list's whole index buffer, matching how idx advanced while indexData_ was
        // filled; the two must agree or later lists would draw the wrong triangles.
        baseIndex += static_cast<std::size_t>(list->IdxBuffer.Size);
    }
    // Scissor and blending are switched off again so that they do not affect whatever is drawn
    // next.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

} // namespace ht
