/*
 * Turns the JSON text of a level into a checked LevelData, or into a list of messages that say
 * what is wrong and where. parseLevel passes one Checker through the section readers; a reader
 * notes a bad value there and mostly carries on, so a single load can show many mistakes at once.
 * A half-read LevelData may exist on the way, but it is handed out only when the Checker ends with
 * no errors. Grid places are worked out after the sections are read, because they depend on the
 * spawn. loadLevelSet fills the slots of both modes from files named by levelFileName, and
 * gameLevels chooses between that set and a test drive's own.
 */
#include "gameplay/level_file.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <regex>
#include <sstream>
#include <utility>

#include "platform/core/content.h"
#include "platform/core/json_text.h"

#include "gameplay/tags.h"
#include "gameplay/test_drive.h"
#include "gameplay/world/theme.h"
#include "state/mode_names.h"

namespace ht {

using nlohmann::json;

namespace {

constexpr float kMaxExtent = 100000.0f; // metres; anything bigger is a typo

// The words are for people who edit levels, so the three ways the JSON library stores a number all
// read as "a number".
const char* typeName(const json& v) {
    switch (v.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "true/false";
    case json::value_t::string:
        return "text";
    case json::value_t::array:
        return "a list";
    case json::value_t::object:
        return "an object";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return "a number";
    default:
        return "something else";
    }
}

// Walks one document and collects every problem with its place.
class Checker {
public:
    explicit Checker(std::string file) : file_(std::move(file)) {}

    // Records the problem and returns; nothing is thrown, so the caller must itself give up on the
    // value. A missing minutes key in ramps_07.json reads "ramps_07.json: /timer/minutes:
    // missing", and an empty place, the document itself, is shown as "/".
    void error(const std::string& place, const std::string& problem) {
        errors.push_back(file_ + ": " + (place.empty() ? "/" : place) + ": " + problem);
    }

    // Keys outside `known` are refused (a misspelt key would otherwise be ignored silently).
    void onlyKeys(const json& obj, const std::string& place, std::initializer_list<const char*> known) {
        // Callers check that obj is an object first: key() throws when the iterator walks a list.
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool ok = false;
            for (const char* k : known)
                ok = ok || it.key() == k;
            if (!ok) error(place + "/" + it.key(), "unknown key");
        }
    }

