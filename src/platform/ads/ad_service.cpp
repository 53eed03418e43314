/*
 * Simulates two advert networks, a primary one that reports through events and a backup one that
 * reports through a result callback, on a clock that moves when `advance()` is called. The public
 * classes pass their calls to one shared AdCore. Load and show requests put timed steps on its
 * timeline or adverts in its screen queue, and whatever they cause is collected in `pending_`. The
 * next `advance()` runs the steps that have come due, then hands the collected events to the
 * worker (or runs them itself without one) and the backup results to its own caller. So even
 * `advance(0)` is needed before a handler hears of a closed advert.
 */
#include "platform/ads/ad_service.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <random>

#include "platform/core/engine.h"

namespace ht {

// Shared state of one simulated service. Everything except the worker channel is guarded by
// `m_`; the worker channel has its own lock so that handlers running on the worker may call
// back into the networks while the game thread waits for them.
class AdCore : public std::enable_shared_from_this<AdCore> {
public:
    explicit AdCore(const AdsSettings& s) : settings_(s), rng_(s.seed) {}

    // What a tick hands out: primary events (to the worker) and backup results (game thread).
    struct Out {
        std::vector<std::function<void()>> events;
        std::vector<std::function<void()>> results;
    };

    // ---- worker ----
    void startWorker() {
        worker_ = std::thread([this] { runWorker(); });
        // Kept apart from `worker_` because a joined thread no longer reports its id.
        workerId_ = worker_.get_id();
    }
    [[nodiscard]] bool hasWorker() const { return worker_.joinable(); }
    void stopWorker() {
        {
            // The flag changes under the lock so that the worker cannot miss the wake-up between
            // testing its condition and going to sleep. Nothing sets it back, so a stopped core
            // delivers no more events.
            std::lock_guard lock(wm_);
            stopping_ = true;
        }
        wcv_.notify_all();
        // The worker finishes the handler it is in, so this can block for that long. It must not
        // be reached from a handler on the worker, since a thread cannot join itself.
        if (worker_.joinable()) worker_.join();
        std::lock_guard lock(wm_);
        // Events still queued are dropped undelivered, along with the hold they have on their
        // senders.
        outbox_.clear();
    }
    [[nodiscard]] std::thread::id workerId() const { return workerId_; }
    void setLockstep(bool on) {
        // Takes effect from the next batch: a thread already waiting in `publish()` stays there
        // until its events are delivered.
        std::lock_guard lock(wm_);
        lockstep_ = on;
    }
    void waitForDelivery() {
        // Without a worker every event has been delivered by the advance() that released it.
        if (!hasWorker() || std::this_thread::get_id() == workerId_) return;
        std::unique_lock lock(wm_);
        // The target is read again at each wake-up, so events queued during the wait are waited
        // for too, unlike in `publish()`, which waits for its own batch.
        wcv_.wait(lock, [&] { return deliveredSeq_ >= queuedSeq_ || stopping_; });
    }

