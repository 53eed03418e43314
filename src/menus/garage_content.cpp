#include "menus/garage_content.h"

#include <cmath>
#include <initializer_list>
#include <iostream>
#include <set>
#include <sstream>

#include "gameplay/level_file.h"
#include "platform/core/content.h"
#include "platform/core/json_text.h"

namespace ht {

namespace {

using nlohmann::json;

using Base = JsonReader<GarageContentError>;

// The shared content reader, plus the garage's own kinds of field (colours, sizes, choices).
class Reader : public Base {
public:
    using Base::Base;
    // Base::object returns a plain Base, so this conversion is what gives nested objects the
    // colour, size3 and choice readers as well.
    explicit Reader(const Base& b) : Base(b) {}

    [[nodiscard]] Reader object(std::string_view key) const { return Reader(Base::object(key)); }

    [[nodiscard]] float number(std::string_view key, double lo, double hi) const {
        return static_cast<float>(Base::number(key, lo, hi));
    }

    [[nodiscard]] int whole(std::string_view key, long long lo, long long hi) const {
        // The cast to int checks nothing itself, so the bounds a caller passes must fit an int.
        return static_cast<int>(Base::whole(key, lo, hi));
    }

    // "#rrggbb" or "#rrggbbaa".
    [[nodiscard]] Colour colour(std::string_view key) const {
        const json& v = child(key);
        // The code after each call to bad counts on fail not returning: get and the index into s
        // would otherwise run on a value of the wrong kind or length.
        const auto bad = [&] {
            fail(at(key), "must be a colour \"#rrggbb\" or \"#rrggbbaa\", got " + describeJson(v));
        };
        if (!v.is_string()) bad();
        const std::string s = v.get<std::string>();
        // Seven characters are the # and three pairs of digits, nine are the # and four pairs.
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') bad();
        // Alpha starts at 1, so the short form is opaque.
        float c[4] = {1, 1, 1, 1};
        // i steps over pairs, with the digits at i + 1 and i + 2 because of the leading #, and i /
        // 2 is the channel. In "#ff8000", i = 2 reads "80", which is 8 * 16 + 0 = 128 and gives
        // green about 0.502.
        for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
            int byte = 0;
            for (char ch : {s[i + 1], s[i + 2]}) {
                int d = ch >= '0' && ch <= '9'   ? ch - '0'
                        : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                        : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                 : -1;
                if (d < 0) bad();
                byte = byte * 16 + d;
            }
            c[i / 2] = static_cast<float>(byte) / 255.0f;
        }
        return {c[0], c[1], c[2], c[3]};
    }

    // [x, y, z], each within [lo, hi].
    [[nodiscard]] Vec3 size3(std::string_view key, float lo, float hi) const {
        const json& v = child(key);
        if (!v.is_array() || v.size() != 3)
            fail(at(key), "must be a list of three numbers, got " + describeJson(v));
        float out[3];
        for (std::size_t i = 0; i < 3; ++i) {
            const json& n = v[i];
            // is_number comes first because get<double> throws the JSON library's own exception on
            // a string or a list, which loadGarageContent does not catch.
            if (!n.is_number() || !std::isfinite(n.get<double>()) || n.get<double>() < lo ||
                n.get<double>() > hi) {
                // A stream prints the bounds in short form, 12 where std::to_string would give
                // 12.000000.
                std::ostringstream os;
                os << "must be a number from " << lo << " to " << hi << ", got " << n.dump();
                // The index is added to the path, so the message points at one number of the
                // three.
                fail(at(key) + "/" + std::to_string(i), os.str());
            }
            out[i] = n.get<float>();
        }
        return {out[0], out[1], out[2]};
    }

