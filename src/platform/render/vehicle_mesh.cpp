/*
 * Builds low-poly car, wheel and driver meshes from a few measurements, with x across, y up and z
 * towards the nose. buildVehicle() first clamps the measurements, then lists cross-sections from
 * nose to tail and joins them into the lower body. Cabin, lights, stripes, wings and add-ons take
 * their places from the same numbers, so these must be settled first. Opaque faces and window
 * glass go into separate meshes, and one wheel mesh is made at the end. Anchors for wheels, seat,
 * hands, pedals and exhaust are recorded along the way. buildSeatedDriver() makes the driver
 * separately, around its own origin.
 */
#include "platform/render/vehicle_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ht {

namespace {

// Scales the colour but leaves alpha alone. A factor above 1 lightens, and nothing here caps the
// result.
Colour shade(Colour c, float f) {
    return {c.r * f, c.g * f, c.b * f, c.a};
}

// One cross-section of the lower body: bottom at yb, top at yt, half width hw.
struct Station {
    float z, yb, yt, hw;
};

constexpr int kRing = 8;
constexpr float kBottomChamfer = 0.05f;

// The chamfered octagon of a station, going round from the bottom left.
std::array<Vec3, kRing> ring(const Station& s, float shoulder) {
    // Both corner cuts are limited by the section's height, to 0.4 and 0.3 of it, so together they
    // leave at least 0.3 for the upright side. A section 0.5 high with a shoulder of 0.3 gets sh =
    // 0.2.
    const float sh = std::min(shoulder, (s.yt - s.yb) * 0.4f);
    const float cb = std::min(kBottomChamfer, (s.yt - s.yb) * 0.3f);
    const float top = std::max(s.hw - sh * 1.3f, 0.02f);
    // Callers rely on this order: edge 0 (points 0 to 1) is the underside, edge 4 (points 4 to 5)
    // the top, and points 5 and 4 are the left and right ends that the stripes are laid between.
    return {Vec3{-s.hw + cb, s.yb, s.z}, Vec3{s.hw - cb, s.yb, s.z}, Vec3{s.hw, s.yb + cb, s.z},
            Vec3{s.hw, s.yt - sh, s.z},  Vec3{top, s.yt, s.z},       Vec3{-top, s.yt, s.z},
            Vec3{-s.hw, s.yt - sh, s.z}, Vec3{-s.hw, s.yb + cb, s.z}};
}

// A flat strip lying on the quad a-b-c-d (a, b at one end, d, c at the other), raised a little.
void stripOnTop(MeshBuilder& b, Vec3 l0, Vec3 r0, Vec3 l1, Vec3 r1, float x0, float x1, Colour c) {
    auto at = [](Vec3 l, Vec3 r, float x) {
        // Position of x along the edge from l to r: on an edge from -0.5 to 0.5, x = 0.14 gives t
        // = 0.64. Height and depth follow the same t, so the strip keeps to a sloping deck. t is
        // not clamped, so an x past the edge runs on beyond it.
        const float t = (x - l.x) / std::max(r.x - l.x, 1e-4f);
        Vec3 p = l + (r - l) * t;
        p.y += 0.008f;
        return p;
    };
    b.quad(at(l0, r0, x0), at(l0, r0, x1), at(l1, r1, x1), at(l1, r1, x0), c);
}

} // namespace

void appendBar(MeshBuilder& b, Vec3 a, Vec3 c, float thickness, Colour colour, bool caps) {
    const Vec3 d = (c - a).normalized();
    // A direction without length gives no axis to build a cross-section around, so such a bar adds
    // nothing.
    if (d.lengthSq() < 1e-8f) return;
    // u and v span the square cross-section, each half a thickness long. The cross product with up
    // vanishes for a vertical bar, such as a bull bar's uprights, so right takes its place there.
    Vec3 u = cross(d, Vec3::up());
    if (u.lengthSq() < 1e-6f) u = cross(d, Vec3::right());
    u = u.normalized() * (thickness * 0.5f);
    const Vec3 v = cross(u, d).normalized() * (thickness * 0.5f);
    // p and q list their corners in the same order, so matching indices form the four long sides.
    const Vec3 p[4] = {a - u - v, a + u - v, a + u + v, a - u + v};
    const Vec3 q[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        b.quad(p[i], p[j], q[j], q[i], colour);
    }
    if (!caps) return;
    b.quad(p[3], p[2], p[1], p[0], colour);
    b.quad(q[0], q[1], q[2], q[3], colour);
}