    // Gives a pointer into obj, valid as long as the document is, or null when the key is absent.
    // An absent key is an error only if `required`. A key written with the value null does count
    // as present, and is refused later by whichever reader expects a type.
    const json* member(const json& obj, const std::string& place, const char* key, bool required) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) error(place + "/" + key, "missing");
            return nullptr;
        }
        return &*it;
    }

    bool object(const json& v, const std::string& place) {
        if (v.is_object()) return true;
        error(place, std::string("expected an object, found ") + typeName(v));
        return false;
    }

    // `item` >= 0 names an element of `place` (place/item); the text is made only for a message,
    // since a level holds thousands of numbers.
    std::optional<float> number(const json& v, const std::string& place, int item = -1) {
        if (!v.is_number()) {
            error(itemPlace(place, item), std::string("expected a number, found ") + typeName(v));
            return std::nullopt;
        }
        // Read as a double so that the range is tested before narrowing to float.
        const double d = v.get<double>();
        // The isfinite test is needed beside the limit, since a NaN compares false with everything
        // and would pass the second half.
        if (!std::isfinite(d) || std::fabs(d) > kMaxExtent) {
            error(itemPlace(place, item), "number out of range");
            return std::nullopt;
        }
        return static_cast<float>(d);
    }

    std::optional<Vec3> vec3(const json& v, const std::string& place) {
        if (!v.is_array() || v.size() != 3) {
            error(place, v.is_array() ? "expected 3 numbers, found " + std::to_string(v.size())
                                      : std::string("expected a list of 3 numbers, found ") + typeName(v));
            return std::nullopt;
        }
        // All three are read before any is tested, so a point with two bad numbers gets two
        // messages.
        auto x = number(v[0], place, 0), y = number(v[1], place, 1), z = number(v[2], place, 2);
        if (!x || !y || !z) return std::nullopt;
        return Vec3{*x, *y, *z};
    }

    // A vec3 whose three parts are all above 0. checkPieceShape compares these extents with each
    // other without testing their sign again.
    std::optional<Vec3> size(const json& v, const std::string& place) {
        auto s = vec3(v, place);
        if (s && (s->x <= 0 || s->y <= 0 || s->z <= 0)) {
            error(place, "every extent must be above 0");
            return std::nullopt;
        }
        return s;
    }

    std::optional<Colour> colour(const json& v, const std::string& place) {
        if (!v.is_array() || (v.size() != 3 && v.size() != 4)) {
            error(place, "expected a colour [r, g, b] or [r, g, b, a] with values 0 to 1");
            return std::nullopt;
        }
        // Alpha starts at 1, so a colour given as three values is opaque.
        float c[4] = {1, 1, 1, 1};
        bool ok = true;
        for (std::size_t i = 0; i < v.size(); ++i) {
            auto n = number(v[i], place, static_cast<int>(i));
            if (!n) {
                ok = false;
                continue;
            }
            if (*n < 0 || *n > 1) {
                error(itemPlace(place, static_cast<int>(i)), "colour values run from 0 to 1");
                ok = false;
            }
            // An out-of-range value is stored too, but ok is already false by then and the whole
            // colour is dropped.
            c[i] = *n;
        }
        if (!ok) return std::nullopt;
        return Colour{c[0], c[1], c[2], c[3]};
    }

    // Reads position and turn from v itself, which may be a whole piece or volume with other keys
    // beside them. That is why unknown keys are left to the caller. The position is required; with
    // neither yaw nor rotation the turn stays at LevelPose's default.
    std::optional<LevelPose> pose(const json& v, const std::string& place) {
        if (!object(v, place)) return std::nullopt;
        LevelPose p;
        bool ok = true;
        if (const json* pos = member(v, place, "position", true)) {
            auto q = vec3(*pos, place + "/position");
            ok = ok && q.has_value();
            if (q) p.position = *q;
        } else {
            ok = false;
        }
        const json* yaw = member(v, place, "yaw", false);
        const json* rot = member(v, place, "rotation", false);
        if (yaw && rot) {
            error(place, "give either yaw or rotation, not both");
            ok = false;
        } else if (yaw) {
            auto y = number(*yaw, place + "/yaw");
            ok = ok && y.has_value();
            // A yaw is shorthand for a rotation about Y alone: yaw 90 gives the same pose as
            // rotation [0, 90, 0].
            if (y) p.rotation = {0, *y, 0};
        } else if (rot) {
            auto r = vec3(*rot, place + "/rotation");
            ok = ok && r.has_value();
            if (r) p.rotation = *r;
        }
        if (!ok) return std::nullopt;
        return p;
    }

    // Reads a path of atLeast to kMaxLevelPathPoints points. Both limits are tested before the
    // walk, so a list of the wrong length gives one message and not one for each point.
    std::optional<std::vector<Vec3>> points(const json& v, const std::string& place, std::size_t atLeast) {
        if (!v.is_array()) {
            error(place, std::string("expected a list of points, found ") + typeName(v));
            return std::nullopt;
        }
        if (v.size() < atLeast) {
            error(place,
                  "needs at least " + std::to_string(atLeast) + " points, found " + std::to_string(v.size()));
            return std::nullopt;
        }
        if (v.size() > kMaxLevelPathPoints) {
            error(place, "has " + std::to_string(v.size()) + " points, more than the " +
                             std::to_string(kMaxLevelPathPoints) + " a path may have");
            return std::nullopt;
        }
        std::vector<Vec3> out;
        out.reserve(v.size());
        bool ok = true;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const json& pt = v[i];
            // The common case, three plain numbers, without making the place's text.
            if (pt.is_array() && pt.size() == 3 && pt[0].is_number() && pt[1].is_number() &&
                pt[2].is_number()) {
                const double x = pt[0].get<double>(), y = pt[1].get<double>(), z = pt[2].get<double>();
                if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::fabs(x) <= kMaxExtent &&
                    std::fabs(y) <= kMaxExtent && std::fabs(z) <= kMaxExtent) {
                    out.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
                    continue;
                }
            }
            // Only a point that failed the quick test comes here, and vec3 applies the same rules,
            // so this call is what writes the message. Keep the two in step: a point refused above
            // but accepted by vec3 would be let in, and a laxer quick test would skip the report.
            auto p = vec3(pt, place + "/" + std::to_string(i));
            ok = ok && p.has_value();
            if (p) out.push_back(*p);
        }
        if (!ok) return std::nullopt;
        return out;
    }

    // parseLevel takes an empty list to mean that the level is good, and otherwise moves the list
    // into its result.
    std::vector<std::string> errors;

private:
    // Place "/spawn/position" with item 2 gives "/spawn/position/2"; a negative item gives the
    // place unchanged.
    static std::string itemPlace(const std::string& place, int item) {
        return item < 0 ? place : place + "/" + std::to_string(item);
    }

    std::string file_;
};

// True for negative whole numbers as well, so callers test the sign themselves.
bool isWhole(float v) {
    return std::floor(v) == v;
}

// Matched exactly, capitals included. The message in readVolumes spells out the same tags by hand,
// so a new tag has to be added in both places.
const char* const kVolumeTags[] = {"GameOver",  "FinishPlace", "SpeedDown",   "SpeedUp",
                                   "SavePoint", "Box",         "speedbraker", "AINOS"};