    template <class E>
    [[nodiscard]] E choice(std::string_view key,
                           std::initializer_list<std::pair<std::string_view, E>> options) const {
        const std::string s = text(key);
        std::string names;
        // The names are gathered during the search, so after a full pass without a match they
        // already list every option for the message. The comparison is exact, capitals included.
        for (const auto& [name, value] : options) {
            if (s == name) return value;
            names += names.empty() ? "" : ", ";
            names += name;
        }
        fail(at(key), "must be one of " + names + ", got \"" + s + "\"");
    }
};

json parseJson(std::string_view text, std::string_view source) {
    JsonText parsed = parseJsonText(text, source);
    // Text that is not valid JSON takes the same exception type as a bad field, so a single catch
    // covers both.
    if (!parsed.ok()) throw GarageContentError(parsed.error);
    return std::move(parsed.doc);
}

// The list under `key` of the root object, with its length checked.
const json& rootList(const Reader& root, std::string_view key, std::size_t lo, std::size_t hi) {
    const json& list = root.child(key);
    if (!list.is_array()) root.fail(root.at(key), "must be a list, got " + describeJson(list));
    if (list.size() < lo || list.size() > hi) {
        // Equal limits, as parseCharacters passes, read as "exactly N" in the message instead of
        // "from N to N".
        std::string want = lo == hi ? "exactly " + std::to_string(lo)
                                    : "from " + std::to_string(lo) + " to " + std::to_string(hi);
        root.fail(root.at(key), "must hold " + want + " entries, holds " + std::to_string(list.size()));
    }
    return list;
}

void checkUniqueName(const Reader& r, std::set<std::string>& seen, const std::string& name) {
    // insert reports false when the name is already in the set, so the later of two equal entries
    // is the one blamed. For characters this also keeps skins apart, since readCharacter builds
    // the texture name from the character's name.
    if (!seen.insert(name).second) r.fail(r.at("name"), "\"" + name + "\" is used by an earlier entry");
}

void checkFreeFirst(const Reader& r, std::size_t index, int price) {
    // The garage's onStart grants car 0 and driver 0 to everyone, so a price on the first entry
    // could never be charged. Later entries may cost 0 too.
    if (index == 0 && price != 0)
        r.fail(r.at("price"), "the first entry is owned from the start and must cost 0");
}

// Far below the largest 32-bit int, 2,147,483,647, so the cast in Reader::whole keeps every
// accepted price exact.
constexpr int kMaxPrice = 10'000'000;

CarShape readShape(const Reader& r) {
    // The whole shape is optional field by field: each read is guarded by has, and a key left out
    // keeps the default of CarShape. A new field needs its name in this list as well as a read
    // below.
    r.onlyKeys({"nose", "tail", "roof", "rake", "rearRake", "flare", "wing", "stripe", "extras"});
    CarShape s;
    if (r.has("nose")) s.nose = r.number("nose", 0.2, 1.5);
    if (r.has("tail")) s.tail = r.number("tail", 0.2, 1.5);
    if (r.has("roof")) s.roof = r.number("roof", -0.5, 1.0);
    if (r.has("rake")) s.rake = r.number("rake", 0, 2);
    if (r.has("rearRake")) s.rearRake = r.number("rearRake", 0, 2);
    if (r.has("flare")) s.flare = r.number("flare", 0, 0.4);
    if (r.has("wing"))
        s.wing = r.choice<std::string>(
            "wing", {{"none", "none"}, {"lip", "lip"}, {"wing", "wing"}, {"tall", "tall"}});
    if (r.has("stripe"))
        s.stripe = r.choice<std::string>(
            "stripe", {{"none", "none"}, {"centre", "centre"}, {"twin", "twin"}, {"side", "side"}});
    if (r.has("extras")) {
        const json& list = r.child("extras");
        if (!list.is_array()) r.fail(r.at("extras"), "must be a list of names, got " + describeJson(list));
        // The same six names are written out in the error message below, so a new extra has to be
        // added in both places.
        static const std::set<std::string> known{"hoodScoop", "roofLights", "bullBar",
                                                 "exhausts",  "roofRack",   "rollCage"};
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string where = r.at("extras") + "/" + std::to_string(i);
            // is_string must come before get<std::string>, which throws a different exception type
            // for a number or an object. Order and repeats are kept as the file has them.
            if (!list[i].is_string() || !known.contains(list[i].get<std::string>()))
                r.fail(where,
                       "must be one of hoodScoop, roofLights, bullBar, exhausts, roofRack, rollCage, got " +
                           describeJson(list[i]));
            s.extras.push_back(list[i].get<std::string>());
        }
    }
    return s;
}