// The wheel turns about the x axis through the origin. Its detailed face with sidewall, rim and
// spokes is at +x; the -x side is one flat cap in the tyre colour, so a wheel on the -x side of a
// car has to be turned round to show its rim outwards.
MeshData buildWheelMesh(float radius, float width, Colour tyre, Colour rim) {
    MeshData m;
    MeshBuilder b(m);
    constexpr int n = 9;
    const float hx = width * 0.5f;
    const float inner = radius * 0.66f;
    // Point i of n round the circle, starting at the top. i = n comes back to the start, which
    // lets the last segment use i + 1 and the inner cap begin at n.
    auto pt = [](float x, float r, int i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        return Vec3{x, std::cos(a) * r, std::sin(a) * r};
    };
    const Colour wall = shade(tyre, 1.6f);
    std::vector<Vec3> innerCap, disc;
    for (int i = 0; i < n; ++i) {
        b.quad(pt(-hx, radius, i), pt(-hx, radius, i + 1), pt(hx, radius, i + 1), pt(hx, radius, i),
               tyre); // tread
        b.quad(pt(hx, radius, i), pt(hx, radius, i + 1), pt(hx, inner, i + 1), pt(hx, inner, i),
               wall); // sidewall
        // Counting down lists the inner cap in the opposite direction to the disc, since the two
        // face opposite ways.
        innerCap.push_back(pt(-hx, radius, n - i));
        disc.push_back(pt(hx + 0.002f, inner, i));
    }
    b.polygon(innerCap, tyre);
    b.polygon(disc, rim);
    // Spokes and a hub in a darker shade, so the wheel is seen to turn.
    const Colour spoke = shade(rim, 0.45f);
    // The layers on the outer face are stepped: disc 2 mm, spokes 6 mm and hub 8 mm out from the
    // sidewall, so that no two compete for the same depth. The hub's corners at 0.17 of the radius
    // reach past the spokes' inner ends at 0.16.
    const float sx = hx + 0.006f, sw = radius * 0.08f;
    for (int k = 0; k < 5; ++k) {
        const float a = 2.0f * kPi * static_cast<float>(k) / 5.0f;
        const Vec3 dir{0, std::cos(a), std::sin(a)}, side{0, -std::sin(a), std::cos(a)};
        const Vec3 o{sx, 0, 0};
        b.quad(o + dir * (radius * 0.16f) - side * sw, o + dir * (radius * 0.16f) + side * sw,
               o + dir * (inner * 0.92f) + side * (sw * 0.7f), o + dir * (inner * 0.92f) - side * (sw * 0.7f),
               spoke);
    }
    std::vector<Vec3> hub;
    for (int k = 0; k < 5; ++k) {
        const float a = 2.0f * kPi * static_cast<float>(k) / 5.0f;
        hub.push_back({hx + 0.008f, std::cos(a) * radius * 0.17f, std::sin(a) * radius * 0.17f});
    }
    b.polygon(hub, shade(rim, 0.7f));
    return m;
}

// The figure is built at full size round its own seat origin, and handLeft, handRight and feet are
// read in that frame. The anchors from buildVehicle() are in the car's frame, so the seat position
// has to be taken off, and driverScale allowed for, before they are passed here.
MeshData buildSeatedDriver(const DriverFigureSpec& s, Vec3 handLeft, Vec3 handRight, Vec3 feet) {
    MeshData m;
    MeshBuilder b(m);
    const Colour glove = shade(s.suit, 0.35f);
    // Legs forward into the footwell.
    for (float x : {-0.1f, 0.1f}) {
        const Vec3 knee{x, 0.12f, 0.42f};
        appendBar(b, {x, 0.04f, -0.02f}, knee, 0.15f, s.suit, false);
        // One feet point serves both legs: each foot keeps its leg's x and adds only a fifth of
        // feet.x.
        appendBar(b, knee, {x + feet.x * 0.2f, feet.y, feet.z}, 0.12f, shade(s.suit, 0.85f), false);
    }
    // Torso, leaning back a little.
    b.setTransform({0, 0, -0.04f}, Quat::euler(-10, 0, 0));
    b.taperedBox({0, 0.28f, 0}, {0.38f, 0.5f, 0.23f}, 0.05f, 0.03f, s.suit);
    // The tilt is for the torso alone. Without this reset the arms and head would lean too, and
    // the hands would miss the points given.
    b.resetTransform();
    // Arms from the shoulders to the hands, the elbows a little out and down.
    const Vec3 shoulders[2] = {{-0.2f, 0.48f, -0.1f}, {0.2f, 0.48f, -0.1f}};
    const Vec3 hands[2] = {handLeft, handRight};
    for (int i = 0; i < 2; ++i) {
        const Vec3 sh = shoulders[i], h = hands[i];
        // The elbow is the midpoint of shoulder and hand, moved 8 cm down and 6 cm out. A left
        // hand at (-0.15, 0.45, 0.4) puts it at (-0.235, 0.385, 0.15).
        Vec3 elbow = (sh + h) * 0.5f;
        elbow.y -= 0.08f;
        elbow.x += (i == 0 ? -0.06f : 0.06f);
        appendBar(b, sh, elbow, 0.11f, s.suit, false);
        appendBar(b, elbow, h, 0.09f, s.suit, false);
        b.box(h, {0.08f, 0.08f, 0.08f}, glove);
    }
    // Neck, face and helmet with its visor.
    b.box({0, 0.56f, -0.08f}, {0.1f, 0.1f, 0.1f}, s.skin);
    b.box({0, 0.62f, -0.02f}, {0.16f, 0.09f, 0.1f}, s.skin);
    b.taperedBox({0, 0.72f, -0.07f}, {0.27f, 0.26f, 0.29f}, 0.05f, 0.05f, s.helmet);
    // The helmet's front is at z = -0.07 + 0.145 = 0.075, so the visor stands 1 mm ahead of it.
    b.quad({-0.1f, 0.67f, 0.076f}, {0.1f, 0.67f, 0.076f}, {0.1f, 0.76f, 0.076f}, {-0.1f, 0.76f, 0.076f},
           s.visor);
    return m;
}

