/*
 * Turns a level held in memory into the JSON text of a level file. writeLevel builds a single
 * string from top to bottom, and the small helpers append their part to that same string, so the
 * order of the calls is the order of the text. Nothing checks the result as JSON: commas and
 * brackets balance only because each helper leaves the text where the next one expects it. Several
 * members are written only when they differ from a default or matter for the kind at hand.
 */
#include "gameplay/level_writer.h"

#include <cmath>

#include "platform/core/math.h"
#include "platform/core/number_text.h"

namespace ht {
namespace {

// The shortest text that reads back as the same float.
void number(std::string& out, float v) {
    out += numberText(v == 0 ? 0.0f : v); // no "-0"
}

// Bytes from 0x80 up pass through unchanged, so UTF-8 text stays as it is.
void quoted(std::string& out, std::string_view s) {
    out += '"';
    for (const char ch : s) {
        // Where char is signed, a UTF-8 byte would be negative and fall into the control character
        // branch below without this cast.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    out += '"';
}

void vec(std::string& out, Vec3 v) {
    out += '[';
    number(out, v.x);
    out += ", ";
    number(out, v.y);
    out += ", ";
    number(out, v.z);
    out += ']';
}

void colour(std::string& out, const Colour& c, bool withAlpha) {
    out += '[';
    number(out, c.r);
    out += ", ";
    number(out, c.g);
    out += ", ";
    number(out, c.b);
    if (withAlpha) {
        out += ", ";
        number(out, c.a);
    }
    out += ']';
}

// Starts with a comma, so it can't write the first member of an object; callers write that one by
// hand.
void key(std::string& out, std::string_view k) {
    out += ", ";
    quoted(out, k);
    out += ": ";
}

// "position" and the turn: "yaw" alone when the pose only turns about +Y.
void pose(std::string& out, const LevelPose& p, bool first = true) {
    if (!first) out += ", ";
    out += "\"position\": ";
    vec(out, p.position);
    // A rotation of (0, 90, 0) becomes "yaw": 90, (10, 90, 0) becomes the full "rotation", and no
    // turn at all writes neither.
    if (p.rotation.x == 0 && p.rotation.z == 0) {
        if (p.rotation.y != 0) {
            key(out, "yaw");
            number(out, p.rotation.y);
        }
    } else {
        key(out, "rotation");
        vec(out, p.rotation);
    }
}

// `indent` is that of the line the list opens on; points go two spaces deeper and the closing
// bracket returns to it.
void points(std::string& out, const std::vector<Vec3>& pts, std::string_view indent) {
    out += "[\n";
    for (std::size_t i = 0; i < pts.size(); ++i) {
        out += indent;
        out += "  ";
        vec(out, pts[i]);
        // JSON allows no comma after the last element.
        out += i + 1 < pts.size() ? ",\n" : "\n";
    }
    out += indent;
    out += ']';
}

void piece(std::string& out, const LevelPiece& p) {
    using K = LevelPiece::Kind;
    out += "{\"shape\": ";
    quoted(out, pieceKindName(p.kind));
    out += ", ";
    pose(out, p.pose);
    key(out, "size");
    vec(out, p.size);
    key(out, "colour");
    colour(out, p.colour, p.colour.a != 1);
    if (p.kind == K::Bank) {
        key(out, "angle");
        number(out, p.angle);
        key(out, "bank");
        number(out, p.bank);
    }
    if (p.kind == K::Loop) {
        key(out, "offset");
        number(out, p.offset);
    }
    if (p.moving()) {
        key(out, "period");
        number(out, p.period);
        key(out, "phase");
        number(out, p.phase);
        // A spinner always turns a full circle per cycle, so it has no travel to write.
        if (p.kind != K::Spinner) {
            key(out, "travel");
            number(out, p.travel);
        }
    }
    out += '}';
}

void volume(std::string& out, const LevelVolume& v) {
    out += "{\"tag\": ";
    quoted(out, v.tag);
    out += ", ";
    pose(out, v.pose);
    key(out, "size");
    vec(out, v.size);
    if (v.tag == "SpeedDown") {
        key(out, "speedValue");
        out += std::to_string(v.speedValue);
    }
    // Compared with a freshly built volume, alpha included, so this follows the struct's default
    // if that changes.
    if (v.colour != LevelVolume{}.colour) {
        key(out, "colour");
        colour(out, v.colour, v.colour.a != 1);
    }
    out += '}';
}

void opponent(std::string& out, const LevelOpponent& o) {
    out += "{\"tag\": ";
    quoted(out, o.tag);
    out += ", \"start\": {";
    pose(out, o.start);
    out += '}';
    key(out, "maxSpeed");
    number(out, o.maxSpeed);
    if (o.boost) out += ", \"boost\": true";
    key(out, "colour");
    colour(out, o.colour, o.colour.a != 1);
    // An empty path means the opponent drives the level's path, so the key is left out.
    if (!o.path.empty()) {
        key(out, "path");
        points(out, o.path, "    ");
    }
    out += '}';
}

// Opens with a comma and therefore needs a member before it; `write` appends one item without any
// separator.
template <class T, class Write>
void list(std::string& out, std::string_view name, const std::vector<T>& items, Write write) {
    out += ",\n  ";
    quoted(out, name);
    out += ": [\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += "    ";
        write(out, items[i]);
        out += i + 1 < items.size() ? ",\n" : "\n";
    }
    out += "  ]";
}

} // namespace

std::string writeLevel(const LevelData& level, std::string_view editor) {
    std::string out = "{\n  \"name\": ";
    quoted(out, level.name);
    if (!level.theme.empty()) {
        out += ",\n  \"theme\": ";
        quoted(out, level.theme);
    }
    out += ",\n  \"timer\": {\"minutes\": ";
    // Rounds to a whole number, halves away from zero: 1.5 is written as 2.
    out += std::to_string(static_cast<int>(std::lround(level.minutes)));
    out += ", \"seconds\": ";
    out += std::to_string(static_cast<int>(std::lround(level.seconds)));
    out += '}';
    if (level.skySpeed) {
        out += ",\n  \"sky\": {\"speed\": ";
        number(out, *level.skySpeed);
        out += '}';
    }
    out += ",\n  \"spawn\": {";
    pose(out, level.spawn);
    out += "},\n  \"path\": ";
    points(out, level.path, "  ");
    list(out, "pieces", level.pieces, piece);
    list(out, "volumes", level.volumes, volume);
    if (!level.opponents.empty()) list(out, "opponents", level.opponents, opponent);
    if (!editor.empty()) {
        out += ",\n  \"editor\": ";
        // Inserted as it stands, without quoting or escaping, so the caller must pass one complete
        // JSON value.
        out += editor;
    }
    out += "\n}\n";
    return out;
}

} // namespace ht