CarEntry readCar(const Reader& r) {
    // Only glass and shape inside look may be left out; the other fields are read without a has
    // check.
    r.onlyKeys({"name", "price", "bars", "tuning", "look"});
    CarEntry c;
    c.name = r.text("name");
    c.price = r.whole("price", 0, kMaxPrice);

    // The bars are read on their own and not worked out from the tuning, so a change to
    // engineForceN does not move a bar in the garage. Their 0 to 1 range is the fill that
    // CarSelectionScript eases towards.
    Reader bars = r.object("bars");
    bars.onlyKeys({"acceleration", "topSpeed", "handling", "damage"});
    c.bars.accelaration = bars.number("acceleration", 0, 1);
    c.bars.topspeed = bars.number("topSpeed", 0, 1);
    c.bars.handling = bars.number("handling", 0, 1);
    c.bars.damage = bars.number("damage", 0, 1);

    // The key names carry the units, so values go into the tuning unconverted: 180 under
    // topSpeedKmh is stored as 180. Each range is checked alone, and no rule ties one field to
    // another.
    Reader t = r.object("tuning");
    t.onlyKeys({"massKg", "engineForceN", "brakeForceN", "topSpeedKmh", "maxSteerDeg", "grip", "toughness"});
    c.tuning.massKg = t.number("massKg", 300, 20000);
    c.tuning.engineForceN = t.number("engineForceN", 500, 100000);
    c.tuning.brakeForceN = t.number("brakeForceN", 0, 20000);
    c.tuning.topSpeedKmh = t.number("topSpeedKmh", 40, 400);
    c.tuning.maxSteerDeg = t.number("maxSteerDeg", 5, 60);
    c.tuning.grip = t.number("grip", 0.3, 10);
    c.tuning.toughness = t.number("toughness", 0.25, 4);

    Reader l = r.object("look");
    l.onlyKeys({"style", "body", "accent", "glass", "bodySize", "cabinSize", "cabinOffset", "wheelRadius",
                "wheelWidth", "spoiler", "shape"});
    // A body style can be used in cars.json only through a row here, so a new BodyStyle value
    // needs one.
    c.look.style = l.choice<BodyStyle>("style", {{"hatch", BodyStyle::Hatch},
                                                 {"coupe", BodyStyle::Coupe},
                                                 {"muscle", BodyStyle::Muscle},
                                                 {"pickup", BodyStyle::Pickup},
                                                 {"buggy", BodyStyle::Buggy},
                                                 {"truck", BodyStyle::Truck},
                                                 {"van", BodyStyle::Van},
                                                 {"formula", BodyStyle::Formula},
                                                 {"kei", BodyStyle::Kei},
                                                 {"rally", BodyStyle::Rally},
                                                 {"fastback", BodyStyle::Fastback},
                                                 {"sedan", BodyStyle::Sedan},
                                                 {"wagon", BodyStyle::Wagon},
                                                 {"gt", BodyStyle::Gt},
                                                 {"monster", BodyStyle::Monster},
                                                 {"roadster", BodyStyle::Roadster},
                                                 {"proto", BodyStyle::Proto},
                                                 {"wedge", BodyStyle::Wedge}});
    c.look.body = l.colour("body");
    c.look.accent = l.colour("accent");
    if (l.has("glass")) c.look.glass = l.colour("glass");
    c.look.bodySize = l.size3("bodySize", 0.2f, 12.0f);
    // Unlike the body, the cabin may be 0 in any dimension.
    c.look.cabinSize = l.size3("cabinSize", 0.0f, 12.0f);
    // Signed, so the cabin can be shifted either way from its neutral place.
    c.look.cabinOffset = l.number("cabinOffset", -6, 6);
    c.look.wheelRadius = l.number("wheelRadius", 0.15, 1.5);
    c.look.wheelWidth = l.number("wheelWidth", 0.05, 1.0);
    c.look.spoiler = l.flag("spoiler");
    if (l.has("shape")) c.look.shape = readShape(l.object("shape"));
    return c;
}

CharacterEntry readCharacter(const Reader& r) {
    r.onlyKeys({"name", "price", "skin", "suit"});
    CharacterEntry c;
    c.name = r.text("name");
    c.price = r.whole("price", 0, kMaxPrice);
    Reader s = r.object("skin");
    s.onlyKeys({"base", "accent", "pattern"});
    // The texture name comes from the character's name and not from the file; characterSkin later
    // asks the engine's resources for a texture under it.
    c.skin.name = "skin/" + c.name;
    c.skin.base = s.colour("base");
    c.skin.accent = s.colour("accent");
    c.skin.pattern = s.choice<Texture::Pattern>("pattern", {{"solid", Texture::Pattern::Solid},
                                                            {"stripes", Texture::Pattern::Stripes},
                                                            {"checker", Texture::Pattern::Checker},
                                                            {"dots", Texture::Pattern::Dots},
                                                            {"gradient", Texture::Pattern::Gradient},
                                                            {"noise", Texture::Pattern::Noise}});
    c.suit = r.colour("suit");
    return c;
}

