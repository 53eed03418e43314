#include "gameplay/kit/kit_pieces.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "gameplay/race_clock.h"
#include "platform/core/engine.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/render.h"

namespace ht {

namespace {

using K = LevelPiece::Kind;

constexpr Colour kHazardYellow{1.0f, 0.78f, 0.08f, 1};
constexpr Colour kHazardBlack{0.09f, 0.09f, 0.1f, 1};
constexpr Colour kWhite{0.95f, 0.95f, 0.95f, 1};
constexpr Colour kKerbRed{0.85f, 0.12f, 0.1f, 1};

Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}
Colour shade(Colour c, float f) {
    return {c.r * f, c.g * f, c.b * f, 1};
}

float smooth(float t) {
    t = clamp01(t);
    return t * t * (3 - 2 * t);
}

// The model of one piece: faces for the look, and the boxes of block pieces.
class Model {
public:
    Model() : look_(std::make_shared<MeshData>()), b_(*look_) {}

    // A quad given round its edge in either order, turned to face `out`.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 out, Colour col) {
        if (dot(cross(b - a, c - a), out) < 0) std::swap(b, d);
        b_.quad(a, b, c, d, col);
    }
    // A block, drawn and (for block pieces) collided with as one box.
    void block(Vec3 centre, Vec3 size, Colour col, Quat rot = {}) {
        b_.setTransform(centre, rot);
        b_.box({}, size, col);
        b_.resetTransform();
        boxes_.push_back({centre, size, rot});
    }
    // A block split along one axis (0 x, 1 y, 2 z) into bands of about `band` metres in two
    // colours: hazard stripes, planks, painted kerbs.
    void stripedBlock(Vec3 centre, Vec3 size, int axis, float band, Colour a, Colour b, Quat rot = {}) {
        const float len = axis == 0 ? size.x : axis == 1 ? size.y : size.z;
        const int n = std::max(1, static_cast<int>(std::lround(len / band)));
        const float step = len / static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            Vec3 c{}, s = size;
            const float off = -len / 2 + step * (static_cast<float>(i) + 0.5f);
            if (axis == 0) {
                c.x = off;
                s.x = step;
            } else if (axis == 1) {
                c.y = off;
                s.y = step;
            } else {
                c.z = off;
                s.z = step;
            }
            block(centre + rot * c, s, i % 2 ? b : a, rot);
        }
    }

    KitShape surface() {
        KitShape s;
        weld(s);
        s.look = look_;
        return s;
    }
    KitShape blocks() {
        KitShape s;
        s.look = look_;
        s.boxes = boxes_;
        return s;
    }

private:
    // The collider's triangles: the look's faces with their shared corners joined, so that
    // the internal-edge correction finds each triangle's neighbours.
    void weld(KitShape& s) const {
        std::map<std::tuple<long, long, long>, std::uint32_t> seen;
        for (std::uint32_t i : look_->indices) {
            const Vec3 p = look_->positions[i];
            const auto key =
                std::make_tuple(std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000));
            auto [it, fresh] = seen.emplace(key, static_cast<std::uint32_t>(s.vertices.size()));
            if (fresh) s.vertices.push_back(p);
            s.indices.push_back(it->second);
        }
    }

    std::shared_ptr<MeshData> look_;
    MeshBuilder b_;
    std::vector<CompoundCollider::Box> boxes_;
};

// ---------------------------------------------------------------- surfaces

