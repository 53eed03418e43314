/*
 * Turns a course into level text and reads a course back out of such text. Building first has
 * checkRoad order the road, then lays out the grid, the driving path, the pieces, the fall volume
 * and the countdown, writes the level with the course embedded, and parses that text again to get
 * the level it returns. Reading looks only at the embedded section and checks each value before it
 * enters the course, stopping at the first fault.
 */
#include "editor/course_build.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "editor/course_shapes.h"
#include "gameplay/level_writer.h"
#include "gameplay/world/theme.h"

namespace ht::editor {
namespace {

using json = nlohmann::json;

constexpr float kLapSpeed = 12;       // m/s: the countdown leaves room for a slow, careful run
constexpr float kCountdownSpare = 20; // seconds on top of it
constexpr float kFallDepth = 15;      // the fall volume lies this far below the lowest road
constexpr float kIntro = 13;          // seconds of intro and countdown before GO
// km/h: rivals a starter car beats on a clean run (round a course of every kind of piece the
// autopilot in the cheapest car was passed by rivals at 85 and 90, beat them at 62 and 67)
constexpr float kRivalSpeed = 62;

// The sum starts at the second point, so a line of none or one has length 0.
float lineLength(const std::vector<Vec3>& line) {
    float total = 0;
    for (std::size_t i = 1; i < line.size(); ++i)
        total += distance(line[i - 1], line[i]);
    return total;
}

// Needs level.pieces filled, as the bounds are taken from them. The volume is centred under the
// course in x and z. Ground level counts as the lowest road when no piece is below it: pieces down
// to y = -3 put it at -18, pieces at 0 or higher put it at -15.
void addFallVolume(LevelData& level) {
    Vec3 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
            std::numeric_limits<float>::max()};
    // The lowest float in each axis, so that the first piece replaces both bounds.
    Vec3 hi = lo * -1;
    for (const LevelPiece& p : level.pieces) {
        lo = {std::min(lo.x, p.pose.position.x), std::min(lo.y, p.pose.position.y),
              std::min(lo.z, p.pose.position.z)};
        hi = {std::max(hi.x, p.pose.position.x), std::max(hi.y, p.pose.position.y),
              std::max(hi.z, p.pose.position.z)};
    }
    LevelVolume fall;
    fall.tag = "GameOver";
    fall.pose.position = {(lo.x + hi.x) / 2, std::min(lo.y, 0.0f) - kFallDepth, (lo.z + hi.z) / 2};
    // The bounds come from piece positions, not from how far the pieces reach, so 60 m is added on
    // each side to cover what sticks out.
    fall.size = {hi.x - lo.x + 120, 6, hi.z - lo.z + 120};
    level.volumes.push_back(fall);
}

// Sets the player's spawn in any case and adds opponents only when asked. Positions are given in
// the start piece's frame, so the line-up turns with it: the rivals stand the same distance ahead
// as the player, one on each side, 1 m above the road's surface, and share the player's heading.
void addGrid(const Placed& start, bool rivals, LevelData& level) {
    level.spawn.position = toCourse(start, {0, 1, shapes::kGridAhead});
    level.spawn.rotation = {0, static_cast<float>(start.yaw), 0};
    if (!rivals) return;
    const struct {
        const char* tag;
        float side, maxSpeed;
        Colour colour;
    } grid[] = {{"AIPlayer1", -shapes::kGridSide, kRivalSpeed, {0.9f, 0.2f, 0.2f, 1}},
                {"AIPlayer2", shapes::kGridSide, kRivalSpeed + 5, {0.2f, 0.4f, 0.9f, 1}}};
    for (const auto& g : grid) {
        LevelOpponent o;
        o.tag = g.tag;
        o.start.position = toCourse(start, {g.side, 1, shapes::kGridAhead});
        o.start.rotation = level.spawn.rotation;
        o.maxSpeed = g.maxSpeed;
        o.colour = g.colour;
        level.opponents.push_back(o);
    }
}

std::string fileName(const Course& course) {
    return "course \"" + course.name + "\"";
}

} // namespace

