#include "platform/ads/ad_settings.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace ht {

namespace {

using nlohmann::json;

// Walks one JSON object and reports problems with the file name and the path inside it
// ("content/ads.json: /primary/fillRate: must be ...").
class Reader {
public:
    Reader(std::string_view source, const json& obj, std::string path)
        : source_(source), obj_(obj), path_(std::move(path)) {
        if (!obj_.is_object()) fail(path_, "must be an object, got " + describe(obj_));
    }

    // Rejects keys this reader was not asked about: a misspelt key must not be ignored.
    void onlyKeys(std::initializer_list<std::string_view> keys) const {
        std::set<std::string_view> known(keys);
        for (auto it = obj_.begin(); it != obj_.end(); ++it)
            if (!known.count(it.key())) fail(at(it.key()), "unknown key");
    }

    [[nodiscard]] bool has(std::string_view key) const { return obj_.contains(key); }

    [[nodiscard]] const json& child(std::string_view key) const {
        auto it = obj_.find(key);
        if (it == obj_.end()) fail(at(key), "missing");
        return *it;
    }

    [[nodiscard]] std::string text(std::string_view key) const {
        const json& v = child(key);
        if (!v.is_string()) fail(at(key), "must be a text, got " + describe(v));
        auto s = v.get<std::string>();
        if (s.empty()) fail(at(key), "must not be empty");
        return s;
    }

    [[nodiscard]] double number(std::string_view key, double lo, double hi, bool loOpen = false) const {
        const json& v = child(key);
        if (!v.is_number()) fail(at(key), "must be a number, got " + describe(v));
        double d = v.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi || (loOpen && d == lo)) {
            std::ostringstream os;
            os << "must be a number " << (loOpen ? "above " : "from ") << lo;
            if (std::isfinite(hi)) os << " to " << hi;
            else if (!loOpen) os << " up";
            os << ", got " << v.dump();
            fail(at(key), os.str());
        }
        return d;
    }

    // A number of seconds, or null / absent for "never".
    [[nodiscard]] std::optional<double> optionalSeconds(std::string_view key) const {
        if (!has(key) || child(key).is_null()) return std::nullopt;
        return number(key, 0.0, INFINITY);
    }

    [[nodiscard]] std::uint64_t unsignedInt(std::string_view key) const {
        const json& v = child(key);
        if (!v.is_number_unsigned()) fail(at(key), "must be a whole number from 0 up, got " + describe(v));
        return v.get<std::uint64_t>();
    }

    [[nodiscard]] Reader object(std::string_view key) const { return Reader(source_, child(key), at(key)); }

    [[nodiscard]] std::string at(std::string_view key) const { return path_ + "/" + std::string(key); }

    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw AdsSettingsError(std::string(source_) + ": " + (where.empty() ? "/" : where) + ": " + what);
    }

    static std::string describe(const json& v) {
        if (v.is_string()) return "the text " + v.dump();
        if (v.is_object()) return "an object";
        if (v.is_array()) return "a list";
        if (v.is_null()) return "null";
        return v.dump();
    }

private:
    std::string_view source_;
    const json& obj_;
    std::string path_;
};

PrimaryAdsSettings readPrimary(const Reader& r) {
    r.onlyKeys({"appId", "interstitialAdUnitId", "rewardedAdUnitId", "fillRate", "loadLatency", "videoLength",
                "interstitialLength", "videoSkippableAfter", "interstitialSkippableAfter", "reward"});
    PrimaryAdsSettings p;
    p.appId = r.text("appId");
    p.interstitialAdUnitId = r.text("interstitialAdUnitId");
    p.rewardedAdUnitId = r.text("rewardedAdUnitId");
    p.fillRate = r.number("fillRate", 0.0, 1.0);
    p.loadLatency = r.number("loadLatency", 0.0, 3600.0);
    p.videoLength = r.number("videoLength", 0.0, 3600.0, true);
    p.interstitialLength = r.number("interstitialLength", 0.0, 3600.0, true);
    p.videoSkippableAfter = r.optionalSeconds("videoSkippableAfter");
    p.interstitialSkippableAfter = r.optionalSeconds("interstitialSkippableAfter");
    Reader reward = r.object("reward");
    reward.onlyKeys({"type", "amount"});
    p.rewardType = reward.text("type");
    p.rewardAmount = reward.number("amount", 0.0, 1e9);
    return p;
}