    // ---- clock ----
    void advance(double dt) {
        Out out;
        {
            std::lock_guard lock(m_);
            // A negative step counts as zero, so the clock does not run backwards.
            const double target = now_ + std::max(0.0, dt);
            for (;;) {
                // With nothing on screen or nothing on the timeline the time is infinite, which
                // lets the comparison below end the loop without a special case.
                const double screenEnd = current_ ? current_->startedAt + current_->info.length : INFINITY;
                auto next =
                    std::min_element(timeline_.begin(), timeline_.end(), [](const Timed& a, const Timed& b) {
                        // Steps due at the same moment run in the order they were scheduled.
                        return a.due < b.due || (a.due == b.due && a.seq < b.seq);
                    });
                const double timedDue = next == timeline_.end() ? INFINITY : next->due;
                const double at = std::min(screenEnd, timedDue);
                if (!(at <= target)) break;
                // The clock stops at each step, so follow-ups are timed from that step and not
                // from the end of the tick. With a ready delay of 2 and fetches that keep failing,
                // one `advance(10)` from time 0 tries at 2, 4, 6, 8 and 10 and leaves the next try
                // for 12.
                now_ = std::max(now_, at);
                // On a tie the screen goes first: an advert ending at 5 queues its close event
                // before the result of a load due at 5.
                if (screenEnd <= timedDue) {
                    endCurrent(true);
                } else {
                    // Taken out of the timeline before it runs, because a step may schedule
                    // another and the growing vector would invalidate `next`.
                    auto fire = std::move(next->fire);
                    timeline_.erase(next);
                    fire();
                }
            }
            now_ = target;
            // `out` is still empty, so the swap takes the whole batch and leaves `pending_` ready
            // for what the handlers cause.
            std::swap(out, pending_);
        }
        // `m_` has been released by now: handlers may call load or show, which lock it again, and
        // it is not recursive. In lock-step delivery the primary handlers finish before the backup
        // results below start, unless this call itself comes from a handler.
        publish(std::move(out.events));
        std::exception_ptr first;
        for (auto& r : out.results) {
            try {
                r();
            } catch (...) {
                // One throwing callback does not cost the others their result. The first exception
                // is passed on once all have run, and later ones are dropped.
                if (!first) first = std::current_exception();
            }
        }
        if (first) std::rethrow_exception(first);
    }
    [[nodiscard]] double now() const {
        std::lock_guard lock(m_);
        return now_;
    }

    void reseed(std::uint64_t seed) {
        std::lock_guard lock(m_);
        // Loads and fetches already under way keep the outcome drawn for them when they were
        // scheduled.
        rng_.seed(seed);
    }
    void setMode(AdsMode m) {
        std::lock_guard lock(m_);
        // The mode is read when a load or fetch comes due, so a change also decides those in
        // flight. Adverts already loaded or ready stay so.
        mode_ = m;
    }
    [[nodiscard]] AdsMode mode() const {
        std::lock_guard lock(m_);
        return mode_;
    }

    // ---- primary ----
    void initializePrimary(std::string_view appId) {
        if (appId.empty()) throw AdNetworkError("primary network: the app id is empty");
        std::lock_guard lock(m_);
        primaryInitialized_ = true;
        primaryAppId_ = appId;
    }
    [[nodiscard]] bool primaryInitialized() const {
        std::lock_guard lock(m_);
        return primaryInitialized_;
    }
    // Created on first use and then shared, so handlers attached by different callers end up on
    // the same object. The reference is good until `clear()` lets go of it.
    RewardBasedVideoAd& rewardBasedVideo() {
        std::lock_guard lock(m_);
        if (!rewarded_)
            rewarded_ = std::make_shared<RewardBasedVideoAd>(RewardBasedVideoAd::Key{}, weak_from_this());
        return *rewarded_;
    }
    std::shared_ptr<InterstitialAd> createInterstitial(std::string adUnitId) {
        // The caller owns the advert, and the core holds it just while a load, a showing or an
        // event of it is outstanding. The advert's link back is weak, so the two do not keep each
        // other alive.
        return std::make_shared<InterstitialAd>(InterstitialAd::Key{}, weak_from_this(), std::move(adUnitId));
    }

    void load(InterstitialAd& ad) {
        std::lock_guard lock(m_);
        startLoad(ad, ad.adUnitId_, ad.adUnitId_ == settings_.primary.interstitialAdUnitId);
    }
    void load(RewardBasedVideoAd& ad, std::string_view unit) {
        std::lock_guard lock(m_);
        startLoad(ad, unit, unit == settings_.primary.rewardedAdUnitId);
    }
    template <class Ad> [[nodiscard]] bool isLoaded(const Ad& ad) const {
        std::lock_guard lock(m_);
        return ad.state_ == AdLoadState::Loaded;
    }

