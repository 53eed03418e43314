/*
 * Runs the game in a window from start to exit code. runDesktop opens the save, builds the host on
 * it and the door on the host, then steps a WindowLoop whose hooks press buttons, apply holds and
 * take pictures when the game clock reaches their times. If the window cannot be opened, the run
 * either stops, because pictures were asked for, or goes on headless. At the end the door and host
 * are destroyed before the save is finished, and unsaved progress turns the exit code into 1.
 */
#include "app/desktop.h"

#include <SDL.h>

#include <algorithm>
#include <iostream>

#include "app/desktop_door.h"
#include "app/desktop_loop.h"
#include "app/headless.h"
#include "app/holds.h"
#include "app/open_save.h"
#include "platform/ui/widgets.h"

namespace ht {

int runDesktop(const CommandLine& options) {
    // The autopilot belongs to the headless door.
    if (options.autoplay) return runHeadless(options, std::cout, std::cerr);

    // Declared before the host and the door, so on an early return it is destroyed after both of
    // them.
    auto save = openSave(options, std::cerr);
    if (!save) return 1;

    HostOptions hostOptions;
    hostOptions.seed = options.seed;
    hostOptions.ads = options.ads;
    hostOptions.autopilot = options.autopilot;
    hostOptions.autopilotSkill = options.skill.value_or(1.0f);
    hostOptions.mistakes = options.mistakes;
    std::unique_ptr<GameHost> host;
    try {
        host = std::make_unique<GameHost>(*save, hostOptions);
    } catch (const std::exception& e) {
        std::cerr << "hangtime: " << e.what() << "\n";
        return 1;
    }
    Engine& engine = host->engine();
    if (options.log)
        engine.debugLog().setSink([](std::string_view line) { std::cout << "log: " << line << "\n"; });

    // Declared outside the try block because the loop, the message handler and the hooks below all
    // use it.
    std::unique_ptr<DesktopDoor> door;
    try {
        DesktopOptions desk;
        if (options.windowSize) {
            desk.window.width = options.windowSize->first;
            desk.window.height = options.windowSize->second;
        }
        // Pictures are taken of the back buffer; waiting on the display would only slow them.
        if (!options.screenshots.empty()) desk.window.vsync = false;
        door = std::make_unique<DesktopDoor>(*host, desk);
    } catch (const DesktopError& e) {
        if (!options.screenshots.empty()) {
            std::cerr << e.what() << "; no screenshots can be taken without a window"
                      << " (SDL_VIDEODRIVER=offscreen gives one without a display)\n";
            return 1;
        }
        // Nothing asked of the run: the game plays itself, as ./play does without a display.
        CommandLine headless = options;
        headless.headless = true;
        // A scene, a press or a limit describes a run of its own and is kept as given. With
        // `--seconds 5`, for example, autoplay stays off and the headless run gets just that
        // limit.
        if (!headless.scene && headless.presses.empty() && !headless.seconds && !headless.frames)
            headless.autoplay = true;
        std::cout << e.what()
                  << (headless.autoplay ? "; playing headless with the autopilot instead\n"
                                        : "; playing headless instead\n");
        // The host was built on the save, so it goes first. Both are gone before runHeadless
        // starts again from the options alone.
        host.reset();
        save.reset();
        return runHeadless(headless, std::cout, std::cerr);
    }
    // While the save refuses writes the game goes on and keeps trying; the player sees why.
    save->setMessageHandler([&save, &door](const std::string& line) {
        std::cerr << "hangtime: " << line << "\n";
        // The empty text takes the strip away again once a message arrives with nothing left
        // unsaved.
        door->setNotice(save->unsavedCount() > 0 ? "Progress cannot be saved right now (is the disk full?). "
                                                   "The game keeps trying."
                                                 : "");
    });
    if (!door->mixer().hasDevice())
        std::cerr << "hangtime: " << door->mixer().deviceNote() << "; playing silent\n";

    host->startAt(options.scene.value_or(""));
    std::vector<PressAt> presses = options.presses;
    // nextPress only moves forward, so the list must be in time order. The stable sort keeps
    // presses with equal times in the order they were given.
    std::stable_sort(presses.begin(), presses.end(),
                     [](const PressAt& a, const PressAt& b) { return a.seconds < b.seconds; });
    std::size_t nextPress = 0;
    std::vector<HoldState> holds = holdStates(options.holds);
    std::vector<ScreenshotAt> shots = options.screenshots;
    std::stable_sort(shots.begin(), shots.end(),
                     [](const ScreenshotAt& a, const ScreenshotAt& b) { return a.seconds < b.seconds; });
    std::size_t nextShot = 0;
    int failedShots = 0;

    WindowLoop loop(*door);
    WindowLoop::Hooks hooks;
    // Runs ahead of each frame, and returning false ends the loop. The limits are tested before
    // the presses, so a press due exactly at the time limit is not made. With a limit of 3 frames,
    // the call that finds frames() at 3 stops the run.
    hooks.beforeFrame = [&] {
        if (options.frames && loop.frames() >= *options.frames) return false;
        if (options.seconds && engine.frameClock() >= *options.seconds) return false;
        // Pictures only, no time limit given: the last picture ends the run.
        if (!shots.empty() && nextShot == shots.size() && !options.seconds && !options.frames) return false;
        // The small tolerance lets a press due at 0.5 s go off on the frame whose summed clock is
        // a hair below 0.5. The loop makes all presses that are due, even several in one frame.
        while (nextPress < presses.size() && presses[nextPress].seconds <= engine.frameClock() + 1e-6) {
            const PressAt& p = presses[nextPress++];
            Button* b = findButton(engine, p.button);
            if (!b || !b->click()) std::cout << "no active button named \"" << p.button << "\" to press\n";
        }
        runHolds(engine, holds, std::cout);
        return true;
    };
    if (!shots.empty())
        hooks.beforeSwap = [&] {
            // Leaves before the capture when nothing is due, because reading the whole window back
            // is slow.
            if (nextShot >= shots.size() || shots[nextShot].seconds > engine.frameClock() + 1e-6) return;
            // One capture serves all pictures due in this frame. It must happen before the swap,
            // after which the contents of the back buffer are undefined.
            const Screenshot picture = door->capture();
            while (nextShot < shots.size() && shots[nextShot].seconds <= engine.frameClock() + 1e-6) {
                const ScreenshotAt& s = shots[nextShot++];
                std::string why;
                if (writePng(s.path, picture, &why)) {
                    std::cout << "screenshot at " << engine.frameClock() << " s: " << s.path << "\n";
                } else {
                    std::cerr << "hangtime: cannot write the screenshot '" << s.path << "': " << why << "\n";
                    ++failedShots;
                }
            }
        };
    while (loop.step(hooks)) {
    }
    if (nextShot < shots.size())
        std::cerr << "hangtime: the game stopped before " << shots.size() - nextShot
                  << " screenshot(s) were due\n";
    // A picture that failed to write and one whose time never came both make the run fail.
    int code = failedShots > 0 || nextShot < shots.size() ? 1 : 0;
    // The handler calls into the door, so it is taken off before the door is destroyed; the save
    // lives on until finish() below.
    save->setMessageHandler({});
    // The door's destructor still uses the host's engine, so the door must go before the host.
    door.reset();
    host.reset();
    // Progress that never reached the file is a failed run.
    if (auto unsaved = save->finish()) {
        std::cerr << "hangtime: " << *unsaved << "\n";
        code = 1;
    }
    return code;
}

} // namespace ht
