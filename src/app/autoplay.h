#pragma once
// The self-playing game: presses what a player would press, scene after scene, and lets the
// autopilot drive. It reaches the game only through what a player has: the buttons of the
// current scene (by object name), the adverts on screen, and what the screens show, which
// here means the progress store and the scripts' public state.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "platform/core/weak.h"
#include "scenes/game_host.h"

namespace ht {

class Button;
class Timer_Script;
class CarSelectionScript;
class parachutescript;

// One level played (or a run that could not go on).
struct AutoplayRecord {
    int run = 0;
    int mode = 0;
    int level = 0;
    int car = 0;                 // the car driven
    int outcome = -1;            // "GameStatus" code read on the results screen; -1: the run stopped
    float timeLeft = -1;         // seconds on the countdown when the level ended; -1 unknown
    std::int64_t levelCoins = 0; // earned from the garage to the end of the results screen
    int coins = 0;               // balance when the run ended
    std::string bought;          // bought in the garage ("car 3 for 13500 coins"), if anything
    std::string video;           // the video watched on the results screen, if any
    std::string stopped;         // why the run stopped; empty when it went through
    // How the race went, from the start of the race (the countdown's "go"): the player's finish
    // time and the first opponent's (-1: did not finish while the level was on), seconds with
    // the parachutes open, and the times the car was put back (a fall, a reset).
    float finishSeconds = -1;
    float opponentSeconds = -1;
    float opponentEstimate = -1; // not in when the level closed: when it would have been
    // Seconds the first opponent came in after the player (negative: before); estimated when it
    // was still on its way; 0 when unknown.
    [[nodiscard]] float lead() const {
        if (finishSeconds < 0) return 0;
        if (opponentSeconds >= 0) return opponentSeconds - finishSeconds;
        return opponentEstimate >= 0 ? opponentEstimate - finishSeconds : 0;
    }
    float parachuteSeconds = 0;
    int falls = 0;
};

struct AutoplayOptions {
    int runs = 1;
    // Offers of a video that pays twice (daily reward, level reward) are taken every n-th
    // offer seen (0: never). The skip-level offer is taken only when that level has been lost
    // `stuckAfter` times since it was last cleared (0: never).
    int videoEvery = 3;
    int stuckAfter = 2;
    // Intros watched to the end: every n-th level (0: always skip); the others are skipped.
    int watchIntroEvery = 4;
    // A new calendar day (the device clock moved on by one day) every n runs, so a long run
    // sees the daily reward as a player who plays over many days would. 0: the real clock.
    int runsPerDay = 0;
    // Called after each run's line is printed (benchmarks sample memory here).
    std::function<void(const AutoplayRecord&)> afterRun;
    // Asked once the runs are over, before the summary: the line saying what of the progress
    // could not be saved, or nothing when all of it is in the save.
    std::function<std::optional<std::string>()> unsaved;
};

struct AutoplaySummary {
    int runs = 0;
    int complete = 0, failed = 0, timeUp = 0, other = 0, stopped = 0;
    int coinsAtStart = 0, coinsAtEnd = 0;
    int carsBought = 0, driversBought = 0, coinsSpent = 0, videosWatched = 0, videosOffered = 0,
        dailyClaims = 0;
    int retries = 0; // runs that replayed a level lost before
    double simulatedSeconds = 0;
    long long frames = 0;
    std::optional<std::string> unsaved; // progress that did not reach the save, and why
};

class Autoplay {
public:
    Autoplay(GameHost& host, std::ostream& out, AutoplayOptions options = {});

    // Starts the game (start-up scene) and plays `options.runs` levels, printing one line per
    // level and a summary. Stops early at a run that cannot go on (a screen without the button
    // a player would press, a wait that never ends), after saying so.
    AutoplaySummary play();

    [[nodiscard]] const std::vector<AutoplayRecord>& records() const { return records_; }

private:
    bool playRun(AutoplayRecord& rec);
    bool garage(AutoplayRecord& rec);
    void dailyReward();
    void buyAndChooseCar(AutoplayRecord& rec);
    void buyDriver(AutoplayRecord& rec, CarSelectionScript& garageScript);
    bool modeScreen(AutoplayRecord& rec);
    bool levelScreen(AutoplayRecord& rec);
    bool drive(AutoplayRecord& rec);
    bool results(AutoplayRecord& rec);
    bool raceStarted();
    void engageAutopilot(const AutoplayRecord& rec);
    void sampleTimer();
    // Per frame of the race: arrivals at the finish, the parachutes, falls.
    void watchRace(AutoplayRecord& rec, float raceSeconds);
    bool takeOffer(const AutoplayRecord& rec);
    bool watchVideo(Button* offer);

    void frame();
    // Steps frames until `done` holds or `timeout` seconds of frames have passed.
    template <class Pred> bool stepUntil(Pred done, float timeout);
    bool waitForScene(std::string_view name, float timeout, AutoplayRecord& rec);
    // The first clickable button among `names` in the current scene.
    Button* find(std::initializer_list<std::string_view> names);
    // Clicks the first of `names` that can be clicked, once one can, within `timeout`.
    bool clickWhenReady(std::initializer_list<std::string_view> names, float timeout);
    bool stop(AutoplayRecord& rec, std::string why);
    void handleAdverts();
    void printRecord(const AutoplayRecord& rec);
    // `afterFirst`: the wall and simulated seconds of the runs after the first one.
    void printSummary(const AutoplaySummary& s, double wallSeconds, double afterFirstWall,
                      double afterFirstSimulated);

    GameHost& host_;
    Engine& engine_;
    ProgressStore& store_;
    std::ostream& out_;
    AutoplayOptions options_;
    std::vector<AutoplayRecord> records_;
    AutoplaySummary summary_;
    bool watchingVideo_ = false;
    bool videoFinished_ = false;
    float lastTimeLeft_ = -1;
    Weak<Timer_Script> timer_;
    bool autopilotOn_ = false;
    struct RaceWatch {
        Weak<GameObject> player;
        std::vector<Weak<GameObject>> opponents;
        Weak<parachutescript> chute;
        Vec3 lastPlayer{};
        bool seen = false;
    } race_;
    // Losses per (mode, level) since its last clear, and the mode of the last loss: a player
    // who loses tries the other mode next, and when stuck on a level takes the video that
    // opens the next one.
    std::map<std::pair<int, int>, int> losses_;
    int lastLostMode_ = -1;
};

// hangtime --headless --autoplay [--runs N]. Exit code 1 when a run stopped or when `unsaved`
// reports progress that could not be saved.
int runAutoplay(GameHost& host, const CommandLine& options, std::ostream& out,
                std::function<std::optional<std::string>()> unsaved = {});

} // namespace ht