void readTimer(Checker& c, const json& v, LevelData& out) {
    const std::string place = "/timer";
    if (!c.object(v, place)) return;
    c.onlyKeys(v, place, {"minutes", "seconds"});
    std::optional<float> m, s;
    if (const json* j = c.member(v, place, "minutes", true)) m = c.number(*j, place + "/minutes");
    if (const json* j = c.member(v, place, "seconds", true)) s = c.number(*j, place + "/seconds");
    // Tested as optionals here: both must hold a value before they are read together further down.
    bool ok = m && s;
    if (m && (*m < 0 || !isWhole(*m))) {
        c.error(place + "/minutes", "must be a whole number of minutes, 0 or more");
        ok = false;
    }
    // 60 itself is allowed, so 1 minute 60 seconds is accepted and kept as those two numbers, not
    // carried over to 2:00.
    if (s && (*s < 0 || *s > 60 || !isWhole(*s))) {
        c.error(place + "/seconds", "must be a whole number of seconds from 0 to 60");
        ok = false;
    }
    // ok comes first because m or s may be empty, and reading an empty optional is undefined.
    if (ok && *m == 0 && *s == 0) {
        c.error(place, "the countdown must start above 0:0");
        ok = false;
    }
    if (ok) {
        out.minutes = *m;
        out.seconds = *s;
    }
}

// The position in this table is the value of the Kind, as pieceKind and pieceKindName cast between
// the two. The order must therefore follow the enum. Too few names for kPieceKindCount would leave
// null pointers at the end, which the string comparison in pieceKind cannot take.
constexpr const char* kPieceNames[kPieceKindCount] = {
    "box",         "ramp",     "cylinder", "kicker", "launch",    "tabletop", "stepup",
    "quarterpipe", "halfpipe", "loop",     "bank",   "tunnel",    "ring",     "plank",
    "hammer",      "slider",   "spinner",  "lift",   "drawbridge"};

// Finds the Kind by exact name: "ramp" stands at place 1 and so gives the Kind of value 1. Returns
// nothing for an unknown name.
std::optional<LevelPiece::Kind> pieceKind(const std::string& name) {
    for (int i = 0; i < kPieceKindCount; ++i)
        if (name == kPieceNames[i]) return static_cast<LevelPiece::Kind>(i);
    return std::nullopt;
}

// Built from the table, so the error message for a bad shape lists new kinds without being edited.
std::string pieceNameList() {
    std::string all;
    for (int i = 0; i < kPieceKindCount; ++i)
        all += std::string(i ? ", " : "") + kPieceNames[i];
    return all;
}

// One optional number of a piece within [lo, hi]; `allowed` says whether this kind takes it.
bool pieceNumber(Checker& c, const json& p, const std::string& place, const char* key, bool allowed, float lo,
                 float hi, float& out, const char* what) {
    // An absent key counts as success and leaves `out` at its default. A kind that cannot do
    // without the number has to test for the key itself, as the bank does for its angle.
    const json* j = c.member(p, place, key, false);
    if (!j) return true;
    // Tested before the value is read, so a key on the wrong kind of piece gives this one message
    // whatever it holds.
    if (!allowed) {
        c.error(place + "/" + key, std::string("this shape takes no ") + key);
        return false;
    }
    auto n = c.number(*j, place + "/" + key);
    if (!n) return false;
    if (*n < lo || *n > hi) {
        c.error(place + "/" + key, std::string("must be ") + what);
        return false;
    }
    out = *n;
    return true;
}

// The numbers each kind needs, and the shapes that cannot be built.
bool checkPieceShape(Checker& c, const json& p, const std::string& place, LevelPiece& piece) {
    using K = LevelPiece::Kind;
    const K k = piece.kind;
    bool ok = true;
    // Joined with &= and not &&, which would stop at the first failure; this way each of the
    // numbers is checked and reported in one pass.
    ok &= pieceNumber(c, p, place, "angle", k == K::Bank, -180, 180, piece.angle, "from -180 to 180 degrees");
    ok &= pieceNumber(c, p, place, "bank", k == K::Bank, -60, 60, piece.bank, "from -60 to 60 degrees");
    ok &= pieceNumber(c, p, place, "offset", k == K::Loop, 0, 1000, piece.offset, "from 0 to 1000 metres");
    ok &= pieceNumber(c, p, place, "period", piece.moving(), 0.5f, 600, piece.period,
                      "from 0.5 to 600 seconds");
    ok &=
        pieceNumber(c, p, place, "phase", piece.moving(), -600, 600, piece.phase, "from -600 to 600 seconds");
    // Travel is an angle for these two kinds and a distance for the others that take it, so the
    // limit and its wording both change with the kind. A spinner moves but takes no travel.
    const bool degrees = k == K::Hammer || k == K::Drawbridge;
    ok &= pieceNumber(c, p, place, "travel", piece.moving() && k != K::Spinner, 0, degrees ? 170.0f : 1000.0f,
                      piece.travel, degrees ? "from 0 to 170 degrees" : "from 0 to 1000 metres");
    // The shape tests below need the real numbers. After a failure a field still holds its
    // default, which would bring up misleading messages.
    if (!ok) return false;
    const Vec3 s = piece.size;
    if (k == K::Bank) {
        // The key is looked for as well as the value, so a bank must state its angle and never
        // runs on the default. Refusing 0 also protects the division below.
        if (!c.member(p, place, "angle", false) || piece.angle == 0) {
            c.error(place + "/angle", "a bank turns: give the degrees it turns, not 0");
            return false;
        }
        // Size z is the length along the curve, so radius = length / angle in radians. A 20 m bank
        // turning 90 degrees has a radius of 20 / 1.571 = 12.7 m: a width of 12 m passes and 13 m
        // is refused. The sign of the angle only gives the side, hence fabs.
        if (s.z / (std::fabs(piece.angle) * kDeg2Rad) < s.x) {
            c.error(place + "/size", "the bank turns tighter than its own width (radius = length / angle)");
            return false;
        }
    }
    if (k == K::Loop) {
        if (s.y < 6) {
            c.error(place + "/size", "a loop needs a diameter (the height) of 6 m or more");
            return false;
        }
        // Filled in only when the key is absent, and 1 m above the least the next test allows: a
        // loop 8 m wide gets 10 and needs at least 9. An offset written as 0 is not replaced; it
        // goes on to be refused.
        if (!c.member(p, place, "offset", false)) piece.offset = s.x + 2;
        if (piece.offset < s.x + 1) {
            c.error(place + "/offset", "the way out must clear the way in: at least the width + 1 m");
            return false;
        }
    }
    // A half-pipe 4 m high needs a width of at least 2 * 4 + 2 = 10 m.
    if (k == K::HalfPipe && s.x < 2 * s.y + 2) {
        c.error(place + "/size",
                "a half-pipe needs a flat floor: its width must be at least twice its height + 2 m");
        return false;
    }
    if (k == K::Ring && s.x < 3 * s.z) {
        c.error(place + "/size",
                "a ring needs an opening: its diameter must be at least three times its thickness");
        return false;
    }
    // Equal height and length pass.
    if ((k == K::QuarterPipe) && s.y > s.z) {
        c.error(place + "/size", "a quarter-pipe rises no higher than its length (its radius)");
        return false;
    }
    return true;
}

