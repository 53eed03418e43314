#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/course_import.h"
#include "app/headless.h"
#ifdef __EMSCRIPTEN__
#include "app/web.h"
#elif defined(HT_HAVE_DESKTOP) && __has_include("app/desktop.h")
#define HT_DESKTOP_DOOR 1
#include "app/desktop.h"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = ht::parseCommandLine(args);
    if (parsed.error) {
        std::cerr << *parsed.error << "\n";
        return 2;
    }
    const ht::CommandLine& options = parsed.options;
    if (options.help) {
        std::cout << ht::usageText();
        return 0;
    }
    if (options.importCourse) return ht::importCourse(options, std::cout, std::cerr);
    if (options.headless) return ht::runHeadless(options, std::cout, std::cerr);
#ifdef __EMSCRIPTEN__
    // The browser build: the page's canvas; the autopilot plays headless, as on the desktop.
    if (options.autoplay) return ht::runHeadless(options, std::cout, std::cerr);
    return ht::runWeb(options);
#elif defined(HT_DESKTOP_DOOR)
    return ht::runDesktop(options);
#else
    // Without a window the game plays itself, as ./play does where there is no display.
    std::cout << "hangtime: this build has no desktop window; playing itself headless\n";
    ht::CommandLine autoplay = options;
    autoplay.autoplay = true;
    return ht::runHeadless(autoplay, std::cout, std::cerr);
#endif
}
