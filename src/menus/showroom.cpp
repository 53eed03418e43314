#include "menus/showroom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/render/atmosphere.h"
#include "platform/render/render.h"

namespace ht::showroom {

namespace {

constexpr Colour rgb(float r, float g, float b) {
    return {r, g, b, 1};
}
// A face that glows: drawn at its own colour whatever the light (lamps, windows, the sign).
constexpr Colour glow(Colour c) {
    return {c.r, c.g, c.b, 0};
}
Colour shade(Colour c, float k) {
    return {std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a};
}
Colour mix(Colour a, Colour b, float t) {
    t = clamp01(t);
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), a.a};
}
float smooth(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
float hash(int a, int b) {
    std::uint32_t h = static_cast<std::uint32_t>(a) * 73856093u ^ static_cast<std::uint32_t>(b) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

// The palette: calm greys and slate, so that the car on the turntable is the colour in the room.
constexpr Colour kFloor = rgb(0.30f, 0.31f, 0.34f);
constexpr Colour kGrout = rgb(0.19f, 0.2f, 0.22f);
constexpr Colour kSlate = rgb(0.2f, 0.22f, 0.28f);
constexpr Colour kWall = rgb(0.58f, 0.58f, 0.6f);
constexpr Colour kWallTop = rgb(0.36f, 0.38f, 0.43f);
constexpr Colour kCeiling = rgb(0.2f, 0.21f, 0.25f);
constexpr Colour kSteel = rgb(0.34f, 0.36f, 0.41f);
constexpr Colour kBright = rgb(0.7f, 0.72f, 0.76f); // polished metal
constexpr Colour kDoor = rgb(0.55f, 0.58f, 0.62f);
constexpr Colour kStripe = rgb(0.82f, 0.64f, 0.2f);
constexpr Colour kBlack = rgb(0.08f, 0.08f, 0.09f);
constexpr Colour kRubber = rgb(0.1f, 0.1f, 0.11f);
constexpr Colour kWood = rgb(0.6f, 0.42f, 0.25f);
constexpr Colour kBoard = rgb(0.64f, 0.54f, 0.4f);
constexpr Colour kRed = rgb(0.75f, 0.14f, 0.12f);
constexpr Colour kBlue = rgb(0.16f, 0.34f, 0.68f);
constexpr Colour kCard = rgb(0.62f, 0.48f, 0.32f);
constexpr Colour kLampLight = rgb(0.97f, 0.98f, 1.0f);
constexpr Colour kLamp = glow(kLampLight);
constexpr Colour kLed = glow(rgb(0.5f, 0.84f, 0.98f));
constexpr Colour kSign = rgb(0.1f, 0.13f, 0.24f);

constexpr float F = kFloorY;

// Appends a quad a-b-c-d with a colour of its own at each corner. The room is drawn without the
// shadow lookup, and there the colours blend across a face: its soft light is painted this way.
void shadedQuad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Colour ca, Colour cb, Colour cc, Colour cd) {
    const Vec3 n = cross(b - a, c - a).normalized();
    if (n.lengthSq() < 0.5f) return;
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    for (const Vec3& p : {a, b, c, d}) {
        m.positions.push_back(p);
        m.normals.push_back(n);
    }
    m.colours.insert(m.colours.end(), {ca, cb, cc, cd});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// The rectangle o + u*s + v*t (s, t from 0 to 1) as nu by nv shaded quads, `paint(point)` giving
// the colour at each corner.
template <class Paint> void shadedRect(MeshData& m, Vec3 o, Vec3 u, Vec3 v, int nu, int nv, Paint paint) {
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const float s0 = static_cast<float>(i) / static_cast<float>(nu),
                        s1 = static_cast<float>(i + 1) / static_cast<float>(nu);
            const float t0 = static_cast<float>(j) / static_cast<float>(nv),
                        t1 = static_cast<float>(j + 1) / static_cast<float>(nv);
            const Vec3 a = o + u * s0 + v * t0, b = o + u * s1 + v * t0, c = o + u * s1 + v * t1,
                       d = o + u * s0 + v * t1;
            shadedQuad(m, a, b, c, d, paint(a), paint(b), paint(c), paint(d));
        }
}

// How much of the room's light reaches a point: a pool round the turntable from the rig above
// it, darker into the corners and down at the skirting.
float roomLight(Vec3 p) {
    const float pool = 0.3f * std::exp(-(p.x * p.x + p.z * p.z) / 45.0f);
    const float dx = kHalfWidth - std::fabs(p.x), dz = std::min(kBackZ - p.z, p.z - kFrontZ);
    const float corners = (0.8f + 0.2f * smooth(0, 6, dx)) * (0.8f + 0.2f * smooth(0, 6, dz));
    return (0.9f + pool) * corners;
}
float wallLight(Vec3 p) {
    const float h = p.y - F;
    return roomLight(p) * (0.82f + 0.22f * smooth(0, 2.5f, h) - 0.12f * smooth(6.5f, kCeilingY - F, h));
}

float tileShade(float x, float z, int& ix, int& iz) {
    ix = static_cast<int>(std::floor((x + kHalfWidth) / 2.0f));
    iz = static_cast<int>(std::floor((z - kFrontZ) / 2.0f));
    return ((ix + iz) % 2 ? 0.93f : 1.0f) * (0.985f + 0.03f * hash(ix, iz));
}
Colour floorColour(Vec3 p) {
    int ix = 0, iz = 0;
    return shade(kFloor, tileShade(p.x, p.z, ix, iz) * roomLight(p));
}

// Where the hall lights hang: two rows along the room.
constexpr float kLampX[] = {-7.5f, 7.5f};
constexpr float kLampZ[] = {-10.0f, -4.5f, 1.5f, 7.5f, 13.0f};

class RoomBuilder {
public:
    explicit RoomBuilder(MeshData& m) : m_(m), b_(m) {}

    // Front to back in the buffer, so what stands before a wall hides it in one draw.
    void build() {
        lamps();
        rig();
        backWall();
        toolWall();
        tyresAndDrums();
        frontWall();
        floorDetails();
        walls();
        floor();
        ceiling();
    }

private:
    MeshData& m_;
    MeshBuilder b_;

    // A strip light `length` long along x at the builder's origin: a steel channel open below,
    // the lit diffuser set up inside it between two polished lips and end caps. From below and
    // at a slant it reads as a lamp in its housing, not as a bare white bar.
    void stripLight(float length) {
        b_.box({0, 0.1f, 0}, {length, 0.16f, 0.36f}, kSteel);
        for (float s : {-1.0f, 1.0f}) {
            b_.box({0, -0.02f, s * 0.16f}, {length, 0.1f, 0.04f}, kBright);
            b_.box({s * (length * 0.5f - 0.02f), -0.02f, 0}, {0.04f, 0.1f, 0.28f}, kBright);
        }
        b_.box({0, 0.005f, 0}, {length - 0.08f, 0.03f, 0.28f}, kLamp);
    }

    // The hall lights: high-bay pendants, each a steel shade opening downwards round a glowing
    // lens, hung on a cable from the roof. Round and solid, they read as lamps from any side the
    // camera turns to and when the top of the picture cuts through one.
    void pendant(float x, float z) {
        constexpr int sides = 10;
        const float y0 = kLampsY, height = 0.42f, rBottom = 0.5f, rTop = 0.2f;
        auto ring = [&](float r, float y, int i) {
            const float a = 2 * kPi * static_cast<float>(i % sides) / sides;
            return Vec3{x + r * std::cos(a), y, z + r * std::sin(a)};
        };
        std::vector<Vec3> lens;
        for (int i = 0; i < sides; ++i) {
            const Vec3 a = ring(rBottom, y0, i), b = ring(rBottom, y0, i + 1),
                       c = ring(rTop, y0 + height, i + 1), d = ring(rTop, y0 + height, i);
            b_.quad(a, d, c, b, kSteel);                   // the shade's outside
            b_.quad(a, b, c, d, shade(kLampLight, 0.72f)); // its lit reflector inside
            lens.push_back(ring(rBottom * 0.86f, y0 + 0.08f, i));
        }
        b_.polygon(lens, kLamp); // faces down
        b_.cylinderY({x, y0 + height + 0.08f, z}, 0.12f, 0.16f, 8, kSlate, kSlate);
        const float top = y0 + height + 0.16f;
        b_.box({x, (top + kCeilingY) * 0.5f, z}, {0.025f, kCeilingY - top, 0.025f}, kBlack);
    }

    void lamps() {
        for (float x : kLampX)
            for (float z : kLampZ)
                pendant(x, z);
    }

    // A square frame of strip lights over the turntable, the room's key light: four lamps
    // between corner blocks, hung on cables from the roof.
    void rig() {
        const float y = kRigY, h = kRigHalf, corner = 0.5f;
        for (int side = 0; side < 4; ++side) {
            const Quat turn = Quat::angleAxis(90.0f * static_cast<float>(side), {0, 1, 0});
            b_.setTransform(turn * Vec3{0, y, h}, turn);
            stripLight(2 * h - corner);
            b_.setTransform({0, y, 0}, turn);
            b_.box({h, 0.04f, h}, {corner, 0.26f, corner}, kSlate);
            b_.box({h, (kCeilingY - y) * 0.5f, h}, {0.03f, kCeilingY - y, 0.03f}, kBlack);
        }
        b_.resetTransform();
    }

    // A roller door of ribbed slats in the wall at z, 2w wide from the floor to top, standing
    // out into the room (inward = -1 or +1 along z); each slat is a shallow ridge that catches
    // the light on its upper half.
    void rollerDoor(float z, float inward, float w, float top, int slats, float light) {
        const float sh = (top - F) / static_cast<float>(slats);
        const float lip = z + inward * 0.04f, ridge = z + inward * 0.08f;
        for (int i = 0; i < slats; ++i) {
            const float y0 = F + sh * static_cast<float>(i), y1 = y0 + sh, ym = (y0 + y1) * 0.5f;
            const Colour c = shade(kDoor, wallLight({0, ym, z}) * light);
            b_.quad({-w, y0, lip}, {w, y0, lip}, {w, ym, ridge}, {-w, ym, ridge}, shade(c, 0.9f));
            b_.quad({-w, ym, ridge}, {w, ym, ridge}, {w, y1, lip}, {-w, y1, lip}, c);
        }
    }

    // A roller door under the racing banner, clerestory windows either side.
    void backWall() {
        const float z = kBackZ;
        // The door, a touch brighter than the wall it stands in.
        const float w = 3.6f, top = F + 4.4f;
        rollerDoor(z, -1.0f, w, top, 19, 1.05f);
        b_.box({0, F + 0.06f, z - 0.1f}, {2 * w, 0.12f, 0.06f}, kSlate);
        for (float side : {-1.0f, 1.0f}) {
            b_.box({side * (w + 0.16f), F + 2.3f, z - 0.13f}, {0.32f, 4.6f, 0.26f}, kSlate);
            // Striped bollards guard the door's posts.
            for (int k = 0; k < 6; ++k)
                b_.cylinderY({side * (w + 0.75f), F + 0.09f + 0.18f * static_cast<float>(k), z - 0.7f}, 0.15f,
                             0.18f, 10, k % 2 ? kBlack : kStripe, kStripe);
        }
        b_.box({0, top + 0.35f, z - 0.3f}, {2 * w + 0.7f, 0.7f, 0.6f}, shade(kSlate, 1.3f));
        banner(z - 0.12f);
        // Clerestory windows: daylight in frosted panes, brighter at the top.
        for (float side : {-1.0f, 1.0f})
            for (int k = 0; k < 3; ++k) {
                const float cx = side * (6.0f + 2.6f * static_cast<float>(k));
                const float y0 = F + 5.6f, y1 = F + 7.2f, hw = 1.1f;
                for (int row = 0; row < 2; ++row) {
                    const float a = y0 + (y1 - y0) * 0.5f * static_cast<float>(row) + 0.04f,
                                b = y0 + (y1 - y0) * 0.5f * static_cast<float>(row + 1) - 0.04f;
                    auto sky = [&](float y) {
                        return glow(mix(rgb(0.78f, 0.84f, 0.9f), rgb(0.58f, 0.72f, 0.88f), (y - y0) / 2));
                    };
                    const Colour lo = sky(a), hi = sky(b);
                    shadedQuad(m_, {cx - hw, a, z - 0.03f}, {cx + hw, a, z - 0.03f}, {cx + hw, b, z - 0.03f},
                               {cx - hw, b, z - 0.03f}, lo, lo, hi, hi);
                }
                b_.box({cx, (y0 + y1) * 0.5f, z - 0.015f}, {2 * hw + 0.2f, y1 - y0 + 0.2f, 0.02f}, kSlate);
                b_.box({cx, y0 - 0.12f, z - 0.1f}, {2 * hw + 0.3f, 0.08f, 0.2f}, shade(kSlate, 1.3f));
            }
        // Columns between the bays.
        for (float x : {-9.0f, 9.0f, -kHalfWidth + 0.3f, kHalfWidth - 0.3f})
            b_.box({x, (F + kCeilingY) * 0.5f, z - 0.25f}, {0.55f, kCeilingY - F, 0.5f}, kSteel);
    }

    // The lit sign over the door: a chequered band under the game's emblem, a ramp with a car's
    // arc leaping off it.
    void banner(float z) {
        const float cy = F + 6.1f, hw = 4.6f, hh = 0.75f;
        b_.box({0, cy, z}, {2 * hw + 0.3f, 2 * hh + 0.3f, 0.1f}, kBlack);
        const float fz = z - 0.06f;
        b_.quad({-hw, cy - hh, fz}, {hw, cy - hh, fz}, {hw, cy + hh, fz}, {-hw, cy + hh, fz}, kSign);
        const float s = 0.25f, fz2 = fz - 0.01f;
        const int n = static_cast<int>(2 * hw / s);
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < n; ++i) {
                const float x0 = -hw + s * static_cast<float>(i), y0 = cy - hh + s * static_cast<float>(row);
                const Colour c =
                    (i + row) % 2 ? glow(rgb(0.92f, 0.93f, 0.95f)) : glow(rgb(0.1f, 0.1f, 0.12f));
                b_.quad({x0, y0, fz2}, {x0 + s, y0, fz2}, {x0 + s, y0 + s, fz2}, {x0, y0 + s, fz2}, c);
            }
        // The emblem: speed lines, the ramp and the arc.
        const Colour gold = glow(rgb(1.0f, 0.78f, 0.22f)), orange = glow(rgb(0.98f, 0.5f, 0.18f));
        const float base = cy - hh + 2 * s + 0.12f;
        b_.triangle({-0.9f, base, fz2}, {0.5f, base, fz2}, {0.5f, base + 0.6f, fz2}, gold);
        for (int k = 0; k < 3; ++k) {
            const float y = base + 0.12f + 0.17f * static_cast<float>(k),
                        x1 = -1.2f - 0.25f * static_cast<float>(k);
            b_.quad({x1 - 1.6f, y, fz2}, {x1, y, fz2}, {x1 + 0.1f, y + 0.08f, fz2},
                    {x1 - 1.5f, y + 0.08f, fz2}, orange);
        }
        for (int k = 0; k < 7; ++k) {
            const float t = static_cast<float>(k) / 6.0f;
            const float x = 0.7f + 2.6f * t, y = base + 0.66f + 0.3f * std::sin(t * kPi) - 0.5f * t;
            const float r = 0.06f + 0.02f * static_cast<float>(k == 3);
            b_.quad({x - r, y - r, fz2}, {x + r, y - r, fz2}, {x + r, y + r, fz2}, {x - r, y + r, fz2},
                    glow(rgb(0.92f, 0.93f, 0.95f)));
        }
    }

    // The left wall: a pegboard of tools over a workbench, a red tool chest, a shelf rack.
    void toolWall() {
        const float x = -kHalfWidth;
        const float z0 = -1.0f, z1 = 6.0f, y0 = F + 1.45f, y1 = F + 3.75f;
        b_.box({x + 0.03f, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f}, {0.04f, y1 - y0, z1 - z0}, kBoard);
        b_.box({x + 0.02f, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f}, {0.02f, y1 - y0 + 0.14f, z1 - z0 + 0.14f},
               kBlack);
        const float fx = x + 0.07f;
        const Colour handles[] = {kRed, rgb(0.95f, 0.72f, 0.15f), kBlue, rgb(0.2f, 0.6f, 0.3f)};
        int n = 0;
        for (float z = z0 + 0.4f; z < z1 - 0.3f; z += 0.42f, ++n) {
            // Upper row: spanners, longest at the middle of the board.
            const float len = 0.32f + 0.2f * std::sin(kPi * (z - z0) / (z1 - z0));
            const float uy = y1 - 0.25f - len * 0.5f;
            b_.box({fx, uy, z}, {0.02f, len, 0.045f}, kBright);
            b_.box({fx, uy + len * 0.5f, z}, {0.025f, 0.09f, 0.12f}, kBright);
            b_.box({fx, uy - len * 0.5f, z}, {0.025f, 0.07f, 0.08f}, kBright);
            // Lower row: hammers and screwdrivers in turn.
            const float ly = y0 + 0.55f;
            if (n % 3 == 0) {
                b_.box({fx, ly, z}, {0.03f, 0.48f, 0.05f}, kWood);
                b_.box({fx, ly + 0.26f, z}, {0.05f, 0.08f, 0.22f}, shade(kSteel, 0.8f));
            } else {
                b_.box({fx, ly + 0.1f, z}, {0.04f, 0.16f, 0.05f}, handles[n % 4]);
                b_.box({fx, ly - 0.08f, z}, {0.015f, 0.22f, 0.015f}, kBright);
            }
        }
        // A coil of air hose.
        b_.setTransform({fx, F + 2.6f, z1 + 0.7f}, Quat::angleAxis(90, {0, 0, 1}));
        b_.cylinderY({}, 0.34f, 0.08f, 14, rgb(0.9f, 0.42f, 0.12f), rgb(0.9f, 0.42f, 0.12f));
        b_.cylinderY({0, 0.02f, 0}, 0.2f, 0.1f, 12, kWall, shade(kWall, 0.8f));
        b_.resetTransform();
        // The workbench.
        const float bx = x + 0.5f, bz = (z0 + z1) * 0.5f, len = z1 - z0 + 0.4f;
        b_.box({bx, F + 0.92f, bz}, {0.9f, 0.07f, len}, kWood);
        b_.box({bx + 0.46f, F + 0.8f, bz}, {0.04f, 0.2f, len}, kSlate);
        b_.box({bx, F + 0.28f, bz}, {0.82f, 0.04f, len - 0.2f}, kSteel);
        for (float dz : {-0.5f, 0.0f, 0.5f})
            for (float dx : {-0.38f, 0.38f})
                b_.box({bx + dx, F + 0.45f, bz + dz * (len - 0.2f)}, {0.06f, 0.9f, 0.06f}, kSteel);
        b_.box({bx + 0.2f, F + 1.05f, z0 + 0.6f}, {0.2f, 0.18f, 0.3f}, kBlue); // the vice
        b_.box({bx + 0.2f, F + 1.16f, z0 + 0.6f}, {0.06f, 0.06f, 0.45f}, kBright);
        for (int k = 0; k < 3; ++k)
            b_.cylinderY({bx - 0.15f, F + 1.04f, z1 - 0.6f - 0.22f * static_cast<float>(k)}, 0.08f, 0.17f, 8,
                         handles[k], shade(handles[k], 0.8f));
        b_.box({bx, F + 0.42f, bz - 1.5f}, {0.5f, 0.24f, 0.8f}, kRed);
        b_.box({bx, F + 0.42f, bz + 1.2f}, {0.6f, 0.24f, 1.2f}, kCard);
        // The red tool chest, its drawers facing the room.
        const float cx = x + 0.45f, cz = z1 + 2.1f;
        b_.box({cx, F + 0.56f, cz}, {0.65f, 0.92f, 1.3f}, kRed);
        b_.box({cx, F + 1.3f, cz}, {0.6f, 0.52f, 1.24f}, kRed);
        b_.box({cx, F + 1.58f, cz}, {0.62f, 0.05f, 1.26f}, shade(kRed, 0.7f));
        for (int k = 0; k < 7; ++k) {
            const float y = F + 0.2f + 0.21f * static_cast<float>(k) + (k > 3 ? 0.1f : 0.0f);
            b_.box({cx + 0.33f, y, cz}, {0.01f, 0.012f, 1.22f}, shade(kRed, 0.45f));
            b_.box({cx + 0.345f, y + 0.1f, cz}, {0.025f, 0.025f, 0.8f}, kBright);
        }
        for (float dz : {-0.55f, 0.55f})
            b_.box({cx, F + 0.05f, cz + dz}, {0.5f, 0.1f, 0.1f}, kBlack);
        // A shelf rack of parts boxes.
        shelfRack(x + 0.4f, -7.0f, 1.0f);
    }

    void shelfRack(float cx, float cz, float side) {
        const float len = 4.0f, depth = 0.6f, h = 3.2f;
        for (float dz : {-0.5f, 0.5f})
            for (float dx : {-0.5f, 0.5f})
                b_.box({cx + dx * depth, F + h * 0.5f, cz + dz * len}, {0.06f, h, 0.06f}, kStripe);
        for (int k = 0; k < 4; ++k) {
            const float y = F + 0.15f + 1.0f * static_cast<float>(k);
            b_.box({cx, y, cz}, {depth, 0.05f, len}, kSteel);
            if (k == 3) break;
            float z = cz - len * 0.5f + 0.15f;
            int i = 0;
            while (true) {
                const float w = 0.5f + 0.4f * hash(k, i), bh = 0.35f + 0.3f * hash(i, k + 7);
                if (z + w > cz + len * 0.5f - 0.1f) break;
                const Colour c = hash(k * 11, i) > 0.75f ? kBlue : shade(kCard, 0.85f + 0.3f * hash(i, k));
                b_.box({cx + side * 0.02f, y + 0.025f + bh * 0.5f, z + w * 0.5f}, {depth - 0.1f, bh, w}, c);
                z += w + 0.08f;
                ++i;
            }
        }
    }

    // A tyre lying flat at c: the tread, and the bright rim inside it.
    void tyre(Vec3 c) {
        b_.cylinderY(c, 0.38f, 0.25f, 14, kRubber, kRubber);
        b_.cylinderY(c + Vec3{0, 0.005f, 0}, 0.22f, 0.25f, 12, kRubber, kBright);
    }

    // The right wall: tyre stacks, oil drums, the chequered flag, another rack.
    void tyresAndDrums() {
        const float x = kHalfWidth - 0.6f;
        const int counts[] = {4, 3, 5, 2, 4};
        const float zs[] = {0.6f, 1.42f, 2.24f, 4.2f, 5.0f};
        for (int s = 0; s < 5; ++s)
            for (int k = 0; k < counts[s]; ++k) {
                const float jitter = 0.05f * (hash(s, k) - 0.5f);
                const Vec3 c{x + jitter, F + 0.13f + 0.26f * static_cast<float>(k), zs[s] + jitter};
                tyre(c);
            }
        // A tyre leaning on the stack.
        b_.setTransform({x - 0.3f, F + 0.36f, 3.25f}, Quat::euler(0, 10, 78));
        tyre({});
        b_.resetTransform();
        const Colour drums[] = {kBlue, kRed, kBlue, rgb(0.2f, 0.55f, 0.32f)};
        const Vec3 at[] = {{x, 0, -3.2f}, {x, 0, -2.5f}, {x - 0.65f, 0, -2.9f}, {x, 0, -1.8f}};
        for (int k = 0; k < 4; ++k) {
            const Vec3 c{at[k].x, F + 0.45f, at[k].z};
            b_.cylinderY(c, 0.3f, 0.9f, 12, drums[k], shade(drums[k], 1.25f));
            for (float dy : {-0.2f, 0.2f})
                b_.cylinderY(c + Vec3{0, dy, 0}, 0.315f, 0.04f, 12, shade(drums[k], 0.75f),
                             shade(drums[k], 0.75f));
        }
        // The chequered flag on its pole, waving a little.
        const Vec3 pole{x - 0.1f, F, 9.0f};
        b_.cylinderY(pole + Vec3{0, 2.0f, 0}, 0.04f, 4.0f, 8, kBright, kBright);
        b_.cylinderY(pole + Vec3{0, 0.04f, 0}, 0.3f, 0.08f, 10, kSlate, kSlate);
        const int cols = 8, rows = 5;
        const float cw = 0.22f, top = F + 3.9f;
        auto flagAt = [&](int i, int j) {
            const float t = static_cast<float>(i) / static_cast<float>(cols);
            return Vec3{pole.x - 0.12f * std::sin(t * 5.0f) * t - 0.05f,
                        top - cw * static_cast<float>(j) - 0.1f * t, pole.z + cw * static_cast<float>(i)};
        };
        for (int i = 0; i < cols; ++i)
            for (int j = 0; j < rows; ++j)
                b_.quad(flagAt(i, j), flagAt(i + 1, j), flagAt(i + 1, j + 1), flagAt(i, j + 1),
                        (i + j) % 2 ? kBlack : rgb(0.92f, 0.92f, 0.94f));
        // A fire extinguisher by the door.
        b_.cylinderY({x + 0.35f, F + 1.3f, -6.5f}, 0.09f, 0.5f, 8, kRed, shade(kRed, 0.8f));
        b_.box({x + 0.35f, F + 1.6f, -6.5f}, {0.06f, 0.1f, 0.12f}, kBlack);
        shelfRack(x + 0.2f, -10.5f, -1.0f);
    }

    // Behind the camera as the garage opens: the wide way out, a side door and its lit sign.
    void frontWall() {
        const float z = kFrontZ;
        const float w = 4.2f, top = F + 5.0f;
        rollerDoor(z, 1.0f, w, top, 22, 1.0f);
        for (float side : {-1.0f, 1.0f})
            b_.box({side * (w + 0.16f), F + 2.6f, z + 0.13f}, {0.32f, 5.2f, 0.26f}, kSlate);
        b_.box({0, top + 0.35f, z + 0.3f}, {2 * w + 0.7f, 0.7f, 0.6f}, shade(kSlate, 1.3f));
        // The side door, its little window lit by the day outside.
        const float dx = 9.0f;
        b_.box({dx, F + 1.1f, z + 0.04f}, {1.2f, 2.2f, 0.06f}, shade(kBlue, 0.8f));
        b_.box({dx, F + 1.1f, z + 0.02f}, {1.4f, 2.35f, 0.04f}, kSlate);
        b_.box({dx, F + 1.6f, z + 0.08f}, {0.5f, 0.5f, 0.02f}, glow(rgb(0.78f, 0.85f, 0.92f)));
        b_.box({dx - 0.4f, F + 1.05f, z + 0.1f}, {0.12f, 0.04f, 0.06f}, kBright);
        b_.box({dx, F + 2.55f, z + 0.08f}, {0.6f, 0.22f, 0.06f}, glow(rgb(0.2f, 0.85f, 0.4f)));
        for (float x : {-9.0f - 3.0f, -6.0f, 6.0f, 12.0f})
            b_.box({x, (F + kCeilingY) * 0.5f, z + 0.25f}, {0.55f, kCeilingY - F, 0.5f}, kSteel);
    }

    // On the floor: the dark apron round the turntable and the glow its edge throws, the safety
    // lines along the walls, the hall lights mirrored in the polished tiles.
    void floorDetails() {
        const float y = F + 0.004f;
        const int n = 48;
        for (int i = 0; i < n; ++i) {
            const float a0 = 2 * kPi * static_cast<float>(i) / n,
                        a1 = 2 * kPi * static_cast<float>(i + 1) / n;
            const Vec3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)};
            const float r0 = kPlinthRadius, r1 = kPlinthRadius + 0.7f;
            const Colour in = mix(rgb(0.2f, 0.23f, 0.28f), rgb(0.45f, 0.85f, 1.0f), 0.22f);
            const Colour out = shade(floorColour(d0 * r1), 0.92f);
            shadedQuad(m_, d0 * r0 + Vec3{0, y, 0}, d1 * r0 + Vec3{0, y, 0}, d1 * r1 + Vec3{0, y, 0},
                       d0 * r1 + Vec3{0, y, 0}, in, in, shade(floorColour(d1 * r1), 0.92f), out);
        }
        // Safety lines a metre and a half from the walls, broken at the doors.
        const float inset = 1.5f, lw = 0.1f, ly = F + 0.003f;
        const float xs = kHalfWidth - inset, zb = kBackZ - inset, zf = kFrontZ + inset;
        auto line = [&](Vec3 a, Vec3 b) {
            const Vec3 d = (b - a).normalized(), side = cross(d, {0, 1, 0}) * (lw * 0.5f);
            b_.quad(a - side, b - side, b + side, a + side, shade(kStripe, 0.85f));
        };
        for (float s : {-1.0f, 1.0f}) {
            line({s * xs, ly, zf}, {s * xs, ly, zb});
            line({s * xs, ly, zb}, {s * 4.6f, ly, zb});
            line({s * xs, ly, zf}, {s * 5.2f, ly, zf});
        }
        // The hall lights' reflections: soft streaks, brightest on their middle line.
        for (float lx : kLampX)
            for (float lz : kLampZ) {
                const int rows = 6;
                const float hl = 1.2f, hw = 0.45f, ry = F + 0.002f;
                for (int r = 0; r < rows; ++r) {
                    const float za = lz - hl + 2 * hl * static_cast<float>(r) / rows,
                                zb2 = lz - hl + 2 * hl * static_cast<float>(r + 1) / rows;
                    auto mid = [&](float z) {
                        const float t = std::fabs(z - lz) / hl;
                        return mix(floorColour({lx, 0, z}), kLampLight, 0.28f * (1 - t * t));
                    };
                    for (float s : {-1.0f, 1.0f}) {
                        const Vec3 a{lx, ry, za}, b{lx, ry, zb2}, c{lx + s * hw, ry, zb2},
                            d{lx + s * hw, ry, za};
                        shadedQuad(m_, a, b, c, d, mid(za), mid(zb2), floorColour(c), floorColour(d));
                    }
                }
            }
    }

    // Two-tone walls: a slate dado with a stripe, light panels above, a darker band at the top.
    void walls() {
        struct Wall {
            Vec3 origin, along;
            float length;
        };
        const float W = kHalfWidth, L = kBackZ - kFrontZ;
        const Wall list[] = {{{-W, F, kBackZ}, {1, 0, 0}, 2 * W},
                             {{W, F, kFrontZ}, {-1, 0, 0}, 2 * W},
                             {{-W, F, kFrontZ}, {0, 0, 1}, L},
                             {{W, F, kBackZ}, {0, 0, -1}, L}};
        const float H = kCeilingY - F;
        struct Band {
            float from, to;
            Colour colour;
            int rows;
        };
        const Band bands[] = {{0.0f, 0.14f, shade(kSlate, 0.6f), 1},
                              {0.14f, 1.3f, kSlate, 1},
                              {1.3f, 1.38f, kStripe, 1},
                              {1.38f, 6.0f, kWall, 3},
                              {6.0f, H, kWallTop, 2}};
        for (const Wall& w : list) {
            const int cells = static_cast<int>(w.length / 2.0f);
            for (const Band& b : bands) {
                const Colour c = b.colour;
                shadedRect(m_, w.origin + Vec3{0, b.from, 0}, w.along * w.length, {0, b.to - b.from, 0},
                           cells, b.rows, [&](Vec3 p) { return shade(c, wallLight(p)); });
            }
        }
    }

    void floor() {
        const float g = 0.025f; // half the grout line
        for (float x = -kHalfWidth; x < kHalfWidth - 0.01f; x += 2.0f)
            for (float z = kFrontZ; z < kBackZ - 0.01f; z += 2.0f) {
                const float x0 = x + g, x1 = std::min(x + 2, kHalfWidth) - g, z0 = z + g,
                            z1 = std::min(z + 2, kBackZ) - g;
                // Tiles the turntable stands on wholly are never seen.
                const float farX = std::max(std::fabs(x0), std::fabs(x1)),
                            farZ = std::max(std::fabs(z0), std::fabs(z1));
                if (std::hypot(farX, farZ) < kPlinthRadius - 0.05f) continue;
                int ix = 0, iz = 0;
                const float k = tileShade(x + 1, z + 1, ix, iz);
                auto at = [&](float px, float pz) { return shade(kFloor, k * roomLight({px, 0, pz})); };
                shadedQuad(m_, {x0, F, z0}, {x1, F, z0}, {x1, F, z1}, {x0, F, z1}, at(x0, z0), at(x1, z0),
                           at(x1, z1), at(x0, z1));
            }
        // The grout lines between them, as strips: a plane under the tiles would be drawn twice.
        for (float x = -kHalfWidth; x <= kHalfWidth + 0.01f; x += 2.0f)
            b_.quad({x - g, F, kFrontZ}, {x + g, F, kFrontZ}, {x + g, F, kBackZ}, {x - g, F, kBackZ}, kGrout);
        for (float z = kFrontZ; z <= kBackZ + 0.01f; z += 2.0f)
            b_.quad({-kHalfWidth, F, z - g}, {kHalfWidth, F, z - g}, {kHalfWidth, F, z + g},
                    {-kHalfWidth, F, z + g}, kGrout);
    }

    void ceiling() {
        // Beams across the room, then the roof between them, lighter over the rig.
        for (float z = kFrontZ + 3.0f; z < kBackZ; z += 6.0f)
            b_.box({0, kCeilingY - 0.3f, z}, {2 * kHalfWidth, 0.6f, 0.35f}, kSteel);
        shadedRect(m_, {-kHalfWidth, kCeilingY, kFrontZ}, {2 * kHalfWidth, 0, 0}, {0, 0, kBackZ - kFrontZ}, 7,
                   8, [](Vec3 p) {
                       return shade(kCeiling, 0.75f + 0.45f * std::exp(-(p.x * p.x + p.z * p.z) / 60.0f));
                   });
    }
};