    void show(InterstitialAd& ad) {
        std::lock_guard lock(m_);
        if (ad.state_ != AdLoadState::Loaded) return;
        // One load is good for one showing. The state is reset at once, so the next load can start
        // while this advert is still on screen or waiting for it.
        ad.state_ = AdLoadState::None;
        auto self = ad.shared_from_this();
        OnScreen s;
        s.info = {AdNetworkKind::Primary, AdFormat::Interstitial, ad.adUnitId_,
                  settings_.primary.interstitialLength};
        s.skippableAfter = settings_.primary.interstitialSkippableAfter;
        s.start = [this, self] { event(self, &InterstitialAd::onAdOpening, AdEventArgs{}); };
        s.end = [this, self](bool) { event(self, &InterstitialAd::onAdClosed, AdEventArgs{}); };
        s.click = [this, self] { event(self, &InterstitialAd::onAdLeavingApplication, AdEventArgs{}); };
        putOnScreen(std::move(s));
    }
    void show(RewardBasedVideoAd& ad) {
        std::lock_guard lock(m_);
        if (ad.state_ != AdLoadState::Loaded) return;
        ad.state_ = AdLoadState::None;
        auto self = ad.shared_from_this();
        OnScreen s;
        // A load succeeds just for the configured unit, so its id can be taken from the settings.
        s.info = {AdNetworkKind::Primary, AdFormat::RewardedVideo, settings_.primary.rewardedAdUnitId,
                  settings_.primary.videoLength};
        s.skippableAfter = settings_.primary.videoSkippableAfter;
        s.start = [this, self] {
            event(self, &RewardBasedVideoAd::onAdOpening, AdEventArgs{});
            event(self, &RewardBasedVideoAd::onAdStarted, AdEventArgs{});
        };
        s.end = [this, self](bool finished) {
            // A video closed before its end pays nothing, as on a real network.
            if (finished)
                event(self, &RewardBasedVideoAd::onAdRewarded,
                      Reward{settings_.primary.rewardType, settings_.primary.rewardAmount});
            // Queued after the reward, so a close handler can already tell whether the video paid.
            event(self, &RewardBasedVideoAd::onAdClosed, AdEventArgs{});
        };
        s.click = [this, self] { event(self, &RewardBasedVideoAd::onAdLeavingApplication, AdEventArgs{}); };
        putOnScreen(std::move(s));
    }

    // ---- backup ----
    void initializeBackup(std::string_view gameId, bool testMode) {
        if (gameId.empty()) throw AdNetworkError("backup network: the game id is empty");
        std::lock_guard lock(m_);
        // A repeated call keeps the first game id and test mode, and does not start a second chain
        // of fetches beside the running one.
        if (backupInitialized_) return;
        backupInitialized_ = true;
        backupTestMode_ = testMode;
        backupGameId_ = gameId;
        scheduleFetch(now_ + settings_.backup.readyDelay);
    }
    [[nodiscard]] bool backupInitialized() const {
        std::lock_guard lock(m_);
        return backupInitialized_;
    }
    [[nodiscard]] bool backupTestMode() const {
        std::lock_guard lock(m_);
        return backupTestMode_;
    }
    [[nodiscard]] bool backupReady(std::string_view placement) const {
        std::lock_guard lock(m_);
        return backupReadyLocked(placement);
    }
    [[nodiscard]] std::string defaultPlacement() const {
        return settings_.backup.placements.empty() ? std::string{} : settings_.backup.placements.front().name;
    }
    void showBackup(std::string_view placement, ShowOptions options) {
        std::lock_guard lock(m_);
        // The callback is queued, not called here, because `m_` is held. Even an immediate failure
        // reaches the caller on the next `advance()`.
        auto cb = std::move(options.resultCallback);
        auto result = [this, cb](ShowResult r) {
            if (cb) pending_.results.push_back([cb, r] { cb(r); });
        };
        if (!backupReadyLocked(placement)) {
            result(ShowResult::Failed);
            return;
        }
        const BackupPlacementSettings& p = *settings_.placement(placement);
        // Readiness is one flag for all placements: showing any of them uses up the fetched
        // advert.
        backupReady_ = false;
        OnScreen s;
        s.info = {AdNetworkKind::Backup,
                  p.name == "rewardedVideo" ? AdFormat::RewardedVideo : AdFormat::Video, p.name, p.length};
        s.info.testMode = backupTestMode_;
        s.skippableAfter = p.skippableAfter;
        // `startNext()` calls this without a check, and an empty std::function would throw.
        s.start = [] {};
        s.end = [this, result](bool finished) {
            result(finished ? ShowResult::Finished : ShowResult::Skipped);
            // The next fetch is timed from the end of this advert, not from the request to show
            // it.
            scheduleFetch(now_ + settings_.backup.readyDelay);
        };
        s.click = [] {};
        putOnScreen(std::move(s));
    }