// A solid under a profile (z, y) that runs along +Z, extruded across x in [-w/2, w/2]; the top
// is painted with chevrons pointing the way to drive.
KitShape profileAlongZ(const std::vector<Vec2>& prof, float w, Colour base, bool chevrons) {
    Model m;
    const Colour light = mix(base, kWhite, 0.75f);
    const Colour side = shade(base, 0.7f);
    constexpr int kColumns = 7;
    const float x0 = -w / 2;
    for (std::size_t i = 0; i + 1 < prof.size(); ++i) {
        const Vec2 a = prof[i], b = prof[i + 1];
        const Vec3 out{0, b.x - a.x, -(b.y - a.y)};
        for (int j = 0; j < kColumns; ++j) {
            const float xa = x0 + w * static_cast<float>(j) / kColumns,
                        xb = x0 + w * static_cast<float>(j + 1) / kColumns;
            const bool mark = chevrons && (static_cast<int>(i) + std::abs(j - kColumns / 2)) % 3 == 0;
            m.quad({xa, a.y, a.x}, {xb, a.y, a.x}, {xb, b.y, b.x}, {xa, b.y, b.x}, out, mark ? light : base);
        }
        for (float x : {-w / 2, w / 2})
            if (a.y > 0 || b.y > 0)
                m.quad({x, 0, a.x}, {x, 0, b.x}, {x, b.y, b.x}, {x, a.y, a.x}, {x, 0, 0}, side);
    }
    const Vec2 first = prof.front(), last = prof.back();
    if (first.y > 0)
        m.quad({-w / 2, 0, first.x}, {w / 2, 0, first.x}, {w / 2, first.y, first.x},
               {-w / 2, first.y, first.x}, {0, 0, -1}, side);
    if (last.y > 0)
        m.quad({-w / 2, 0, last.x}, {w / 2, 0, last.x}, {w / 2, last.y, last.x}, {-w / 2, last.y, last.x},
               {0, 0, 1}, side);
    m.quad({-w / 2, 0, first.x}, {w / 2, 0, first.x}, {w / 2, 0, last.x}, {-w / 2, 0, last.x}, {0, -1, 0},
           side);
    return m.surface();
}

std::vector<Vec2> wedgeProfile(K kind, float h, float l) {
    std::vector<Vec2> p;
    auto add = [&](float z, float y) { p.push_back({z, y}); };
    switch (kind) {
    case K::Kicker: // a curved lip: flat at the foot, steepest at the top
        for (int i = 0; i <= 8; ++i) {
            const float t = static_cast<float>(i) / 8;
            add(l * t, h * t * t);
        }
        break;
    case K::Launch: // one long straight slope
        add(0, 0);
        add(l * 0.5f, h * 0.5f);
        add(l, h);
        break;
    case K::TableTop: // up, a flat table, down
        for (int i = 0; i <= 4; ++i)
            add(0.3f * l * static_cast<float>(i) / 4, h * smooth(static_cast<float>(i) / 4));
        add(0.5f * l, h);
        for (int i = 0; i <= 4; ++i)
            add(0.7f * l + 0.3f * l * static_cast<float>(i) / 4, h * (1 - smooth(static_cast<float>(i) / 4)));
        break;
    case K::StepUp: // a short rise onto a higher deck
        for (int i = 0; i <= 5; ++i)
            add(0.4f * l * static_cast<float>(i) / 5, h * smooth(static_cast<float>(i) / 5));
        add(0.7f * l, h);
        add(l, h);
        break;
    case K::QuarterPipe: { // a quarter circle of radius l, up to height h
        const float r = l;
        const float top = std::acos(std::clamp(1 - h / r, -1.0f, 1.0f));
        for (int i = 0; i <= 12; ++i) {
            const float a = top * static_cast<float>(i) / 12;
            add(r * std::sin(a), r * (1 - std::cos(a)));
        }
        break;
    }
    default:
        break;
    }
    return p;
}

// A U along +Z: a flat floor between two quarter-circle walls of radius h, with a lip on top.
KitShape halfPipe(Vec3 size, Colour base) {
    Model m;
    const float w = size.x, h = size.y, l = size.z, r = h;
    const float lip = 0.8f;
    std::vector<Vec2> prof; // across x, left to right
    prof.push_back({-w / 2 - lip, h});
    for (int i = 0; i <= 8; ++i) {
        const float a = kPi / 2 * (1 - static_cast<float>(i) / 8);
        prof.push_back({-w / 2 + r - r * std::sin(a), r - r * std::cos(a)});
    }
    for (int i = 0; i <= 8; ++i) {
        const float a = kPi / 2 * static_cast<float>(i) / 8;
        prof.push_back({w / 2 - r + r * std::sin(a), r - r * std::cos(a)});
    }
    prof.push_back({w / 2 + lip, h});
    const Colour side = shade(base, 0.7f);
    const int bands = std::max(1, static_cast<int>(std::lround(l / 3)));
    for (std::size_t i = 0; i + 1 < prof.size(); ++i) {
        const Vec2 a = prof[i], b = prof[i + 1];
        const Vec3 out{-(b.y - a.y), b.x - a.x, 0};
        const bool edge = i < 2 || i + 3 > prof.size();
        for (int k = 0; k < bands; ++k) {
            const float za = l * static_cast<float>(k) / bands, zb = l * static_cast<float>(k + 1) / bands;
            const Colour c =
                edge ? (k % 2 ? kWhite : kKerbRed) : (k % 2 && i % 4 == 1 ? shade(base, 0.9f) : base);
            m.quad({a.x, a.y, za}, {b.x, b.y, za}, {b.x, b.y, zb}, {a.x, a.y, zb}, out, c);
        }
        for (float z : {0.0f, l})
            if (a.y > 0 || b.y > 0)
                m.quad({a.x, 0, z}, {b.x, 0, z}, {b.x, b.y, z}, {a.x, a.y, z}, {0, 0, z > 0 ? 1.0f : -1.0f},
                       side);
    }
    for (float s : {-1.0f, 1.0f}) {
        const float x = s * (w / 2 + lip);
        m.quad({x, 0, 0}, {x, h, 0}, {x, h, l}, {x, 0, l}, {s, 0, 0}, side);
    }
    m.quad({-w / 2 - lip, 0, 0}, {w / 2 + lip, 0, 0}, {w / 2 + lip, 0, l}, {-w / 2 - lip, 0, l}, {0, -1, 0},
           side);
    return m.surface();
}