// The turntable: a dark plinth with a lit channel and a glowing band round its side, and a
// deck of steel plates with a bright bevelled rim, its top at y = 0.
MeshData makeTurntable() {
    MeshData m;
    MeshBuilder b(m);
    const int n = 48;
    const Colour graphite = rgb(0.13f, 0.14f, 0.17f);
    auto dir = [&](int i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        return Vec3{std::cos(a), 0, std::sin(a)};
    };
    auto at = [](Vec3 d, float r, float y) { return d * r + Vec3{0, y, 0}; };
    const float hub = 0.6f, groove = 2.7f, bevel = kDeckRadius - 0.07f;
    for (int i = 0; i < n; ++i) {
        const Vec3 d0 = dir(i), d1 = dir(i + 1);
        // One segment of a ring from radius r0 at height y0 to radius r1 at height y1.
        auto ring = [&](float r0, float y0, float r1, float y1, Colour c) {
            b.quad(at(d0, r0, y0), at(d1, r0, y0), at(d1, r1, y1), at(d0, r1, y1), c);
        };
        // Deck plates, two segments each, in two shades.
        const Colour plate = (i / 2) % 2 ? rgb(0.33f, 0.34f, 0.38f) : rgb(0.3f, 0.31f, 0.35f);
        b.triangle(at(d0, 0, 0), at(d1, hub, 0), at(d0, hub, 0), rgb(0.22f, 0.23f, 0.27f));
        ring(hub, 0, groove - 0.04f, 0, plate);
        ring(groove - 0.04f, 0, groove + 0.04f, 0, rgb(0.16f, 0.17f, 0.2f));
        ring(groove + 0.04f, 0, bevel, 0, plate);
        // The bright bevel and the rim's side.
        ring(bevel, 0, kDeckRadius, -0.04f, rgb(0.72f, 0.74f, 0.78f));
        ring(kDeckRadius, -0.04f, kDeckRadius, -0.1f, rgb(0.46f, 0.48f, 0.53f));
        // The plinth: its top with the lit channel, its side with the glowing band.
        const float py = -0.1f, c0 = 3.66f, c1 = 3.73f;
        ring(kDeckRadius, py, c0, py, graphite);
        ring(c0, py, c1, py, kLed);
        ring(c1, py, kPlinthRadius, py, graphite);
        const float band0 = F + 0.045f, band1 = F + 0.075f;
        ring(kPlinthRadius, py, kPlinthRadius, band1, shade(graphite, 1.2f));
        ring(kPlinthRadius, band1, kPlinthRadius, band0, kLed);
        ring(kPlinthRadius, band0, kPlinthRadius, F, graphite);
    }
    return m;
}