VehicleMeshes buildVehicle(const VehicleBodySpec& sp) {
    const VehicleColours& col = sp.colours;
    auto body = std::make_shared<MeshData>();
    auto glass = std::make_shared<MeshData>();
    MeshBuilder b(*body);
    MeshBuilder g(*glass);
    VehicleMeshes out;
    VehicleAnchors& an = out.anchors;

    // These limits lean on one another, so their order counts. A length of at least 1 keeps the
    // range for zW valid, and zW at least 0.5 ahead of the tail keeps the one for zR valid;
    // std::clamp needs its low bound no higher than its high one. A 4 m car with a hood of 1.2 and
    // a cabin of 2 gets zF = 2, zW = 0.8 and zR = -1.2.
    const float L = std::max(sp.length, 1.0f);
    const float hw = std::max(sp.width * 0.5f * sp.bodyWidthScale, 0.2f);
    const float zF = L * 0.5f, zB = -L * 0.5f;
    const float floorY = std::max(sp.floorY, 0.02f);
    const float beltY = std::max(sp.beltY, floorY + 0.15f);
    const float noseY = std::clamp(sp.noseY, floorY + 0.12f, beltY + 0.3f);
    const float tailY = std::clamp(sp.tailY, floorY + 0.12f, beltY + 0.3f);
    const float zW = std::clamp(zF - sp.hoodLength, zB + 0.5f, zF - 0.25f);
    float zR = std::clamp(zW - sp.cabinLength, zB + 0.05f, zW - 0.4f);

    // ---- lower body, lofted front to back
    std::vector<Station> st;
    // Stations must run from front to back, as topAt() and the loft expect. The end ones are
    // narrower, and cut in at top and bottom, compared with their neighbours 14 cm further in,
    // which bevels nose and tail.
    st.push_back({zF, floorY + 0.08f, noseY - 0.06f, hw - sp.noseTaper - 0.06f});
    st.push_back({zF - 0.14f, floorY, noseY, hw - sp.noseTaper});
    st.push_back({zW, floorY, beltY, hw});
    const float zTail = zB + 0.14f;
    // A cabin ending within 8 cm of the tail section would leave a sliver between the two, so its
    // own station is dropped and zR moves onto zTail. The deck then runs from beltY to tailY
    // beneath the cabin.
    if (zR > zTail + 0.08f)
        st.push_back({zR, floorY, beltY, hw});
    else
        zR = zTail;
    st.push_back({zTail, floorY, tailY, hw - sp.tailTaper});
    st.push_back({zB, floorY + 0.08f, tailY - 0.06f, hw - sp.tailTaper - 0.06f});

    // Height of the body's upper surface at depth z, interpolated between the stations on either
    // side. Beyond the ends it gives the end station's height.
    auto topAt = [&](float z) {
        for (std::size_t i = 0; i + 1 < st.size(); ++i)
            if (z <= st[i].z && z >= st[i + 1].z) {
                const float t = (st[i].z - z) / std::max(st[i].z - st[i + 1].z, 1e-4f);
                return lerp(st[i].yt, st[i + 1].yt, t);
            }
        return z > 0 ? st.front().yt : st.back().yt;
    };
    const bool hasCabin = sp.top != VehicleBodySpec::Top::Cockpit;
    for (std::size_t i = 0; i + 1 < st.size(); ++i) {
        // Eight quads join each pair of neighbouring rings. The colour of the top one is chosen by
        // the middle of the segment, which avoids comparing depths that lie exactly on a boundary.
        const auto r0 = ring(st[i], sp.shoulder), r1 = ring(st[i + 1], sp.shoulder);
        const float zMid = (st[i].z + st[i + 1].z) * 0.5f;
        Colour topColour = col.body;
        if (hasCabin && zMid < zW && zMid > zR)
            topColour = col.interior;                  // the cabin floor seen through the glass
        if (sp.bed && zMid < zR) topColour = col.trim; // the load bed
        for (int k = 0; k < kRing; ++k) {
            const int j = (k + 1) % kRing;
            const Colour c = k == 0 ? col.trim : k == 4 ? topColour : col.body;
            b.quad(r0[static_cast<std::size_t>(k)], r0[static_cast<std::size_t>(j)],
                   r1[static_cast<std::size_t>(j)], r1[static_cast<std::size_t>(k)], c);
        }
    }
    {
        // The loft is an open tube; its first and last rings close it.
        const auto f = ring(st.front(), sp.shoulder), r = ring(st.back(), sp.shoulder);
        b.polygon(std::vector<Vec3>(f.begin(), f.end()), col.body);
        b.polygon(std::vector<Vec3>(r.begin(), r.end()), col.body);
    }

    // ---- wheel wells: a dark arch on each side round every wheel, flares on rugged bodies
    const float r = sp.wheelRadius;
    const float axles[2] = {sp.frontAxleZ, sp.rearAxleZ};
    for (int w = 0; w < 4; ++w) {
        // The order is front -x, front +x, rear -x, rear +x. A centre height of r puts the bottom
        // of the tyre at y = 0.
        const float x = (w % 2 == 0 ? -1.0f : 1.0f) * sp.halfTrack;
        an.wheelCentre[w] = {x, r, axles[w / 2]};
    }
    for (int a = 0; a < 2; ++a) {
        const float z = axles[a];
        for (float side : {-1.0f, 1.0f}) {
            const float x = side * (hw + 0.004f);
            // The arch is a half circle in six steps, 12% larger than the wheel, with its height
            // kept between the floor and 4 cm below the belt.
            const float ar = r * 1.12f;
            std::vector<Vec3> well;
            for (int k = 0; k <= 6; ++k) {
                const float t = kPi * static_cast<float>(k) / 6.0f;
                const float y = std::max(r + std::sin(t) * ar, floorY);
                well.push_back({x, std::min(y, beltY - 0.04f), z + std::cos(t) * ar});
            }
            // Mirroring to the -x side flips the winding, so the points are reversed there. The
            // two floor points come afterwards because they take their z from whichever ends the
            // arch now has.
            if (side < 0) std::reverse(well.begin(), well.end());
            well.push_back({x, floorY, well.back().z});
            well.insert(well.begin(), Vec3{x, floorY, well.front().z});
            b.polygon(well, col.trim);
            if (sp.archFlare > 0) {
                // The flare is a band 10 cm deep. It starts 2 cm inside the body's half width, so
                // no gap opens along the joint, and ends archFlare outside it.
                const float xi = side * (hw - 0.02f), xo = side * (hw + sp.archFlare);
                const float fr = r * 1.18f;
                for (int k = 0; k < 6; ++k) {
                    const float t0 = kPi * static_cast<float>(k) / 6.0f,
                                t1 = kPi * static_cast<float>(k + 1) / 6.0f;
                    const Vec3 p0{0, r + std::sin(t0) * fr, z + std::cos(t0) * fr},
                        p1{0, r + std::sin(t1) * fr, z + std::cos(t1) * fr};
                    const Vec3 q0{0, r + std::sin(t0) * (fr + 0.1f), z + std::cos(t0) * (fr + 0.1f)};
                    const Vec3 q1{0, r + std::sin(t1) * (fr + 0.1f), z + std::cos(t1) * (fr + 0.1f)};
                    auto X = [](Vec3 p, float xx) { return Vec3{xx, p.y, p.z}; };
                    b.quad(X(q0, xi), X(q1, xi), X(q1, xo), X(q0, xo), col.trim); // over the tyre
                    b.quad(X(p0, xo), X(p1, xo), X(q1, xo), X(q0, xo), col.trim); // outer face
                }
            }
        }
    }

    // ---- cabin
    const float hb = hw - sp.shoulder * 1.3f - 0.01f;
    const float ht = std::max(hw - sp.roofInset, 0.2f);
    const float roofY = std::max(sp.roofY, beltY + 0.2f);
    // The rear foot asks topAt() for its height because zR may have moved onto the tail section,
    // where the deck is at tailY and not beltY.
    Vec3 c0{0, beltY, zW}, c3{0, topAt(zR), zR};
    float zRoofF = zW - sp.windscreenRake, zRoofB = zR + sp.rearRake;
    // Large rakes can make the roof too short or even cross its ends over; it is then made 0.3
    // long about the same middle. Ends at 0.1 and 0.0 become 0.2 and -0.1. The side panels divide
    // by this length, and the middle pillar's clamp needs it.
    if (zRoofF - zRoofB < 0.3f) {
        const float mid = (zRoofF + zRoofB) * 0.5f;
        zRoofF = mid + 0.15f;
        zRoofB = mid - 0.15f;
    }
    // Under a cabin the driver sits on the -x side, 30% of the roof's length ahead of its rear
    // end. In a cockpit the seat is central and 10 cm lower.
    const float seatX = hasCabin ? -hw * 0.42f : 0.0f;
    float seatZ = lerp(zRoofB, zRoofF, 0.3f);
    float seatY = floorY + 0.14f;
    if (!hasCabin) {
        seatZ = zR + (zW - zR) * 0.45f;
        seatY = floorY + 0.04f;
    }
    if (sp.top == VehicleBodySpec::Top::Closed) {
        const Vec3 fl{-ht, roofY, zRoofF}, fr{ht, roofY, zRoofF}, bl{-ht, roofY, zRoofB},
            br{ht, roofY, zRoofB};
        const Vec3 wl{-hb, c0.y, c0.z}, wr{hb, c0.y, c0.z}, rl{-hb, c3.y, c3.z}, rr{hb, c3.y, c3.z};
        g.quad(wl, wr, fr, fl, col.glass); // windscreen
        g.quad(rr, rl, bl, br, col.glass); // rear window
        b.quad(fl, fr, br, bl, col.body);  // roof
        for (float side : {-1.0f, 1.0f}) {
            const float s = side;
            // Takes a +x corner to the side being built. a0 to a3 then go round that side:
            // windscreen foot, roof front, roof rear, rear window foot.
            auto P = [s](Vec3 p) { return Vec3{std::fabs(p.x) * s, p.y, p.z}; };
            const Vec3 a0 = P(wr), a1 = P(fr), a2 = P(br), a3 = P(rr);
            if (sp.rearPanels) {
                // Rear panels split the side at this depth, with glass ahead of it and paint
                // behind.
                const float zb = seatZ - 0.35f;
                auto onEdge = [](Vec3 lo, Vec3 hi, float z) { // the point of the segment at depth z
                    const float t = (z - lo.z) / (hi.z - lo.z);
                    return lo + (hi - lo) * t;
                };
                // The cut is held within each edge. On a roof 1.0 long the seat is 0.3 ahead of
                // the rear end, so the cut would fall 0.05 behind it; it stops at a2 instead and
                // the painted panel narrows to a triangle.
                const Vec3 top = onEdge(a1, a2, std::clamp(zb, a2.z, a1.z));
                const Vec3 botx = onEdge(a0, a3, std::clamp(zb, a3.z, a0.z));
                g.polygon(side > 0 ? std::vector<Vec3>{a0, a1, top, botx}
                                   : std::vector<Vec3>{botx, top, a1, a0},
                          col.glass);
                b.polygon(side > 0 ? std::vector<Vec3>{botx, top, a2, a3}
                                   : std::vector<Vec3>{a3, a2, top, botx},
                          col.body);
            } else {
                g.polygon(side > 0 ? std::vector<Vec3>{a0, a1, a2, a3} : std::vector<Vec3>{a3, a2, a1, a0},
                          col.glass);
            }
            // Pillars and the roof rail, standing just proud of the glass.
            const float o = 0.006f;
            auto lift = [&](Vec3 p) { return Vec3{p.x + s * o, p.y, p.z}; };
            const Colour pillar = col.body;
            b.quad(lift(a0), lift(a1), lift(a1 + Vec3{0, 0, -0.09f}), lift(a0 + Vec3{0, 0, -0.09f}), pillar);
            b.quad(lift(a3), lift(a2), lift(a2 + Vec3{0, 0, 0.14f}), lift(a3 + Vec3{0, 0, 0.14f}), pillar);
            b.quad(lift(a1), lift(a2), lift(a2 + Vec3{0, -0.05f, 0}), lift(a1 + Vec3{0, -0.05f, 0}), pillar);
            // The middle pillar stands just behind the seat, but at least 10 cm from either end of
            // the roof.
            const float zb = std::clamp(seatZ - 0.32f, a2.z + 0.1f, a1.z - 0.1f);
            const Vec3 bt{s * ht, roofY, zb}, bb{s * hb, beltY, zb};
            b.quad(lift(bb), lift(bt), lift(bt + Vec3{0, 0, 0.08f}), lift(bb + Vec3{0, 0, 0.08f}), pillar);
        }
    } else if (sp.top == VehicleBodySpec::Top::Open) {
        if (!sp.rollCage) {
            // A low windscreen and hoops behind the seats.
            const float wy = beltY + (roofY - beltY) * 0.42f;
            const float wz = zW - sp.windscreenRake * 0.42f;
            g.quad({-hb, beltY, zW}, {hb, beltY, zW}, {hb * 0.95f, wy, wz}, {-hb * 0.95f, wy, wz}, col.glass);
            for (float x : {-hw * 0.42f, hw * 0.42f}) {
                appendBar(b, {x - 0.2f, beltY, seatZ - 0.3f}, {x - 0.15f, beltY + 0.42f, seatZ - 0.35f},
                          0.06f, col.trim);
                appendBar(b, {x + 0.2f, beltY, seatZ - 0.3f}, {x + 0.15f, beltY + 0.42f, seatZ - 0.35f},
                          0.06f, col.trim);
                appendBar(b, {x - 0.15f, beltY + 0.42f, seatZ - 0.35f},
                          {x + 0.15f, beltY + 0.42f, seatZ - 0.35f}, 0.06f, col.trim);
            }
        }
    } else {
        // Single-seater: the cockpit opening, an air box behind the driver.
        b.quad({-0.26f, beltY + 0.01f, seatZ + 0.5f}, {0.26f, beltY + 0.01f, seatZ + 0.5f},
               {0.26f, beltY + 0.01f, seatZ - 0.2f}, {-0.26f, beltY + 0.01f, seatZ - 0.2f}, col.interior);
        b.taperedBox({0, beltY + 0.22f, seatZ - 0.5f}, {0.32f, 0.44f, 0.5f}, 0.06f, 0.12f, col.body);
    }
    if (sp.rollCage) {
        const float cy = roofY, xi = ht, zf = zRoofF, zb = zRoofB;
        const Vec3 top[4] = {{-xi, cy, zf}, {xi, cy, zf}, {xi, cy, zb}, {-xi, cy, zb}};
        // Feet and top corners are listed in the same order round the car, so index k makes a post
        // and k + 1 the next corner of the top frame. The cage does not depend on the kind of top,
        // so a closed body can carry one too.
        const Vec3 foot[4] = {{-hb, beltY, zW - 0.05f},
                              {hb, beltY, zW - 0.05f},
                              {hb, beltY, zR + 0.05f},
                              {-hb, beltY, zR + 0.05f}};
        for (int k = 0; k < 4; ++k) {
            appendBar(b, foot[k], top[k], 0.07f, col.accent);
            appendBar(b, top[k], top[(k + 1) % 4], 0.07f, col.accent);
        }
        appendBar(b, top[0], top[2], 0.06f, col.accent);
    }

    // ---- pickup bed walls and tailgate
    if (sp.bed) {
        // Boxes are placed by their centre, so half the wall height of 0.2 is added to stand the
        // walls on the deck just behind the cabin.
        const float wy = topAt(zR - 0.1f) + 0.1f;
        for (float s : {-1.0f, 1.0f})
            b.box({s * (hw - 0.05f), wy, (zR + zB) * 0.5f}, {0.08f, 0.2f, zR - zB - 0.04f}, col.body);
        b.box({0, wy, zB + 0.06f}, {hw * 2 - 0.02f, 0.2f, 0.08f}, col.body);
        b.box({0, wy, zR - 0.04f}, {hw * 2 - 0.02f, 0.2f, 0.08f}, col.body);
    }

    // ---- front and back: bumpers, grille, lights
    const Station& nose = st.front();
    const Station& tail = st.back();
    {
        const float h = nose.yt - nose.yb;
        // Each lamp size is a fixed limit or a share of the nose, whichever is less. A nose half
        // width of 0.8 gives lw = 0.28: the lamps span 0.46 to 0.74 and the grille ends at 0.40, 6
        // cm short of them.
        const float ly = nose.yb + h * 0.62f, lh = std::min(0.12f, h * 0.3f);
        const float lw = std::min(0.3f, nose.hw * 0.35f);
        const float z = zF + 0.004f;
        for (float s : {-1.0f, 1.0f}) {
            const float x0 = s * (nose.hw - 0.06f), x1 = s * (nose.hw - 0.06f - lw);
            // For s = -1 the outer edge has the smaller x, so min and max keep the corners in one
            // order on both sides.
            b.quad({std::min(x0, x1), ly - lh * 0.5f, z}, {std::max(x0, x1), ly - lh * 0.5f, z},
                   {std::max(x0, x1), ly + lh * 0.5f, z}, {std::min(x0, x1), ly + lh * 0.5f, z},
                   col.headlight);
        }
        const float gx = std::max(nose.hw - 0.12f - lw, 0.05f);
        b.quad({-gx, ly - lh, z}, {gx, ly - lh, z}, {gx, ly + lh * 0.4f, z}, {-gx, ly + lh * 0.4f, z},
               col.trim);
        b.box({0, nose.yb + 0.06f, zF + 0.03f}, {nose.hw * 2 + 0.08f, 0.13f, 0.12f}, col.trim);
    }
    {
        const float h = tail.yt - tail.yb;
        const float ly = tail.yb + h * 0.72f, lh = std::min(0.1f, h * 0.25f);
        const float lw = std::min(0.28f, tail.hw * 0.35f);
        const float z = zB - 0.004f;
        // A dark band across the back carries the lights, so they read on any paint.
        const float bw = tail.hw - 0.03f, bh = lh * 0.9f;
        // The band stands 2 mm off the body and the lamps 4 mm, so the lamps show in front of it.
        // Corners run from +x to -x, opposite to the front, because this face looks backwards.
        b.quad({bw, ly - bh, zB - 0.002f}, {-bw, ly - bh, zB - 0.002f}, {-bw, ly + bh, zB - 0.002f},
               {bw, ly + bh, zB - 0.002f}, col.trim);
        for (float s : {-1.0f, 1.0f}) {
            const float x0 = s * (tail.hw - 0.05f), x1 = s * (tail.hw - 0.05f - lw);
            b.quad({std::max(x0, x1), ly - lh * 0.5f, z}, {std::min(x0, x1), ly - lh * 0.5f, z},
                   {std::min(x0, x1), ly + lh * 0.5f, z}, {std::max(x0, x1), ly + lh * 0.5f, z},
                   col.taillight);
        }
        b.box({0, tail.yb + 0.06f, zB - 0.03f}, {tail.hw * 2 + 0.08f, 0.13f, 0.12f}, col.trim);
    }

    // ---- stripes
    auto topStrip = [&](float x0, float x1, Colour c) {
        // Starting at the second station leaves the short bevel at the nose plain. Segments under
        // a cabin or in a load bed are passed over, and a closed roof gets a piece of its own.
        for (std::size_t i = 1; i + 1 < st.size(); ++i) {
            const float zMid = (st[i].z + st[i + 1].z) * 0.5f;
            if (hasCabin && zMid < zW && zMid > zR) continue; // under the cabin
            if (sp.bed && zMid < zR) continue;
            const auto r0 = ring(st[i], sp.shoulder), r1 = ring(st[i + 1], sp.shoulder);
            stripOnTop(b, r0[5], r0[4], r1[5], r1[4], x0, x1, c);
        }
        if (sp.top == VehicleBodySpec::Top::Closed)
            b.quad({x0, roofY + 0.008f, zRoofF}, {x1, roofY + 0.008f, zRoofF}, {x1, roofY + 0.008f, zRoofB},
                   {x0, roofY + 0.008f, zRoofB}, c);
    };
    switch (sp.stripe) {
    case VehicleBodySpec::Stripe::None:
        break;
    case VehicleBodySpec::Stripe::Centre:
        topStrip(-0.14f, 0.14f, col.accent);
        break;
    case VehicleBodySpec::Stripe::Twin:
        topStrip(-0.26f, -0.1f, col.accent);
        topStrip(0.1f, 0.26f, col.accent);
        break;
    case VehicleBodySpec::Stripe::Side: {
        const float y0 = floorY + (beltY - floorY) * 0.5f, y1 = y0 + 0.09f;
        for (float s : {-1.0f, 1.0f}) {
            const float x = s * (hw + 0.006f);
            const float za = zF - 0.2f, zb = zB + 0.2f;
            // The stripe is cut into three pieces so it does not cross the wheels. The gaps reach
            // 1.2 r either side of an axle, just past the wells' 1.12 r. With axles at 1.3 and
            // -1.3 and r = 0.35, the middle piece runs from 0.88 to -0.88.
            const float f0 = axles[0] - r * 1.2f, r0 = axles[1] + r * 1.2f;
            b.quad({x, y0, f0}, {x, y0, r0}, {x, y1, r0}, {x, y1, f0}, col.accent);
            b.quad({x, y0, za}, {x, y0, axles[0] + r * 1.2f}, {x, y1, axles[0] + r * 1.2f}, {x, y1, za},
                   col.accent);
            b.quad({x, y0, axles[1] - r * 1.2f}, {x, y0, zb}, {x, y1, zb}, {x, y1, axles[1] - r * 1.2f},
                   col.accent);
        }
        break;
    }
    }

    // ---- wings
    if (sp.wing == VehicleBodySpec::Wing::Lip) {
        // The lip rises 10 cm towards the tail, and the second quad closes its back.
        const float y = tailY;
        b.quad({-tail.hw, y, zB + 0.25f}, {tail.hw, y, zB + 0.25f}, {tail.hw, y + 0.1f, zB - 0.02f},
               {-tail.hw, y + 0.1f, zB - 0.02f}, col.body);
        b.quad({-tail.hw, y, zB + 0.02f}, {tail.hw, y, zB + 0.02f}, {tail.hw, y + 0.1f, zB - 0.02f},
               {-tail.hw, y + 0.1f, zB - 0.02f}, col.trim);
    } else if (sp.wing != VehicleBodySpec::Wing::None) {
        const float rise = sp.wing == VehicleBodySpec::Wing::Tall ? 0.5f : 0.28f;
        const float base = topAt(zB + 0.3f);
        const float y = base + rise, z = zB + 0.28f;
        // A tall wing spreads to at least 0.9 of the half track, while other wings keep to the
        // body's half width. The plate is 1.9 spans wide, so its ends fall at 0.95, where the end
        // plates stand.
        const float span =
            std::max(hw, sp.halfTrack * (sp.wing == VehicleBodySpec::Wing::Tall ? 0.9f : 0.0f));
        for (float s : {-1.0f, 1.0f})
            appendBar(b, {s * span * 0.45f, base - 0.02f, z + 0.05f}, {s * span * 0.45f, y, z}, 0.05f,
                      col.trim);
        b.taperedBox({0, y + 0.03f, z}, {span * 1.9f, 0.05f, 0.34f}, 0.0f, 0.06f, col.accent);
        for (float s : {-1.0f, 1.0f})
            b.box({s * span * 0.95f, y + 0.02f, z}, {0.03f, 0.18f, 0.38f}, col.trim);
    }
    if (sp.frontWing) {
        const float span = sp.halfTrack + sp.wheelWidth * 0.2f;
        b.taperedBox({0, floorY + 0.04f, zF + 0.1f}, {span * 2, 0.04f, 0.4f}, 0.0f, 0.08f, col.accent);
        for (float s : {-1.0f, 1.0f})
            b.box({s * span, floorY + 0.1f, zF + 0.1f}, {0.03f, 0.16f, 0.42f}, col.trim);
    }
    if (sp.sidePods) {
        // The pods are half the wheelbase long, centred 10 cm behind its middle. Moving them out
        // by half their width of 0.34 sets their inner side against the body.
        const float zc = (axles[0] + axles[1]) * 0.5f - 0.1f, len = (axles[0] - axles[1]) * 0.5f;
        for (float s : {-1.0f, 1.0f})
            b.taperedBox({s * (hw + 0.17f), floorY + 0.17f, zc}, {0.34f, 0.3f, len}, 0.05f, 0.12f, col.body);
    }

    // ---- add-ons
    if (sp.hoodScoop) {
        const float z = (st[1].z + zW) * 0.5f;
        b.taperedBox({0, topAt(z) + 0.05f, z}, {0.5f, 0.12f, 0.6f}, 0.06f, 0.1f, col.trim);
    }
    if (sp.roofLights && hasCabin) {
        // With neither a closed roof nor a cage to sit on, the light bar goes 0.5 above the belt.
        // The last 0.07 lifts its centre clear of whatever carries it.
        const float y =
            (sp.top == VehicleBodySpec::Top::Closed || sp.rollCage ? roofY : beltY + 0.5f) + 0.07f;
        const float z = zRoofF - 0.12f, w = std::min(1.1f, ht * 2);
        b.box({0, y, z}, {w, 0.1f, 0.14f}, col.trim);
        for (int k = 0; k < 4; ++k) {
            // The bar is divided into four equal slots with a lamp in the middle of each: a width
            // of 1.1 puts them at -0.4125, -0.1375, 0.1375 and 0.4125. Their faces are 2 mm ahead
            // of the bar's front at z + 0.07.
            const float x = -w * 0.5f + w * (0.125f + 0.25f * static_cast<float>(k));
            b.quad({x - 0.09f, y - 0.04f, z + 0.072f}, {x + 0.09f, y - 0.04f, z + 0.072f},
                   {x + 0.09f, y + 0.04f, z + 0.072f}, {x - 0.09f, y + 0.04f, z + 0.072f}, col.headlight);
        }
    }
    if (sp.bullBar) {
        // The bar stands 16 cm ahead of the nose, so it clears the bumper, whose front is 9 cm
        // ahead.
        const float z = zF + 0.16f, x = nose.hw * 0.55f, y1 = noseY + 0.08f;
        for (float s : {-1.0f, 1.0f})
            appendBar(b, {s * x, floorY + 0.02f, z}, {s * x, y1, z}, 0.07f, col.trim);
        appendBar(b, {-x, y1, z}, {x, y1, z}, 0.07f, col.trim);
        appendBar(b, {-x, floorY + 0.25f, z}, {x, floorY + 0.25f, z}, 0.07f, col.trim);
    }
    if (sp.exhausts)
        for (float s : {-1.0f, 1.0f})
            appendBar(b, {s * hw * 0.5f, floorY + 0.06f, zB + 0.15f},
                      {s * hw * 0.5f, floorY + 0.06f, zB - 0.12f}, 0.1f, col.rim);
    if (sp.roofRack && sp.top == VehicleBodySpec::Top::Closed) {
        for (float s : {-1.0f, 1.0f})
            appendBar(b, {s * ht * 0.85f, roofY + 0.06f, zRoofF - 0.1f},
                      {s * ht * 0.85f, roofY + 0.06f, zRoofB + 0.1f}, 0.05f, col.trim);
        for (float z : {zRoofF - 0.2f, zRoofB + 0.2f})
            appendBar(b, {-ht * 0.85f, roofY + 0.06f, z}, {ht * 0.85f, roofY + 0.06f, z}, 0.05f, col.trim);
    }
    if (sp.underbody) {
        // The frame reaches at least 5 cm below the floor, or down to 0.7 r where that is lower.
        // With floorY = 0.5 and r = 0.5 it fills the space from 0.35 to 0.5.
        const float y0 = std::min(r * 0.7f, floorY - 0.05f);
        b.box({0, (y0 + floorY) * 0.5f, 0}, {hw * 1.1f, floorY - y0, L * 0.72f}, col.trim);
        for (float z : axles)
            appendBar(b, {-sp.halfTrack, r, z}, {sp.halfTrack, r, z}, 0.12f, col.trim);
    }

    // ---- interior: seat, dashboard, steering wheel
    const float fit =
        hasCabin && sp.top == VehicleBodySpec::Top::Closed ? (roofY - 0.05f - seatY) / 0.88f : 1.0f;
    // The full-size figure's helmet tops out at 0.85 above the seat, so 0.88 leaves a little air.
    // A closed roof at 1.25 over a seat at 0.4 gives 0.8 / 0.88, about 0.91. Other tops use 1.
    const float s = std::clamp(fit, 0.55f, 1.0f);
    an.driverScale = s;
    an.seat = {seatX, seatY, seatZ};
    Vec3 wheelAt = an.seat + Vec3{0, 0.45f * s, 0.4f * s};
    // A seat far forward could put the wheel through the windscreen, so it is held 12 cm behind
    // the windscreen's foot. The hands are set from the limited position and so stay on the rim.
    wheelAt.z = std::min(wheelAt.z, zW - 0.12f);
    an.steeringWheel = wheelAt;
    an.handLeft = wheelAt + Vec3{-0.15f * s, 0.02f, -0.02f};
    an.handRight = wheelAt + Vec3{0.15f * s, 0.02f, -0.02f};
    an.pedals = an.seat + Vec3{0, 0.0f, 0.8f * s};
    // Set for every car, in the middle of the tail, whether or not pipes are drawn.
    an.exhaust = {0, floorY + 0.1f, zB - 0.1f};
    {
        // The wheel rim faces the driver: its plane leans back at about 60 degrees.
        const Vec3 u{1, 0, 0}, v = Vec3{0, 0.87f, -0.5f}.normalized();
        const float rr = 0.16f * s;
        // prev starts at angle 0 and k = 6 returns there, so six bars close the ring. They go
        // without caps because each end meets the next bar.
        Vec3 prev = wheelAt + u * rr;
        for (int k = 1; k <= 6; ++k) {
            const float a = 2.0f * kPi * static_cast<float>(k) / 6.0f;
            const Vec3 p = wheelAt + u * (std::cos(a) * rr) + v * (std::sin(a) * rr);
            appendBar(b, prev, p, 0.035f, col.trim, false);
            prev = p;
        }
        appendBar(b, wheelAt, wheelAt + Vec3{0, -0.12f, 0.3f}, 0.04f, col.trim, false);
        if (hasCabin) {
            b.box({0, beltY - 0.04f, zW - 0.12f}, {hb * 2 - 0.08f, 0.12f, 0.26f}, col.interior);
            b.box({seatX, seatY + 0.32f * s, seatZ - 0.2f * s}, {0.44f * s, 0.6f * s, 0.1f},
                  shade(col.interior, 1.4f));
        }
    }

    out.body = body;
    out.glass = glass;
    // One wheel mesh serves the whole car. It is built round its own origin, so each use has to be
    // moved to its wheelCentre.
    out.wheel = std::make_shared<MeshData>(buildWheelMesh(r, sp.wheelWidth, col.tyre, col.rim));
    return out;
}

} // namespace ht