// The middle of a loop's road `a` radians round (0 the entry, 2 pi the exit), in the piece's frame.
Vec3 loopCentre(const LevelPiece& p, float a) {
    const float r = p.size.y / 2;
    return {p.offset * a / (2 * kPi), r - r * std::cos(a), r * std::sin(a)};
}

// A vertical loop: the road climbs a circle of diameter size.y from the piece's origin and
// comes down `offset` metres to the right, so the way out passes beside the way in. A car
// entering straight along the helix (see loopEntryYaw) needs no steering.
KitShape loop(const LevelPiece& p) {
    Model m;
    const float w = p.size.x;
    constexpr int kSegments = 56;
    constexpr float kShell = 0.5f, kRail = 1.2f, kEdge = 1.6f, kTrough = 0.6f;
    const Colour base = p.colour, side = shade(base, 0.6f), rail = mix(base, kWhite, 0.6f);
    auto inward = [&](float a) { return Vec3{0, std::cos(a), -std::sin(a)}; };
    for (int i = 0; i < kSegments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / kSegments,
                    b = 2 * kPi * static_cast<float>(i + 1) / kSegments;
        const Vec3 ca = loopCentre(p, a), cb = loopCentre(p, b), na = inward(a), nb = inward(b),
                   nm = inward((a + b) / 2);
        // The road dishes up towards its edges (a trough), so a car that wanders is eased back
        // to the middle rather than thrown by the rail.
        const float xs[4] = {-w / 2, -w / 2 + kEdge, w / 2 - kEdge, w / 2};
        const float lift[4] = {kTrough, 0, 0, kTrough};
        for (int j = 0; j < 3; ++j) {
            const Vec3 a0 = ca + Vec3{xs[j], 0, 0} + na * lift[j],
                       a1 = ca + Vec3{xs[j + 1], 0, 0} + na * lift[j + 1];
            const Vec3 b0 = cb + Vec3{xs[j], 0, 0} + nb * lift[j],
                       b1 = cb + Vec3{xs[j + 1], 0, 0} + nb * lift[j + 1];
            const Colour c =
                j == 1 ? (i % 4 == 0 ? mix(base, kWhite, 0.5f) : base) : (i % 2 ? kWhite : kKerbRed);
            m.quad(a0, a1, b1, b0, nm, c);
        }
        // The shell under the road, and its edges.
        const Vec3 L{-w / 2, 0, 0}, R{w / 2, 0, 0};
        m.quad(ca + L - na * kShell, ca + R - na * kShell, cb + R - nb * kShell, cb + L - nb * kShell, -nm,
               side);
        // Rails along both edges keep a wandering car in.
        for (float s : {-1.0f, 1.0f}) {
            const Vec3 e{s * w / 2, 0, 0}, t{s * 0.3f, 0, 0};
            m.quad(ca + e - na * kShell, cb + e - nb * kShell, cb + e + t + nb * kRail,
                   ca + e + t + na * kRail, {s, 0, 0}, side);
            m.quad(ca + e + na * kTrough, cb + e + nb * kTrough, cb + e + nb * kRail, ca + e + na * kRail,
                   {-s, 0, 0}, i % 2 ? rail : kKerbRed);
            m.quad(ca + e + na * kRail, cb + e + nb * kRail, cb + e + t + nb * kRail, ca + e + t + na * kRail,
                   nm, rail);
        }
    }
    return m.surface();
}