// A unit patch, a rounded square 2 across, dark in the middle and fading to nothing at its rim.
// Seen through, its alpha blends across each face (the edge keeps a trace of alpha: none at all
// would mark a glowing face).
MeshData makeContactPatch() {
    MeshData m;
    const int n = 32;
    const float radii[] = {0.0f, 0.62f, 0.82f, 1.0f};
    const float alphas[] = {1.0f, 0.85f, 0.4f, 0.005f};
    auto at = [&](int i, float r) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        const float c = std::cos(a), s = std::sin(a);
        // A superellipse: square shoulders for a car's footprint, round corners.
        const float k = std::pow(std::pow(std::fabs(c), 4.0f) + std::pow(std::fabs(s), 4.0f), -0.25f);
        return Vec3{c * k * r, 0, s * k * r};
    };
    for (int ring = 0; ring + 1 < 4; ++ring)
        for (int i = 0; i < n; ++i) {
            const Colour in{0, 0, 0, alphas[ring]}, out{0, 0, 0, alphas[ring + 1]};
            shadedQuad(m, at(i, radii[ring]), at(i + 1, radii[ring]), at(i + 1, radii[ring + 1]),
                       at(i, radii[ring + 1]), in, in, out, out);
        }
    return m;
}

} // namespace

std::shared_ptr<const MeshData> roomMesh() {
    static const std::shared_ptr<const MeshData> mesh = [] {
        auto m = std::make_shared<MeshData>();
        RoomBuilder(*m).build();
        return m;
    }();
    return mesh;
}

