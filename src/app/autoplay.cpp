#include "app/autoplay.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "gameplay/level_file.h"
#include "gameplay/tags.h"
#include "gameplay/timer_script.h"
#include "menus/car_selection_script.h"
#include "menus/daily_reward.h"
#include "platform/ads/ad_service.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/ai_driver.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {

namespace {

// Game-time limits of the waits. A level is bounded by its countdown; the longest countdown
// of the content is well under this, and a level that runs past it is reported, not waited on.
constexpr float kSceneTimeout = 15.0f;
constexpr float kButtonTimeout = 10.0f;
constexpr float kLevelTimeout = 600.0f;

const char* modeName(int mode) { return mode == kModeRamps ? "Ramps" : "Stunts"; }

const char* outcomeName(int code) {
    switch (code) {
    case kOutcomeFailed: return "failed";
    case kOutcomeComplete: return "complete";
    case kOutcomeTimeUp: return "time up";
    case -1: return "stopped";
    default: return "no outcome";
    }
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool clickable(Button* b) { return b && b->interactable && b->isActiveAndEnabled(); }

template <class T>
T* firstActive(Engine& e) {
    auto all = e.findComponents<T>();
    return all.empty() ? nullptr : all.front();
}

} // namespace

std::vector<std::string_view> Autoplay::namesFor(std::string_view action) {
    // The screens name their buttons after what they do; a few spellings are accepted so the
    // autoplay keeps working while a screen's layout changes.
    static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> table = {
        {"garage.play", {"Playbtn", "OriginalPlayGame", "PlayButton", "Play"}},
        {"garage.next", {"NextCar", "NextCarButton", "Next"}},
        {"garage.previous", {"PreviousCar", "PreviousCarButton", "Previous"}},
        {"garage.buy", {"buybtn", "BuyCarbtn", "buy_Car", "BuyCar", "Buy"}},
        {"daily.claim", {"Claim", "ClaimButton", "ClaimReward"}},
        {"daily.close", {"close_reward", "CloseReward", "Back_Btn"}},
        {"mode.ramps", {"Ramps", "RampsButton", "freeRoam"}},
        {"mode.stunts", {"stunts", "Stunts", "StuntsButton", "Tutorial"}},
        {"level.play", {"play_button", "play_btn", "PlayButton", "Play"}},
        {"intro.skip", {"skip_button", "SkipButton", "Skip"}},
        {"drive.accelerate", {"Accelerator", "accel", "AccelButton", "Gas"}},
        {"results.double", {"doublereward", "DoubleReward", "DoubleRewardButton"}},
        {"results.skiplevel", {"skipmissionwatchvedio", "SkipLevel", "SkipLevelButton"}},
        {"results.home", {"continuegame", "Home", "back_button", "HomeButton", "Continue"}},
    };
    for (const auto& [name, names] : table)
        if (name == action) return names;
    return {};
}

Autoplay::Autoplay(GameHost& host, std::ostream& out, AutoplayOptions options)
    : host_(host), engine_(host.engine()), store_(host.store()), out_(out), options_(options) {}

void Autoplay::frame() {
    handleAdverts();
    engine_.frame(Engine::kFixedDeltaTime);
    ++summary_.frames;
    summary_.simulatedSeconds += Engine::kFixedDeltaTime;
}

template <class Pred>
bool Autoplay::stepUntil(Pred done, float timeout) {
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
    return false;
}

bool Autoplay::waitForScene(std::string_view name, float timeout, AutoplayRecord& rec) {
    if (stepUntil([&] { return engine_.sceneName() == name && !engine_.sceneLoadPending(); }, timeout)) return true;
    std::ostringstream why;
    why << "scene \"" << name << "\" not reached within " << timeout << " s (still in \"" << engine_.sceneName()
        << "\")";
    return stop(rec, why.str());
}

Button* Autoplay::findAction(std::string_view action) {
    const auto names = namesFor(action);
    for (auto n : names)
        if (Button* b = findButton(engine_, n); clickable(b)) return b;
    for (Button* b : engine_.findComponents<Button>())
        for (auto n : names)
            if (clickable(b) && equalsIgnoringCase(b->gameObject().name(), n)) return b;
    return nullptr;
}

bool Autoplay::clickWhenReady(std::string_view action, float timeout) {
    Button* b = nullptr;
    if (!stepUntil([&] { return (b = findAction(action)) != nullptr; }, timeout)) return false;
    return b->click();
}

void Autoplay::handleAdverts() {
    auto* ads = engine_.service<AdService>();
    if (!ads) return;
    auto shown = ads->shown();
    if (!shown) return;
    // A rewarded video the autoplay asked for is watched to the end; everything else is
    // closed as soon as its close button appears (or plays out when it has none).
    if (shown->format == AdFormat::Interstitial || (shown->format == AdFormat::Video && !watchingVideo_)) {
        if (shown->skippable) ads->closeShown();
    } else {
        ads->finishShown();
        watchingVideo_ = false;
    }
}

bool Autoplay::garage(AutoplayRecord& rec) {
    if (!waitForScene(scenes::CarSelection, kSceneTimeout, rec)) return false;

    // The daily reward panel opens on the first garage start of a day: claim it.
    if (auto* daily = firstActive<Daily_Reward1>(engine_);
        daily && daily->Daily_Rewardscreen && daily->Daily_Rewardscreen->activeInHierarchy()) {
        if (clickWhenReady("daily.claim", 2.0f)) {
            ++summary_.dailyClaims;
            clickWhenReady("daily.close", 1.0f);
        } else {
            out_ << "autoplay: the daily reward panel is open but has no claim button\n";
        }
    }

    auto* garageScript = firstActive<CarSelectionScript>(engine_);
    if (garageScript) {
        // The opening parade shows every car; the controls come when it ends.
        stepUntil([&] { return garageScript->displayselect; }, 30.0f);
        const int cars = static_cast<int>(garageScript->cars.size());
        auto owned = [&](int i) { return store_.getInt(keys::indexed(keys::Car, i)) == 1; };
        auto browseTo = [&](int target) {
            for (int guard = 0; guard < 2 * cars + 2 && CarSelectionScript::selectcarno != target; ++guard) {
                const bool forward = CarSelectionScript::selectcarno < target;
                Button* b = findAction(forward ? "garage.next" : "garage.previous");
                if (!b) return false;
                b->click();
                frame();
            }
            frame();
            return CarSelectionScript::selectcarno == target;
        };

        // Buy the cheapest locked car the coins pay for.
        const int coins = store_.getInt(keys::TotalCoins);
        int buy = -1;
        for (int i = 0; i < cars && i < static_cast<int>(garageScript->All_car_Prices.size()); ++i) {
            const int price = garageScript->All_car_Prices[static_cast<std::size_t>(i)];
            if (!owned(i) && price >= 0 && price <= coins &&
                (buy < 0 || price < garageScript->All_car_Prices[static_cast<std::size_t>(buy)]))
                buy = i;
        }
        if (buy >= 0 && browseTo(buy)) {
            if (clickWhenReady("garage.buy", 1.0f) && owned(buy)) {
                ++summary_.carsBought;
                out_ << "autoplay: bought car " << buy << " for "
                     << garageScript->All_car_Prices[static_cast<std::size_t>(buy)] << " coins\n";
            }
        }

        // Drive the dearest car owned (prices follow the stats).
        int best = 0;
        for (int i = 0; i < cars && i < static_cast<int>(garageScript->All_car_Prices.size()); ++i)
            if (owned(i) && garageScript->All_car_Prices[static_cast<std::size_t>(i)] >=
                                garageScript->All_car_Prices[static_cast<std::size_t>(best)])
                best = i;
        if (!browseTo(best)) out_ << "autoplay: could not browse to car " << best << "; playing the car on display\n";
    }

    if (!clickWhenReady("garage.play", kButtonTimeout)) return stop(rec, "the garage has no play button to press");
    return waitForScene(scenes::TryRoom, kSceneTimeout, rec);
}

bool Autoplay::modeScreen(AutoplayRecord& rec) {
    // The mode with less progress, Ramps first; a mode whose levels are all cleared is left
    // for the other one.
    const int h0 = store_.getInt(keys::indexed(keys::HighestLevel, kModeRamps));
    const int h1 = store_.getInt(keys::indexed(keys::HighestLevel, kModeStunts));
    const bool rampsOpen = h0 < kLevelsPerMode, stuntsOpen = h1 < kLevelsPerMode;
    int mode = kModeRamps;
    if (!rampsOpen && stuntsOpen) mode = kModeStunts;
    else if (rampsOpen && stuntsOpen && h1 < h0) mode = kModeStunts;
    if (!clickWhenReady(mode == kModeRamps ? "mode.ramps" : "mode.stunts", kButtonTimeout))
        return stop(rec, std::string("the mode screen has no ") + modeName(mode) + " button to press");
    if (!waitForScene(scenes::LevelSelection, kSceneTimeout, rec)) return false;
    rec.mode = store_.getInt(keys::GameMode);
    return true;
}

bool Autoplay::levelScreen(AutoplayRecord& rec) {
    // The screen preselects the newest unlocked level; play it.
    frame();
    if (!clickWhenReady("level.play", kButtonTimeout)) return stop(rec, "the level screen has no play button to press");
    rec.level = store_.getInt(keys::LevelSelected);
    rec.mode = store_.getInt(keys::GameMode);
    return waitForScene(scenes::GamePlay, kSceneTimeout, rec);
}

bool Autoplay::raceStarted() {
    // A player starts driving when the race starts: the opponents' drivers are switched on by
    // the countdown's last step, and the driving controls appear with it.
    for (auto tag : {tags::AIPlayer1, tags::AIPlayer2, tags::AIPlayer})
        for (GameObject* car : engine_.findAllWithTag(tag))
            if (auto* d = car->get<AIDriver>(); d && d->enabled()) return true;
    return findAction("drive.accelerate") != nullptr;
}

void Autoplay::engageAutopilot(const AutoplayRecord& rec) {
    GameObject* car = engine_.findWithTag(tags::Player);
    if (!car) return;
    auto* driver = car->get<AIDriver>();
    if (!driver) {
        // The car has no autopilot of its own: give it one on the level's racing line.
        const LevelData* level = gameLevels().playable(rec.mode == kModeRamps ? kModeRamps : kModeStunts, rec.level);
        if (!level || level->path.empty()) return;
        driver = &car->add<AIDriver>(level->path, false);
    }
    driver->setEnabled(true);
    autopilotOn_ = true;
}

void Autoplay::sampleTimer() {
    if (auto* t = firstActive<Timer_Script>(engine_))
        lastTimeLeft_ = std::max(0.0f, t->Minutes * 60.0f + t->Sec_ - t->Milli_ / Timer_Script::kStepsPerSecond);
}

bool Autoplay::drive(AutoplayRecord& rec) {
    const bool watchIntro = options_.watchIntroEvery > 0 && (rec.run - 1) % options_.watchIntroEvery == 0;
    if (!watchIntro) clickWhenReady("intro.skip", 0.5f);
    autopilotOn_ = false;
    lastTimeLeft_ = -1;
    const int coinsBefore = store_.getInt(keys::TotalCoins);
    const float raceStartLimit = 30.0f; // intro and countdown
    long long framesInLevel = 0;
    const bool ended = stepUntil(
        [&] {
            if (engine_.sceneName() != scenes::GamePlay) return true;
            if (!autopilotOn_ && (raceStarted() || framesInLevel * Engine::kFixedDeltaTime > raceStartLimit))
                engageAutopilot(rec);
            sampleTimer();
            ++framesInLevel;
            return false;
        },
        kLevelTimeout);
    rec.levelCoins = -coinsBefore;
    rec.timeLeft = lastTimeLeft_;
    if (!ended) return stop(rec, "the level did not end within " + std::to_string(int(kLevelTimeout)) + " s");
    return waitForScene(scenes::GameOver, 1.0f, rec);
}

bool Autoplay::results(AutoplayRecord& rec) {
    ++resultsScreens_;
    frame(); // the screen reads the outcome and pays when it starts
    rec.outcome = store_.getInt(keys::GameStatus);
    rec.levelCoins += store_.getInt(keys::TotalCoins);

    // Now and then watch the video the screen offers.
    if (options_.videoEvery > 0 && resultsScreens_ % options_.videoEvery == 0) {
        const char* offer = rec.outcome == kOutcomeComplete ? "results.double" : "results.skiplevel";
        if (Button* b = findAction(offer)) {
            watchingVideo_ = true;
            b->click();
            stepUntil([&] { return !watchingVideo_; }, 5.0f);
            if (!watchingVideo_) ++summary_.videosWatched;
            watchingVideo_ = false;
            frame();
        }
    }
    if (!clickWhenReady("results.home", kButtonTimeout))
        return stop(rec, "the results screen has no button back to the garage");
    return true;
}

bool Autoplay::playRun(AutoplayRecord& rec) {
    return garage(rec) && modeScreen(rec) && levelScreen(rec) && drive(rec) && results(rec);
}

void Autoplay::printRecord(const AutoplayRecord& r) {
    out_ << "run " << r.run << ": " << modeName(r.mode) << " level " << r.level << " " << outcomeName(r.outcome);
    if (r.timeLeft >= 0) out_ << ", " << std::fixed << std::setprecision(1) << r.timeLeft << " s left";
    out_ << std::defaultfloat;
    if (r.outcome >= 0) out_ << ", +" << r.levelCoins << " coins";
    out_ << ", " << r.coins << " coins";
    if (!r.stopped.empty()) out_ << " (" << r.stopped << ")";
    out_ << "\n";
}

void Autoplay::printSummary(const AutoplaySummary& s, double wallSeconds) {
    out_ << "autoplay: " << s.runs << " runs: " << s.complete << " complete, " << s.failed << " failed, " << s.timeUp
         << " time up";
    if (s.other) out_ << ", " << s.other << " without outcome";
    if (s.stopped) out_ << ", " << s.stopped << " stopped";
    out_ << "; coins " << s.coinsAtStart << " -> " << s.coinsAtEnd << "; cars bought " << s.carsBought
         << ", videos watched " << s.videosWatched << ", daily rewards " << s.dailyClaims << "; Ramps at level "
         << store_.getInt(keys::indexed(keys::HighestLevel, kModeRamps)) << ", Stunts at level "
         << store_.getInt(keys::indexed(keys::HighestLevel, kModeStunts)) << "\n";
    out_ << "autoplay: " << std::fixed << std::setprecision(1) << s.simulatedSeconds << " simulated s in "
         << std::setprecision(2) << wallSeconds << " wall s";
    if (wallSeconds > 0)
        out_ << " (" << std::setprecision(0) << s.simulatedSeconds / wallSeconds << " simulated s per wall s, "
             << std::setprecision(1) << (s.runs - s.stopped) / wallSeconds * 60.0 << " levels per wall minute)";
    out_ << std::defaultfloat << "\n";
}

AutoplaySummary Autoplay::play() {
    const auto wallStart = std::chrono::steady_clock::now();
    summary_ = {};
    records_.clear();
    summary_.coinsAtStart = store_.getInt(keys::TotalCoins);
    host_.start();
    for (int run = 1; run <= options_.runs; ++run) {
        AutoplayRecord rec;
        rec.run = run;
        rec.mode = store_.getInt(keys::GameMode);
        rec.level = store_.getInt(keys::LevelSelected);
        const bool ok = playRun(rec);
        rec.coins = store_.getInt(keys::TotalCoins);
        ++summary_.runs;
        if (!ok) ++summary_.stopped;
        else if (rec.outcome == kOutcomeComplete) ++summary_.complete;
        else if (rec.outcome == kOutcomeFailed) ++summary_.failed;
        else if (rec.outcome == kOutcomeTimeUp) ++summary_.timeUp;
        else ++summary_.other;
        printRecord(rec);
        records_.push_back(rec);
        if (!ok) break;
    }
    summary_.coinsAtEnd = store_.getInt(keys::TotalCoins);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    printSummary(summary_, wall);
    return summary_;
}

int runAutoplay(GameHost& host, const CommandLine& options, std::ostream& out) {
    AutoplayOptions o;
    o.runs = options.runs;
    Autoplay autoplay(host, out, o);
    const AutoplaySummary s = autoplay.play();
    return s.stopped == 0 ? 0 : 1;
}

} // namespace ht
