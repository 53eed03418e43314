#pragma once
// The simulated advertising service: a primary network (interstitials and one shared rewarded
// video, events on a worker thread) and a backup network (placements, readiness, a result
// callback on the game thread). Nothing here knows the game.
//
// Time. The service runs on a clock of its own that only advance() moves. Attached to an
// engine, it advances by the real (unscaled) frame time in every frame's animation pass, so
// adverts play at the same speed whatever the game's time scale; tests and tools may call
// advance() themselves instead. Everything the networks do happens on that clock:
//   - calls (load, show, close ...) change the networks' state at once;
//   - the events and results they cause go out from the next advance() that reaches them;
//   - primary events are handed to the worker thread, and advance() returns only once the
//     worker has called every handler of the events it released. The handlers still run on
//     the worker thread, but a seeded run sees the same events in the same frames every time.
//     Free delivery (setEventDelivery) drops that wait, as a real network SDK does: handlers
//     then run on the worker while the game thread carries on with its frame.
//   - without threads (the browser build, or AdEventThread::Caller) there is no worker: the
//     same queue is emptied by advance() itself, so the handlers run on the thread that
//     advances the clock, in the same order and the same frames as in lock-step delivery.
// Backup results are called from advance() on the calling (game) thread.
//
// Fill. Every load and every backup fetch draws one number from the service's seeded
// generator when it is made, so the same calls in the same order give the same outcomes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ads/ad_events.h"
#include "platform/ads/ad_settings.h"
#include "platform/ads/ads_mode.h"

namespace ht {

class Engine;
class EngineSystem;
class AdCore;

// Thrown by network calls made with arguments a real network would refuse (an empty id).
class AdNetworkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Options of an ad request. Targeting is kept so that a request looks like a real one; the
// simulation fills regardless of it.
class AdRequest {
public:
    class Builder {
    public:
        Builder& addKeyword(std::string k) {
            keywords_.push_back(std::move(k));
            return *this;
        }
        Builder& addTestDevice(std::string d) {
            testDevices_.push_back(std::move(d));
            return *this;
        }
        [[nodiscard]] AdRequest build() const { return AdRequest(keywords_, testDevices_); }

    private:
        std::vector<std::string> keywords_, testDevices_;
    };

    [[nodiscard]] const std::vector<std::string>& keywords() const { return keywords_; }
    [[nodiscard]] const std::vector<std::string>& testDevices() const { return testDevices_; }

private:
    AdRequest(std::vector<std::string> k, std::vector<std::string> d)
        : keywords_(std::move(k)), testDevices_(std::move(d)) {}
    std::vector<std::string> keywords_, testDevices_;
};

enum class AdLoadState : std::uint8_t { None, Loading, Loaded };

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
    struct Key {};

public:
    InterstitialAd(Key, std::weak_ptr<AdCore> core, std::string adUnitId);

    AdEvent<InterstitialAd, AdEventArgs> onAdLoaded;
    AdEvent<InterstitialAd, AdFailedToLoadEventArgs> onAdFailedToLoad;
    AdEvent<InterstitialAd, AdEventArgs> onAdOpening;
    AdEvent<InterstitialAd, AdEventArgs> onAdClosed;
    AdEvent<InterstitialAd, AdEventArgs> onAdLeavingApplication;

    // Replaces the content: not loaded until the load answers. A load while one is under way
    // is ignored (the one under way answers).
    void loadAd(const AdRequest& request);
    [[nodiscard]] bool isLoaded() const;
    // Shows the loaded advert (one use); does nothing when none is loaded.
    void show();
    [[nodiscard]] const std::string& adUnitId() const { return adUnitId_; }

private:
    friend class AdCore;
    std::weak_ptr<AdCore> core_;
    std::string adUnitId_;
    AdLoadState state_ = AdLoadState::None; // guarded by the core's lock
};

class RewardBasedVideoAd : public std::enable_shared_from_this<RewardBasedVideoAd> {
    struct Key {};

public:
    RewardBasedVideoAd(Key, std::weak_ptr<AdCore> core);

    AdEvent<RewardBasedVideoAd, AdEventArgs> onAdLoaded;
    AdEvent<RewardBasedVideoAd, AdFailedToLoadEventArgs> onAdFailedToLoad;
    AdEvent<RewardBasedVideoAd, AdEventArgs> onAdOpening;
    AdEvent<RewardBasedVideoAd, AdEventArgs> onAdStarted;
    AdEvent<RewardBasedVideoAd, Reward> onAdRewarded;
    AdEvent<RewardBasedVideoAd, AdEventArgs> onAdClosed;
    AdEvent<RewardBasedVideoAd, AdEventArgs> onAdLeavingApplication;

    // As InterstitialAd::loadAd; the ad unit id comes with each load.
    void loadAd(const AdRequest& request, std::string_view adUnitId);
    [[nodiscard]] bool isLoaded() const;
    void show();

private:
    friend class AdCore;
    std::weak_ptr<AdCore> core_;
    AdLoadState state_ = AdLoadState::None; // guarded by the core's lock
};

