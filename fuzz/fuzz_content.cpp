// libFuzzer target for the content loaders: every content file the game reads goes through a
// parser that must either accept it or refuse it with its own error naming the file and the
// place. Any other exception, a crash or a sanitizer report is a finding.
//
// The first byte of the input picks the loader (or the course link decoder); the rest is the
// file's text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/course_build.h"
#include "editor/course_link.h"
#include "gameplay/kit/kit_pieces.h"
#include "gameplay/level_file.h"
#include "menus/garage_content.h"
#include "platform/ads/ad_settings.h"

namespace {

template <class Error, class Parse, class Check>
void refusedCleanly(Parse parse, std::string_view text, std::string_view source, Check check) {
    try {
        check(parse(text, source));
    } catch (const Error& e) {
        // A refusal must say which file it is about.
        if (std::string_view(e.what()).find(source) == std::string_view::npos) {
            std::fprintf(stderr, "refusal does not name the file: %s\n", e.what());
            std::abort();
        }
    }
}

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// What the game builds from a level it accepted must be buildable: every number finite and
// within the course's extent, every size positive, a finish, a racing line, a countdown.
void checkAccepted(const ht::LevelData& level) {
    constexpr float kExtent = 100000.0f;
    auto number = [](float v, const char* what) {
        if (!std::isfinite(v) || std::fabs(v) > kExtent)
            finding(std::string("accepted level has a bad ") + what);
    };
    auto vec = [&](const ht::Vec3& v, const char* what) {
        number(v.x, what);
        number(v.y, what);
        number(v.z, what);
    };
    auto size = [&](const ht::Vec3& v, const char* what) {
        vec(v, what);
        if (v.x <= 0 || v.y <= 0 || v.z <= 0)
            finding(std::string("accepted level has a non-positive ") + what);
    };
    number(level.minutes, "countdown");
    number(level.seconds, "countdown");
    if (level.minutes < 0 || level.seconds < 0) finding("accepted level has a negative countdown");
    if (level.skySpeed) number(*level.skySpeed, "sky speed");
    vec(level.spawn.position, "spawn");
    if (level.path.size() < 2) finding("accepted level has no racing line");
    for (const auto& p : level.path)
        vec(p, "path point");
    if (!level.finish()) finding("accepted level has no finish");
    for (const auto& p : level.pieces) {
        vec(p.pose.position, "piece position");
        vec(p.pose.rotation, "piece rotation");
        size(p.size, "piece size");
        for (float v : {p.angle, p.bank, p.offset, p.phase, p.travel})
            number(v, "piece number");
        if (!(p.period > 0)) finding("accepted moving piece with a period that is not above 0");
        // A kit piece the level builds: its look and collider are finite, and so is where a
        // moving one stands at any time.
        if (ht::isKitPiece(p.kind)) {
            const ht::KitShape shape = ht::kitShape(p);
            for (const auto& q : shape.look->positions)
                vec(q, "kit piece corner");
            for (const auto& b : shape.boxes)
                size(b.size, "kit piece block");
            for (float t : {0.0f, 1.3f, 1.0e4f}) {
                const ht::KitPose pose = ht::kitMotion(p, t);
                vec(pose.position, "moving piece position");
                if (!std::isfinite(pose.rotation.w)) finding("accepted moving piece turns to no angle");
            }
        }
    }
    for (const auto& v : level.volumes) {
        vec(v.pose.position, "volume position");
        size(v.size, "volume size");
    }
    for (const auto& o : level.opponents) {
        vec(o.start.position, "opponent start");
        number(o.maxSpeed, "opponent speed");
        for (const auto& p : o.path)
            vec(p, "opponent path point");
    }
}

// Cars and drivers the loaders accept are what the garage and the daily reward index into.
void checkAcceptedCars(const std::vector<ht::CarEntry>& cars) {
    if (cars.size() < ht::kMinCars || cars.size() > ht::kMaxCars)
        finding("accepted car list of the wrong length");
    if (cars.front().price != 0) finding("accepted car list whose first car is not free");
    for (const auto& c : cars) {
        if (c.price < 0) finding("accepted car with a negative price");
        for (float b : {c.bars.accelaration, c.bars.damage, c.bars.handling, c.bars.topspeed})
            if (!(b >= 0 && b <= 1)) finding("accepted car with a stat bar outside 0..1");
        const auto& t = c.tuning;
        for (float v : {t.massKg, t.engineForceN, t.topSpeedKmh, t.maxSteerDeg, t.grip, t.toughness})
            if (!(std::isfinite(v) && v > 0)) finding("accepted car with a tuning value that cannot drive");
        if (!(std::isfinite(t.brakeForceN) && t.brakeForceN >= 0))
            finding("accepted car with a bad brake force");
    }
}

void checkAcceptedDrivers(const std::vector<ht::CharacterEntry>& drivers) {
    if (drivers.size() != ht::kCharacters) finding("accepted driver list of the wrong length");
    if (drivers.front().price != 0) finding("accepted driver list whose first driver is not free");
    for (const auto& d : drivers)
        if (d.price < 0) finding("accepted driver with a negative price");
}

// The level loader reports instead of throwing: a refused file has at least one message, every
// message names the file, and nothing is half-read.
void levelRefusedCleanly(std::string_view text) {
    const std::string file = "content/levels/stunts_07.json";
    const ht::LevelLoad load = ht::parseLevel(text, file);
    if (load.level && !load.errors.empty()) {
        std::fprintf(stderr, "a level was read although it has problems: %s\n", load.errors.front().c_str());
        std::abort();
    }
    if (!load.level && load.errors.empty()) {
        std::fprintf(stderr, "a level was refused without a message\n");
        std::abort();
    }
    for (const auto& e : load.errors)
        if (e.find(file) == std::string::npos) {
            std::fprintf(stderr, "level message does not name the file: %s\n", e.c_str());
            std::abort();
        }
    if (load.level) checkAccepted(*load.level);
}

// A course from a link or a player's level file is untrusted: it decodes or is refused with a
// message, and one that decodes builds a level the loader accepts or is told why not.
void courseRefusedCleanly(std::string_view text, bool asLink) {
    std::optional<ht::editor::Course> course;
    ht::editor::BuildOptions options;
    if (asLink) {
        const ht::editor::LinkRead r = ht::editor::decodeCourseLink(text);
        if (!r.shared && r.error.empty()) finding("a course link was refused without a message");
        if (r.shared) {
            course = r.shared->course;
            options = r.shared->options;
            if (ht::editor::encodeCourseLink(*course, options) != text)
                finding("a course link does not encode back");
        }
    } else {
        const ht::editor::CourseRead r = ht::editor::readCourse(text, "my_course.json");
        if (!r.course && r.error.find("my_course.json") == std::string::npos)
            finding("a course file was refused without naming it: " + r.error);
        course = r.course;
        options = r.options;
    }
    if (!course || course->pieces.size() > 64) return; // building is linear; keep each run quick
    const ht::editor::CourseLevel built = ht::editor::buildCourseLevel(*course, options);
    if (!built.level && built.problems.empty()) finding("a course made no level and said nothing");
    if (built.level) checkAccepted(*built.level);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 6) {
    case 0:
        refusedCleanly<ht::AdsSettingsError>(ht::parseAdsSettings, text, "content/ads.json",
                                             [](const auto&) {});
        break;
    case 1:
        levelRefusedCleanly(text);
        break;
    case 2:
        refusedCleanly<ht::GarageContentError>(ht::parseCars, text, "content/cars.json", checkAcceptedCars);
        break;
    case 3:
        refusedCleanly<ht::GarageContentError>(ht::parseCharacters, text, "content/characters.json",
                                               checkAcceptedDrivers);
        break;
    case 4:
        courseRefusedCleanly(text, true);
        break;
    case 5:
        courseRefusedCleanly(text, false);
        break;
    }
    return 0;
}