void readPieces(Checker& c, const json& v, LevelData& out) {
    if (!v.is_array() || v.empty()) {
        c.error("/pieces", "expected a list of at least one course piece");
        return;
    }
    // Refused as a whole before the walk, so an oversized list costs one message and no work for
    // each piece.
    if (v.size() > kMaxLevelPieces) {
        c.error("/pieces", "has " + std::to_string(v.size()) + " pieces, more than the " +
                               std::to_string(kMaxLevelPieces) + " a level may have");
        return;
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::string place = "/pieces/" + std::to_string(i);
        const json& p = v[i];
        if (!c.object(p, place)) continue;
        c.onlyKeys(p, place,
                   {"shape", "position", "yaw", "rotation", "size", "colour", "angle", "bank", "offset",
                    "period", "phase", "travel"});
        // Without a "shape" key the piece keeps the kind LevelPiece starts with.
        LevelPiece piece;
        bool ok = true;
        if (const json* s = c.member(p, place, "shape", false)) {
            const std::string shape = s->is_string() ? s->get<std::string>() : "";
            if (auto kind = pieceKind(shape))
                piece.kind = *kind;
            else {
                c.error(place + "/shape", "expected one of " + pieceNameList());
                ok = false;
            }
        }
        // The pose keys sit directly in the piece, so the piece itself is passed, and messages
        // come out as /pieces/3/position and the like.
        auto pose = c.pose(p, place);
        ok = ok && pose.has_value();
        if (pose) piece.pose = *pose;
        if (const json* s = c.member(p, place, "size", true)) {
            auto sz = c.size(*s, place + "/size");
            ok = ok && sz.has_value();
            if (sz) piece.size = *sz;
        } else {
            ok = false;
        }
        if (const json* col = c.member(p, place, "colour", false)) {
            auto cc = c.colour(*col, place + "/colour");
            ok = ok && cc.has_value();
            if (cc) piece.colour = *cc;
        }
        // Runs last because it works from the kind and size read above, and is skipped if either
        // of them, or the pose or colour, was bad.
        if (ok) ok = checkPieceShape(c, p, place, piece);
        // Leaving out a bad piece shifts the places of those after it, which does no harm: its
        // error already keeps parseLevel from returning this level.
        if (ok) out.pieces.push_back(piece);
    }
}

