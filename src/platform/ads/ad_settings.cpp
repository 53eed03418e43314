/*
 * Turns the JSON settings text of the simulated ad networks into an AdsSettings value. Loading a
 * file reads its text and passes it to the parser, which checks the root and then lets one reader
 * function per network fill its own struct. Problems surface as AdsSettingsError, and the result
 * is handed back only after both networks have been read, so a caller gets complete settings or an
 * exception.
 */
#include "platform/ads/ad_settings.h"

#include <cmath>
#include <initializer_list>
#include <set>

#include "platform/core/json_text.h"

namespace ht {

namespace {

using nlohmann::json;

using Reader = JsonReader<AdsSettingsError>;

// A number of seconds, or null / absent for "never".
std::optional<double> optionalSeconds(const Reader& r, std::string_view key) {
    // An absent key and an explicit null both give an empty optional, which is different from 0: 0
    // offers the close button at once, empty never offers it.
    if (!r.has(key) || r.child(key).is_null()) return std::nullopt;
    return r.number(key, 0.0, INFINITY);
}

std::uint64_t unsignedInt(const Reader& r, std::string_view key) {
    const json& v = r.child(key);
    // The JSON library stores only non-negative integer literals as unsigned, so 5 passes while
    // -5, 5.0 and "5" are refused. A literal too large for 64 bits is parsed as a floating-point
    // number and is refused too.
    if (!v.is_number_unsigned())
        r.fail(r.at(key), "must be a whole number from 0 up, got " + describeJson(v));
    return v.get<std::uint64_t>();
}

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
    p.videoSkippableAfter = optionalSeconds(r, "videoSkippableAfter");
    p.interstitialSkippableAfter = optionalSeconds(r, "interstitialSkippableAfter");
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
    // A new BackupAdsSettings already holds two default placements. Left in, they would come
    // before the file's entries, and placement() returns the first match, so the file's "video"
    // would be hidden by the default one.
    b.placements.clear();
    // The JSON library keeps object keys sorted, so the vector follows key order and not the order
    // in the file: "rewardedVideo" comes before "video".
    for (auto it = pj.begin(); it != pj.end(); ++it) {
        Reader p(source, it.value(), placements.at(it.key()));
        p.onlyKeys({"length", "skippableAfter"});
        BackupPlacementSettings s;
        s.name = it.key();
        s.length = p.number("length", 0.0, 3600.0, true);
        s.skippableAfter = optionalSeconds(p, "skippableAfter");
        b.placements.push_back(std::move(s));
    }
    // The game shows these two by name; without one the backup network could never stand in.
    for (std::string_view needed : {"video", "rewardedVideo"})
        if (!pj.contains(needed))
            r.fail(r.at("placements"),
                   "must have the placement \"" + std::string(needed) + "\" that the game shows");
    return b;
}

} // namespace

// Returns a pointer into backup.placements, valid only while that vector is neither changed nor
// destroyed; null when the name is unknown. Names are compared exactly, including case.
const BackupPlacementSettings* AdsSettings::placement(std::string_view name) const {
    for (const auto& p : backup.placements)
        if (p.name == name) return &p;
    return nullptr;
}

AdsSettings parseAdsSettings(std::string_view text, std::string_view source) {
    JsonText parsed = parseJsonText(text, source);
    if (!parsed.ok()) throw AdsSettingsError(parsed.error);
    const json& doc = parsed.doc;
    Reader root(source, doc, "");
    root.onlyKeys({"seed", "primary", "backup"});
    AdsSettings s;
    s.seed = unsignedInt(root, "seed");
    s.primary = readPrimary(root.object("primary"));
    s.backup = readBackup(root.object("backup"), source);
    return s;
}

AdsSettings loadAdsSettings(const std::filesystem::path& file) {
    std::string error;
    const std::optional<std::string> text = readContentFile(file, error);
    if (!text) throw AdsSettingsError(error);
    return parseAdsSettings(*text, file.string());
}

std::filesystem::path defaultAdsSettingsPath() {
    return contentDir() / "ads.json";
}

} // namespace ht