    // ---- screen ----
    [[nodiscard]] std::optional<ShownAdvert> shown() const {
        std::lock_guard lock(m_);
        if (!current_) return std::nullopt;
        ShownAdvert a = current_->info;
        a.timeLeft = std::max(0.0, current_->startedAt + a.length - now_);
        a.skippable = skippableLocked();
        return a;
    }
    bool finishShown() {
        std::lock_guard lock(m_);
        if (!current_) return false;
        // Counts as watched to the end whatever time is left, so a rewarded video pays.
        endCurrent(true);
        return true;
    }
    bool closeShown() {
        std::lock_guard lock(m_);
        if (!current_ || !skippableLocked()) return false;
        endCurrent(false);
        return true;
    }
    bool clickShown() {
        std::lock_guard lock(m_);
        if (!current_) return false;
        // The advert stays on screen and its time runs on.
        current_->click();
        return true;
    }

    // Drops everything outstanding without close events or results. The clock, the mode and the
    // initialised flags are kept.
    void clear() {
        std::lock_guard lock(m_);
        timeline_.clear();
        current_.reset();
        waiting_.clear();
        pending_ = {};
        rewarded_.reset();
    }

private:
    struct Timed {
        double due;
        std::uint64_t seq;
        std::function<void()> fire;
    };
    // The three callbacks run with `m_` held, so they may queue events or schedule steps but must
    // not call the methods that lock it. Without a `skippableAfter` the advert cannot be closed
    // early.
    struct OnScreen {
        ShownAdvert info;
        std::optional<double> skippableAfter;
        double startedAt = 0;
        std::function<void()> start;
        std::function<void(bool finished)> end;
        std::function<void()> click;
    };

    // One draw per decision, made when the decision is asked for, keeps seeded runs stable.
    bool draw(double rate) {
        // The top 53 bits scaled by 2^-53 give a value from 0 up to but not including 1, so a rate
        // of 1 always passes and a rate of 0 never does.
        const double u = static_cast<double>(rng_() >> 11) * 0x1.0p-53;
        return u < rate;
    }
    [[nodiscard]] bool allowed(AdNetworkKind n, bool drawn) const {
        // The draw counts in the default mode alone. The single-network modes fill every valid
        // request of their network and refuse the other's.
        switch (mode_) {
        case AdsMode::Default:
            return drawn;
        case AdsMode::Primary:
            return n == AdNetworkKind::Primary;
        case AdsMode::Backup:
            return n == AdNetworkKind::Backup;
        case AdsMode::None:
            return false;
        }
        return false;
    }

    void schedule(double due, std::function<void()> fire) {
        timeline_.push_back({due, ++timelineSeq_, std::move(fire)});
    }

    // Queues an event for the worker; `self` keeps the sender alive until it is delivered.
    template <class Ad, class Args>
    void event(const std::shared_ptr<Ad>& self, AdEvent<Ad, Args> Ad::*ev, Args args) {
        pending_.events.push_back([self, ev, args = std::move(args)] { ((*self).*ev).raise(*self, args); });
    }

