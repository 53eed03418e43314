#include "gameplay/world/world_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gameplay/kit/kit_pieces.h"
#include "gameplay/level_file.h"
#include "gameplay/tags.h"
#include "gameplay/world/theme.h"
#include "platform/physics/collider.h"
#include "platform/render/atmosphere.h"
#include "platform/render/render.h"

namespace ht::world {

namespace {

// ---------------------------------------------------------------- small tools

// A seeded generator whose numbers are the same with every compiler and library.
struct Rng {
    // The whole state, so copying the struct copies the sequence still to come; buildScenery
    // relies on this to make a building twice alike.
    std::uint64_t s;
    // The multiplication spreads neighbouring seeds apart and the added constant keeps seed 0 from
    // starting at state 0. Unsigned arithmetic wraps by definition, so overflow here is intended.
    explicit Rng(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    // Moves the state on by a fixed step, then scrambles a copy of it; the state itself is never
    // scrambled.
    std::uint64_t bits() {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 24 bits, which a float holds exactly, so the result runs from 0 to just under
    // 1 and is never rounded up to 1.
    float unit() { return static_cast<float>(bits() >> 40) / static_cast<float>(1ull << 24); }
    // Takes one roll per call, whatever the limits.
    float range(float a, float b) { return a + (b - a) * unit(); }
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(bits() % static_cast<std::uint64_t>(n)); }
};

// A repeatable value for a grid point, with no state, so the land can be asked for in any order.
// The casts make negative coordinates wrap as unsigned numbers, where a signed product could
// overflow. Unlike Rng::unit, both 0 and 1 can come out.
float hashAt(int x, int z, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(z) * 668265263u + seed * 144269u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// Eases from 0 to 1 with no slope at either end, so joined pieces show no crease: 0.25 gives
// 0.0625 * 2.5 = 0.156. It does not clamp, so t has to be within 0..1 already.
float smooth(float t) {
    return t * t * (3 - 2 * t);
}
// The two limits have to differ, as their difference is the divisor. From 45 to 105, x = 60 is a
// quarter of the way and gives 0.156.
float smoothstep(float a, float b, float x) {
    return smooth(clamp01((x - a) / (b - a)));
}

// Value noise in 0..1 with cells of `cell` metres.
float noise(float x, float z, float cell, std::uint32_t seed) {
    // Neighbouring cells hash the same corner points, so the surface joins without seams.
    const float fx = x / cell, fz = z / cell;
    // Floor, not truncation: at x = -10 with a cell of 90 the cell is -1 and the fraction 0.89.
    // Truncating would give cell 0 and a negative fraction.
    const int ix = static_cast<int>(std::floor(fx)), iz = static_cast<int>(std::floor(fz));
    const float tx = smooth(fx - static_cast<float>(ix)), tz = smooth(fz - static_cast<float>(iz));
    const float a = hashAt(ix, iz, seed), b = hashAt(ix + 1, iz, seed);
    const float c = hashAt(ix, iz + 1, seed), d = hashAt(ix + 1, iz + 1, seed);
    return lerp(lerp(a, b, tx), lerp(c, d, tx), tz);
}

// The result has alpha 1 whatever goes in, so a glowing colour loses its glow here; mix first,
// then call glow.
Colour mix(Colour a, Colour b, float t) {
    t = clamp01(t);
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), 1};
}
// A k above 1 brightens, with each channel stopped at 1. Alpha is carried through, so a shaded
// glow still glows.
Colour shade(Colour c, float k) {
    return {std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a};
}
// A face that glows: drawn at its own colour whatever the light (lit windows, lamps, signs).
Colour glow(Colour c) {
    return {c.r, c.g, c.b, 0};
}
constexpr Colour rgb(float r, float g, float b) {
    return {r, g, b, 1};
}

Quat yawOf(float degrees) {
    return Quat::angleAxis(degrees, {0, 1, 0});
}

// ---------------------------------------------------------------- the course as a shape

enum class Role { Road, Barrier, Pillar, Own };

// Decides who draws a piece and how; buildCourse, the ground level, the supports and the corner
// boards all rely on it. The narrower side separates road from barrier: a level box 12 x 1 x 40 is
// road, one of 0.5 x 1 x 20 is a barrier.
Role roleOf(const LevelPiece& p) {
    // Ramps and the stunt kit's pieces bring their own looks (a loop is no 18 m slab of road).
    if (p.kind == LevelPiece::Kind::Ramp || isKitPiece(p.kind)) return Role::Own;
    // Tested before the tilt, so a leaning cylinder is still a pillar.
    if (p.kind == LevelPiece::Kind::Cylinder) return Role::Pillar;
    // Angles are in degrees. A box pitched or rolled by more than half a degree is left out of the
    // drawing here; yaw does not matter.
    if (std::fabs(p.pose.rotation.x) > 0.5f || std::fabs(p.pose.rotation.z) > 0.5f) return Role::Own;
    if (std::min(p.size.x, p.size.z) >= 2.5f) return Role::Road;
    return Role::Barrier;
}

// The racing line in the ground plane, for distances from the course.
struct Course {
    // Zero length is allowed, and distance copes with it.
    struct Segment {
        Vec3 a, b;
    };
    // Never empty after construction.
    std::vector<Segment> segments;
    // Bounds of the path points and the centres of the pieces, not of the pieces' edges; the
    // ground and scenery add wide margins around them.
    float loX = 0, hiX = 0, loZ = 0, hiZ = 0;