// A curve of `angle` degrees over its length whose road tilts by `bank` into the turn; the
// tilt grows in and out over the first and last quarter so it meets flat road at both ends.
KitShape bank(const LevelPiece& p) {
    Model m;
    const float w = p.size.x, thick = p.size.y, len = p.size.z;
    const float sgn = p.angle > 0 ? 1.0f : -1.0f;
    const float turn = std::fabs(p.angle) * kDeg2Rad, radius = len / turn;
    const int n = std::max(8, static_cast<int>(std::ceil(std::fabs(p.angle) / 5)));
    constexpr int kColumns = 4;
    const Colour base = p.colour, side = shade(base, 0.65f);
    struct Section {
        Vec3 c, right;
        float tilt;
    };
    auto at = [&](int i) {
        const float t = static_cast<float>(i) / static_cast<float>(n), phi = t * turn;
        Section s;
        s.c = {sgn * (radius - radius * std::cos(phi)), 0, radius * std::sin(phi)};
        s.right = {std::cos(phi), 0, -sgn * std::sin(phi)};
        const float grow = smooth(std::min(t, 1 - t) / 0.25f);
        s.tilt = std::tan(p.bank * kDeg2Rad * grow);
        return s;
    };
    // The road at lateral u (metres to the right): the outer edge of the turn is raised.
    auto road = [&](const Section& s, float u) { return s.c + s.right * u + Vec3{0, -sgn * u * s.tilt, 0}; };
    for (int i = 0; i < n; ++i) {
        const Section a = at(i), b = at(i + 1);
        const Vec3 dn{0, -thick, 0};
        for (int j = 0; j < kColumns; ++j) {
            const float ua = -w / 2 + w * static_cast<float>(j) / kColumns,
                        ub = -w / 2 + w * static_cast<float>(j + 1) / kColumns;
            const bool outer = sgn > 0 ? j == 0 : j == kColumns - 1;
            const Colour c = outer ? (i % 2 ? kWhite : kKerbRed) : base;
            const Vec3 up = cross(road(b, ua) - road(a, ua), road(a, ub) - road(a, ua)) * -1.0f;
            m.quad(road(a, ua), road(a, ub), road(b, ub), road(b, ua), up.y < 0 ? up * -1.0f : up, c);
        }
        m.quad(road(a, -w / 2) + dn, road(a, w / 2) + dn, road(b, w / 2) + dn, road(b, -w / 2) + dn,
               {0, -1, 0}, side);
        for (float s : {-1.0f, 1.0f}) {
            const float u = s * w / 2;
            const Vec3 out = a.right * s;
            const bool outerEdge = s == -sgn;
            if (!outerEdge) {
                m.quad(road(a, u) + dn, road(b, u) + dn, road(b, u), road(a, u), out, side);
                continue;
            }
            // A wall on the outside of the turn, with a thickness of its own: its painted inner
            // face and its plain outer face never share a plane (they would fight over every
            // pixel, in bands that crawl as the car moves).
            constexpr float kWallTop = 1.0f, kWallThick = 0.25f;
            const Vec3 up{0, kWallTop, 0}, oa = a.right * s * kWallThick, ob = b.right * s * kWallThick;
            m.quad(road(a, u), road(b, u), road(b, u) + up, road(a, u) + up, out * -1.0f,
                   i % 2 ? kWhite : kKerbRed);
            m.quad(road(a, u) + oa + dn, road(b, u) + ob + dn, road(b, u) + ob + up, road(a, u) + oa + up,
                   out, side);
            m.quad(road(a, u) + up, road(b, u) + up, road(b, u) + ob + up, road(a, u) + oa + up, {0, 1, 0},
                   side);
            m.quad(road(a, u) + dn, road(b, u) + dn, road(b, u) + ob + dn, road(a, u) + oa + dn, {0, -1, 0},
                   side);
        }
    }
    for (int i : {0, n}) {
        const Section s = at(i);
        const Vec3 fwd = cross(s.right, Vec3{0, 1, 0}) * -1.0f;
        m.quad(road(s, -w / 2), road(s, w / 2), road(s, w / 2) + Vec3{0, -thick, 0},
               road(s, -w / 2) + Vec3{0, -thick, 0}, i == 0 ? fwd * -1.0f : fwd, side);
    }
    return m.surface();
}

// ---------------------------------------------------------------- blocks