// Puts the JSON together by hand to keep one piece on each line. Name and theme go through json's
// dump, which adds the quotes and escapes what needs it; piece names come from the catalogue and
// are written as they are. Coordinates stay in quarter metres, so no rounding happens on the way
// to the file and back.
std::string courseSection(const Course& course, const BuildOptions& options) {
    std::string out = "{\"version\": 1, \"name\": " + json(course.name).dump() +
                      ", \"theme\": " + json(course.theme).dump() +
                      ", \"rivals\": " + (options.rivals ? "true" : "false") + ", \"pieces\": [";
    for (std::size_t i = 0; i < course.pieces.size(); ++i) {
        const Placed& p = course.pieces[i];
        out += i ? ",\n    " : "\n    ";
        out += "[\"" + std::string(pieceInfo(p.kind).name) + "\", " + std::to_string(p.x) + ", " +
               std::to_string(p.y) + ", " + std::to_string(p.z) + ", " + std::to_string(p.yaw) + "]";
    }
    out += course.pieces.empty() ? "]}" : "\n  ]}";
    return out;
}

// Returns early with the road's problems when checkRoad finds any. After that the road holds at
// least the start piece, which is why its first entry can be read without a test for empty.
CourseLevel buildCourseLevel(const Course& course, const BuildOptions& options) {
    CourseLevel result;
    RoadCheck road = checkRoad(course);
    if (!road.ok()) {
        result.problems = std::move(road.problems);
        return result;
    }
    LevelData level;
    level.name = course.name.empty() ? "My Course" : course.name;
    level.theme = course.theme;
    // Where the drive starts: the grid, or a road piece along the way.
    auto first = road.road.begin();
    if (options.from >= 0) first = std::find(road.road.begin(), road.road.end(), options.from);
    // A piece that is not on the road, such as a hammer or an index past the end, is not found and
    // the drive starts from the grid.
    if (first == road.road.end()) first = road.road.begin();
    const Placed& start = course.pieces[static_cast<std::size_t>(*first)];
    const bool fromGrid = first == road.road.begin();
    addGrid(start, options.rivals && fromGrid, level);
    const float ahead = fromGrid ? shapes::kGridAhead : 2.0f;
    // addGrid placed the player at grid distance; on any other piece the car stands 2 m in. The
    // rotation set there still holds.
    if (!fromGrid) level.spawn.position = toCourse(start, {0, 1, ahead});
    level.path.push_back(toCourse(start, {0, 0, ahead}));
    for (auto it = first; it != road.road.end(); ++it)
        for (const Vec3& v : buildPiece(course.pieces[static_cast<std::size_t>(*it)]).line)
            level.path.push_back(v);
    // Every piece is built, also those before a test drive's start and those that are not road;
    // only the path above is shortened.
    for (const Placed& p : course.pieces) {
        PieceBuild b = buildPiece(p);
        level.pieces.insert(level.pieces.end(), b.pieces.begin(), b.pieces.end());
        level.volumes.insert(level.volumes.end(), b.volumes.begin(), b.volumes.end());
    }
    addFallVolume(level);
    // The countdown runs from the scene's start, so it holds the intro too.
    const int seconds =
        static_cast<int>(std::ceil(kIntro + lineLength(level.path) / kLapSpeed + kCountdownSpare));
    // For a path of 600 m: 13 + 600 / 12 + 20 = 83 seconds, split into 1 minute and 23 seconds. A
    // test drive has a shorter path and so a shorter countdown.
    level.minutes = static_cast<float>(seconds / 60);
    level.seconds = static_cast<float>(seconds % 60);

    // The level handed back is the one parsed from the text, not the one built above, so what is
    // raced is what the file says. If the loader refuses it, the text stays in the result, level
    // stays empty and each loader error becomes a problem of the whole course.
    result.text = writeLevel(level, courseSection(course, options));
    LevelLoad back = parseLevel(result.text, fileName(course));
    if (!back.level) {
        for (std::string& e : back.errors)
            result.problems.push_back({-1, "the level this course makes is refused: " + std::move(e)});
        return result;
    }
    result.level = std::move(back.level);
    return result;
}

// Each run of other characters becomes one '_', and none is kept at either end: "  Big - Loop!"
// gives "big_loop.json". The cast to unsigned char is needed because isalnum and tolower are
// undefined for negative values.
std::string courseFileName(std::string_view name) {
    std::string out;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u))
            out += static_cast<char>(std::tolower(u));
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return (out.empty() ? "course" : out) + ".json";
}