// Unlike the pieces, an empty list is not refused at the top; it fails at the end, where the
// finish is counted.
void readVolumes(Checker& c, const json& v, LevelData& out) {
    if (!v.is_array()) {
        c.error("/volumes", std::string("expected a list of trigger volumes, found ") + typeName(v));
        return;
    }
    if (v.size() > kMaxLevelVolumes) {
        c.error("/volumes", "has " + std::to_string(v.size()) + " volumes, more than the " +
                                std::to_string(kMaxLevelVolumes) + " a level may have");
        return;
    }
    int finishes = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::string place = "/volumes/" + std::to_string(i);
        const json& p = v[i];
        if (!c.object(p, place)) continue;
        c.onlyKeys(p, place, {"tag", "position", "yaw", "rotation", "size", "speedValue", "colour"});
        LevelVolume vol;
        bool ok = true;
        if (const json* t = c.member(p, place, "tag", true)) {
            vol.tag = t->is_string() ? t->get<std::string>() : "";
            bool known = false;
            for (const char* k : kVolumeTags)
                known = known || vol.tag == k;
            if (!known) {
                c.error(place + "/tag",
                        "unknown volume tag (expected one of GameOver, FinishPlace, SpeedDown, "
                        "SpeedUp, SavePoint, Box, speedbraker, AINOS)");
                ok = false;
            }
        } else {
            ok = false;
        }
        auto pose = c.pose(p, place);
        ok = ok && pose.has_value();
        if (pose) vol.pose = *pose;
        if (const json* s = c.member(p, place, "size", true)) {
            auto sz = c.size(*s, place + "/size");
            ok = ok && sz.has_value();
            if (sz) vol.size = *sz;
        } else {
            ok = false;
        }
        // Fetched for every tag, so that a speed limit on a volume that takes none is reported and
        // not silently dropped.
        const json* sv = c.member(p, place, "speedValue", false);
        if (vol.tag == tags::SpeedDown) {
            if (!sv) {
                c.error(place + "/speedValue",
                        "missing (a SpeedDown volume carries its speed limit in km/h)");
                // The type test must stay first, as get throws on text. A limit written as 60.0 is
                // refused because it is stored as a floating-point number. Reading it as long long
                // tests the range before the value is narrowed to int.
                ok = false;
            } else if (!sv->is_number_integer() || sv->get<long long>() <= 0 || sv->get<long long>() > 1000) {
                c.error(place + "/speedValue", "must be a whole number of km/h from 1 to 1000");
                ok = false;
            } else {
                vol.speedValue = sv->get<int>();
            }
        } else if (sv) {
            c.error(place + "/speedValue", "only a SpeedDown volume carries a speed limit");
            ok = false;
        }
        if (const json* col = c.member(p, place, "colour", false)) {
            auto cc = c.colour(*col, place + "/colour");
            ok = ok && cc.has_value();
            if (cc) vol.colour = *cc;
        }
        // Counted by tag even when the volume failed some other test, so a FinishPlace with a bad
        // size is not also reported as missing.
        if (vol.tag == tags::FinishPlace) ++finishes;
        if (ok) out.volumes.push_back(vol);
    }
    if (finishes != 1)
        c.error("/volumes",
                "a level needs exactly one FinishPlace volume, found " + std::to_string(finishes));
}

constexpr float kMinRivalPace = 0.5f, kMaxRivalPace = 2.0f;
// Holds in both directions, so ahead and side each run from -200 to 200.
constexpr float kMaxGridMetres = 200.0f;

// Both ends are allowed.
std::optional<float> inRange(Checker& c, const json& v, const std::string& place, float lo, float hi) {
    const std::optional<float> n = c.number(v, place);
    if (!n) return std::nullopt;
    if (*n < lo || *n > hi) {
        // A stream prints a limit of 0.5 as "0.5", where std::to_string would give "0.500000".
        std::ostringstream why;
        why << "must be from " << lo << " to " << hi;
        c.error(place, why.str());
        return std::nullopt;
    }
    return n;
}

// Either key may be left out and then keeps LevelGridPlace's default. The result is only an
// offset; placeOnGrid turns it into a pose.
std::optional<LevelGridPlace> readGridPlace(Checker& c, const json& v, const std::string& place) {
    if (!c.object(v, place)) return std::nullopt;
    c.onlyKeys(v, place, {"ahead", "side"});
    LevelGridPlace g;
    bool ok = true;
    // Pairs each key with a pointer to the field it fills, so both go through the same checks. The
    // pointers refer to the local g, which is returned by value after the loop.
    for (auto [key, field] : {std::pair{"ahead", &g.ahead}, std::pair{"side", &g.side}}) {
        const json* m = c.member(v, place, key, false);
        if (!m) continue;
        auto n = inRange(c, *m, place + "/" + key, -kMaxGridMetres, kMaxGridMetres);
        ok = ok && n.has_value();
        *field = n.value_or(0.0f);
    }
    if (!ok) return std::nullopt;
    return g;
}

// Each stat is optional, runs from 0 to 1, and keeps LevelRivalCar's default when left out.
std::optional<LevelRivalCar> readRivalCar(Checker& c, const json& v, const std::string& place) {
    if (!c.object(v, place)) return std::nullopt;
    c.onlyKeys(v, place, {"acceleration", "topSpeed", "handling"});
    LevelRivalCar car;
    bool ok = true;
    for (auto [key, field] : {std::pair{"acceleration", &car.acceleration},
                              std::pair{"topSpeed", &car.topSpeed}, std::pair{"handling", &car.handling}}) {
        const json* m = c.member(v, place, key, false);
        if (!m) continue;
        auto n = inRange(c, *m, place + "/" + key, 0.0f, 1.0f);
        ok = ok && n.has_value();
        if (n) *field = *n;
    }
    if (!ok) return std::nullopt;
    return car;
}

