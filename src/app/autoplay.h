#pragma once
// The self-playing game: presses what a player would press, scene after scene, and lets the
// autopilot drive. It reaches the game only through what a player has: the buttons of the
// current scene (by object name) and what the screens show, which here means the progress
// store and the scripts' public state.
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "scenes/game_host.h"

namespace ht {

class Button;

struct AutoplayOptions {
    int runs = 1;
    // Results screens on which an offered video is watched: every n-th one (0: never).
    int videoEvery = 3;
    // Intros watched to the end: every n-th level (0: always skip); the others are skipped.
    int watchIntroEvery = 4;
};

// One level played (or a run that could not go on).
struct AutoplayRecord {
    int run = 0;
    int mode = 0;
    int level = 0;
    int outcome = -1;      // "GameStatus" code read on the results screen; -1: the run stopped
    float timeLeft = -1;   // seconds on the countdown when the level ended; -1 unknown
    int levelCoins = 0;    // paid by the results screen for this level
    int coins = 0;         // balance when the run ended
    std::string stopped;   // why the run stopped; empty when it went through
};

struct AutoplaySummary {
    int runs = 0;
    int complete = 0, failed = 0, timeUp = 0, other = 0, stopped = 0;
    int coinsAtStart = 0, coinsAtEnd = 0;
    int carsBought = 0, videosWatched = 0, dailyClaims = 0;
    double simulatedSeconds = 0;
    long long frames = 0;
};

class Autoplay {
public:
    Autoplay(GameHost& host, std::ostream& out, AutoplayOptions options = {});

    // Starts the game (start-up scene) and plays `options.runs` levels, printing one line per
    // level and a summary. Stops early at a run that cannot go on (a screen without the button
    // a player would press, a wait that never ends), after saying so.
    AutoplaySummary play();

    [[nodiscard]] const std::vector<AutoplayRecord>& records() const { return records_; }

    // Names the screens' buttons may carry, tried in order (exact, then ignoring case).
    static std::vector<std::string_view> namesFor(std::string_view action);

private:
    bool playRun(AutoplayRecord& rec);
    bool garage(AutoplayRecord& rec);
    bool modeScreen(AutoplayRecord& rec);
    bool levelScreen(AutoplayRecord& rec);
    bool drive(AutoplayRecord& rec);
    bool results(AutoplayRecord& rec);
    bool raceStarted();
    void engageAutopilot(const AutoplayRecord& rec);
    void sampleTimer();

    void frame();
    // Steps frames until `done` holds or `timeout` seconds of frames have passed.
    template <class Pred>
    bool stepUntil(Pred done, float timeout);
    bool waitForScene(std::string_view name, float timeout, AutoplayRecord& rec);
    Button* findAction(std::string_view action);
    // Clicks the button of `action` once it can be clicked, within `timeout`.
    bool clickWhenReady(std::string_view action, float timeout);
    bool stop(AutoplayRecord& rec, std::string why);
    void handleAdverts();
    void printRecord(const AutoplayRecord& rec);
    void printSummary(const AutoplaySummary& s, double wallSeconds);

    GameHost& host_;
    Engine& engine_;
    ProgressStore& store_;
    std::ostream& out_;
    AutoplayOptions options_;
    std::vector<AutoplayRecord> records_;
    AutoplaySummary summary_;
    bool watchingVideo_ = false;
    int resultsScreens_ = 0;
    float lastTimeLeft_ = -1;
    bool autopilotOn_ = false;
};

// hangtime --headless --autoplay [--runs N]
int runAutoplay(GameHost& host, const CommandLine& options, std::ostream& out);

} // namespace ht
