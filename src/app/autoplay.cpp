#include "app/autoplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "gameplay/level_file.h"
#include "gameplay/level_props.h"
#include "gameplay/tags.h"
#include "gameplay/timer_script.h"
#include "menus/button_names.h"
#include "menus/car_selection_script.h"
#include "menus/daily_reward.h"
#include "menus/garage_content.h"
#include "platform/ads/ad_service.h"
#include "platform/device/device.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/keys.h"
#include "state/mode_names.h"
#include "state/scene_names.h"

namespace ht {

namespace {

namespace garageButtons = buttons::garage;
namespace modeButtons = buttons::mode;
namespace levelButtons = buttons::levels;
namespace resultButtons = buttons::results;

// Buttons of the level scene (named where the scene is built).
constexpr std::string_view kSkipIntro = "skip_button";
constexpr std::string_view kAccelerator = "Accelerator";

// Game-time limits of the waits. A level is bounded by its countdown; a level that runs past
// the longest countdown the content allows is reported, not waited on.
constexpr float kSceneTimeout = 15.0f;
constexpr float kButtonTimeout = 10.0f;
constexpr float kLevelTimeout = 600.0f;
// The countdown has read 0 this long and the level is still on: it is not going to end.
constexpr float kStalledAfterTimeUp = 15.0f;
constexpr float kRaceStartLimit = 30.0f; // intro and countdown
constexpr float kVideoTimeout = 10.0f;   // from the press to the video on screen and paid

const char* outcomeName(int code) {
    switch (code) {
    case kOutcomeFailed:
        return "failed";
    case kOutcomeComplete:
        return "complete";
    case kOutcomeTimeUp:
        return "time up";
    case -1:
        return "stopped";
    default:
        return "no outcome";
    }
}

bool clickable(Button* b) {
    return b && b->interactable && b->isActiveAndEnabled();
}

template <class T> T* firstActive(Engine& e) {
    auto all = e.findComponents<T>();
    return all.empty() ? nullptr : all.front();
}

bool shown(const GameObject* o) {
    return o && o->activeInHierarchy();
}

} // namespace

Autoplay::Autoplay(GameHost& host, std::ostream& out, AutoplayOptions options)
    : host_(host), engine_(host.engine()), store_(host.store()), out_(out), options_(options) {}

void Autoplay::frame() {
    handleAdverts();
    engine_.frame(Engine::kFixedDeltaTime);
    ++summary_.frames;
    summary_.simulatedSeconds += Engine::kFixedDeltaTime;
}

template <class Pred> bool Autoplay::stepUntil(Pred done, float timeout) {
    // Counted in frames of the fixed frame time, so a paused game (time scale 0) cannot make a
    // wait endless.
    const long long limit = static_cast<long long>(std::ceil(timeout / Engine::kFixedDeltaTime));
    for (long long f = 0; f < limit; ++f) {
        if (done()) return true;
        frame();
    }
    return done();
}

bool Autoplay::stop(AutoplayRecord& rec, std::string why) {
    rec.stopped = std::move(why);
    rec.outcome = -1;
    rec.levelCoins = 0;
    return false;
}

bool Autoplay::waitForScene(std::string_view name, float timeout, AutoplayRecord& rec) {
    if (stepUntil([&] { return engine_.sceneName() == name && !engine_.sceneLoadPending(); }, timeout))
        return true;
    std::ostringstream why;
    why << "scene \"" << name << "\" not reached within " << timeout << " s (still in \""
        << engine_.sceneName() << "\")";
    return stop(rec, why.str());
}

Button* Autoplay::find(std::initializer_list<std::string_view> names) {
    for (auto n : names)
        if (Button* b = findButton(engine_, n); clickable(b)) return b;
    return nullptr;
}

bool Autoplay::clickWhenReady(std::initializer_list<std::string_view> names, float timeout) {
    Button* b = nullptr;
    if (!stepUntil([&] { return (b = find(names)) != nullptr; }, timeout)) return false;
    return b->click();
}

void Autoplay::handleAdverts() {
    auto* ads = engine_.service<AdService>();
    if (!ads) return;
    auto advert = ads->shown();
    if (!advert) return;
    // A rewarded video the autoplay asked for is watched to the end; everything else is
    // closed as soon as its close button appears (or plays out when it has none).
    if (watchingVideo_ && advert->format != AdFormat::Interstitial) {
        ads->finishShown();
        watchingVideo_ = false;
        videoFinished_ = true;
    } else if (advert->skippable) {
        ads->closeShown();
    }
}

// ------------------------------------------------------------------ garage

void Autoplay::dailyReward() {
    // The daily reward panel opens on the first garage start of a day: claim it, and now and
    // then watch the video that pays it again.
    auto* daily = firstActive<Daily_Reward1>(engine_);
    if (!daily || !shown(daily->Daily_Rewardscreen)) return;
    if (!clickWhenReady({garageButtons::Claim}, 2.0f)) {
        out_ << "autoplay: the daily reward panel is open but has no claim button\n";
        return;
    }
    ++summary_.dailyClaims;
    if (Button* twice = find({garageButtons::DoubleDaily})) {
        ++summary_.videosOffered;
        if (options_.videoEvery > 0 && summary_.videosOffered % options_.videoEvery == 0 &&
            watchVideo(twice)) {
            ++summary_.videosWatched;
            out_ << "autoplay: watched the video that pays the daily reward again\n";
        }
    }
    // The success panel's close button appears a little after the claim.
    if (shown(daily->DailyReward_sucess)) clickWhenReady({garageButtons::CloseReward}, 4.0f);
}

void Autoplay::buyAndChooseCar(AutoplayRecord& rec) {
    auto* garageScript = firstActive<CarSelectionScript>(engine_);
    if (!garageScript) return;
    // The opening parade shows every car; the browsing controls come when it ends.
    stepUntil([&] { return garageScript->displayselect; }, 30.0f);
    const auto& prices = garageScript->All_car_Prices;
    const int cars = static_cast<int>(std::min(garageScript->cars.size(), prices.size()));
    auto owned = [&](int i) { return store_.getInt(keys::indexed(keys::Car, i)) == 1; };
    auto price = [&](int i) { return prices[static_cast<std::size_t>(i)]; };
    auto browseTo = [&](int target) {
        for (int guard = 0; guard < 2 * cars + 2 && CarSelectionScript::selectcarno != target; ++guard) {
            Button* b = find({CarSelectionScript::selectcarno < target ? garageButtons::NextCar
                                                                       : garageButtons::PreviousCar});
            if (!b) return false;
            b->click();
            frame();
        }
        frame(); // the garage shows the lock or the play button of the car on display
        return CarSelectionScript::selectcarno == target;
    };

    // Buy the cheapest locked car the coins pay for; when none is affordable, the cheapest
    // driver. One purchase a visit.
    const int coins = store_.getInt(keys::TotalCoins);
    int buy = -1;
    for (int i = 0; i < cars; ++i)
        if (!owned(i) && price(i) >= 0 && price(i) <= coins && (buy < 0 || price(i) < price(buy))) buy = i;
    if (buy >= 0 && browseTo(buy) &&
        clickWhenReady({garageButtons::BuyCar, garageButtons::BuyCarCoins}, 1.0f)) {
        frame();
        if (owned(buy)) {
            ++summary_.carsBought;
            summary_.coinsSpent += price(buy);
            rec.bought = "car " + std::to_string(buy) + " for " + std::to_string(price(buy)) + " coins";
        }
    } else if (buy < 0) {
        buyDriver(rec, *garageScript);
    }

    // Drive the dearest car owned (prices follow the stats).
    int best = 0;
    for (int i = 0; i < cars; ++i)
        if (owned(i) && price(i) >= price(best)) best = i;
    if (cars > 0 && !browseTo(best))
        out_ << "autoplay: could not browse to car " << best << "; playing the car on display\n";
}

void Autoplay::buyDriver(AutoplayRecord& rec, CarSelectionScript& garageScript) {
    const auto& prices = garageScript.All_char_Prices;
    const int coins = store_.getInt(keys::TotalCoins);
    auto owned = [&](int k) { return store_.getInt(keys::indexed(keys::Char, k)) == 1; };
    int buy = -1;
    for (int k = 0; k < static_cast<int>(prices.size()); ++k) {
        const int p = prices[static_cast<std::size_t>(k)];
        if (!owned(k) && p >= 0 && p <= coins && (buy < 0 || p < prices[static_cast<std::size_t>(buy)]))
            buy = k;
    }
    if (buy < 0) return;
    // The driver panel: pick the driver, buy it, pick it again to choose it, and close the
    // panel.
    if (!clickWhenReady({garageButtons::Drivers}, 1.0f)) return;
    const std::string name = garageButtons::driver(buy);
    if (clickWhenReady({name}, 1.0f)) {
        frame(); // the panel shows the lock and the buy button of the driver on display
        if (clickWhenReady({garageButtons::BuyDriver}, 1.0f) && owned(buy)) {
            ++summary_.driversBought;
            summary_.coinsSpent += prices[static_cast<std::size_t>(buy)];
            rec.bought = "driver " + std::to_string(buy) + " for " +
                         std::to_string(prices[static_cast<std::size_t>(buy)]) + " coins";
            clickWhenReady({name}, 1.0f);
        }
    }
    if (!clickWhenReady({garageButtons::DriverOk, garageButtons::DriversBack}, 1.0f)) return;
    if (auto* loading = garageScript.loading) stepUntil([&] { return !loading->activeInHierarchy(); }, 5.0f);
}

bool Autoplay::garage(AutoplayRecord& rec) {
    if (!waitForScene(scenes::CarSelection, kSceneTimeout, rec)) return false;
    frame(); // the garage and the daily check start
    dailyReward();
    buyAndChooseCar(rec);
    if (!clickWhenReady({garageButtons::Play}, kButtonTimeout))
        return stop(rec, "the garage has no play button to press");
    rec.car = CarSelectionScript::selectcarno;
    // What the level pays is counted from here: the daily reward and a car bought are not
    // the level's.
    rec.levelCoins = -std::int64_t{store_.getInt(keys::TotalCoins)}; // 64 bits: the balance may be INT_MIN
    return waitForScene(scenes::TryRoom, kSceneTimeout, rec);
}

// ------------------------------------------------------------------ menus

bool Autoplay::modeScreen(AutoplayRecord& rec) {
    // The mode with less progress, Ramps first; a mode whose levels are all cleared is left
    // for the other one, and so, for one run, is a mode whose level was just lost.
    const int h0 = store_.getInt(keys::indexed(keys::HighestLevel, kModeRamps));
    const int h1 = store_.getInt(keys::indexed(keys::HighestLevel, kModeStunts));
    const bool open[2] = {h0 < kLevelsPerMode, h1 < kLevelsPerMode};
    int mode = kModeRamps;
    if (!open[kModeRamps] && open[kModeStunts])
        mode = kModeStunts;
    else if (open[kModeRamps] && open[kModeStunts]) {
        mode = h1 < h0 ? kModeStunts : kModeRamps;
        if (mode == lastLostMode_) mode = 1 - mode;
    }
    if (!clickWhenReady({mode == kModeRamps ? modeButtons::Ramps : modeButtons::Stunts}, kButtonTimeout))
        return stop(rec, std::string("the mode screen has no ") + modeName(mode) + " button to press");
    if (!waitForScene(scenes::LevelSelection, kSceneTimeout, rec)) return false;
    rec.mode = store_.getInt(keys::GameMode);
    return true;
}

bool Autoplay::levelScreen(AutoplayRecord& rec) {
    // The screen preselects the newest unlocked level; play it.
    frame();
    if (!clickWhenReady({levelButtons::Play}, kButtonTimeout))
        return stop(rec, "the level screen has no play button to press");
    rec.level = store_.getInt(keys::LevelSelected);
    rec.mode = store_.getInt(keys::GameMode);
    return waitForScene(scenes::GamePlay, kSceneTimeout, rec);
}

// ------------------------------------------------------------------ level

bool Autoplay::raceStarted() {
    // A player starts driving when the race starts: the opponents' drivers are switched on by
    // the countdown's last step, and the driving controls appear with it.
    for (auto tag : {tags::AIPlayer1, tags::AIPlayer2, tags::AIPlayer})
        for (GameObject* car : engine_.findAllWithTag(tag))
            if (auto* d = car->get<AIDriver>(); d && d->enabled()) return true;
    return find({kAccelerator}) != nullptr;
}

void Autoplay::engageAutopilot(const AutoplayRecord& rec) {
    GameObject* car = engine_.findWithTag(tags::Player);
    if (!car) return;
    auto* driver = car->get<AIDriver>();
    if (!driver) {
        // The car has no autopilot of its own: give it one on the level's racing line.
        const LevelData* level =
            gameLevels(engine_).playable(rec.mode == kModeRamps ? kModeRamps : kModeStunts, rec.level);
        if (!level || level->path.empty()) return;
        driver = &car->add<AIDriver>(level->path, false);
    }
    driver->setEnabled(true);
    autopilotOn_ = true;
}

void Autoplay::sampleTimer() {
    // Looked up once per level (a search of every component each frame would cost more than
    // the frame itself); the weak reference reads empty once the level is gone.
    if (!timer_) timer_ = firstActive<Timer_Script>(engine_);
    if (Timer_Script* t = timer_.get())
        lastTimeLeft_ =
            std::max(0.0f, t->Minutes * 60.0f + t->Sec_ - t->Milli_ / Timer_Script::kStepsPerSecond);
}

void Autoplay::watchRace(AutoplayRecord& rec, float t) {
    const LevelData* level =
        gameLevels(engine_).playable(rec.mode == kModeRamps ? kModeRamps : kModeStunts, rec.level);
    const LevelVolume* finish = level ? level->finish() : nullptr;
    if (!race_.seen) {
        race_.seen = true;
        race_.player = engine_.findWithTag(tags::Player);
        for (auto tag : {tags::AIPlayer1, tags::AIPlayer2})
            for (GameObject* car : engine_.findAllWithTag(tag))
                race_.opponents.emplace_back(car);
        for (parachutescript* c : engine_.findComponents<parachutescript>())
            if (race_.player && c->gameObject().parent() == race_.player.get()) race_.chute = c;
        if (GameObject* p = race_.player.get()) race_.lastPlayer = p->position();
    }
    // In the finish volume (its own frame, a metre of slack for a fast car between frames).
    auto atFinish = [&](const GameObject& car) {
        if (!finish) return false;
        const Vec3 local =
            Quat::euler(finish->pose.rotation).conjugate() * (car.position() - finish->pose.position);
        return std::fabs(local.x) <= finish->size.x / 2 + 1 && std::fabs(local.y) <= finish->size.y / 2 + 1 &&
               std::fabs(local.z) <= finish->size.z / 2 + 1;
    };
    if (GameObject* p = race_.player.get()) {
        if (rec.finishSeconds < 0 && atFinish(*p)) rec.finishSeconds = t;
        // Put back: the car moved farther in one frame than any car drives.
        if (distance(p->position(), race_.lastPlayer) > 8.0f) ++rec.falls;
        race_.lastPlayer = p->position();
    }
    // The first opponent in; one still on its way when the level closes (3 s after the
    // player's finish) is given the time it would take at its speed from where it is.
    float estimate = -1;
    for (const auto& o : race_.opponents) {
        GameObject* car = o.get();
        if (!car || rec.opponentSeconds >= 0) continue;
        if (atFinish(*car)) {
            rec.opponentSeconds = t;
            continue;
        }
        if (!finish) continue;
        const auto* vc = car->get<VehicleController>();
        const Vec3 to = finish->pose.position - car->position();
        const float metres = std::sqrt(to.x * to.x + to.z * to.z);
        const float e = t + metres / std::max(vc ? vc->speed() / 3.6f : 0.0f, 5.0f);
        estimate = estimate < 0 ? e : std::min(estimate, e);
    }
    if (rec.opponentSeconds < 0) rec.opponentEstimate = estimate;
    if (parachutescript* c = race_.chute.get();
        c && c->para1 && c->para1->activeSelf() && rec.finishSeconds < 0)
        rec.parachuteSeconds += Engine::kFixedDeltaTime;
}

bool Autoplay::drive(AutoplayRecord& rec) {
    const bool watchIntro = options_.watchIntroEvery > 0 && (rec.run - 1) % options_.watchIntroEvery == 0;
    if (!watchIntro) clickWhenReady({kSkipIntro}, 3.0f);
    autopilotOn_ = false;
    lastTimeLeft_ = -1;
    timer_ = nullptr;
    long long framesInLevel = 0, framesAtZero = 0;
    double raceStart = 0;
    race_ = {};
    bool stalled = false;
    const bool ended = stepUntil(
        [&] {
            if (engine_.sceneName() != scenes::GamePlay) return true;
            if (!autopilotOn_ &&
                (raceStarted() || framesInLevel * Engine::kFixedDeltaTime > kRaceStartLimit)) {
                engageAutopilot(rec);
                raceStart = engine_.time();
            }
            if (autopilotOn_) watchRace(rec, static_cast<float>(engine_.time() - raceStart));
            sampleTimer();
            ++framesInLevel;
            framesAtZero = lastTimeLeft_ == 0.0f ? framesAtZero + 1 : 0;
            stalled = framesAtZero * Engine::kFixedDeltaTime > kStalledAfterTimeUp;
            return stalled;
        },
        kLevelTimeout);
    rec.timeLeft = lastTimeLeft_;
    if (stalled) return stop(rec, "the countdown ran out but the level did not end");
    if (!ended) return stop(rec, "the level did not end within " + std::to_string(int(kLevelTimeout)) + " s");
    return waitForScene(scenes::GameOver, 1.0f, rec);
}

// ------------------------------------------------------------------ results

bool Autoplay::watchVideo(Button* offer) {
    watchingVideo_ = true;
    videoFinished_ = false;
    offer->click();
    stepUntil([&] { return videoFinished_; }, kVideoTimeout);
    frame(); // the reward is paid on the game thread once the video has closed
    const bool watched = videoFinished_;
    watchingVideo_ = videoFinished_ = false;
    return watched;
}

bool Autoplay::takeOffer(const AutoplayRecord& rec) {
    // The double reward is taken now and then; the video that opens the next level only by a
    // player stuck on this one (clearing it pays, skipping it does not).
    Button* twice = find({resultButtons::DoubleReward});
    Button* skip = find({resultButtons::SkipLevel});
    if (!twice && !skip) return false;
    ++summary_.videosOffered;
    if (twice)
        return options_.videoEvery > 0 && summary_.videosOffered % options_.videoEvery == 0 &&
               watchVideo(twice);
    return options_.stuckAfter > 0 && losses_[{rec.mode, rec.level}] >= options_.stuckAfter &&
           watchVideo(skip);
}

bool Autoplay::results(AutoplayRecord& rec) {
    frame(); // the screen reads the outcome and pays when it starts
    rec.outcome = store_.getInt(keys::GameStatus);
    int& losses = losses_[{rec.mode, rec.level}];
    if (losses > 0) ++summary_.retries;
    if (rec.outcome == kOutcomeComplete) {
        losses = 0;
        lastLostMode_ = -1;
    } else {
        ++losses;
        lastLostMode_ = rec.mode;
    }

    // The screen opens with an interstitial: wait for its close button (a player cannot press
    // anything behind it).
    if (auto* ads = engine_.service<AdService>()) stepUntil([&] { return !ads->shown(); }, kVideoTimeout);
    // The third level of a mode asks for a rating instead; "later" comes after a few seconds.
    if (find({resultButtons::RateOkThanks, resultButtons::RateContinue}))
        clickWhenReady({resultButtons::RateLater}, 5.0f);

    const int highestBefore = store_.getInt(keys::indexed(keys::HighestLevel, rec.mode));
    if (takeOffer(rec)) {
        ++summary_.videosWatched;
        if (rec.outcome == kOutcomeComplete)
            rec.video = "double reward";
        else
            rec.video = store_.getInt(keys::indexed(keys::HighestLevel, rec.mode)) > highestBefore
                            ? "skip level"
                            : "skip level (nothing to open)";
    }
    // The garage checks the calendar when it opens: a new day starts before going back to it.
    if (options_.runsPerDay > 0 && rec.run % options_.runsPerDay == 0) device(engine_).advanceDays(1);
    if (!clickWhenReady({resultButtons::Continue, resultButtons::FailedBack, resultButtons::TimeUpBack,
                         resultButtons::Home},
                        kButtonTimeout))
        return stop(rec, "the results screen has no button back to the garage");
    rec.levelCoins += store_.getInt(keys::TotalCoins);
    return true;
}

bool Autoplay::playRun(AutoplayRecord& rec) {
    return garage(rec) && modeScreen(rec) && levelScreen(rec) && drive(rec) && results(rec);
}

// ------------------------------------------------------------------ report

void Autoplay::printRecord(const AutoplayRecord& r) {
    out_ << "run " << r.run << ": " << modeName(r.mode) << " level " << r.level << " "
         << outcomeName(r.outcome);
    if (r.timeLeft >= 0) out_ << ", " << std::fixed << std::setprecision(1) << r.timeLeft << " s left";
    out_ << std::defaultfloat;
    if (r.outcome >= 0) out_ << ", " << (r.levelCoins >= 0 ? "+" : "") << r.levelCoins << " coins";
    out_ << ", " << r.coins << " coins";
    if (!r.bought.empty()) out_ << "; bought " << r.bought;
    if (r.outcome >= 0) out_ << "; car " << r.car;
    if (r.outcome >= 0) {
        out_ << std::fixed << std::setprecision(1) << "; finish ";
        if (r.finishSeconds >= 0)
            out_ << r.finishSeconds << " s";
        else
            out_ << "-";
        out_ << ", lead ";
        const float lead = r.lead();
        if (r.finishSeconds >= 0 && r.opponentSeconds >= 0)
            out_ << (lead >= 0 ? "+" : "") << lead << " s";
        else if (r.finishSeconds >= 0 && r.opponentEstimate >= 0)
            out_ << "~+" << lead << " s";
        else if (r.finishSeconds >= 0)
            out_ << "(no opponent in)";
        else
            out_ << "-";
        out_ << ", parachute " << r.parachuteSeconds << " s, falls " << r.falls << std::defaultfloat;
    }
    if (!r.video.empty()) out_ << "; watched " << r.video;
    if (!r.stopped.empty()) out_ << " (" << r.stopped << ")";
    out_ << "\n";
}

void Autoplay::printSummary(const AutoplaySummary& s, double wallSeconds, double afterFirstWall,
                            double afterFirstSimulated) {
    int owned = 0;
    for (std::size_t i = 0; i < garageContent(engine_).cars.size(); ++i)
        owned += store_.getInt(keys::indexed(keys::Car, static_cast<int>(i))) == 1;
    out_ << "autoplay: " << s.runs << " runs: " << s.complete << " complete, " << s.failed << " failed, "
         << s.timeUp << " time up";
    if (s.other) out_ << ", " << s.other << " without outcome";
    if (s.stopped) out_ << ", " << s.stopped << " stopped";
    out_ << "; " << s.retries << " retries; coins " << s.coinsAtStart << " -> " << s.coinsAtEnd
         << "; cars bought " << s.carsBought << ", drivers bought " << s.driversBought << " (" << s.coinsSpent
         << " coins in all), cars owned " << owned << "; videos watched " << s.videosWatched << " of "
         << s.videosOffered << " offered; daily rewards " << s.dailyClaims << "; Ramps at level "
         << store_.getInt(keys::indexed(keys::HighestLevel, kModeRamps)) << ", Stunts at level "
         << store_.getInt(keys::indexed(keys::HighestLevel, kModeStunts)) << "\n";
    out_ << "autoplay: " << std::fixed << std::setprecision(1) << s.simulatedSeconds << " simulated s in "
         << std::setprecision(2) << wallSeconds << " wall s";
    if (wallSeconds > 0)
        out_ << " (" << std::setprecision(0) << s.simulatedSeconds / wallSeconds
             << " simulated s per wall s, " << std::setprecision(1)
             << (s.runs - s.stopped) / wallSeconds * 60.0 << " levels per wall minute)";
    // Without the first level, which pays for what happens once (content read, caches filled;
    // in the browser, the compilation of the code it runs first).
    if (afterFirstWall > 0)
        out_ << "; after the first level " << std::setprecision(0) << afterFirstSimulated / afterFirstWall
             << " simulated s per wall s";
    out_ << std::defaultfloat << "\n";
    if (s.unsaved) out_ << "autoplay: NOT SAVED: " << *s.unsaved << "\n";
}

AutoplaySummary Autoplay::play() {
    const auto wallStart = std::chrono::steady_clock::now();
    summary_ = {};
    records_.clear();
    losses_.clear();
    lastLostMode_ = -1;
    summary_.coinsAtStart = store_.getInt(keys::TotalCoins);
    host_.start();
    auto firstEnd = wallStart;
    double firstSimulated = 0;
    for (int run = 1; run <= options_.runs; ++run) {
        AutoplayRecord rec;
        rec.run = run;
        rec.mode = store_.getInt(keys::GameMode);
        rec.level = store_.getInt(keys::LevelSelected);
        const bool ok = playRun(rec);
        rec.coins = store_.getInt(keys::TotalCoins);
        ++summary_.runs;
        if (!ok)
            ++summary_.stopped;
        else if (rec.outcome == kOutcomeComplete)
            ++summary_.complete;
        else if (rec.outcome == kOutcomeFailed)
            ++summary_.failed;
        else if (rec.outcome == kOutcomeTimeUp)
            ++summary_.timeUp;
        else
            ++summary_.other;
        printRecord(rec);
        if (run == 1) {
            firstEnd = std::chrono::steady_clock::now();
            firstSimulated = summary_.simulatedSeconds;
        }
        records_.push_back(rec);
        if (options_.afterRun) options_.afterRun(rec);
        if (!ok) break;
    }
    summary_.coinsAtEnd = store_.getInt(keys::TotalCoins);
    if (options_.unsaved) summary_.unsaved = options_.unsaved();
    const auto wallEnd = std::chrono::steady_clock::now();
    const double wall = std::chrono::duration<double>(wallEnd - wallStart).count();
    const double afterFirst =
        summary_.runs > 1 ? std::chrono::duration<double>(wallEnd - firstEnd).count() : 0;
    printSummary(summary_, wall, afterFirst, summary_.simulatedSeconds - firstSimulated);
    return summary_;
}

int runAutoplay(GameHost& host, const CommandLine& options, std::ostream& out,
                std::function<std::optional<std::string>()> unsaved) {
    AutoplayOptions o;
    o.runs = options.runs;
    o.runsPerDay = options.runsPerDay;
    o.unsaved = std::move(unsaved);
    Autoplay autoplay(host, out, o);
    const AutoplaySummary s = autoplay.play();
    return s.stopped == 0 && !s.unsaved ? 0 : 1;
}

} // namespace ht