// Writes into out directly. A bad catchUp leaves the default there, but the error it records stops
// the level from being returned.
void readRivals(Checker& c, const json& v, LevelData& out) {
    if (!c.object(v, "/rivals")) return;
    c.onlyKeys(v, "/rivals", {"catchUp"});
    if (const json* m = c.member(v, "/rivals", "catchUp", false))
        if (auto n = inRange(c, *m, "/rivals/catchUp", 0.0f, kMaxRivalCatchUp)) out.rivals.catchUp = *n;
}

// Grid places stand beside the spawn, facing its way.
void placeOnGrid(LevelData& level) {
    const Quat turn = Quat::euler(level.spawn.rotation);
    // The spawn's own forward and right directions. For an unturned spawn at the origin, ahead 10
    // and side -3 put the car at (-3, 0, 10).
    const Vec3 ahead = turn * Vec3{0, 0, 1}, right = turn * Vec3{1, 0, 0};
    // Opponents that gave a start have no grid and keep the pose they were read with.
    for (LevelOpponent& op : level.opponents)
        if (op.grid) {
            op.start.position = level.spawn.position + ahead * op.grid->ahead + right * op.grid->side;
            op.start.rotation = level.spawn.rotation;
        }
}

void readOpponents(Checker& c, const json& v, LevelData& out) {
    if (!v.is_array()) {
        c.error("/opponents", std::string("expected a list of opponents, found ") + typeName(v));
        return;
    }
    if (v.size() > kMaxLevelOpponents) {
        c.error("/opponents", "has " + std::to_string(v.size()) + " opponents, more than the " +
                                  std::to_string(kMaxLevelOpponents) + " a level may have");
        return;
    }
    // Only AIPlayer1 and AIPlayer2 are counted. Plain AIPlayer may appear as often as
    // kMaxLevelOpponents allows.
    int ai1 = 0, ai2 = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::string place = "/opponents/" + std::to_string(i);
        const json& p = v[i];
        if (!c.object(p, place)) continue;
        c.onlyKeys(p, place, {"tag", "start", "grid", "maxSpeed", "pace", "car", "boost", "colour", "path"});
        LevelOpponent op;
        bool ok = true;
        if (const json* t = c.member(p, place, "tag", true)) {
            op.tag = t->is_string() ? t->get<std::string>() : "";
            if (op.tag == tags::AIPlayer1)
                ++ai1;
            else if (op.tag == tags::AIPlayer2)
                ++ai2;
            else if (op.tag != tags::AIPlayer) {
                c.error(place + "/tag", "expected \"AIPlayer1\", \"AIPlayer2\" or \"AIPlayer\"");
                ok = false;
            }
        } else {
            ok = false;
        }
        const json* s = c.member(p, place, "start", false);
        const json* g = c.member(p, place, "grid", false);
        if (s && g) {
            c.error(place, "give either start or grid, not both");
            ok = false;
        } else if (s) {
            // onlyKeys can walk only an object. Anything else is swapped for an empty object,
            // which yields no message, and c.pose then reports the wrong type once.
            c.onlyKeys(s->is_object() ? *s : json::object(), place + "/start",
                       {"position", "yaw", "rotation"});
            auto pose = c.pose(*s, place + "/start");
            ok = ok && pose.has_value();
            if (pose) op.start = *pose;
        } else if (g) {
            auto grid = readGridPlace(c, *g, place + "/grid");
            ok = ok && grid.has_value();
            // op.start stays at its default for now; placeOnGrid fills it once the level has been
            // read.
            op.grid = grid;
        } else {
            c.error(place + "/start", "missing (give start, or grid for a place beside the player's spawn)");
            ok = false;
        }
        if (const json* m = c.member(p, place, "maxSpeed", false)) {
            const std::optional<float> n = c.number(*m, place + "/maxSpeed");
            // The 0 only gives kmh a value when the number could not be read. The !n branch comes
            // first, so that 0 does not cause a second message about the range.
            const float kmh = n.value_or(0.0f);
            if (!n) {
                ok = false;
            } else if (kmh <= 0 || kmh > 1000) {
                c.error(place + "/maxSpeed", "must be above 0 and at most 1000 km/h");
                ok = false;
            } else {
                op.maxSpeed = kmh;
            }
        }
        if (const json* m = c.member(p, place, "pace", false)) {
            auto n = inRange(c, *m, place + "/pace", kMinRivalPace, kMaxRivalPace);
            ok = ok && n.has_value();
            // The 1 after a failed read is never used, as the opponent is then left out.
            op.pace = n.value_or(1.0f);
        }
        if (const json* car = c.member(p, place, "car", false)) {
            auto stats = readRivalCar(c, *car, place + "/car");
            ok = ok && stats.has_value();
            if (stats) op.car = *stats;
        }
        if (const json* b = c.member(p, place, "boost", false)) {
            if (!b->is_boolean()) {
                c.error(place + "/boost", std::string("expected true or false, found ") + typeName(*b));
                ok = false;
            } else {
                op.boost = b->get<bool>();
            }
        }
        if (const json* col = c.member(p, place, "colour", false)) {
            auto cc = c.colour(*col, place + "/colour");
            ok = ok && cc.has_value();
            if (cc) op.colour = *cc;
        }
        // A path of its own is optional, but needs two points or more when given; without one
        // op.path stays empty.
        if (const json* path = c.member(p, place, "path", false)) {
            auto pts = c.points(*path, place + "/path", 2);
            ok = ok && pts.has_value();
            if (pts) op.path = std::move(*pts);
        }
        if (ok) out.opponents.push_back(op);
    }
    // Opponents with other mistakes are counted too, so a faulty AIPlayer1 is not also reported as
    // missing its partner. Two of AIPlayer1 with no AIPlayer2 bring both messages.
    if (ai1 > 1 || ai2 > 1) c.error("/opponents", "each of AIPlayer1 and AIPlayer2 may appear only once");
    if (ai1 != ai2) c.error("/opponents", "a level races two opponents, AIPlayer1 and AIPlayer2, or none");
}