    // A load with an ad unit id the build does not know (or none) fails, as it would on a real
    // network.
    template <class Ad> void startLoad(Ad& ad, std::string_view unit, bool unitKnown) {
        // A second request during a load is ignored, so the pair yields one result event.
        if (ad.state_ == AdLoadState::Loading) return;
        // Loading over an advert that is already loaded gives that one up until the new load
        // succeeds.
        ad.state_ = AdLoadState::Loading;
        // The cause is settled now but reported after the load latency, like any other result. A
        // request that fails here makes no draw and so does not shift the random sequence.
        std::string failure;
        bool drawn = false;
        if (!primaryInitialized_)
            failure = "Network not initialised";
        else if (unit.empty() || !unitKnown)
            failure = "Invalid ad unit id: \"" + std::string(unit) + "\"";
        else
            drawn = draw(settings_.primary.fillRate);
        auto self = ad.shared_from_this();
        schedule(now_ + settings_.primary.loadLatency, [this, self, failure, drawn] {
            if (failure.empty() && allowed(AdNetworkKind::Primary, drawn)) {
                self->state_ = AdLoadState::Loaded;
                event(self, &Ad::onAdLoaded, AdEventArgs{});
            } else {
                self->state_ = AdLoadState::None;
                event(self, &Ad::onAdFailedToLoad,
                      AdFailedToLoadEventArgs{failure.empty() ? "No fill" : failure});
            }
        });
    }

    void scheduleFetch(double due) {
        const bool drawn = draw(settings_.backup.fillRate);
        schedule(due, [this, drawn] {
            // A game id that differs from the configured one raises no error: the fetch fails and
            // is tried again with a fresh draw.
            if (backupGameId_ == settings_.backup.gameId && allowed(AdNetworkKind::Backup, drawn)) {
                backupReady_ = true;
            } else {
                // Try again later; never sooner than a second so a zero delay cannot spin.
                scheduleFetch(now_ + std::max(settings_.backup.readyDelay, 1.0));
            }
        });
    }
    [[nodiscard]] bool backupReadyLocked(std::string_view placement) const {
        return backupInitialized_ && backupReady_ && settings_.placement(placement) != nullptr;
    }

    [[nodiscard]] bool skippableLocked() const {
        // The limit is inclusive: with a value of 5 the advert can be closed at exactly 5 seconds.
        return current_ && current_->skippableAfter &&
               now_ - current_->startedAt >= *current_->skippableAfter;
    }
    void putOnScreen(OnScreen s) {
        waiting_.push_back(std::move(s));
        startNext();
    }
    void startNext() {
        if (current_ || waiting_.empty()) return;
        current_ = std::move(waiting_.front());
        waiting_.pop_front();
        // Time counts from reaching the screen, not from the request. Adverts of 5 and 10 seconds
        // requested together at time 0 end at 5 and 15.
        current_->startedAt = now_;
        current_->start();
    }
    // Callers check that an advert is on screen first. Its closing events are queued before the
    // next advert starts, so handlers see one close before the next opens.
    void endCurrent(bool finished) {
        auto ending = std::move(*current_);
        current_.reset();
        ending.end(finished);
        startNext();
    }

    // Hands events to the worker. In lock-step delivery it then waits until their handlers
    // have run (unless called from a handler on the worker itself); in free delivery it
    // returns at once and the handlers run whenever the worker gets to them.
    void publish(std::vector<std::function<void()>> events) {
        if (events.empty()) return;
        if (!hasWorker()) {
            deliverHere(std::move(events));
            return;
        }
        std::unique_lock lock(wm_);
        for (auto& e : events)
            outbox_.push_back({++queuedSeq_, std::move(e)});
        // Remembered because handlers may cause further events while this thread waits, and those
        // are not waited for.
        const std::uint64_t last = queuedSeq_;
        wcv_.notify_all();
        if (!lockstep_ || std::this_thread::get_id() == workerId_) return;
        wcv_.wait(lock, [&] { return deliveredSeq_ >= last || stopping_; });
    }

    // Runs one handler outside the lock, then lets go of it (and the sender it holds) before
    // the lock is taken again and the game thread can resume.
    static void runHandler(std::function<void()>& fn) {
        try {
            // An exception skips the remaining handlers of this one event; the events behind it
            // are still delivered.
            fn();
        } catch (...) {
            // A throwing handler must not take the network down with it.
        }
        fn = nullptr;
    }

