#include "app/headless.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "app/author_runs_tool.h"
#include "app/autoplay.h"
#include "app/holds.h"
#include "app/open_save.h"
#include "app/records_door.h"
#include "gameplay/intro_watch.h"
#include "platform/store/save_path.h"
#include "platform/store/sqlite_store.h"
#include "platform/ui/widgets.h"
#include "scenes/game_host.h"

namespace ht {

namespace {

void dumpStore(const ProgressStore& store, std::ostream& out) {
    for (const auto& e : store.entries()) {
        if (const auto* i = std::get_if<std::int32_t>(&e.value))
            out << e.key << " int " << *i << "\n";
        else
            out << e.key << " float " << std::get<float>(e.value) << "\n";
    }
}

} // namespace

int runHeadless(const CommandLine& givenOptions, std::ostream& out, std::ostream& err) {
    if (givenOptions.records) return printRecords(givenOptions, out, err);
    if (givenOptions.replay) return replayRecord(givenOptions, out, err);
    if (givenOptions.makeAuthorRuns) return makeAuthorRuns(givenOptions, out, err);
    if (givenOptions.checkAuthorRuns) return checkAuthorRuns(givenOptions, out, err);
    if (givenOptions.medalSurvey) return surveyMedals(givenOptions, out, err);
    CommandLine options = givenOptions;
    // The self-playing demo claims rewards, spends coins and moves progress: it plays on a
    // save of its own unless --save names one. Declared before the save, so it goes after it.
    ThrowawaySave throwaway;
    if (options.autoplay && !options.save) {
        std::string why;
        if (!throwaway.create(why)) {
            err << "hangtime: cannot make a throwaway save for the autoplay: " << why << "\n";
            return 1;
        }
        options.save = throwaway.file().string();
        out << "autoplay: playing on a throwaway save, " << throwaway.file().string()
            << ", removed at the end (--save PATH plays on a real one)\n";
    }
    auto save = openSave(options, err);
    if (!save) return 1;
    save->setMessageHandler([&err](const std::string& line) { err << "hangtime: " << line << "\n"; });

    HostOptions hostOptions;
    hostOptions.seed = options.seed;
    hostOptions.ads = options.ads;
    // The autopilot drives the player's car, unless the run holds the pedals itself.
    hostOptions.autopilot = options.holds.empty();
    hostOptions.autopilotSkill = options.skill.value_or(1.0f);
    hostOptions.mistakes = options.mistakes;
    hostOptions.drawn = false;
    std::unique_ptr<GameHost> hostPtr;
    try {
        hostPtr = std::make_unique<GameHost>(*save, hostOptions);
    } catch (const AdsSettingsError& e) {
        err << "hangtime: " << e.what() << "\n";
        return 1;
    }
    GameHost& host = *hostPtr;
    Engine& engine = host.engine();
    if (options.log)
        engine.debugLog().setSink([&out](std::string_view line) { out << "log: " << line << "\n"; });
    // The autoplay prints a line per level; the scene changes under it only with --log.
    if (!options.autoplay || options.log)
        engine.onSceneChanged([&out](const std::string& name, double t) {
            out << "[" << formatTime(t) << " s] scene \"" << name << "\"\n";
        });

    int code = 0;
    if (options.autoplay) {
        code = runAutoplay(host, options, out, [&save] { return save->finish(); });
    } else {
        host.startAt(options.scene.value_or(""));
        std::vector<PressAt> presses = options.presses;
        std::stable_sort(presses.begin(), presses.end(),
                         [](const PressAt& a, const PressAt& b) { return a.seconds < b.seconds; });
        std::size_t nextPress = 0;
        std::vector<HoldState> holds = holdStates(options.holds);
        IntroWatch intro;
        const float dt = Engine::kFixedDeltaTime;
        // The command line refuses a --seconds whose frame count does not fit.
        long long frames = options.frames ? *options.frames : framesFor(options.seconds.value_or(10.0f));
        for (long long f = 0; f < frames; ++f) {
            // A press lands between frames, like a tap delivered before the next frame.
            while (nextPress < presses.size() && presses[nextPress].seconds <= engine.frameClock() + 1e-6) {
                const PressAt& p = presses[nextPress++];
                Button* b = findButton(engine, p.button);
                const std::string at = "[" + formatTime(engine.frameClock()) + " s] ";
                if (b && !b->onClick && b->interactable)
                    // Pedals and boost act while held; a click would do nothing.
                    out << at << "\"" << p.button << "\" has no click; hold it with --hold " << p.button
                        << "@START-END\n";
                else if (b && b->click())
                    out << at << "pressed \"" << p.button << "\"\n";
                else
                    out << at << "no active button named \"" << p.button << "\" to press\n";
            }
            runHolds(engine, holds, out);
            // Steps reached by the last frame or by a press just now.
            intro.afterFrame([&](const std::string& step) {
                out << "[" << formatTime(engine.frameClock()) << " s] " << step << "\n";
            });
            engine.frame(dt);
        }
        reportUnfinishedHolds(engine, holds, out);
        for (; nextPress < presses.size(); ++nextPress)
            out << "press of \"" << presses[nextPress].button << "\" at "
                << formatTime(presses[nextPress].seconds) << " s not reached (the run ended at "
                << formatTime(engine.frameClock()) << " s)\n";
    }
    if (options.dump) dumpStore(*save, out);
    // Progress that never reached the file is a failed run, whatever else went well.
    if (auto unsaved = save->finish()) {
        err << "hangtime: " << *unsaved << "\n";
        if (code == 0) code = 1;
    }
    return code;
}

} // namespace ht