// ramps_07.json -> mode 0, index 7
bool modeAndIndexFromName(const std::string& file, int& mode, int& index) {
    // Static, so the pattern is compiled once and not for each level. It wants exactly two digits:
    // ramps_7.json and ramps_007.json do not match, and mode and index are then left as they were.
    static const std::regex re(std::string("(") + modeWord(kModeRamps) + "|" + modeWord(kModeStunts) +
                               ")_([0-9]{2})\\.json$");
    std::smatch m;
    // Only the last part of the path is matched, so a folder name cannot affect the result.
    const std::string name = std::filesystem::path(file).filename().string();
    if (!std::regex_match(name, m, re)) return false;
    mode = *modeOfWord(m[1].str()); // the pattern admits only the two words
    // Two digits can neither fail to convert nor overflow, and a leading zero is still read as
    // decimal.
    index = std::stoi(m[2]);
    return true;
}

} // namespace

// The reverse of pieceKind. A value outside the table gives "?" and does not read past its end.
const char* pieceKindName(LevelPiece::Kind kind) {
    const int i = static_cast<int>(kind);
    return i >= 0 && i < kPieceKindCount ? kPieceNames[i] : "?";
}

// Points into volumes, so it lasts only as long as that list is unchanged. parseLevel lets through
// exactly one finish; null is for a LevelData filled some other way.
const LevelVolume* LevelData::finish() const {
    for (const auto& v : volumes)
        if (v.tag == tags::FinishPlace) return &v;
    return nullptr;
}

// Gives the first match in file order, which matters for the tag AIPlayer since several cars may
// share it. Null when there is none, and the pointer goes stale if opponents changes.
const LevelOpponent* LevelData::opponent(std::string_view tag) const {
    for (const auto& o : opponents)
        if (o.tag == tag) return &o;
    return nullptr;
}