    // Without a worker the thread that advances the clock runs the handlers itself, through
    // the same queue and in the same order. Events released by a handler (its own advance())
    // join the queue behind the ones being delivered.
    void deliverHere(std::vector<std::function<void()>> events) {
        std::unique_lock lock(wm_);
        for (auto& e : events)
            outbox_.push_back({++queuedSeq_, std::move(e)});
        // An outer call is already draining the queue and will reach these too. If events 1 and 2
        // are queued and the handler of 1 advances the clock and releases 3, the order stays 1, 2,
        // 3.
        if (delivering_) return;
        delivering_ = true;
        while (!outbox_.empty() && !stopping_) {
            auto [seq, fn] = std::move(outbox_.front());
            outbox_.pop_front();
            lock.unlock();
            runHandler(fn);
            lock.lock();
            deliveredSeq_ = seq;
        }
        delivering_ = false;
    }

    void runWorker() {
        std::unique_lock lock(wm_);
        for (;;) {
            wcv_.wait(lock, [&] { return stopping_ || !outbox_.empty(); });
            if (stopping_) return;
            auto [seq, fn] = std::move(outbox_.front());
            outbox_.pop_front();
            lock.unlock();
            runHandler(fn);
            lock.lock();
            // Counted after the handler has returned, so a waiting thread resumes with its effects
            // in place.
            deliveredSeq_ = seq;
            wcv_.notify_all();
        }
    }

    // Constant after construction, so it may be read without a lock.
    const AdsSettings settings_;
    // No method holds this and `wm_` at the same time, which rules out a deadlock between the two.
    mutable std::mutex m_;
    std::mt19937_64 rng_;
    AdsMode mode_ = AdsMode::Default;
    double now_ = 0;
    std::vector<Timed> timeline_;
    std::uint64_t timelineSeq_ = 0;
    Out pending_;
    std::optional<OnScreen> current_;
    // Holds adverts just while another is on screen, since `startNext()` runs after each addition
    // and each ending.
    std::deque<OnScreen> waiting_;

    bool primaryInitialized_ = false;
    std::string primaryAppId_;
    std::shared_ptr<RewardBasedVideoAd> rewarded_;

    bool backupInitialized_ = false;
    bool backupTestMode_ = false;
    bool backupReady_ = false;
    std::string backupGameId_;