KitShape tunnel(const LevelPiece& p) {
    Model m;
    const float w = p.size.x, h = p.size.y, l = p.size.z;
    constexpr float kWall = 0.8f, kPortal = 1.2f;
    const Colour base = p.colour, inner = shade(base, 0.75f);
    for (float s : {-1.0f, 1.0f}) {
        const float x = s * (w / 2 + kWall / 2);
        m.stripedBlock({x, h / 2, kPortal / 2}, {kWall, h, kPortal}, 1, 0.8f, kHazardYellow, kHazardBlack);
        m.block({x, h / 2, l / 2}, {kWall, h, l - 2 * kPortal}, inner);
        m.stripedBlock({x, h / 2, l - kPortal / 2}, {kWall, h, kPortal}, 1, 0.8f, kHazardYellow,
                       kHazardBlack);
    }
    const float roofW = w + 2 * kWall;
    m.stripedBlock({0, h + kWall / 2, kPortal / 2}, {roofW, kWall, kPortal}, 0, 0.8f, kHazardBlack,
                   kHazardYellow);
    m.block({0, h + kWall / 2, l / 2}, {roofW, kWall, l - 2 * kPortal}, base);
    m.stripedBlock({0, h + kWall / 2, l - kPortal / 2}, {roofW, kWall, kPortal}, 0, 0.8f, kHazardBlack,
                   kHazardYellow);
    return m.blocks();
}

KitShape ring(const LevelPiece& p) {
    Model m;
    const float d = p.size.x, t = p.size.z;
    constexpr int kSegments = 16;
    const float r = d / 2 - t / 2;
    const float chord = 2 * r * std::tan(kPi / kSegments) + t * 0.1f;
    for (int i = 0; i < kSegments; ++i) {
        const float a = 360.0f * static_cast<float>(i) / kSegments;
        const Quat q = Quat::angleAxis(a, {0, 0, 1});
        m.block(q * Vec3{0, -r, 0}, {chord, t, t}, i % 2 ? kWhite : p.colour, q);
    }
    return m.blocks();
}

KitShape plank(const LevelPiece& p) {
    Model m;
    m.stripedBlock({0, 0, 0}, p.size, 2, 1.5f, p.colour, shade(p.colour, 0.8f));
    return m.blocks();
}

// The moving part of a moving piece, in its pivot's frame.
KitShape mover(const LevelPiece& p) {
    Model m;
    const Vec3 s = p.size;
    switch (p.kind) {
    case K::Hammer: { // hung from the pivot: an arm of size.y and a striped head at its end
        const float head = std::min(s.x, 2.0f);
        m.block({0, 0, 0}, {0.9f, 0.9f, 0.9f}, kHazardBlack);
        m.block({0, -s.y / 2, 0}, {0.35f, s.y, 0.35f}, shade(p.colour, 0.8f));
        m.stripedBlock({0, -s.y, 0}, {s.x, head, s.z}, 0, 0.6f, kHazardYellow, kHazardBlack);
        break;
    }
    case K::Slider:
        m.stripedBlock({0, s.y / 2, 0}, s, 0, 0.8f, kHazardYellow, kHazardBlack);
        break;
    case K::Spinner: // a bar of size.x turning about a post at its middle
        m.block({0, s.y / 2, 0}, {0.9f, s.y + 0.4f, 0.9f}, kHazardBlack);
        m.stripedBlock({0, s.y / 2, 0}, s, 0, 0.8f, kHazardYellow, kHazardBlack);
        break;
    case K::Lift: { // a deck with hazard-striped ends, its top at the pivot
        const float edge = std::min(1.0f, s.z / 4);
        m.block({0, -s.y / 2, 0}, {s.x, s.y, s.z - 2 * edge}, p.colour);
        for (float e : {-1.0f, 1.0f})
            m.stripedBlock({0, -s.y / 2, e * (s.z / 2 - edge / 2)}, {s.x, s.y, edge}, 0, 0.8f, kHazardYellow,
                           kHazardBlack);
        break;
    }
    case K::Drawbridge: { // a deck hinged at its near edge (z = 0), its top at the hinge
        const float edge = std::min(1.0f, s.z / 6);
        m.stripedBlock({0, -s.y / 2, edge / 2}, {s.x, s.y, edge}, 0, 0.8f, kHazardYellow, kHazardBlack);
        m.block({0, -s.y / 2, s.z / 2}, {s.x, s.y, s.z - 2 * edge}, p.colour);
        m.stripedBlock({0, -s.y / 2, s.z - edge / 2}, {s.x, s.y, edge}, 0, 0.8f, kHazardYellow, kHazardBlack);
        break;
    }
    default:
        break;
    }
    return m.blocks();
}