    // Falls back step by step so that there is something to measure from: no path gives the spawn
    // point, and a single point gives one segment of zero length.
    explicit Course(const LevelData& level) {
        std::vector<Vec3> pts = level.path;
        if (pts.empty()) pts.push_back(level.spawn.position);
        for (std::size_t i = 0; i + 1 < pts.size(); ++i)
            segments.push_back({pts[i], pts[i + 1]});
        if (segments.empty()) segments.push_back({pts[0], pts[0]});
        loX = hiX = pts[0].x;
        loZ = hiZ = pts[0].z;
        auto grow = [&](float x, float z) {
            loX = std::min(loX, x), hiX = std::max(hiX, x), loZ = std::min(loZ, z), hiZ = std::max(hiZ, z);
        };
        for (Vec3 p : pts)
            grow(p.x, p.z);
        for (const LevelPiece& p : level.pieces)
            grow(p.pose.position.x, p.pose.position.z);
    }
    // Distance in the ground plane to the racing line, and the line's height there.
    [[nodiscard]] float distance(float x, float z, float* height = nullptr) const {
        // Works with squared distances and takes a single root at the end. The initial value is
        // beyond any real distance, so the first segment always replaces it.
        float best = 1e30f, y = 0;
        for (const Segment& s : segments) {
            const float dx = s.b.x - s.a.x, dz = s.b.z - s.a.z;
            const float len2 = dx * dx + dz * dz;
            // Position of the nearest point along the segment, 0 at a and 1 at b. A segment
            // without length in the plane would divide by zero, so it counts as its first point.
            // The clamp below keeps the point on the segment: from (0, 0) to (10, 0), a point at
            // (12, 3) gives 1.2, cut to 1, and is measured to the end.
            float t = len2 > 1e-6f ? ((x - s.a.x) * dx + (z - s.a.z) * dz) / len2 : 0;
            t = clamp01(t);
            const float px = s.a.x + dx * t - x, pz = s.a.z + dz * t - z;
            const float d2 = px * px + pz * pz;
            // Strictly less, so where the course crosses itself the earlier segment, and its
            // height, wins.
            if (d2 < best) {
                best = d2;
                y = s.a.y + (s.b.y - s.a.y) * t;
            }
        }
        if (height) *height = y;
        return std::sqrt(best);
    }
};

// The top of the road pieces under a point, or `fallback`.
float surfaceBelow(const LevelData& level, Vec3 at, float fallback) {
    float best = -1e30f;
    for (const LevelPiece& p : level.pieces) {
        // Boxes count in any role, so a barrier or a tilted box can be the surface found.
        if (roleOf(p) != Role::Road && p.kind != LevelPiece::Kind::Box) continue;
        // The conjugate undoes the piece's rotation, so the footprint test is a plain comparison
        // with half sizes.
        const Vec3 local = Quat::euler(p.pose.rotation).conjugate() * (at - p.pose.position);
        if (std::fabs(local.x) > p.size.x * 0.5f || std::fabs(local.z) > p.size.z * 0.5f) continue;
        const float top = p.pose.position.y + p.size.y * 0.5f;
        // Picks the highest top not more than half a metre above the point. With at.y = 10 and
        // tops at 4, 10.3 and 16 the answer is 10.3: a point slightly sunk into its road still
        // finds it, and a bridge overhead is ignored.
        if (top <= at.y + 0.5f && top > best) best = top;
    }
    return best > -1e29f ? best : fallback;
}

// Where the land lies: just under the fall zone, so a car that misses a jump drops out of sight.
float groundLevelOf(const LevelData& level) {
    // Takes the lowest top among the GameOver volumes and the lowest underside among the roads,
    // each starting from a huge value that means "none found". With a fall zone topping at -10 and
    // a road underside at -0.5 the land lies at -10.4; without a fall zone, at -12.5.
    float fall = 1e30f;
    for (const LevelVolume& v : level.volumes)
        if (v.tag == tags::GameOver) fall = std::min(fall, v.pose.position.y + v.size.y * 0.5f);
    float lowestRoad = 1e30f;
    for (const LevelPiece& p : level.pieces)
        if (roleOf(p) == Role::Road) lowestRoad = std::min(lowestRoad, p.pose.position.y - p.size.y * 0.5f);
    // A level without a road piece measures from a metre under the spawn instead.
    if (lowestRoad > 1e29f) lowestRoad = level.spawn.position.y - 1;
    if (fall > 1e29f) return lowestRoad - 12;
    // Keeps at least 2 m between the land and the lowest road, even where the fall zone reaches
    // higher than that.
    return std::min(fall - 0.4f, lowestRoad - 2);
}

// Whether `at` is within `metres` (in the ground plane, at about its height) of the racing line
// or any opponent's line, measured along their legs.
bool nearAnyLine(const LevelData& level, Vec3 at, float metres) {
    auto nearPath = [&](const std::vector<Vec3>& path) {
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            const Vec3 a = path[i], b = path[i + 1];
            if (std::fabs(a.y - at.y) > 20 && std::fabs(b.y - at.y) > 20) continue;
            const float dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
            float u = len2 > 1e-6f ? ((at.x - a.x) * dx + (at.z - a.z) * dz) / len2 : 0.0f;
            u = std::clamp(u, 0.0f, 1.0f);
            const float ex = a.x + dx * u - at.x, ez = a.z + dz * u - at.z;
            if (ex * ex + ez * ez < metres * metres) return true;
        }
        return false;
    };
    if (nearPath(level.path)) return true;
    for (const LevelOpponent& o : level.opponents)
        if (nearPath(o.path)) return true;
    return false;
}

// ---------------------------------------------------------------- pieces of scenery

void crown(MeshBuilder& b, Vec3 c, float r, float h, Colour col, int sides = 6) {
    // A faceted ball: a short prism between two cones.
    b.coneY({c.x, c.y + h * 0.35f, c.z}, r, h * 0.5f, sides, shade(col, 1.08f));
    // Positions are the middle of each part: the prism reaches 0.1 h above c, where the upper
    // cone, spanning 0.1 h to 0.6 h, takes over.
    b.cylinderY({c.x, c.y, c.z}, r, h * 0.2f, sides, col, col);
    b.coneY({c.x, c.y - h * 0.25f, c.z}, r * 0.01f + r * 0.6f, h * 0.1f, sides, shade(col, 0.85f));
}

// The point given is the foot of the trunk, and s scales the whole tree. One roll varies the
// crown's width.
void tree(MeshBuilder& b, Vec3 at, float s, Rng& rng, Colour leaves) {
    b.cylinderY({at.x, at.y + 1.2f * s, at.z}, 0.22f * s, 2.4f * s, 5, rgb(0.45f, 0.3f, 0.18f),
                rgb(0.4f, 0.26f, 0.15f));
    crown(b, {at.x, at.y + 3.6f * s, at.z}, 1.7f * s * rng.range(0.85f, 1.15f), 3.6f * s, leaves, 7);
}

// Takes no rolls, so a forest of these differs only by the scale passed in.
void pine(MeshBuilder& b, Vec3 at, float s, Colour leaves, Colour tips) {
    b.cylinderY({at.x, at.y + 0.8f * s, at.z}, 0.22f * s, 1.6f * s, 5, rgb(0.4f, 0.27f, 0.16f),
                rgb(0.4f, 0.27f, 0.16f));
    for (int i = 0; i < 3; ++i) {
        // The tiers shrink to 1, 0.74 and 0.48 of full size as they climb; only the top one takes
        // the tips' colour.
        const float k = 1.0f - static_cast<float>(i) * 0.26f;
        b.coneY({at.x, at.y + (2.4f + static_cast<float>(i) * 1.7f) * s, at.z}, 1.9f * s * k, 2.8f * s * k, 7,
                i == 2 ? tips : leaves);
    }
}

void rock(MeshBuilder& b, Vec3 at, float s, Rng& rng, Colour c) {
    // The shape is made at unit size and stretched by the transform. The builder is shared with
    // what follows, so the transform has to be reset before returning.
    b.setTransform(at, yawOf(rng.range(0, 360)), {s * rng.range(0.8f, 1.4f), s * rng.range(0.5f, 0.9f), s});
    crown(b, {0, 0.3f, 0}, 1.0f, 1.6f, c, 5);
    b.resetTransform();
}

// A column of rock in layers: cliffs, mesas, quarry walls.
void mesa(MeshBuilder& b, Vec3 at, float r, float h, Rng& rng, Colour a, Colour c) {
    // Layers are stacked in the frame set here, with y counted from the land up.
    b.setTransform(at, yawOf(rng.range(0, 360)));
    float y = 0, rr = r;
    const int layers = 3;
    for (int i = 0; i < layers; ++i) {
        const float lh = h / layers;
        // Starts with colour c and alternates: c, a, c. Each layer's top is a lightened c, which
        // shows as a ledge where the next one is narrower.
        b.cylinderY({0, y + lh * 0.5f, 0}, rr, lh, 7, i % 2 ? a : c, shade(c, 1.1f));
        y += lh;
        // The next layer is 8 to 22 percent narrower, so a base of 20 m leaves at most 16.9 m at
        // the top.
        rr *= rng.range(0.78f, 0.92f);
    }
    b.resetTransform();
}

void cactus(MeshBuilder& b, Vec3 at, float s, Rng& rng) {
    const Colour green = rgb(0.3f, 0.58f, 0.3f);
    b.cylinderY({at.x, at.y + 2.0f * s, at.z}, 0.35f * s, 4.0f * s, 6, green, shade(green, 1.1f));
    // One roll puts the arm left or right; the two parts below share it so that they meet.
    const float side = rng.unit() < 0.5f ? -1.0f : 1.0f;
    b.cylinderX({at.x + side * 0.6f * s, at.y + 1.8f * s, at.z}, 0.22f * s, 0.9f * s, 5, green, green);
    b.cylinderY({at.x + side * 1.0f * s, at.y + 2.5f * s, at.z}, 0.22f * s, 1.4f * s, 5, green,
                shade(green, 1.1f));
}

void palm(MeshBuilder& b, Vec3 at, float s, Rng& rng) {
    const Colour trunk = rgb(0.6f, 0.46f, 0.3f), leaf = rgb(0.25f, 0.6f, 0.28f);
    // One lean for the whole trunk: each segment is moved a little further the same way, which
    // bends it without gaps in height.
    const float lean = rng.range(-0.6f, 0.6f);
    Vec3 top = at;
    for (int i = 0; i < 4; ++i) {
        const Vec3 c{at.x + lean * static_cast<float>(i) * 0.5f * s,
                     at.y + (1.0f + 2.0f * static_cast<float>(i)) * s, at.z};
        b.cylinderY(c, (0.3f - 0.04f * static_cast<float>(i)) * s, 2.0f * s, 5,
                    shade(trunk, i % 2 ? 0.9f : 1.0f), trunk);
        // Ends up at the tip of the last segment, 8 s above the foot, where the leaves are
        // attached.
        top = c + Vec3{0, 1.0f * s, 0};
    }
    for (int k = 0; k < 6; ++k) {
        // Leaves stand 60 degrees apart, each turned by up to 0.4 radians so that they don't look
        // like a wheel.
        const float a = static_cast<float>(k) * 60.0f * kDeg2Rad + rng.range(0, 0.4f);
        const Vec3 dir{std::cos(a), 0, std::sin(a)};
        // At right angles to the leaf in the ground plane; it gives the leaf its width.
        const Vec3 side{-dir.z, 0, dir.x};
        const Vec3 tip = top + dir * (3.2f * s) - Vec3{0, 1.2f * s, 0};
        const Vec3 mid = top + dir * (1.6f * s) + Vec3{0, 0.3f * s, 0};
        // A leaf is seen from above and below: each half has a face each way.
        b.triangle(top, mid + side * (0.6f * s), tip, leaf);
        b.triangle(top, tip, mid + side * (0.6f * s), leaf);
        b.triangle(top, tip, mid - side * (0.6f * s), shade(leaf, 0.85f));
        b.triangle(top, mid - side * (0.6f * s), tip, shade(leaf, 0.85f));
    }
}

void building(MeshBuilder& b, Vec3 at, float w, float d, float h, Rng& rng, Colour wall, Colour window,
              bool night, bool detail) {
    // The point given is the middle of the base, so the box is lifted by half its height.
    b.box({at.x, at.y + h * 0.5f, at.z}, {w, h, d}, wall);
    b.box({at.x, at.y + h + 0.4f, at.z}, {w + 0.4f, 0.8f, d + 0.4f}, shade(wall, 0.8f)); // the roof's edge
    // The block on the roof takes three more rolls when it appears, so the rolls used by a
    // building vary with this one.
    if (rng.unit() < 0.6f) {
        const float u = rng.range(2.5f, 5.0f);
        b.box({at.x + rng.range(-w, w) * 0.25f, at.y + h + 0.8f + u * 0.25f, at.z + rng.range(-d, d) * 0.25f},
              {u, u * 0.5f, u}, rgb(0.6f, 0.6f, 0.62f));
    }
    // Rows of windows on every side, one strip per floor, in a few panes.
    const float floorH = 3.6f;
    // At least one row even on a low house. A height of 20 gives 17.5 / 3.6, cut to 4 rows, the
    // highest ending at 14.8 m, clear of the roof.
    const int floors = std::max(1, static_cast<int>((h - 2.5f) / floorH));
    // By day the window colour stays as it is; at night it goes 85 percent of the way to a dark
    // blue.
    const Colour unlit = mix(window, rgb(0.12f, 0.16f, 0.22f), night ? 0.85f : 0.0f);
    const Colour lit = glow(night ? rgb(1.0f, 0.86f, 0.5f) : window);
    for (int side = 0; side < 4; ++side) {
        const bool alongX = side < 2;
        const float half = (alongX ? w : d) * 0.5f;
        // Distance from the middle to the glass: 6 cm outside the wall, so the two don't fight for
        // the same depth.
        const float out = (alongX ? d : w) * 0.5f + 0.06f;
        const float sign = side % 2 ? -1.0f : 1.0f;
        const int panes = 1;
        // Without detail every second floor is skipped, halving the strips.
        for (int f = 0; f < floors; f += detail ? 1 : 2) {
            const float y0 = at.y + 2.2f + static_cast<float>(f) * floorH, y1 = y0 + 1.8f;
            for (int p = 0; p < panes; ++p) {
                const float u0 =
                    -half + 1.0f + (2 * half - 2.0f) * static_cast<float>(p) / static_cast<float>(panes);
                // Leaves 1 m at one end and 1.8 m at the other: a wall of 22 m gets a strip from
                // -10 to 9.2.
                const float u1 = u0 + (2 * half - 2.0f) / static_cast<float>(panes) - 0.8f;
                // Rolled before the skip below, so the number of rolls depends on the floors and
                // the detail but not on day or night. Lit windows are 45 percent at night, 8
                // percent by day.
                const Colour c = (night ? rng.unit() < 0.45f : rng.unit() < 0.08f) ? lit : unlit;
                if (!detail && !night) continue; // far away by day the fog hides the windows
                // Maps a distance along the wall and a height to a point on the side being drawn,
                // so the code below can treat the four walls alike.
                auto P = [&](float u, float y) {
                    return alongX ? Vec3{at.x + u, y, at.z + sign * out}
                                  : Vec3{at.x + sign * out, y, at.z + u};
                };
                // Along X, going x then y turns towards +Z; along Z, going z then y turns towards
                // -X. The two pairs of walls therefore need opposite orders for the same sign, and
                // a wrong one would vanish when back faces are skipped.
                if ((sign > 0) == alongX) // wound to face out of the wall
                    b.quad(P(u0, y0), P(u1, y0), P(u1, y1), P(u0, y1), c);
                else
                    b.quad(P(u0, y0), P(u0, y1), P(u1, y1), P(u1, y0), c);
            }
        }
    }
}

void crane(MeshBuilder& b, Vec3 at, float h, float yaw) {
    const Colour yellow = rgb(0.96f, 0.72f, 0.1f);
    b.setTransform(at, yawOf(yaw));
    b.box({0, h * 0.5f, 0}, {1.6f, h, 1.6f}, yellow);
    // The arm is centred 8 m ahead of the mast, so it reaches from 7 m behind to 23 m in front;
    // the counterweight sits on the short end.
    b.box({0, h + 0.6f, 8}, {1.2f, 1.2f, 30}, yellow);
    b.box({0, h + 0.3f, -6}, {2.4f, 2.4f, 3}, rgb(0.5f, 0.5f, 0.52f));
    b.box({0, h + 1.2f, 0}, {2, 2.2f, 2}, rgb(0.85f, 0.85f, 0.86f));
    // The cable hangs from the arm's height down to half of it.
    b.box({0, h * 0.75f, 18}, {0.15f, h * 0.5f, 0.15f}, rgb(0.2f, 0.2f, 0.2f));
    b.resetTransform();
}

void billboard(MeshBuilder& b, Vec3 at, float yaw, Colour a, Colour c, bool lit) {
    b.setTransform(at, yawOf(yaw));
    b.box({-3, 3, 0}, {0.4f, 6, 0.4f}, rgb(0.45f, 0.45f, 0.48f));
    b.box({3, 3, 0}, {0.4f, 6, 0.4f}, rgb(0.45f, 0.45f, 0.48f));
    b.box({0, 7.5f, 0}, {10, 4, 0.3f}, rgb(0.2f, 0.2f, 0.22f));
    // Both panels glow or neither does; the frame and posts stay ordinary surfaces.
    const Colour fa = lit ? glow(a) : a, fc = lit ? glow(c) : c;
    for (float side : {-1.0f, 1.0f}) {
        // The board is 0.15 m deep to each side, so the paint lies 2 cm outside it. The white
        // strip goes 5 percent further out again to stay in front of its panel.
        const float z = side * 0.17f;
        // Each face wound to face out from its side of the board.
        auto face = [&](float x0, float y0, float x1, float y1, float zz, Colour col) {
            if (side > 0)
                b.quad({x0, y0, zz}, {x1, y0, zz}, {x1, y1, zz}, {x0, y1, zz}, col);
            else
                b.quad({x0, y0, zz}, {x0, y1, zz}, {x1, y1, zz}, {x1, y0, zz}, col);
        };
        face(-4.7f, 5.8f, 1.2f, 9.2f, z, fa);
        face(1.2f, 5.8f, 4.7f, 9.2f, z, fc);
        face(-4.2f, 6.4f, -0.5f, 7.2f, z * 1.05f, lit ? glow(rgb(1, 1, 1)) : rgb(1, 1, 1));
    }
    b.resetTransform();
}

void barn(MeshBuilder& b, Vec3 at, float yaw) {
    const Colour red = rgb(0.72f, 0.18f, 0.14f), roof = rgb(0.35f, 0.3f, 0.3f);
    b.setTransform(at, yawOf(yaw));
    b.box({0, 3, 0}, {10, 6, 14}, red);
    // The roof is a sheet whose eaves are seen from below too: a face each way.
    b.quad({-5.6f, 6, -7.2f}, {-5.6f, 6, 7.2f}, {0, 10, 7.2f}, {0, 10, -7.2f}, roof);
    b.quad({5.6f, 6, -7.2f}, {0, 10, -7.2f}, {0, 10, 7.2f}, {5.6f, 6, 7.2f}, roof);
    b.quad({-5.6f, 6, -7.2f}, {0, 10, -7.2f}, {0, 10, 7.2f}, {-5.6f, 6, 7.2f}, roof);
    b.quad({5.6f, 6, -7.2f}, {5.6f, 6, 7.2f}, {0, 10, 7.2f}, {0, 10, -7.2f}, roof);
    // The gables close the ends flush with the walls at 7 m, while the roof runs on to 7.2 m. The
    // rear one lists its corners the other way round to face outwards.
    b.triangle({-5, 6, 7}, {5, 6, 7}, {0, 10, 7}, red);
    b.triangle({-5, 6, -7}, {0, 10, -7}, {5, 6, -7}, red);
    b.box({0, 2, 7.05f}, {3.5f, 4, 0.1f}, rgb(0.95f, 0.95f, 0.92f));
    b.resetTransform();
}

void lighthouse(MeshBuilder& b, Vec3 at) {
    for (int i = 0; i < 5; ++i)
        b.cylinderY({at.x, at.y + 2.5f + 5.0f * static_cast<float>(i), at.z},
                    2.4f - 0.25f * static_cast<float>(i), 5, 9,
                    i % 2 ? rgb(0.85f, 0.15f, 0.12f) : rgb(0.96f, 0.96f, 0.96f), rgb(0.9f, 0.9f, 0.9f));
    // The five sections below are 5 m each, so the lamp room sits just above 25 m. It glows by day
    // as well.
    b.cylinderY({at.x, at.y + 26.5f, at.z}, 1.4f, 2.5f, 8, glow(rgb(1, 0.95f, 0.7f)), rgb(0.2f, 0.2f, 0.2f));
    b.coneY({at.x, at.y + 28.8f, at.z}, 1.7f, 2, 8, rgb(0.2f, 0.2f, 0.22f));
}

void boat(MeshBuilder& b, Vec3 at, float yaw, Colour hull) {
    b.setTransform(at, yawOf(yaw));
    // The point given is at water level: the hull reaches about 10 cm below it.
    b.taperedBox({0, 0.6f, 0}, {3.2f, 1.4f, 9}, -0.3f, -0.6f, hull);
    b.box({0, 1.9f, -1}, {2.2f, 1.3f, 3}, rgb(0.95f, 0.95f, 0.95f));
    b.resetTransform();
}

// `far` gets the stand seen from far off: each row's crowd one block of colour.
void crowdStand(MeshBuilder& b, MeshBuilder& far, Vec3 at, float yaw, Rng& rng, Colour roofColour) {
    // Both meshes get the same frame and the same steps, posts and roof, so swapping one for the
    // other at a distance moves nothing.
    for (MeshBuilder* m : {&b, &far})
        m->setTransform(at, yawOf(yaw));
    for (int row = 0; row < 4; ++row) {
        // Each row is 0.8 m higher and 1.2 m further back than the one before, so the seats climb
        // towards +Z and the crowd looks towards -Z.
        const float y = 0.5f + static_cast<float>(row) * 0.8f, z = static_cast<float>(row) * 1.2f;
        for (MeshBuilder* m : {&b, &far})
            m->box({0, y * 0.5f, z}, {16, y, 1.2f}, rgb(0.7f, 0.7f, 0.72f));
        far.box({0, y + 0.6f, z}, {15.6f, 1.2f, 0.4f},
                hsvToRgb(0.08f * static_cast<float>(row), 0.35f, 0.75f));
        for (int k = 0; k < 14; ++k) {
            // Rolled for the near mesh only. Each spectator takes two rolls, so a change in rows
            // or seats alters what is rolled afterwards.
            const Colour shirt = hsvToRgb(rng.unit(), 0.65f, 0.9f);
            const float x = -7.3f + static_cast<float>(k) * 1.12f + rng.range(-0.2f, 0.2f);
            b.box({x, y + 0.45f, z}, {0.55f, 0.9f, 0.4f}, shirt);
            b.box({x, y + 1.05f, z}, {0.35f, 0.35f, 0.35f}, rgb(0.9f, 0.72f, 0.58f));
        }
    }
    for (MeshBuilder* m : {&b, &far}) {
        m->box({-8, 3, 2}, {0.3f, 6, 0.3f}, rgb(0.4f, 0.4f, 0.42f));
        m->box({8, 3, 2}, {0.3f, 6, 0.3f}, rgb(0.4f, 0.4f, 0.42f));
        m->box({0, 6.1f, 2.4f}, {17, 0.3f, 5.5f}, roofColour);
        m->resetTransform();
    }
}

// ---------------------------------------------------------------- the course's own look

void slab(MeshBuilder& b, Vec3 size, Colour top, Colour side) {
    // A box with its own top colour and a darker underside, centred in the current frame. Every
    // face is wound to be seen from outside, because the road surface is emitted as solid.
    const Vec3 h = size * 0.5f;
    b.quad({-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, top);
    b.quad({-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}, shade(side, 0.7f));
    b.quad({-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, -h.y, -h.z}, side);
    b.quad({-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, side);
    b.quad({-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, side);
    b.quad({h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {h.x, -h.y, h.z}, side);
}

// A flat strip painted on a road's top, from z0 to z1 across x0..x1 (local frame).
void paint(MeshBuilder& b, float y, float x0, float x1, float z0, float z1, Colour c) {
    // Wound to face up, so it would be invisible from below. The caller chooses a y slightly above
    // the surface it paints on.
    b.quad({x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, c);
}

// `plain`: the stand-in seen from far off, without the kerbs' stripes and the dashes.
void road(MeshBuilder& b, const LevelPiece& p, const Palette& pal, bool kerbs, bool plain = false) {
    // Model the road along local +Z; a piece wider than long runs across.
    const bool across = p.size.x > p.size.z;
    // Turning the frame by 90 degrees and swapping width and length covers the same ground: a
    // piece 40 wide and 12 long becomes w = 12, l = 40, and the lines below need a single
    // direction.
    const Quat rot = Quat::euler(p.pose.rotation) * (across ? yawOf(90) : Quat{});
    const float w = across ? p.size.z : p.size.x, l = across ? p.size.x : p.size.z, h = p.size.y;
    b.setTransform(p.pose.position, rot);
    const Colour side = h > 3.0f ? shade(pal.roadSide, 0.92f) : pal.roadSide;
    slab(b, {w, h, l}, pal.roadTop, side);
    // Paint lies 3 cm above the deck, and kerbs 1 cm more, so that neither flickers against the
    // surface below it.
    const float y = h * 0.5f + 0.03f;
    // Pieces too narrow or too short for markings stay bare.
    if (w >= 5 && l >= 3) {
        if (kerbs && plain) {
            // From far off the stripes merge, so each side is one long strip in the first kerb
            // colour.
            paint(b, y + 0.01f, -w * 0.5f, -w * 0.5f + 0.9f, -l * 0.5f, l * 0.5f, pal.kerbA);
            paint(b, y + 0.01f, w * 0.5f - 0.9f, w * 0.5f, -l * 0.5f, l * 0.5f, pal.kerbA);
        } else if (kerbs) {
            // A whole number of stripes, stretched to end exactly at the piece's end: 10 m gives 6
            // stripes of 1.67 m. At least one, so the step never divides by zero.
            const int n = std::max(1, static_cast<int>(l / 1.5f));
            const float step = l / static_cast<float>(n);
            for (int i = 0; i < n; ++i) {
                const float z0 = -l * 0.5f + step * static_cast<float>(i);
                const Colour c = i % 2 ? pal.kerbA : pal.kerbB;
                paint(b, y + 0.01f, -w * 0.5f, -w * 0.5f + 0.9f, z0, z0 + step, c);
                paint(b, y + 0.01f, w * 0.5f - 0.9f, w * 0.5f, z0, z0 + step, c);
            }
        } else {
            paint(b, y, -w * 0.5f + 0.35f, -w * 0.5f + 0.6f, -l * 0.5f, l * 0.5f, pal.roadEdgeLine);
            paint(b, y, w * 0.5f - 0.6f, w * 0.5f - 0.35f, -l * 0.5f, l * 0.5f, pal.roadEdgeLine);
        }
        if (w >= 7 && !plain) {
            const float dash = 3.0f, gap = 4.0f;
            // Starts 1 m in and draws a dash only if it ends half a metre before the far end. A
            // length of 20 gives dashes at -9, -2 and 5.
            for (float z = -l * 0.5f + 1.0f; z + dash <= l * 0.5f - 0.5f; z += dash + gap)
                paint(b, y, -0.11f, 0.11f, z, z + dash, pal.roadCentreLine);
        }
    }
    b.resetTransform();
}

void barrier(MeshBuilder& b, const LevelPiece& p, const Palette& pal, bool plain = false) {
    // The same turn as in road: the length always runs along local Z, whichever way the piece was
    // laid out.
    const bool across = p.size.x > p.size.z;
    const Quat rot = Quat::euler(p.pose.rotation) * (across ? yawOf(90) : Quat{});
    const float w = across ? p.size.z : p.size.x, l = across ? p.size.x : p.size.z, h = p.size.y;
    b.setTransform(p.pose.position, rot);
    // The body is lowered to leave exactly the 16 cm that the cap fills, so the whole keeps the
    // piece's height.
    b.box({0, -0.08f, 0}, {w, h - 0.16f, l}, pal.barrierB);
    b.box({0, h * 0.5f - 0.08f, 0}, {w + 0.06f, 0.16f, l}, shade(pal.roadSide, 0.8f)); // the cap
    // Stripes painted on both faces, every other stretch of 2 m (none from far off).
    const int n = plain ? 1 : std::max(1, static_cast<int>(std::round(l / 2.0f)));
    // Stretches are fitted to the length: 11 m gives 6 of 1.83 m. The painted band stops short of
    // the foot and of the cap.
    const float step = l / static_cast<float>(n), y0 = -h * 0.5f + 0.15f, y1 = h * 0.5f - 0.2f;
    // Odd stretches are painted and the even ones show the body's colour. With plain there is one
    // stretch, number 0, so nothing is painted.
    for (int i = 1; i < n; i += 2) {
        const float z0 = -l * 0.5f + step * static_cast<float>(i), z1 = z0 + step;
        {
            const float x = -w * 0.5f - 0.01f; // each stripe faces out from its side
            b.quad({x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}, pal.barrierA);
            b.quad({-x, y0, z0}, {-x, y1, z0}, {-x, y1, z1}, {-x, y0, z1}, pal.barrierA);
        }
    }
    b.resetTransform();
}

void pillar(MeshBuilder& b, const LevelPiece& p, const Palette& pal) {
    b.setTransform(p.pose.position, Quat::euler(p.pose.rotation));
    // The wider of the two sizes is the diameter; the column is drawn round even if they differ.
    const float r = std::max(p.size.x, p.size.z) * 0.5f, h = p.size.y;
    b.cylinderY({0, 0, 0}, r, h, 10, pal.pillar, shade(pal.pillar, 1.1f));
    // The head is a quarter wider than the column, and its top is level with the column's.
    b.cylinderY({0, h * 0.5f - 0.6f, 0}, r * 1.25f, 1.2f, 10, shade(pal.pillar, 0.85f),
                shade(pal.pillar, 1.1f));
    b.resetTransform();
}

// ---------------------------------------------------------------- props at the volumes

// An arch over the road: two posts and a banner, `width` between the posts.
void arch(MeshBuilder& b, Vec3 base, Quat rot, float width, float height, Colour post, Colour banner,
          bool chequered) {
    // The base is the middle of the road's surface, with the road running along local Z.
    b.setTransform(base, rot);
    // Half a post is 0.35 m, so its inner face stands 5 cm outside the width asked for.
    const float x = width * 0.5f + 0.4f;
    for (float s : {-1.0f, 1.0f}) {
        b.box({s * x, height * 0.5f, 0}, {0.7f, height, 0.7f}, post);
        b.box({s * x, 0.3f, 0}, {1.2f, 0.6f, 1.2f}, shade(post, 0.7f));
    }
    b.box({0, height - 0.6f, 0}, {width + 1.6f, 1.2f, 0.5f}, banner);
    if (chequered) {
        // About 0.6 m a square, fitted to the banner: a width of 10 gives 16 squares of 0.71 m.
        const int n = std::max(4, static_cast<int>(width / 0.6f));
        const float step = (width + 1.4f) / static_cast<float>(n);
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < n; ++i) {
                // Half of the squares are left out, and the banner's own colour shows there.
                if ((i + row) % 2) continue;
                const float x0 = -(width + 1.4f) * 0.5f + step * static_cast<float>(i);
                const float y0 = height - 1.15f + static_cast<float>(row) * 0.5f;
                // Both sides use the same winding, so one of them faces inwards. That works
                // because buildProps emits its tiles two-sided.
                for (float z : {-0.27f, 0.27f})
                    b.quad({x0, y0, z}, {x0 + step, y0, z}, {x0 + step, y0 + 0.5f, z}, {x0, y0 + 0.5f, z},
                           rgb(0.08f, 0.08f, 0.08f));
            }
    }
    b.resetTransform();
}

void flag(MeshBuilder& b, Vec3 base, Colour c) {
    b.cylinderY({base.x, base.y + 2.5f, base.z}, 0.06f, 5, 4, rgb(0.85f, 0.85f, 0.85f),
                rgb(0.85f, 0.85f, 0.85f));
    // A single sheet, seen from both sides only while the mesh is drawn two-sided.
    b.triangle({base.x, base.y + 5, base.z}, {base.x, base.y + 3.8f, base.z},
               {base.x + 1.6f, base.y + 4.4f, base.z}, c);
}

void warningSign(MeshBuilder& b, Vec3 base, Quat rot, Colour c) {
    b.setTransform(base, rot);
    b.box({0, 1.2f, 0}, {0.15f, 2.4f, 0.15f}, rgb(0.6f, 0.6f, 0.62f));
    // Front and back are drawn alike, as on the arch. The factor 1.1 puts the coloured triangle 9
    // mm in front of the white one.
    for (float z : {-0.09f, 0.09f}) {
        b.triangle({-0.9f, 2.1f, z}, {0.9f, 2.1f, z}, {0, 3.6f, z}, rgb(0.95f, 0.95f, 0.95f));
        b.triangle({-0.6f, 2.3f, z * 1.1f}, {0.6f, 2.3f, z * 1.1f}, {0, 3.3f, z * 1.1f}, c);
    }
    b.resetTransform();
}

// Yellow-black chevrons painted across the road where a speed breaker starts.
void chevrons(MeshBuilder& b, Vec3 at, Quat rot, float width) {
    b.setTransform(at, rot);
    // Fitted to the width: 9 m gives 7 blocks of 1.29 m.
    const int n = std::max(2, static_cast<int>(width / 1.2f));
    const float step = width / static_cast<float>(n);
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < n; ++i) {
            const float x0 = -width * 0.5f + step * static_cast<float>(i);
            const float z0 = static_cast<float>(row) * 1.6f;
            // Adding the row shifts the pattern by one block each time, so the colours step
            // sideways. The blocks stand 12 cm high, not flat like the road's paint.
            const Colour c = (i + row) % 2 ? rgb(0.98f, 0.78f, 0.08f) : rgb(0.1f, 0.1f, 0.1f);
            b.box({x0 + step * 0.5f, 0.06f, z0 + 0.4f}, {step, 0.12f, 0.8f}, c);
        }
    b.resetTransform();
}

// A quad facing -Z in the current frame (towards a car coming along +Z).
void facingQuad(MeshBuilder& b, Vec3 a, Vec3 c1, Vec3 c2, Vec3 d, Colour col) {
    // If the first three corners turn towards +Z, swapping the second and fourth reverses the
    // order without changing the outline. Callers can mirror a shape and leave the winding to
    // this.
    if (cross(c1 - a, c2 - a).z > 0) std::swap(c1, d);
    b.quad(a, c1, c2, d, col);
}

// A ">" stroke pair of `size` metres centred at (x, y), pointing `dir` (+1 right, -1 left) as
// the approaching driver sees it, just in front of a board face at z.
void chevronMark(MeshBuilder& b, float x, float y, float size, float dir, float z, Colour col) {
    // Size 1 pointing right at x = 0 puts the tip at 0.32, its inner corner at 0.12, and the ends
    // at -0.32 and -0.52. A dir of -1 mirrors all of them.
    const float h = size * 0.5f, w = size * 0.32f, t = size * 0.2f;
    const Vec3 tip{x + dir * w, y, z}, tipIn{x + dir * (w - t), y, z};
    const Vec3 top{x - dir * w, y + h, z}, topIn{x - dir * (w + t), y + h, z};
    const Vec3 bot{x - dir * w, y - h, z}, botIn{x - dir * (w + t), y - h, z};
    // The upper and the lower stroke share the edge from tip to inner tip, so the point has no
    // gap.
    facingQuad(b, topIn, top, tip, tipIn, col);
    facingQuad(b, tipIn, tip, bot, botIn, col);
}

// A board on a post at a corner: red with white chevrons (along the corner), or a yellow sign
// with a pair of black chevrons (on the way in).
void cornerBoard(MeshBuilder& b, const CornerWarning& w, bool night) {
    const bool sign = w.kind == CornerWarning::Kind::Sign;
    const float width = sign ? 2.8f : 1.3f, height = sign ? 1.5f : 1.0f, depth = 0.12f;
    const Colour face = sign ? rgb(0.98f, 0.8f, 0.1f) : rgb(0.86f, 0.1f, 0.08f);
    const Colour mark = sign ? rgb(0.08f, 0.08f, 0.08f) : rgb(0.97f, 0.97f, 0.97f);
    // The approaching car drives along local +Z, so it sees the face on the -Z side.
    b.setTransform(w.position, yawOf(w.yaw));
    // The raise is the height of the board's lower edge over the given position, so the middle is
    // half a board higher.
    const float mid = w.raise + height * 0.5f;
    // The post ends 10 cm above that lower edge and stands behind the board, hidden from the
    // driver.
    b.box({0, (w.raise + 0.1f) * 0.5f, 0.1f}, {0.14f, w.raise + 0.1f, 0.14f}, rgb(0.55f, 0.56f, 0.58f));
    b.box({0, mid, 0}, {width, height, depth}, night ? glow(face) : face);
    // Just outside the face that looks at the driver.
    const float z = -depth * 0.5f - 0.01f;
    if (sign) {
        for (float x : {-0.45f, 0.45f})
            chevronMark(b, x, mid, 1.0f, w.turn, z, mark);
    } else {
        // One mark on the narrow board. At night it glows with the board, while the sign above
        // keeps its dark marks unlit against a glowing face.
        chevronMark(b, 0, mid, 0.75f, w.turn, z, night ? glow(mark) : mark);
    }
    b.resetTransform();
}

// ---------------------------------------------------------------- assembling

// The land and the scenery lie below or beside the course, where the cars' shadows (the only
// ones there are) seldom fall: they cast none and skip the lookup, which the road pays.
enum class Shadows { CastAndReceive, Receive, None };

// Solid: closed shapes, or faces seen from their front only (the land from above, windows on a
// wall), every face wound counter-clockwise from outside, so the renderer may skip the faces
// turned away. What is seen from both sides (a leaf) has a face each way.
enum class Faces { TwoSided, Solid };

// Adds one object with one mesh under the parent. Both meshes are moved out, the far one too
// although it comes as a pointer, so the caller's copies must not be used again.
GameObject& meshObject(Engine& e, GameObject& parent, const std::string& name, MeshData&& mesh,
                       Shadows shadows, int drawOrder = 0, Faces faces = Faces::TwoSided,
                       MeshData* far = nullptr, float farFrom = 0) {
    GameObject& o = e.create(name, &parent);
    auto& look = o.add<MeshLook>();
    // Without a far mesh the near one is left to serve at any distance.
    if (far) {
        look.farMesh = std::make_shared<const MeshData>(std::move(*far));
        look.farFrom = farFrom;
    }
    // Pass Solid only when all faces are wound outwards; a sheet with a single face would vanish
    // from behind.
    look.cullBackFaces = faces == Faces::Solid;
    look.mesh = std::make_shared<const MeshData>(std::move(mesh));
    look.castShadow = shadows == Shadows::CastAndReceive;
    look.receiveShadow = shadows != Shadows::None;
    look.drawOrder = drawOrder;
    return o;
}

// How far off (metres from the view to the nearest of a mesh) its plainer stand-in is drawn.
constexpr float kSceneryFarFrom = 160, kStandFarFrom = 120, kCourseFarFrom = 200;

// Meshes by square tiles of the ground, so that the renderer skips the tiles out of sight.
struct Tiles {
    // The size is the tile's edge in metres and has to be above zero, as positions are divided by
    // it.
    explicit Tiles(float tileSize) : size(tileSize) {}
    float size;
    // An ordered map, so the tiles are numbered in the same order each time a level is built.
    std::map<std::pair<int, int>, MeshData> meshes;
    MeshData& at(float x, float z) {
        // Floor keeps tiles equally large around zero: with a size of 50, x = -10 is in tile -1
        // and x = 10 in tile 0, where truncation would put both in 0. A tile is created empty the
        // first time it is asked for.
        return meshes[{static_cast<int>(std::floor(x / size)), static_cast<int>(std::floor(z / size))}];
    }
    // `far`: the same tiles' stand-ins, drawn for a tile wholly past `farFrom` metres (an empty
    // one draws nothing there).
    void emit(Engine& e, GameObject& parent, const std::string& name, Shadows shadows, int drawOrder = 0,
              Faces faces = Faces::TwoSided, Tiles* far = nullptr, float farFrom = 0) {
        int n = 0;
        for (auto& [key, mesh] : meshes)
            if (!mesh.empty())
                meshObject(e, parent, name + std::to_string(n++), std::move(mesh), shadows, drawOrder, faces,
                           far ? &far->meshes[key] : nullptr, farFrom);
    }
};

// What the builders share. It holds references to the level, the course and the palette, so it
// must not outlive buildLevelWorld, where the course is a local.
struct Land {
    const LevelData& level;
    const Course& course;
    const Palette& pal;
    Theme theme;
    float ground;
    // Each use adds an offset of its own (3, 7, 11, 101), so that heights, colours and scenery
    // don't follow the same pattern.
    std::uint32_t seed;

    // Height of the land at (x, z).
    [[nodiscard]] float height(float x, float z) const {
        const float d = course.distance(x, z);
        // Broad shapes of 90 m and small ones of 23 m. The small ones become a ripple of at most
        // 0.7 m up or down.
        const float n = noise(x, z, 90, seed), n2 = noise(x, z, 23, seed + 7);
        const float ripple = (n2 - 0.5f) * 1.4f;
        // City land is flat, so the streets and the buildings' feet meet it exactly.
        if (pal.cityGrid) return ground;
        // 0 near the course and 1 in the far hills. The canyon climbs over 60 m, the other themes
        // over 240 m, so only the canyon gets steep walls close by.
        const float t =
            smoothstep(pal.flatRadius, pal.flatRadius + (theme == Theme::Canyon ? 60.0f : 240.0f), d);
        // Full-grown hills are 0.45 to 1.2 times pal.hills: 49.5 to 132 m for the canyon's 110.
        // With water this is replaced by a bed 4 m below the ground level, which starts to climb
        // 40 m beyond the flat radius.
        float h = ground + ripple + pal.hills * t * (0.45f + 0.75f * n);
        if (pal.water)
            h = ground - 4 +
                (pal.hills + 4) * smoothstep(pal.flatRadius + 40, pal.flatRadius + 260, d) * (0.3f + n);
        // Cuts the finished height into steps of 9 m above the ground level. A little ripple is
        // added after the cut so that the treads aren't perfectly even.
        if (pal.terraces) h = ground + std::floor((h - ground) / 9.0f) * 9.0f + ripple * 0.3f;
        return h;
    }
};

// Grid lines: fine near the course, coarser towards the edge of the world.
std::vector<float> gridLines(float lo, float hi, float fine, float margin) {
    // Returns rising coordinates from lo - margin to hi + margin, both included, with uneven gaps.
    std::vector<float> out;
    float x = lo - margin;
    while (x < hi + margin) {
        out.push_back(x);
        // Negative between lo and hi, positive beyond them.
        const float outside = std::max(lo - x, x - hi);
        // Up to 120 m outside the gap stays fine. Beyond that it grows: 300 m out, 28 becomes 28 *
        // 3 = 84 m, and it never exceeds 180 m. This keeps the far land to few triangles.
        x += outside <= 120 ? fine : std::min(fine * (1.0f + (outside - 120) / 90.0f), 180.0f);
    }
    // Closes the grid exactly at the edge; the last gap may be narrower than its neighbours.
    out.push_back(hi + margin);
    return out;
}

void buildGround(Engine& e, GameObject& parent, const Land& land) {
    const Course& c = land.course;
    const Palette& pal = land.pal;
    const std::vector<float> xs = gridLines(c.loX, c.hiX, 28, 1100), zs = gridLines(c.loZ, c.hiZ, 28, 1100);
    // Each height is worked out once and shared by the triangles that meet there, which saves time
    // and leaves no cracks.
    std::vector<float> hs(xs.size() * zs.size());
    for (std::size_t j = 0; j < zs.size(); ++j)
        for (std::size_t i = 0; i < xs.size(); ++i)
            hs[j * xs.size() + i] = land.height(xs[i], zs[j]);
    Tiles tiles(320);
    Rng rng(land.seed + 11);
    // A city has hills of 0, so 1 is the least the height is divided by below.
    const float span = std::max(pal.hills, 1.0f);
    for (std::size_t j = 0; j + 1 < zs.size(); ++j)
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            const Vec3 p00{xs[i], hs[j * xs.size() + i], zs[j]},
                p10{xs[i + 1], hs[j * xs.size() + i + 1], zs[j]};
            const Vec3 p01{xs[i], hs[(j + 1) * xs.size() + i], zs[j + 1]},
                p11{xs[i + 1], hs[(j + 1) * xs.size() + i + 1], zs[j + 1]};
            for (int tri = 0; tri < 2; ++tri) {
                // Both triangles share the diagonal from p00 to p11. Each gets one colour, taken
                // at its centre, for a faceted look.
                const Vec3 a = p00, bb = tri ? p11 : p10, cc = tri ? p01 : p11;
                const float y = (a.y + bb.y + cc.y) / 3.0f - land.ground;
                const float cx = (a.x + bb.x + cc.x) / 3.0f, cz = (a.z + bb.z + cc.z) / 3.0f;
                // The mix clamps, so land below the ground level takes the low colour and peaks
                // above pal.hills the high one.
                Colour col = mix(pal.groundLow, pal.groundHigh, y / span);
                // Patches of about 60 m where this noise runs high lean towards the accent colour.
                if (noise(cx, cz, 60, land.seed + 3) > 0.66f) col = mix(col, pal.groundAccent, 0.6f);
                if (pal.water && y < 0.6f)
                    col = mix(pal.groundHigh, rgb(0.8f, 0.75f, 0.6f), 0.5f); // the sea bed's edge
                // Comes last because it replaces the colour chosen above altogether.
                if (pal.cityGrid) {
                    // Streets between blocks of pavement and the odd park.
                    const float gx = std::fmod(std::fabs(cx), 56.0f), gz = std::fmod(std::fabs(cz), 56.0f);
                    // The pattern repeats every 56 m and its first 14 m are street: x = 60 leaves
                    // 4 and is street, x = 90 leaves 34 and is inside a block unless z says
                    // otherwise.
                    const bool street = gx < 14 || gz < 14;
                    col = street ? pal.groundLow
                                 : (noise(cx, cz, 120, land.seed) > 0.7f ? pal.groundAccent : pal.groundHigh);
                }
                // wound counter-clockwise seen from above, so the land faces up
                MeshBuilder(tiles.at(cx, cz)).triangle(a, cc, bb, shade(col, rng.range(0.95f, 1.05f)));
            }
        }
    tiles.emit(e, parent, "Ground", Shadows::None, 1, Faces::Solid); // after everything standing on it

    // One flat sheet at the ground level. Near the course it covers the bed, which lies up to 4 m
    // lower; the shore is wherever the land rises through it.
    if (pal.water) {
        MeshData sea;
        MeshBuilder s(sea);
        const float x0 = xs.front(), x1 = xs.back(), z0 = zs.front(), z1 = zs.back();
        // Six by six patches in two shades, so the water isn't a single even colour.
        const int n = 6;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const float ax = lerp(x0, x1, static_cast<float>(i) / n),
                            bx = lerp(x0, x1, static_cast<float>(i + 1) / n);
                const float az = lerp(z0, z1, static_cast<float>(j) / n),
                            bz = lerp(z0, z1, static_cast<float>(j + 1) / n);
                s.quad({ax, land.ground, az}, {ax, land.ground, bz}, {bx, land.ground, bz},
                       {bx, land.ground, az}, shade(pal.groundLow, (i + j) % 2 ? 1.0f : 1.04f));
            }
        meshObject(e, parent, "Sea", std::move(sea), Shadows::None, 1, Faces::Solid);
    }
}

// Scenery scattered around the course by theme, in one mesh.
void buildScenery(Engine& e, GameObject& parent, const Land& land) {
    const Course& c = land.course;
    const Palette& pal = land.pal;
    Tiles tiles(110), farTiles(110);
    Rng rng(land.seed + 101);
    const bool city = pal.cityGrid;
    // Each piece is made on its own, then goes into its tile; far off, the big ones stand as
    // they are and the small ones as a plain cone of their size and colour.
    MeshData item, farItem; // farItem: a piece's own stand-in, when it has one
    bool keepFar = false;
    auto place = [&](float px, float pz) {
        if (item.empty()) return;
        MeshBuilder(tiles.at(px, pz)).append(item);
        MeshBuilder far(farTiles.at(px, pz));
        if (!farItem.empty()) {
            far.append(farItem);
        } else if (keepFar) {
            far.append(item);
        } else {
            Vec3 lo, hi;
            item.bounds(lo, hi);
            std::size_t top = 0;
            for (std::size_t i = 1; i < item.positions.size(); ++i)
                if (item.positions[i].y > item.positions[top].y) top = i;
            const float h = std::max(hi.y - lo.y, 0.2f);
            far.coneY({(lo.x + hi.x) * 0.5f, lo.y + h * 0.5f, (lo.z + hi.z) * 0.5f},
                      std::max(hi.x - lo.x, hi.z - lo.z) * 0.4f, h, 4, item.colours[top]);
        }
    };
    const float cell = city ? 56.0f : 26.0f;
    const float reach = city ? 280.0f : 260.0f;
    const float x0 = std::floor((c.loX - reach) / cell) * cell, x1 = c.hiX + reach;
    const float z0 = std::floor((c.loZ - reach) / cell) * cell, z1 = c.hiZ + reach;
    for (float z = z0; z <= z1; z += cell)
        for (float x = x0; x <= x1; x += cell) {
            float px = x + (city ? 35.0f : rng.range(0, cell)), pz = z + (city ? 35.0f : rng.range(0, cell));
            float lineY = 0;
            const float d = c.distance(px, pz, &lineY);
            if (d > reach) continue;
            const float gy = land.height(px, pz);
            const float above = lineY - gy; // how high the course runs over the land here
            item = {};
            farItem = {};
            keepFar = false;
            MeshBuilder b(item);
            if (city) {
                const float w = rng.range(22, 36), dd = rng.range(22, 36);
                if (d < std::max(w, dd) * 0.72f + 9) continue;
                float h = rng.range(14, 60) * (d < 150 ? 1.0f : 1.4f);
                if (d < 90 && above > 6)
                    h = std::max(above - rng.range(2.0f, 12.0f), 8.0f); // rooftops beside the deck
                else if (d < 60)
                    h = std::min(h, std::max(above - 3.0f, 10.0f));
                const Colour wall = hsvToRgb(rng.range(0.05f, 0.6f), rng.range(0.05f, 0.25f),
                                             pal.night ? rng.range(0.22f, 0.36f) : rng.range(0.6f, 0.88f));
                // Far off, without the windows by day (from a copy of the dice, so the near one
                // comes out as it would alone).
                Rng same = rng;
                MeshBuilder plain(farItem);
                building(plain, {px, gy, pz}, w, dd, h, same, wall, rgb(0.42f, 0.58f, 0.72f), pal.night,
                         false);
                building(b, {px, gy, pz}, w, dd, h, rng, wall, rgb(0.42f, 0.58f, 0.72f), pal.night, d < 160);
                if (rng.unit() < 0.06f) {
                    MeshData craneMesh; // beside its building, near and far
                    MeshBuilder cb(craneMesh);
                    crane(cb, {px + w * 0.5f + 4, gy, pz}, h + rng.range(10, 25), rng.range(0, 360));
                    b.append(craneMesh);
                    plain.append(craneMesh);
                }
                place(px, pz);
                continue;
            }
            if (d < 16 + rng.range(0, 10)) continue;
            const float density = d < 120 ? 0.7f : (d < 220 ? 0.35f : 0.15f);
            if (rng.unit() > density) continue;
            const float roll = rng.unit();
            const Vec3 at{px, gy, pz};
            switch (land.theme) {
            case Theme::Canyon:
                if (roll < 0.12f && d > 60) {
                    mesa(b, at, rng.range(12, 26), rng.range(30, 80), rng, pal.groundHigh, pal.groundAccent);
                    keepFar = true;
                } else if (roll < 0.7f)
                    rock(b, at, rng.range(1.5f, 5), rng, shade(pal.groundHigh, rng.range(0.85f, 1.1f)));
                else
                    cactus(b, at, rng.range(0.7f, 1.2f), rng);
                break;
            case Theme::Desert:
                if (roll < 0.45f)
                    cactus(b, at, rng.range(0.8f, 1.4f), rng);
                else if (roll < 0.55f && d > 120) {
                    mesa(b, at, rng.range(15, 30), rng.range(20, 45), rng, pal.groundHigh,
                         rgb(0.8f, 0.5f, 0.32f));
                    keepFar = true;
                } else
                    rock(b, at, rng.range(1, 3), rng, rgb(0.72f, 0.55f, 0.4f));
                break;
            case Theme::Countryside:
                if (roll < 0.7f)
                    tree(b, at, rng.range(1.0f, 1.8f), rng,
                         hsvToRgb(rng.range(0.22f, 0.32f), 0.6f, rng.range(0.45f, 0.65f)));
                else if (roll < 0.76f && d > 40) {
                    barn(b, at, rng.range(0, 360));
                    keepFar = true;
                } else if (roll < 0.9f)
                    b.cylinderX({px, gy + 0.7f, pz}, 0.7f, 1.4f, 8, rgb(0.9f, 0.78f, 0.38f),
                                rgb(0.82f, 0.7f, 0.32f));
                else
                    rock(b, at, rng.range(1, 2.5f), rng, rgb(0.6f, 0.6f, 0.58f));
                break;
            case Theme::Seaside:
                if (gy < land.ground + 0.3f) {
                    if (roll < 0.08f)
                        boat(b, {px, land.ground, pz}, rng.range(0, 360), hsvToRgb(rng.unit(), 0.6f, 0.85f));
                    keepFar = true;
                } else if (roll < 0.6f)
                    palm(b, at, rng.range(0.9f, 1.3f), rng);
                else if (roll < 0.64f) {
                    lighthouse(b, at);
                    keepFar = true;
                } else
                    rock(b, at, rng.range(1, 3), rng, rgb(0.6f, 0.58f, 0.55f));
                break;
            case Theme::Quarry:
                if (roll < 0.45f)
                    rock(b, at, rng.range(1.5f, 4.5f), rng, shade(pal.groundHigh, rng.range(0.85f, 1.15f)));
                else if (roll < 0.6f)
                    b.coneY({px, gy + 3, pz}, rng.range(5, 9), 6, 7, pal.groundAccent); // gravel heaps
                else if (roll < 0.66f)
                    crane(b, at, rng.range(20, 35), rng.range(0, 360));
                else if (roll < 0.72f)
                    b.box({px, gy + 1.5f, pz}, {3, 3, 7}, rgb(0.96f, 0.72f, 0.1f)); // a dumper's box
                keepFar = roll >= 0.45f;
                break;
            case Theme::Snow:
                if (roll < 0.7f)
                    pine(b, at, rng.range(1.0f, 1.8f), rgb(0.18f, 0.38f, 0.28f), rgb(0.92f, 0.95f, 1.0f));
                else
                    rock(b, at, rng.range(1.5f, 4), rng, rgb(0.5f, 0.55f, 0.62f));
                break;
            case Theme::City:
            case Theme::NightCity:
                break;
            }
            place(px, pz);
        }

    // Billboards and stands of spectators along the way, each a mesh of its own: a stand holds
    // more faces than a tile of trees, and only the ones in view are drawn.
    const LevelData& level = land.level;
    struct RoadsidePiece {
        MeshData mesh, far; // far: a stand's plainer self (a billboard has none)
    };
    std::vector<RoadsidePiece> roadside;
    const std::size_t n = level.path.size();
    for (std::size_t i = 1; i + 1 < n; i += std::max<std::size_t>(1, n / 6)) {
        const Vec3 a = level.path[i], bb = level.path[i + 1];
        Vec3 dir = bb - a;
        dir.y = 0;
        if (dir.lengthSq() < 1e-4f) continue;
        dir = dir.normalized();
        const Vec3 side{dir.z, 0, -dir.x};
        const float s = (i / std::max<std::size_t>(1, n / 6)) % 2 ? 1.0f : -1.0f;
        const Vec3 at = a + side * (s * 24.0f);
        // Not on or in front of another stretch of the course (a hairpin's other leg, a split
        // route's other way, the way into a set-piece on a winding course).
        if (nearAnyLine(level, at, 18.0f)) continue;
        const float yaw = std::atan2(side.x, side.z) * kRad2Deg;
        const float gy = land.height(at.x, at.z);
        const float baseY = std::max(gy, a.y - 6.0f);
        MeshBuilder b(roadside.emplace_back().mesh);
        if (baseY > gy + 0.5f)
            b.box({at.x, (gy + baseY) * 0.5f, at.z}, {2, baseY - gy, 2}, pal.pillar); // a plinth
        billboard(b, {at.x, baseY, at.z}, yaw, pal.accent, hsvToRgb(rng.unit(), 0.7f, 0.95f), pal.night);
    }
    auto standAt = [&](Vec3 at, Quat rot, float width) {
        const Vec3 right = rot * Vec3{1, 0, 0};
        for (float s : {-1.0f, 1.0f}) {
            const Vec3 p = at + right * (s * (width * 0.5f + 9.0f));
            const float gy = land.height(p.x, p.z);
            const float baseY = std::max(gy, at.y - 2.0f);
            RoadsidePiece& stand = roadside.emplace_back();
            MeshBuilder b(stand.mesh), f(stand.far);
            for (MeshBuilder* m : {&b, &f})
                if (baseY > gy + 0.5f)
                    m->box({p.x, (gy + baseY) * 0.5f - 0.2f, p.z}, {18, baseY - gy, 7}, pal.pillar);
            const float yaw = std::atan2(-right.x * s, -right.z * s) * kRad2Deg;
            crowdStand(b, f, {p.x, baseY, p.z}, yaw + 180, rng, pal.accent);
        }
    };
    standAt(level.spawn.position, Quat::euler(level.spawn.rotation), 16);
    if (const LevelVolume* f = level.finish())
        standAt(f->pose.position, Quat::euler(f->pose.rotation), f->size.x + 4);

    // A shadow map holds only the cars and the props near them, which a software renderer
    // can afford.
    tiles.emit(e, parent, "Scenery", Shadows::None, 0, Faces::Solid, &farTiles, kSceneryFarFrom);
    int piece = 0;
    for (RoadsidePiece& r : roadside)
        if (!r.mesh.empty())
            meshObject(e, parent, "Roadside" + std::to_string(piece++), std::move(r.mesh), Shadows::None, 0,
                       Faces::Solid, // boxes, and boards painted on both faces
                       r.far.empty() ? nullptr : &r.far, kStandFarFrom);
}

void buildCourse(Engine& e, GameObject& parent, const Land& land) {
    const LevelData& level = land.level;
    const Palette& pal = land.pal;
    // Small tiles: only the ones where the sun's shadow map reaches look it up. Far off, each
    // has a plainer stand-in without the stripes and dashes.
    Tiles tiles(50), farTiles(50);
    // A value no yaw can have, so the first road piece has nothing to compare with and gets no
    // kerbs.
    float lastYaw = 1e9f;
    // Collected before the main loop, because a pillar may come later in the list than the deck it
    // holds.
    std::vector<Vec3> pillars;
    for (const LevelPiece& p : level.pieces)
        if (roleOf(p) == Role::Pillar) pillars.push_back(p.pose.position);
    for (const LevelPiece& p : level.pieces) {
        MeshBuilder b(tiles.at(p.pose.position.x, p.pose.position.z));
        MeshBuilder f(farTiles.at(p.pose.position.x, p.pose.position.z));
        switch (roleOf(p)) {
        case Role::Road: {
            const float yaw = p.pose.rotation.y;
            // The remainder gives the short way round: from 350 to 10 degrees is 20, not 340.
            const float turn = std::fabs(std::remainder(yaw - lastYaw, 360.0f));
            // Kerbs mark short pieces turned 2 to 60 degrees from the road piece before them in
            // the level's order. Longer pieces and sharper jumps in angle count as a new stretch,
            // not a bend.
            const bool bend =
                lastYaw < 1e8f && turn > 2.0f && turn < 60.0f && std::max(p.size.x, p.size.z) < 40;
            lastYaw = yaw;
            road(b, p, pal, bend);
            road(f, p, pal, bend, true);
            // Supports under a deck high over the land, where the course has none of its own.
            const float bottom = p.pose.position.y - p.size.y * 0.5f;
            const float length = std::max(p.size.x, p.size.z);
            // Low decks and short pieces need no visible support.
            if (bottom - land.ground > 4 && length > 12) {
                const Vec3 along =
                    Quat::euler(p.pose.rotation) * (p.size.z >= p.size.x ? Vec3{0, 0, 1} : Vec3{1, 0, 0});
                // One support for each full 30 m and at least one. 70 m gives two, at a quarter of
                // the length to either side of the middle.
                const int n = std::max(1, static_cast<int>(length / 30.0f));
                for (int i = 0; i < n; ++i) {
                    const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(n) - 0.5f;
                    const Vec3 at = p.pose.position + along * (t * length);
                    bool near = false;
                    // Measured in the plane, squared to save the root: any of the level's own
                    // pillars within 15 m makes this support unnecessary.
                    for (Vec3 q : pillars)
                        near = near || (Vec3{q.x - at.x, 0, q.z - at.z}).lengthSq() < 15 * 15;
                    if (near) continue;
                    const float gy = land.height(at.x, at.z);
                    // Checked again against the land at this very spot, since a hillside can come
                    // close to a deck that is high over the general ground level.
                    if (bottom - gy < 2) continue;
                    // The box is placed 1 m lower than its height suggests, so its foot is sunk 1
                    // m into the land and its top ends 10 cm inside the deck, leaving no gap at
                    // either end.
                    const float h = bottom - gy + 1.1f; // its top inside the deck
                    for (MeshBuilder* m : {&b, &f})
                        m->box({at.x, gy + h * 0.5f - 1.0f, at.z},
                               {std::min(2.2f, std::min(p.size.x, p.size.z) * 0.3f), h, 2.2f}, pal.pillar);
                }
            }
            break;
        }
        case Role::Barrier:
            barrier(b, p, pal);
            barrier(f, p, pal, true);
            break;
        case Role::Pillar:
            pillar(b, p, pal);
            pillar(f, p, pal);
            break;
        case Role::Own:
            break;
        }
    }
    tiles.emit(e, parent, "CourseSurface", Shadows::Receive, 0, Faces::Solid, &farTiles, kCourseFarFrom);
}

void buildProps(Engine& e, GameObject& parent, GameObject& layout, const Land& land) {
    const LevelData& level = land.level;
    const Palette& pal = land.pal;
    // By tiles, so that only the arches and signs near the car go into the shadow map.
    Tiles tiles(60);
    // The width of the first road piece, in level order, that the point lies on or within 4 m of
    // its faces vertically. The shorter side is the width, as in road.
    auto roadWidthAt = [&](Vec3 at, float fallback) {
        for (const LevelPiece& p : level.pieces) {
            if (roleOf(p) != Role::Road) continue;
            const Vec3 local = Quat::euler(p.pose.rotation).conjugate() * (at - p.pose.position);
            if (std::fabs(local.x) <= p.size.x * 0.5f && std::fabs(local.z) <= p.size.z * 0.5f &&
                std::fabs(local.y) < p.size.y * 0.5f + 4)
                return p.size.z > p.size.x ? p.size.x : p.size.z;
        }
        return fallback;
    };
    // The start gate, a little ahead of the grid.
    {
        const Quat rot = Quat::euler(level.spawn.rotation);
        // 6 m ahead along the car's own forward axis.
        const Vec3 at = level.spawn.position + rot * Vec3{0, 0, 6};
        // Stands the arch on the road found there; without one, a metre below the spawn height.
        const float y = surfaceBelow(level, at, level.spawn.position.y - 1);
        MeshBuilder b(tiles.at(at.x, at.z));
        const float w = roadWidthAt({at.x, y - 0.1f, at.z}, 12);
        arch(b, {at.x, y, at.z}, rot, w + 0.6f, 6.5f, pal.barrierB, pal.accent, true);
    }
    // Remembers which side the last speed breaker's sign stood on.
    bool flip = false;
    for (const LevelVolume& v : level.volumes) {
        const Quat rot = Quat::euler(v.pose.rotation);
        // Used when there is no road underneath, so the prop stands at the foot of its volume.
        const float bottom = v.pose.position.y - v.size.y * 0.5f;
        const float y = surfaceBelow(level, v.pose.position, bottom);
        const Vec3 base{v.pose.position.x, y, v.pose.position.z};
        MeshBuilder b(tiles.at(base.x, base.z));
        if (v.tag == tags::SavePoint) {
            arch(b, base, rot, v.size.x + 0.6f, 5.5f, pal.barrierA, pal.accent, false);
            const Vec3 right = rot * Vec3{1, 0, 0};
            // 1.6 m outside the volume, clear of the feet of the arch's posts.
            flag(b, base + right * (v.size.x * 0.5f + 1.6f), pal.accent);
            flag(b, base - right * (v.size.x * 0.5f + 1.6f), pal.accent);
        } else if (v.tag == tags::FinishPlace) {
            // The level's flipping banner hangs at finish height + 2.5; the arch carries it.
            const float top = v.pose.position.y + v.size.y * 0.5f + 2.5f;
            // The arch's own banner starts 1 m above that height, leaving room for the other one
            // to turn below it. The posts are at least 4.6 m apart even for a narrow volume.
            arch(b, base, rot, std::max(v.size.x, 4.0f) + 0.6f, top - y + 2.2f, rgb(0.95f, 0.95f, 0.95f),
                 rgb(0.1f, 0.1f, 0.1f), true);
            // chequered squares across the road at the line
            b.setTransform(base, rot);
            // Squares of about 1 m, fitted to the width, and at least four.
            const int n = std::max(4, static_cast<int>(v.size.x / 1.0f));
            const float step = v.size.x / static_cast<float>(n);
            for (int row = 0; row < 2; ++row)
                for (int i = 0; i < n; ++i)
                    paint(b, 0.035f, -v.size.x * 0.5f + step * static_cast<float>(i),
                          -v.size.x * 0.5f + step * static_cast<float>(i + 1),
                          -1.0f + static_cast<float>(row), static_cast<float>(row),
                          (i + row) % 2 ? rgb(0.08f, 0.08f, 0.08f) : rgb(0.97f, 0.97f, 0.97f));
            b.resetTransform();
        } else if (v.tag == tags::speedbraker) {
            // The near end of the volume, where an approaching car meets it first.
            const Vec3 start = base + rot * Vec3{0, 0, -v.size.z * 0.5f};
            // A volume may be wider than its road; the paint stops at the narrower of the two.
            chevrons(b, start, rot, std::min(v.size.x, roadWidthAt(start + Vec3{0, -0.1f, 0}, v.size.x)));
            const Vec3 right = rot * Vec3{1, 0, 0};
            flip = !flip;
            warningSign(b, start + right * ((flip ? 1.0f : -1.0f) * (v.size.x * 0.5f + 1.2f)), rot,
                        pal.barrierA);
        }
    }
    for (const CornerWarning& w : cornerWarnings(level)) {
        MeshBuilder b(tiles.at(w.position.x, w.position.z));
        cornerBoard(b, w, pal.night);
    }
    // Left two-sided, because flags, signs and the arches' squares are single sheets. These are
    // the only tiles here that cast shadows.
    tiles.emit(e, parent, "CourseProps", Shadows::CastAndReceive);

    // The crates are children of their volumes, so a broken box takes its crate with it.
    const auto crate = crateMesh();
    for (GameObject* child : layout.children()) {
        // Finds boxes by tag among the layout's direct children, so they have to exist before this
        // runs.
        if (child->tag() != tags::Box) continue;
        const BoxCollider* box = child->get<BoxCollider>();
        // Follows the collider, so what is seen is what is hit; without one a cube of 1.2 m is
        // assumed.
        const Vec3 size = box ? box->size() : Vec3{1.2f, 1.2f, 1.2f};
        GameObject& look = e.create("Crate", child);
        auto& m = look.add<MeshLook>();
        // All crates share one mesh, a metre in each direction, and the size stretches it.
        m.mesh = crate;
        m.size = size;
    }
}

void setAtmosphere(GameObject& o, const Palette& pal, std::uint32_t seed) {
    auto& a = o.add<Atmosphere>();
    a.sunDirection = pal.sunDirection;
    a.sunColour = pal.sunColour;
    a.sunStrength = pal.sunStrength;
    a.ambientSky = pal.ambientSky;
    a.ambientGround = pal.ambientGround;
    a.ambientStrength = pal.ambientStrength;
    a.horizon = pal.horizon;
    a.zenith = pal.zenith;
    a.skyTint = pal.skyTint;
    a.fogDistance = pal.fogDistance;
    // No disc in a night sky, although the same direction still lights the scene.
    a.sunDisc = !pal.night;
    a.clouds = pal.clouds;
    a.cloudColour = pal.cloudColour;
    // The level's own seed, so its clouds are the same each time.
    a.cloudSeed = seed;
    a.shadowRange = 40;
    a.shadowStrength = pal.night ? 0.45f : 0.6f;
}

} // namespace

// Finds corners by adding up small turns of the same direction along the path, then places one
// sign on the way in and up to six chevron boards along the outside. It depends on the level
// alone, and returns the boards in path order.
std::vector<CornerWarning> cornerWarnings(const LevelData& level) {
    std::vector<CornerWarning> out;
    const std::vector<Vec3>& pts = level.path;
    // A turn needs two segments, so three points; this also keeps the subtraction for n from
    // wrapping on an empty path.
    if (pts.size() < 3) return out;
    const float ground = groundLevelOf(level);
    // A loop's climb is given by points over its road: the line folds there, it does not turn.
    auto inLoop = [&](Vec3 p) {
        for (const LevelPiece& l : level.pieces) {
            if (l.kind != LevelPiece::Kind::Loop) continue;
            // In the loop's own frame, with its origin at the foot: the height runs from 0 to 2 r,
            // with a margin around it. The exit lies to one side of the entry by the offset, so
            // the range in x is longer that way.
            const Vec3 q = Quat::euler(l.pose.rotation).conjugate() * (p - l.pose.position);
            const float r = l.size.y * 0.5f;
            if (q.y > -1 && q.y < 2 * r + 2 && std::fabs(q.z) < r + 2 && q.x > -l.size.x &&
                q.x < l.offset + l.size.x)
                return true;
        }
        return false;
    };
    // The road's half width at a point of the line, and whether it is a banked curve there.
    auto roadAt = [&](Vec3 p, bool& banked, float& bankDeg) {
        // Set first, because the caller tests it on every path through the lambda; bankDeg is
        // written only for a bank.
        banked = false;
        for (const LevelPiece& piece : level.pieces) {
            const Vec3 q = Quat::euler(piece.pose.rotation).conjugate() * (p - piece.pose.position);
            if (piece.kind == LevelPiece::Kind::Bank) {
                // A bank is curved, so a simple distance from its origin stands in for a footprint
                // test.
                if (q.lengthSq() < piece.size.z * piece.size.z && std::fabs(q.y) < 4) {
                    banked = true;
                    bankDeg = piece.bank;
                    return piece.size.x * 0.5f;
                }
            } else if (roleOf(piece) == Role::Road && std::fabs(q.x) <= piece.size.x * 0.5f + 0.5f &&
                       std::fabs(q.z) <= piece.size.z * 0.5f + 0.5f &&
                       std::fabs(q.y) < piece.size.y * 0.5f + 3) {
                return std::min(piece.size.x, piece.size.z) * 0.5f;
            }
        }
        // Where the line crosses a gap or a piece that is not a road, a 9 m road is assumed.
        return 4.5f;
    };
    const std::size_t n = pts.size() - 1; // segments
    std::vector<float> heading(n, 0);
    std::vector<bool> flat(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 d = pts[i + 1] - pts[i];
        // "Flat" means usable for measuring a turn, not level: over 1 m long in the plane and
        // outside any loop. A slope still counts.
        flat[i] = d.x * d.x + d.z * d.z > 1 && !inLoop(pts[i]) && !inLoop(pts[i + 1]);
        // 0 along +Z and growing towards +X, the same sense as a yaw.
        heading[i] = std::atan2(d.x, d.z);
    }
    auto turnAt = [&](std::size_t i) { // from segment i to i + 1, radians, + to the right
        // Brings the difference into half a turn either way: from 170 to -170 degrees is +20, not
        // -340. The caller has to keep i + 1 below n.
        return std::remainder(heading[i + 1] - heading[i], 2 * kPi);
    };
    constexpr float kStep = 2.0f * kDeg2Rad, kCorner = 30.0f * kDeg2Rad;
    constexpr float kSignBefore = 30.0f, kChevronSpacing = 7.0f;
    // No step in the header: the body moves on by one when there is no turn, or past the whole
    // corner.
    for (std::size_t i = 0; i + 1 < n;) {
        if (!flat[i] || !flat[i + 1] || std::fabs(turnAt(i)) < kStep) {
            ++i;
            continue;
        }
        // +1 for a right turn. Only turns of this direction are added below, so an S-bend is not
        // summed to nothing.
        const float sign = turnAt(i) > 0 ? 1.0f : -1.0f;
        // Walks to the first segment on the new heading. Headings of 0, 0, 15, 30, 45, 45 start at
        // i = 1 and stop at j = 4, with a total of 45 degrees, first = 2 and last = 4.
        std::size_t j = i;
        float total = 0;
        while (j + 1 < n && flat[j + 1] && std::fabs(turnAt(j)) >= kStep && turnAt(j) * sign > 0)
            total += turnAt(j++);
        const std::size_t first = i + 1, last = j; // the corner's points: first .. last
        // Set before the tests below, so that a corner passed over still moves the search on.
        i = j + 1;
        const Vec3 start = pts[first];
        // Bends under 30 degrees in all get no boards, and neither do corners less than 4 m above
        // the land.
        if (std::fabs(total) < kCorner || start.y - ground < 4) continue;
        // Puts one board at the road's outer edge, facing the car that drives at the given
        // heading. On a bank it is raised with the edge: half a width of 5 m at 20 degrees lifts
        // it 1.8 + 1.4 = 3.2 m.
        auto edgeAt = [&](Vec3 p, float yawRad, CornerWarning::Kind kind, float beyond) {
            bool banked = false;
            float bankDeg = 0;
            const float half = roadAt(p, banked, bankDeg);
            // The driver's right: +X when heading along +Z.
            const Vec3 right{std::cos(yawRad), 0, -std::sin(yawRad)};
            CornerWarning w;
            w.kind = kind;
            w.turn = sign;
            w.yaw = yawRad * kRad2Deg;
            // The outside of a right turn is on the left, hence the minus.
            w.position = p + right * (-sign * (half + beyond));
            // On a banked curve the outside edge stands higher, with a wall along it.
            w.raise = banked ? half * std::tan(std::fabs(bankDeg) * kDeg2Rad) + 1.4f : 0.9f;
            out.push_back(w);
        };
        // The sign: on the way in, a stretch before the corner.
        {
            // Metres still to walk back along the path from the corner's first point.
            float back = kSignBefore;
            std::size_t k = first;
            Vec3 at = start;
            while (k > 0 && back > 0 && flat[k - 1]) {
                const float len = distance(pts[k - 1], pts[k]);
                // The spot lies inside this segment, part of the way back. With 20 m used up and
                // 10 left, a segment of 25 m is entered by 0.4.
                if (len >= back) {
                    at = pts[k] + (pts[k - 1] - pts[k]) * (back / len);
                    back = 0;
                    break;
                }
                back -= len;
                at = pts[--k];
            }
            // The walk stops early at the path's start, a loop or a near-vertical stretch. The
            // sign is put up only if more than 10 m were covered, as closer it would warn too
            // late.
            if (back < kSignBefore - 10) edgeAt(at, heading[first - 1], CornerWarning::Kind::Sign, 1.2f);
        }
        // The chevrons: along the outside of the corner's first part, each facing the car there.
        float along = 0, nextBoard = 0;
        int boards = 0;
        // The last segment is included, and k + 1 is still a valid point because there is one
        // point more than segments.
        for (std::size_t k = first; k <= last && boards < 6; ++k) {
            const float len = distance(pts[k], pts[k + 1]);
            // Boards are spaced along the whole corner, not per segment, so one segment may get
            // several or none. Two of 10 m get boards at 0 and 7 in the first and at 14, 0.4 of
            // the way, in the second.
            while (nextBoard <= along + len && boards < 6) {
                const float t = len > 0 ? (nextBoard - along) / len : 0;
                edgeAt(pts[k] + (pts[k + 1] - pts[k]) * t, heading[k], CornerWarning::Kind::Chevron, 0.5f);
                ++boards;
                nextBoard += kChevronSpacing;
            }
            along += len;
        }
    }
    return out;
}

// Lets other code ask whether buildCourse gives a piece its look, by the same rule, so the two
// can't drift apart.
bool drawsPiece(const LevelPiece& piece) {
    return roleOf(piece) != Role::Own;
}

// Call it once the layout holds its boxes, because the crates are hung on them. The objects made
// here keep their own data; nothing refers to the level or the course afterwards.
void buildLevelWorld(Engine& e, const LevelData& level, GameObject& layout) {
    const Theme theme = themeOf(level);
    const Palette& pal = paletteOf(theme);
    // Mode 1, index 4 gives 105. Levels of different modes stay apart as long as an index is below
    // 100.
    const std::uint32_t seed = static_cast<std::uint32_t>(level.mode * 100 + level.index + 1);
    const Course course(level);
    const Land land{level, course, pal, theme, groundLevelOf(level), seed};

    // Hangs under the layout, so the scenery belongs to the level's own tree of objects.
    GameObject& root = e.create("World", &layout);
    setAtmosphere(root, pal, seed);
    buildGround(e, root, land);
    buildScenery(e, root, land);
    buildCourse(e, root, land);
    buildProps(e, root, layout, land);
}

// Built on the first call and shared by all callers after that, which is why it is const. The
// mouth lies in the plane z = 0 and the dome reaches back to -0.6.
std::shared_ptr<const MeshData> parachuteCanopy() {
    static const std::shared_ptr<const MeshData> mesh = [] {
        MeshData m;
        MeshBuilder b(m);
        // Gores of a dome opening backwards, alternating colours, and the lines to the car.
        const int gores = 8;
        const float r = 0.8f, depth = 0.6f;
        const Colour a = rgb(0.96f, 0.36f, 0.1f), c = rgb(0.97f, 0.97f, 0.95f);
        for (int i = 0; i < gores; ++i) {
            // The last gore ends at a full turn, where the first begins, so the ring closes.
            const float a0 = 2 * kPi * static_cast<float>(i) / gores,
                        a1 = 2 * kPi * static_cast<float>(i + 1) / gores;
            // The mouth is an ellipse, its height 0.62 of its width.
            const Vec3 rim0{std::cos(a0) * r, std::sin(a0) * r * 0.62f, 0},
                rim1{std::cos(a1) * r, std::sin(a1) * r * 0.62f, 0};
            // A second ring at 65 percent of the mouth's size and 0.42 back. With the tip it gives
            // each gore two flat parts that suggest a curve.
            const Vec3 mid0 = rim0 * 0.65f + Vec3{0, 0, -depth * 0.7f},
                       mid1 = rim1 * 0.65f + Vec3{0, 0, -depth * 0.7f};
            const Colour col = i % 2 ? a : c;
            b.quad(rim0, rim1, mid1, mid0, col);
            b.triangle(mid0, mid1, {0, 0, -depth}, col);
            // Every second gore gets a line, four in all, running straight forward from the mouth
            // for 1.8 m.
            if (i % 2 == 0)
                b.box(rim0 * 0.5f + Vec3{0, 0, 0.9f}, {0.02f, 0.02f, 1.8f}, rgb(0.2f, 0.2f, 0.2f));
        }
        return std::make_shared<const MeshData>(std::move(m));
    }();
    return mesh;
}

// One metre along each side and centred on the origin, so an object's size scales it directly.
// Shared and built once, like the canopy.
std::shared_ptr<const MeshData> crateMesh() {
    static const std::shared_ptr<const MeshData> mesh = [] {
        MeshData m;
        MeshBuilder b(m);
        const Colour wood = rgb(0.7f, 0.48f, 0.24f), frame = rgb(0.5f, 0.32f, 0.15f);
        // Slightly smaller than the frame, so the bars stand 2 cm proud of the panels.
        b.box({0, 0, 0}, {0.96f, 0.96f, 0.96f}, wood);
        // The frame: a bar along every edge, and a diagonal brace on each side.
        for (float s : {-1.0f, 1.0f})
            for (float t : {-1.0f, 1.0f}) {
                // One bar along each axis for each pair of signs: 4 * 3 covers the 12 edges. Their
                // outer faces lie exactly at 0.5.
                b.box({s * 0.45f, 0, t * 0.45f}, {0.1f, 1.0f, 0.1f}, frame);
                b.box({0, s * 0.45f, t * 0.45f}, {1.0f, 0.1f, 0.1f}, frame);
                b.box({s * 0.45f, t * 0.45f, 0}, {0.1f, 0.1f, 1.0f}, frame);
            }
        for (float s : {-1.0f, 1.0f}) {
            // The brace turns in the plane of its side. It is sunk 1 cm into the panel and stands
            // 1 cm beyond the frame, so no faces coincide.
            b.setTransform({0, 0, s * 0.49f}, Quat::angleAxis(45, {0, 0, 1}));
            b.box({0, 0, 0}, {1.25f, 0.1f, 0.04f}, frame);
            b.setTransform({s * 0.49f, 0, 0}, Quat::angleAxis(45, {1, 0, 0}));
            b.box({0, 0, 0}, {0.04f, 0.1f, 1.25f}, frame);
        }
        return std::make_shared<const MeshData>(std::move(m));
    }();
    return mesh;
}

} // namespace ht::world