BackupAdsSettings readBackup(const Reader& r, std::string_view source) {
    r.onlyKeys({"gameId", "fillRate", "readyDelay", "placements"});
    BackupAdsSettings b;
    b.gameId = r.text("gameId");
    b.fillRate = r.number("fillRate", 0.0, 1.0);
    b.readyDelay = r.number("readyDelay", 0.0, 3600.0);
    Reader placements = r.object("placements");
    const json& pj = r.child("placements");
    if (pj.empty()) r.fail(r.at("placements"), "must name at least one placement");
    b.placements.clear();
    for (auto it = pj.begin(); it != pj.end(); ++it) {
        Reader p(source, it.value(), placements.at(it.key()));
        p.onlyKeys({"length", "skippableAfter"});
        BackupPlacementSettings s;
        s.name = it.key();
        s.length = p.number("length", 0.0, 3600.0, true);
        s.skippableAfter = p.optionalSeconds("skippableAfter");
        b.placements.push_back(std::move(s));
    }
    // The game shows these two by name; without one the backup network could never stand in.
    for (std::string_view needed : {"video", "rewardedVideo"})
        if (!pj.contains(needed))
            r.fail(r.at("placements"), "must have the placement \"" + std::string(needed) + "\" that the game shows");
    return b;
}

// "line 3, column 7" for a byte offset into the text, for parse errors.
std::string lineAndColumn(std::string_view text, std::size_t byte) {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

} // namespace

const BackupPlacementSettings* AdsSettings::placement(std::string_view name) const {
    for (const auto& p : backup.placements)
        if (p.name == name) return &p;
    return nullptr;
}

AdsSettings parseAdsSettings(std::string_view text, std::string_view source) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        // nlohmann's byte is one past the offending character.
        std::size_t byte = e.byte > 0 ? e.byte - 1 : 0;
        std::string what = e.what();
        if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
        throw AdsSettingsError(std::string(source) + ": " + lineAndColumn(text, byte) + ": not valid JSON (" +
                               what + ")");
    } catch (const json::out_of_range& e) {
        // A number past the range of a double ("1e999"): the parser names the number, not its
        // place, so the place is where that number first appears.
        std::string what = e.what();
        if (auto p = what.find("number"); p != std::string::npos) what = what.substr(p);
        const auto q = what.find('\'');
        const auto at = q == std::string::npos ? std::string_view::npos
                                               : text.find(what.substr(q + 1, what.rfind('\'') - q - 1));
        throw AdsSettingsError(std::string(source) + ": " + lineAndColumn(text, at == std::string_view::npos ? 0 : at) +
                               ": not valid JSON (" + what + ")");
    }
    Reader root(source, doc, "");
    root.onlyKeys({"seed", "primary", "backup"});
    AdsSettings s;
    s.seed = root.unsignedInt("seed");
    s.primary = readPrimary(root.object("primary"));
    s.backup = readBackup(root.object("backup"), source);
    return s;
}

AdsSettings loadAdsSettings(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AdsSettingsError(file.string() + ": cannot be opened");
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) throw AdsSettingsError(file.string() + ": cannot be read");
    return parseAdsSettings(buf.str(), file.string());
}

std::filesystem::path defaultAdsSettingsPath() {
#ifdef HT_CONTENT_DIR
    return std::filesystem::path(HT_CONTENT_DIR) / "ads.json";
#else
    return std::filesystem::path("content") / "ads.json";
#endif
}

} // namespace ht