    std::mutex wm_;
    std::condition_variable wcv_;
    std::deque<std::pair<std::uint64_t, std::function<void()>>> outbox_;
    // Numbers of the last event queued and the last one delivered; when they are equal nothing is
    // outstanding.
    std::uint64_t queuedSeq_ = 0, deliveredSeq_ = 0;
    bool stopping_ = false;
    bool lockstep_ = true;
    bool delivering_ = false; // handlers running on the advancing thread (no worker)
    std::thread worker_;
    std::thread::id workerId_;
};

// ---- ads ----

InterstitialAd::InterstitialAd(Key, std::weak_ptr<AdCore> core, std::string adUnitId)
    : core_(std::move(core)), adUnitId_(std::move(adUnitId)) {}

void InterstitialAd::loadAd(const AdRequest&) {
    // Once the service is gone the link is empty: loading and showing do nothing, and `isLoaded()`
    // answers false.
    if (auto c = core_.lock()) c->load(*this);
}
bool InterstitialAd::isLoaded() const {
    auto c = core_.lock();
    return c && c->isLoaded(*this);
}
void InterstitialAd::show() {
    if (auto c = core_.lock()) c->show(*this);
}

RewardBasedVideoAd::RewardBasedVideoAd(Key, std::weak_ptr<AdCore> core) : core_(std::move(core)) {}

void RewardBasedVideoAd::loadAd(const AdRequest&, std::string_view adUnitId) {
    if (auto c = core_.lock()) c->load(*this, adUnitId);
}
bool RewardBasedVideoAd::isLoaded() const {
    auto c = core_.lock();
    return c && c->isLoaded(*this);
}
void RewardBasedVideoAd::show() {
    if (auto c = core_.lock()) c->show(*this);
}

// ---- networks ----

void PrimaryNetwork::initialize(std::string_view appId) {
    core_->initializePrimary(appId);
}
bool PrimaryNetwork::isInitialized() const {
    return core_->primaryInitialized();
}
RewardBasedVideoAd& PrimaryNetwork::rewardBasedVideo() {
    return core_->rewardBasedVideo();
}
std::shared_ptr<InterstitialAd> PrimaryNetwork::createInterstitial(std::string adUnitId) {
    return core_->createInterstitial(std::move(adUnitId));
}

void BackupNetwork::initialize(std::string_view gameId, bool testMode) {
    core_->initializeBackup(gameId, testMode);
}
bool BackupNetwork::isInitialized() const {
    return core_->backupInitialized();
}
bool BackupNetwork::testMode() const {
    return core_->backupTestMode();
}
bool BackupNetwork::isReady() const {
    // Without a name the first configured placement is meant.
    return core_->backupReady(core_->defaultPlacement());
}
bool BackupNetwork::isReady(std::string_view placement) const {
    return core_->backupReady(placement);
}
void BackupNetwork::show(std::string_view placement, ShowOptions options) {
    core_->showBackup(placement, std::move(options));
}

// ---- service ----

namespace {
// Ticks the service once per frame, after the frame's scripts, by the real frame time.
class AdClock final : public EngineSystem {
public:
    AdClock(AdService& service, Engine& engine) : service_(service), engine_(engine) {}
    // An exception from a backup result callback comes out of `advance()` and passes through here
    // to the engine.
    void animationPass(float) override { service_.advance(engine_.unscaledDeltaTime()); }

private:
    AdService& service_;
    Engine& engine_;
};
} // namespace

// The core copies the member, as the argument has been moved from. Members are initialised in
// declaration order, so `settings_` must be declared before `core_`, and `core_` before the two
// networks.
AdService::AdService(AdsSettings settings, AdEventThread eventThread)
    : settings_(std::move(settings)), core_(std::make_shared<AdCore>(settings_)), primary_(core_),
      backup_(core_) {
    if (eventThread == AdEventThread::Worker) core_->startWorker();
}

AdService::~AdService() {
    // The order matters: first the engine stops ticking the clock, then the worker is joined so
    // that no handler is running, and then the adverts are let go.
    detach();
    core_->stopWorker();
    core_->clear();
}

void AdService::reseed(std::uint64_t seed) {
    core_->reseed(seed);
}
void AdService::setMode(AdsMode m) {
    core_->setMode(m);
}
AdsMode AdService::mode() const {
    return core_->mode();
}
void AdService::advance(double seconds) {
    core_->advance(seconds);
}
double AdService::now() const {
    return core_->now();
}
std::optional<ShownAdvert> AdService::shown() const {
    return core_->shown();
}
bool AdService::finishShown() {
    return core_->finishShown();
}
bool AdService::closeShown() {
    return core_->closeShown();
}
bool AdService::clickShown() {
    return core_->clickShown();
}
std::thread::id AdService::workerThreadId() const {
    return core_->workerId();
}
void AdService::setEventDelivery(EventDelivery d) {
    core_->setLockstep(d == EventDelivery::Lockstep);
}
void AdService::waitForDelivery() {
    core_->waitForDelivery();
}

void AdService::attach(Engine& engine) {
    // Attaching again moves the service over instead of leaving a second clock ticking it. The
    // engine must outlive the attachment, because `detach()` calls into it.
    detach();
    engine_ = &engine;
    clock_ = std::make_unique<AdClock>(*this, engine);
    engine.addSystem(*clock_);
    engine.provide<AdService>(this);
}

void AdService::detach() {
    if (!engine_) return;
    engine_->removeSystem(*clock_);
    // Another service may have been provided since, and that one must stay registered.
    if (engine_->service<AdService>() == this) engine_->provide<AdService>(static_cast<AdService*>(nullptr));
    // Destroyed after its removal above, so the engine is not left with a dangling system.
    clock_.reset();
    engine_ = nullptr;
}

} // namespace ht