std::string readFile(const std::filesystem::path& file) {
    std::string error;
    std::optional<std::string> text = readContentFile(file, error);
    // A file that cannot be read ends in the same exception as one with bad content, so
    // loadGarageContent falls back in both cases.
    if (!text) throw GarageContentError(error);
    return std::move(*text);
}

// A file holding one object with a single list under `key` of lo to hi entries, each with a
// name no earlier entry has and the first one free.
template <class Entry>
std::vector<Entry> parseEntries(std::string_view text, std::string_view source, std::string_view key,
                                std::size_t lo, std::size_t hi, Entry (*read)(const Reader&)) {
    // Kept in a local for the whole function because list refers into it and the readers work on
    // its values.
    const json doc = parseJson(text, source);
    Reader root(source, doc, "");
    root.onlyKeys({key});
    const json& list = rootList(root, key, lo, hi);
    std::vector<Entry> out;
    std::set<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The path makes messages point at the entry: the third car is "/cars/2", counting from 0.
        Reader r(source, list[i], "/" + std::string(key) + "/" + std::to_string(i));
        // The first bad entry throws out of the loop, so a caller gets the full list or none of
        // it. The name and price checks follow because they need the entry already read.
        Entry c = read(r);
        checkUniqueName(r, names, c.name);
        checkFreeFirst(r, i, c.price);
        out.push_back(std::move(c));
    }
    return out;
}

} // namespace

std::vector<CarEntry> parseCars(std::string_view text, std::string_view source) {
    return parseEntries(text, source, "cars", kMinCars, kMaxCars, &readCar);
}

std::vector<CharacterEntry> parseCharacters(std::string_view text, std::string_view source) {
    // Passing kCharacters as both limits demands exactly that many entries, where the cars have a
    // range.
    return parseEntries(text, source, "characters", kCharacters, kCharacters, &readCharacter);
}

std::vector<CarEntry> loadCars(const std::filesystem::path& file) {
    // The path doubles as the source label, so an error in the content names the file it came
    // from.
    return parseCars(readFile(file), file.string());
}

std::vector<CharacterEntry> loadCharacters(const std::filesystem::path& file) {
    return parseCharacters(readFile(file), file.string());
}

std::filesystem::path defaultCarsPath() {
    return contentDir() / "cars.json";
}
std::filesystem::path defaultCharactersPath() {
    return contentDir() / "characters.json";
}

GarageContent loadGarageContent(const std::filesystem::path& dir) {
    {
        GarageContent c;
        try {
            c.cars = loadCars(dir / "cars.json");
            c.characters = loadCharacters(dir / "characters.json");
        } catch (const GarageContentError& e) {
            // A broken content file must not take the menus down: one free car and one free
            // driver stand in, and the message says which file to mend.
            c.problem = e.what();
            std::cerr << "hangtime: " << e.what() << " (using a single stand-in car and driver)\n";
            CarEntry car;
            car.name = "Stand-in";
            car.bars = {0.5f, 0.5f, 0.5f, 0.5f};
            // Assigns a new list of one, dropping any cars loaded before the error. Its index is
            // 0, the one the garage grants at the start.
            c.cars = {car};
            CharacterEntry driver;
            driver.name = "Stand-in";
            driver.skin.name = "skin/Stand-in";
            c.characters = {driver};
        }
        return c;
    }
}

const GarageContent& garageContent(Engine& engine) {
    // Loads from the directory of the engine's Content, whereas the two default paths above are
    // built on contentDir().
    return content(engine).get<GarageContent>([](Content& c) { return loadGarageContent(c.dir()); });
}

const Texture* characterSkin(Engine& engine, const CharacterEntry& c) {
    // This is a reference to the texture in the engine's resources, not a copy. The colours and
    // pattern are written again on every call, so the texture takes on whatever c holds at that
    // moment.
    Texture& t = resources(engine).texture(c.skin.name);
    t.base = c.skin.base;
    t.accent = c.skin.accent;
    t.pattern = c.skin.pattern;
    return &t;
}

} // namespace ht