// The course is collected in a local and moved into the result only at the end, so a failed read
// has an error and no course. Its options may already have been filled by then.
CourseRead readCourse(std::string_view levelText, const std::string& file) {
    CourseRead r;
    // With false as the last argument a syntax error gives a discarded value instead of an
    // exception; the test below catches it.
    json doc = json::parse(levelText, nullptr, false);
    auto fail = [&](const std::string& place, const std::string& what) {
        r.error = file + ": /editor" + place + ": " + what;
        return r;
    };
    if (doc.is_discarded() || !doc.is_object()) {
        r.error = file + ": not a level file (not a JSON object)";
        return r;
    }
    if (!doc.contains("editor")) {
        r.error = file + ": has no editor course (a shipped or hand-made level: open it to make a copy)";
        return r;
    }
    const json& e = doc["editor"];
    if (!e.is_object()) return fail("", "expected the editor's course (an object)");
    for (auto it = e.begin(); it != e.end(); ++it)
        if (it.key() != "version" && it.key() != "name" && it.key() != "theme" && it.key() != "rivals" &&
            it.key() != "pieces")
            return fail("/" + it.key(), "unknown key");
    // The contains test has to come first: reading a missing key of a const json object is
    // undefined. The same order is kept for the keys below.
    if (!e.contains("version") || e["version"] != 1)
        return fail("/version", "expected 1 (a course from a newer game?)");
    Course c;
    if (!e.contains("name") || !e["name"].is_string()) return fail("/name", "expected text");
    const std::string name = e["name"].get<std::string>();
    if (name.size() > kMaxCourseName)
        return fail("/name", "longer than " + std::to_string(kMaxCourseName) + " characters");
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where
    // it is unsigned, they fail the second. Either way only printable ASCII passes, so the size
    // checked above is also the number of characters.
    for (const char ch : name)
        if (ch < 0x20 || ch >= 0x7f) return fail("/name", "only letters, digits, spaces and punctuation");
    c.name = name;
    if (!e.contains("theme") || !e["theme"].is_string() ||
        !world::themeFromName(e["theme"].get<std::string>()))
        return fail("/theme", "expected one of " + world::themeNameList());
    c.theme = e["theme"].get<std::string>();
    // The one key that may be left out; the default of BuildOptions then stands.
    if (e.contains("rivals")) {
        if (!e["rivals"].is_boolean()) return fail("/rivals", "expected true or false");
        r.options.rivals = e["rivals"].get<bool>();
    }
    if (!e.contains("pieces") || !e["pieces"].is_array()) return fail("/pieces", "expected a list of pieces");
    const json& pieces = e["pieces"];
    if (pieces.size() > static_cast<std::size_t>(kMaxCoursePieces))
        return fail("/pieces",
                    "more than the " + std::to_string(kMaxCoursePieces) + " pieces a course may have");
    const auto limit = static_cast<std::int64_t>(kCourseExtent / kQuantum);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string place = "/pieces/" + std::to_string(i);
        const json& p = pieces[i];
        if (!p.is_array() || p.size() != 5 || !p[0].is_string())
            return fail(place, "expected [kind, x, y, z, yaw]");
        const auto kind = pieceKindFromName(p[0].get<std::string>());
        if (!kind) return fail(place + "/0", "unknown piece \"" + p[0].get<std::string>() + "\"");
        std::int64_t v[4];
        for (int k = 0; k < 4; ++k) {
            const json& n = p[static_cast<std::size_t>(k + 1)];
            // A number written with a decimal point is refused even when it is whole: 4.0 is not
            // an integer to the parser.
            if (!n.is_number_integer())
                return fail(place + "/" + std::to_string(k + 1), "expected a whole number");
            // Held in 64 bits until its range is known. Narrowed first, 4294967296 would turn into
            // 0 and pass.
            v[k] = n.get<std::int64_t>();
            // The fourth number is the yaw, 0 to 359; the others may lie up to 80000 quarter
            // metres either side of the origin.
            const std::int64_t bound = k == 3 ? 359 : limit;
            if (v[k] < (k == 3 ? 0 : -bound) || v[k] > bound)
                return fail(place + "/" + std::to_string(k + 1), "out of range");
        }
        c.pieces.push_back({*kind, static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                            static_cast<std::int32_t>(v[2]), static_cast<std::int32_t>(v[3])});
    }
    r.course = std::move(c);
    return r;
}

} // namespace ht::editor