// Drives a moving piece's part from the level's clock.
class KitMotion final : public Component {
public:
    LevelPiece piece;

protected:
    void onShown() override { place(); }
    void onPhysicsStep() override { place(); }

private:
    void place() {
        // Race time: still until GO, then the same motion however long the intro took.
        const KitPose pose = kitMotion(piece, static_cast<float>(raceSeconds(engine())));
        gameObject().setLocalPosition(pose.position);
        gameObject().setLocalRotation(pose.rotation);
    }
};

} // namespace

std::vector<Vec3> loopRoad(const LevelPiece& p, int samples) {
    std::vector<Vec3> out;
    for (int i = 0; i < samples; ++i)
        out.push_back(
            loopCentre(p, 2 * kPi * static_cast<float>(i) / static_cast<float>(std::max(samples - 1, 1))));
    return out;
}

float loopEntryYaw(const LevelPiece& p) {
    return std::atan2(p.offset, kPi * p.size.y) * kRad2Deg;
}

bool isKitPiece(LevelPiece::Kind kind) {
    return kind != K::Box && kind != K::Ramp && kind != K::Cylinder;
}

KitShape kitShape(const LevelPiece& p) {
    switch (p.kind) {
    case K::Kicker:
    case K::Launch:
    case K::TableTop:
    case K::StepUp:
        return profileAlongZ(wedgeProfile(p.kind, p.size.y, p.size.z), p.size.x, p.colour, true);
    case K::QuarterPipe:
        return profileAlongZ(wedgeProfile(p.kind, p.size.y, p.size.z), p.size.x, p.colour, false);
    case K::HalfPipe:
        return halfPipe(p.size, p.colour);
    case K::Loop:
        return loop(p);
    case K::Bank:
        return bank(p);
    case K::Tunnel:
        return tunnel(p);
    case K::Ring:
        return ring(p);
    case K::Plank:
        return plank(p);
    case K::Hammer:
    case K::Slider:
    case K::Spinner:
    case K::Lift:
    case K::Drawbridge:
        return mover(p);
    default:
        return {};
    }
}

KitPose kitMotion(const LevelPiece& p, float seconds) {
    KitPose pose;
    if (!p.moving() || p.period <= 0) return pose;
    // Whole cycles are taken off in double precision, so a long level keeps the same motion.
    const double cycles = (static_cast<double>(seconds) + p.phase) / p.period;
    const float u = static_cast<float>(cycles - std::floor(cycles)); // 0..1 through the cycle
    const float wave = std::sin(2 * kPi * u);
    switch (p.kind) {
    case K::Hammer:
        pose.rotation = Quat::angleAxis(p.travel * wave, {0, 0, 1});
        break;
    case K::Slider:
        pose.position = {p.travel / 2 * wave, 0, 0};
        break;
    case K::Spinner:
        pose.rotation = Quat::angleAxis(360.0f * u, {0, 1, 0});
        break;
    case K::Lift:
        pose.position = {0, p.travel / 2 * wave, 0};
        break;
    case K::Drawbridge:
        pose.rotation = Quat::angleAxis(-p.travel * (0.5f - 0.5f * std::cos(2 * kPi * u)), {1, 0, 0});
        break;
    default:
        break;
    }
    return pose;
}

void addKitPiece(Engine& e, GameObject& obj, const LevelPiece& p) {
    KitShape shape = kitShape(p);
    GameObject* holder = &obj;
    if (p.moving()) {
        GameObject& part = e.create(obj.name() + "Moving", &obj);
        auto& body = part.add<RigidBody>(2000.0f);
        body.setKinematic(true);
        const KitPose rest = kitMotion(p, 0);
        part.setLocalPosition(rest.position);
        part.setLocalRotation(rest.rotation);
        part.add<KitMotion>().piece = p;
        holder = &part;
    }
    if (!shape.vertices.empty())
        holder->add<MeshCollider>(std::move(shape.vertices), std::move(shape.indices));
    else
        holder->add<CompoundCollider>(std::move(shape.boxes));
    auto& look = holder->add<MeshLook>();
    if (e.drawn()) look.mesh = std::move(shape.look); // without a window only the collider is kept
    look.colour = {1, 1, 1, 1};
}

} // namespace ht
