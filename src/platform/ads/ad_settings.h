#pragma once
// Settings of the simulated advertising networks: the identifiers the game is built with and
// the knobs that make the simulation behave like a real network (fill, latency, lengths).
// They come from content/ads.json and are checked as a whole before anything uses them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

// A refused settings file. The message names the file, the place in it and the problem.
class AdsSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The identifiers have no value in code: the build's come from content/ads.json only, and a
// network given an empty one refuses to start.
struct PrimaryAdsSettings {
    std::string appId;
    std::string interstitialAdUnitId;
    std::string rewardedAdUnitId;
    double fillRate = 1.0;    // probability that a load succeeds, 0..1
    double loadLatency = 1.0; // seconds from a load to its loaded / failed event
    double videoLength = 30.0;
    double interstitialLength = 5.0;
    // Seconds before the close button appears; empty: it never does (the advert plays out).
    std::optional<double> videoSkippableAfter = 0.0;
    std::optional<double> interstitialSkippableAfter = 2.0;
    std::string rewardType = "coins";
    double rewardAmount = 1.0;
};

struct BackupPlacementSettings {
    std::string name;
    double length = 15.0;
    std::optional<double> skippableAfter;
};

struct BackupAdsSettings {
    std::string gameId;
    double fillRate = 1.0;   // probability that a fetch of the next video succeeds
    double readyDelay = 2.0; // seconds from initialising (or from the end of a video) to ready
    std::vector<BackupPlacementSettings> placements{{"video", 15.0, 5.0}, {"rewardedVideo", 30.0, {}}};
};

struct AdsSettings {
    std::uint64_t seed = 1;
    PrimaryAdsSettings primary;
    BackupAdsSettings backup;

    [[nodiscard]] const BackupPlacementSettings* placement(std::string_view name) const;
};

// Parses and checks settings text; `source` names it in errors (usually the file path).
// Throws AdsSettingsError; never returns half-read settings.
[[nodiscard]] AdsSettings parseAdsSettings(std::string_view text, std::string_view source);
// Reads and checks a settings file. Throws AdsSettingsError.
[[nodiscard]] AdsSettings loadAdsSettings(const std::filesystem::path& file);
// The settings file the game is built with.
[[nodiscard]] std::filesystem::path defaultAdsSettingsPath();

} // namespace ht