std::shared_ptr<const MeshData> turntableMesh() {
    static const std::shared_ptr<const MeshData> mesh = std::make_shared<MeshData>(makeTurntable());
    return mesh;
}

GameObject& build(Engine& e) {
    GameObject& room = e.create("Showroom");
    auto& look = room.add<MeshLook>();
    look.mesh = roomMesh();
    look.castShadow = false;
    look.receiveShadow = false;
    look.drawOrder = 1; // after the car and the turntable, which hide much of it

    // Light from the rig above and in front: soft, a little warm, on the car's nose and flank.
    auto& air = room.add<Atmosphere>();
    air.sunDirection = {0.42f, 1.0f, -0.5f};
    air.sunColour = rgb(1.0f, 0.97f, 0.92f);
    air.sunStrength = 0.62f;
    air.ambientSky = rgb(0.86f, 0.89f, 0.96f);
    air.ambientGround = rgb(0.55f, 0.55f, 0.58f);
    air.ambientStrength = 0.62f;
    air.horizon = rgb(0.3f, 0.32f, 0.37f); // the ridge corners fade a little into it
    air.zenith = air.horizon;
    air.skyTint = 0;
    air.fogDistance = 75;
    air.sunDisc = false;
    air.clouds = 0;
    // No shadow map: the contact patches set the car and the driver down, and every face is
    // finished by its vertices (the cheapest way a software renderer fills the screen).
    air.shadowRange = 0;

    GameObject& turntable = e.create("Turntable");
    auto& deck = turntable.add<MeshLook>();
    deck.mesh = turntableMesh();
    deck.castShadow = false;
    return turntable;
}

void addContactShadow(Engine& e, GameObject& standing, float width, float length) {
    static const std::shared_ptr<const MeshData> patch = std::make_shared<MeshData>(makeContactPatch());
    GameObject& o = e.create("ContactShadow", &standing);
    auto& look = o.add<MeshLook>();
    look.mesh = patch;
    // The fade reaches a little past the footprint: the darkest part is about width x length.
    look.size = {width * 0.5f + 0.3f, 1, length * 0.5f + 0.35f};
    look.offset = {0, 0.008f, 0};
    look.colour = {0, 0, 0, 0.55f};
    look.castShadow = false;
    look.receiveShadow = false;
}

} // namespace ht::showroom