class PrimaryNetwork {
public:
    explicit PrimaryNetwork(std::shared_ptr<AdCore> core) : core_(std::move(core)) {}
    // Throws AdNetworkError for an empty app id. Loads made before it fail.
    void initialize(std::string_view appId);
    [[nodiscard]] bool isInitialized() const;
    // The network's single rewarded-video object, the same on every call.
    [[nodiscard]] RewardBasedVideoAd& rewardBasedVideo();
    [[nodiscard]] std::shared_ptr<InterstitialAd> createInterstitial(std::string adUnitId);

private:
    std::shared_ptr<AdCore> core_;
};

enum class ShowResult : int { Failed = 0, Skipped = 1, Finished = 2 };

struct ShowOptions {
    std::function<void(ShowResult)> resultCallback;
};

class BackupNetwork {
public:
    explicit BackupNetwork(std::shared_ptr<AdCore> core) : core_(std::move(core)) {}
    // Starts fetching the first video. Initialising again is ignored, as real networks do.
    // Throws AdNetworkError for an empty game id.
    void initialize(std::string_view gameId, bool testMode);
    [[nodiscard]] bool isInitialized() const;
    [[nodiscard]] bool testMode() const;
    // Ready for the network's default placement (the first one of the settings).
    [[nodiscard]] bool isReady() const;
    [[nodiscard]] bool isReady(std::string_view placement) const;
    // Shows a video of the placement. When not ready the result is Failed. The result callback
    // is called on the game thread from advance(): Finished when watched to the end, Skipped
    // when closed early. After each video the network fetches the next one (readyDelay).
    void show(std::string_view placement, ShowOptions options);

private:
    std::shared_ptr<AdCore> core_;
};

// Whether advance() waits for the worker to run the handlers of the events it released.
enum class EventDelivery : std::uint8_t { Lockstep, Free };

// Where the primary network's handlers run: on a worker thread of the service's own, or on the
// thread that calls advance() (for builds without threads).
enum class AdEventThread : std::uint8_t { Worker, Caller };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr AdEventThread kDefaultAdEventThread = AdEventThread::Caller;
#else
inline constexpr AdEventThread kDefaultAdEventThread = AdEventThread::Worker;
#endif

enum class AdNetworkKind : std::uint8_t { Primary, Backup };
enum class AdFormat : std::uint8_t { Interstitial, RewardedVideo, Video };

// The advert currently on screen, for the desktop overlay and for tools that watch it.
struct ShownAdvert {
    AdNetworkKind network = AdNetworkKind::Primary;
    AdFormat format = AdFormat::Interstitial;
    std::string unit; // ad unit id or placement name
    double length = 0;
    double timeLeft = 0;
    bool skippable = false; // the close / skip button is offered
    bool testMode = false;
};

class AdService {
public:
    explicit AdService(AdsSettings settings, AdEventThread eventThread = kDefaultAdEventThread);
    // Stops and joins the worker thread; events not yet delivered are dropped.
    ~AdService();
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    [[nodiscard]] const AdsSettings& settings() const { return settings_; }
    [[nodiscard]] PrimaryNetwork& primary() { return primary_; }
    [[nodiscard]] BackupNetwork& backup() { return backup_; }

    void reseed(std::uint64_t seed);
    // Who has adverts from now on: as the settings say, or forced for a run.
    void setMode(AdsMode mode);
    [[nodiscard]] AdsMode mode() const;

    // Moves the simulated clock on by `seconds` (negative counts as 0) and delivers what falls
    // due: see the top of this file.
    void advance(double seconds);
    [[nodiscard]] double now() const;

    [[nodiscard]] std::optional<ShownAdvert> shown() const;
    // The player watches the shown advert to its end (a rewarded video pays). False if none.
    bool finishShown();
    // The close / skip button. False if nothing is shown or the button is not offered yet.
    bool closeShown();
    // The player taps the advert and leaves the game. The advert stays on screen.
    bool clickShown();

    // The worker's id; a default id (no thread's) when the handlers run on the caller.
    [[nodiscard]] std::thread::id workerThreadId() const;
    // Lock-step (the default) keeps seeded runs repeatable; free delivery behaves like a real
    // network's thread.
    void setEventDelivery(EventDelivery delivery);
    // Blocks until the worker has run the handlers of every event released so far.
    void waitForDelivery();

    // Registers with an engine: provides itself as the engine's AdService and advances in
    // every frame by the unscaled frame time. The engine must outlive the attachment
    // (detach(), or this service's destruction, ends it).
    void attach(Engine& engine);
    void detach();

private:
    AdsSettings settings_;
    std::shared_ptr<AdCore> core_;
    PrimaryNetwork primary_;
    BackupNetwork backup_;
    Engine* engine_ = nullptr;
    std::unique_ptr<EngineSystem> clock_;
};

} // namespace ht