// Hashes the raw text and not the parsed values, so even a change of spacing in a level gives a
// different hash. Empty text gives the starting value.
std::uint64_t levelContentHash(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ull; // FNV-1a
    // Unsigned, because a signed char above 127 would be sign-extended and flip the upper bits of
    // h as well, making the hash differ between platforms.
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// Text that is not valid JSON, or whose top level is not an object, ends the parse at once. Past
// those two points each section is read whatever happened in the others, and the errors add up.
LevelLoad parseLevel(std::string_view text, const std::string& file) {
    LevelLoad result;
    JsonText parsed = parseJsonText(text, file);
    if (!parsed.ok()) {
        result.errors.push_back(parsed.error);
        return result;
    }
    const json& doc = parsed.doc;

    Checker c(file);
    LevelData level;
    level.file = file;
    level.contentHash = levelContentHash(text);
    // A file name outside the pattern is no error; the level just keeps its default mode and
    // index. Only a name that matches has its index checked against kLevelsPerMode.
    if (modeAndIndexFromName(file, level.mode, level.index) && level.index >= kLevelsPerMode)
        c.error("", "level index " + std::to_string(level.index) + " is past the last level (" +
                        std::to_string(kLevelsPerMode - 1) + ")");

    // Nothing can be looked up by key in a list or a plain value, so this one message is returned
    // alone.
    if (!c.object(doc, "")) {
        result.errors = std::move(c.errors);
        return result;
    }
    c.onlyKeys(doc, "",
               {"name", "theme", "timer", "sky", "spawn", "path", "pieces", "volumes", "opponents", "rivals",
                "editor"});

    if (const json* n = c.member(doc, "", "name", false)) {
        if (n->is_string())
            level.name = n->get<std::string>();
        else
            c.error("/name", std::string("expected text, found ") + typeName(*n));
    }
    if (const json* t = c.member(doc, "", "theme", false)) {
        if (t->is_string() && world::themeFromName(t->get<std::string>()))
            level.theme = t->get<std::string>();
        else
            c.error("/theme", "expected one of " + world::themeNameList() + ", found " +
                                  (t->is_string() ? "\"" + t->get<std::string>() + "\"" : typeName(*t)));
    }
    if (const json* t = c.member(doc, "", "timer", true)) readTimer(c, *t, level);
    if (const json* s = c.member(doc, "", "sky", false)) {
        if (c.object(*s, "/sky")) {
            c.onlyKeys(*s, "/sky", {"speed"});
            if (const json* sp = c.member(*s, "/sky", "speed", true))
                if (auto v = c.number(*sp, "/sky/speed")) level.skySpeed = *v;
        }
    }
    if (const json* s = c.member(doc, "", "spawn", true)) {
        // The object test guards onlyKeys; a spawn of another type is reported by c.pose on the
        // next line.
        if (s->is_object()) c.onlyKeys(*s, "/spawn", {"position", "yaw", "rotation"});
        if (auto p = c.pose(*s, "/spawn")) level.spawn = *p;
    }
    if (const json* p = c.member(doc, "", "path", true))
        if (auto pts = c.points(*p, "/path", 2)) level.path = std::move(*pts);
    if (const json* p = c.member(doc, "", "pieces", true)) readPieces(c, *p, level);
    if (const json* v = c.member(doc, "", "volumes", true)) readVolumes(c, *v, level);
    if (const json* o = c.member(doc, "", "opponents", false)) readOpponents(c, *o, level);
    if (const json* r = c.member(doc, "", "rivals", false)) readRivals(c, *r, level);
    // Must follow both the spawn and the opponents. If the spawn was bad the places come from its
    // default, but then the level is not returned.
    placeOnGrid(level);
    // The course a player's level was built from in the editor, which reads it itself.
    if (const json* e = c.member(doc, "", "editor", false); e && !e->is_object())
        c.error("/editor", std::string("expected the editor's course (an object), found ") + typeName(*e));

    // The result holds either a level or errors, never both, so callers may test either one.
    if (c.errors.empty())
        result.level = std::move(level);
    else
        result.errors = std::move(c.errors);
    return result;
}

// A file that cannot be read comes back as a single error in the same form as a bad level. The
// full path is passed on, and parseLevel takes the mode and index from its last part.
LevelLoad loadLevelFile(const std::filesystem::path& path) {
    std::string error;
    const auto text = readContentFile(path, error);
    if (!text) return {std::nullopt, {error}};
    return parseLevel(*text, path.string());
}

// Must produce names that modeAndIndexFromName can read back: mode 0, index 7 gives ramps_07.json.
// An index of 100 or more would have three digits and no longer match.
std::string levelFileName(int mode, int index) {
    std::string n = std::string(modeWord(mode)) + "_";
    if (index < 10) n += '0';
    n += std::to_string(index);
    return n + ".json";
}

// Counts the slots that hold a level, gaps left out, so the count is not the highest index + 1.
// The mode is used as an array index unchecked.
int LevelSet::count(int mode) const {
    int n = 0;
    for (const auto& l : modes[static_cast<std::size_t>(mode)])
        n += l.has_value();
    return n;
}

// Falls back to the last loaded level when slot k is empty or out of range: with 0, 1 and 3
// loaded, asking for 2 or for -1 gives 3. Any mode other than 0 is taken as 1. Null only when the
// mode has no level at all, and the pointer is into this set.
const LevelData* LevelSet::playable(int mode, int k) const {
    const auto& m = modes[static_cast<std::size_t>(mode == 0 ? 0 : 1)];
    if (k >= 0 && k < kLevelsPerMode && m[static_cast<std::size_t>(k)])
        return &*m[static_cast<std::size_t>(k)];
    for (int i = kLevelsPerMode - 1; i >= 0; --i)
        if (m[static_cast<std::size_t>(i)]) return &*m[static_cast<std::size_t>(i)];
    return nullptr;
}

LevelSet loadLevelSet(const std::filesystem::path& dir) {
    LevelSet set;
    for (int mode = 0; mode < 2; ++mode)
        for (int k = 0; k < kLevelsPerMode; ++k) {
            const auto path = dir / levelFileName(mode, k);
            // With an error code exists does not throw; a path that cannot be examined is treated
            // as absent.
            std::error_code ec;
            // A missing file is normal and leaves its slot empty without a message.
            if (!std::filesystem::exists(path, ec)) continue;
            LevelLoad l = loadLevelFile(path);
            // A level with mistakes leaves its slot empty and adds its messages, while the other
            // files still load.
            for (auto& e : l.errors)
                set.errors.push_back(std::move(e));
            if (l.level)
                set.modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(k)] = std::move(l.level);
        }
    return set;
}

// The drive is used only if it has levels to offer; otherwise the set comes from the engine's
// content, with loadLevelSet given as the way to make it. The result is a reference, so it must
// not outlive whichever of the two holds the set.
const LevelSet& gameLevels(Engine& engine) {
    // A drive from the level editor races its course alone.
    if (const TestDrive* drive = engine.service<TestDrive>(); drive && drive->levels())
        return *drive->levels();
    return content(engine).get<LevelSet>([](Content& c) { return loadLevelSet(c.dir() / "levels"); });
}

} // namespace ht
