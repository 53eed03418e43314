/*
 * Turns the program's arguments into a filled-in options record, or into one complaint naming the
 * first argument that does not fit. The arguments are walked once from left to right: each option
 * takes its value from the next argument, checks it with the small number and scene helpers, and
 * only then stores it. Options that change how the program runs as a whole may also switch on
 * headless mode. Once all arguments are read, combinations that contradict each other are refused.
 * The help text and the conversion from seconds to frames at 60 a second sit alongside.
 */
#include "app/command_line.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/core/number_text.h"
#include "state/mode_names.h"
#include "state/scene_names.h"

namespace ht {

namespace {

// Infinity and NaN are refused here because the callers' range tests would not catch them all: NaN
// < 0 is false, so a NaN would pass a plain test for negative numbers.
bool parseFloat(const std::string& s, float& out) {
    return readFloat(s, out) && std::isfinite(out);
}

// Accepts a string only when the whole of it is one decimal number that fits Int. std::from_chars
// skips no blanks and takes no plus sign, and it takes a minus sign only for signed types. "12x"
// stops at the x, so p differs from e and the result is false, although out already holds 12;
// callers must not use out after a false.
template <class Int> bool parseInt(const std::string& s, Int& out) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc{} && p == e;
}

// The comparison is exact, including case and the blank in a name such as "Try Room". The help
// text repeats this list by hand, so a scene added here has to be added there too.
bool knownScene(const std::string& s) {
    for (auto n : {scenes::CarSelection, scenes::TryRoom, scenes::LevelSelection, scenes::GamePlay,
                   scenes::GameOver, scenes::Editor})
        if (s == n) return true;
    return false;
}

// Frame counts up to this fit a long long with room to spare.
constexpr double kMaxFrames = 9.0e18;

} // namespace

// Rounds to the nearest frame instead of cutting off: 1.01 s is 60.6 frames and gives 61. The
// result must fit a long long, which the --seconds check against kMaxFrames ensures for that
// option.
long long framesFor(double seconds) {
    return std::llround(seconds * 60.0);
}

// The raw string is output exactly as laid out, indentation and line breaks included. A closing
// parenthesis directly followed by a double quote would end the literal early, so the text must
// not contain that pair.
std::string usageText() {
    return R"(usage: hangtime [options]

Without --headless the game opens in a window (where a display exists).
Times below are game time, counted over the frames; they run on through a pause.

  --headless            run without a window at a fixed frame time of 1/60 s, as fast as possible
  --seconds S           stop after S seconds of game time (default 10)
  --frames N            stop after N frames
  --save PATH           use the save file at PATH (default: the user's data folder)
  --seed N              seed of the random numbers (default 1)
  --log                 print the game's debug log
  --scene NAME          start in scene NAME (after the start-up scene); one of
                        carselection, "Try Room", LevelSelection, GamePlay, "Game Over",
                        Editor
  --press NAME@SECONDS  press the button on the object NAME at that game time (repeatable)
  --hold NAME@START-END hold the press-and-release button NAME (Accelerator, Brake, Left,
                        Right, Boost) down from START to END seconds of game time (repeatable)
  --autopilot           in the window: the autopilot drives the player's car (screenshots of
                        a race, demos); the headless door always has it unless --hold is given
  --set KEY=VALUE       write VALUE under KEY before start-up; an integer, or a float when
                        VALUE has a decimal point (repeatable)
  --dump                print every stored key with its type and value at exit
  --ads MODE            which network has adverts: primary, backup or none
  --skill S             the autopilot drives with skill S, 0 to 1 (default 1: as well as it
                        can): a reaction delay, steering noise, late braking and now and then
                        a misjudged stretch, drawn from --seed
  --mistake fall@T      on top of the autopilot: the player's car falls off the course T s
                        after GO (put back at its checkpoint); --mistake brake@A-B stands on
                        the brake from A to B s after GO. May be given more than once
  --autoplay            play as a player would, the autopilot driving, on a throwaway save
                        unless --save names one
  --runs N              with --autoplay: how many levels to play (default 1)
  --runs-per-day N      with --autoplay: the calendar moves on one day every N runs, so the
                        daily reward comes back as it does for a player over many days
  --screenshot PATH@SECONDS
                        in the window: save a PNG of it to PATH at that game time
                        (repeatable; SDL_VIDEODRIVER=offscreen works without a display);
                        without --seconds or --frames the game ends after the last one
  --window WxH          the window's size in pixels (default 1280x720)
  --import FILE         keep the level file FILE (a course from the editor, shared by someone)
                        among the player's courses, beside the save, once it loads; then exit
  --records             print every best time (mode, level, time, date) and exit
  --replay MODE:LEVEL   play the best run of that level back headless and print its
                        finishing time; MODE is ramps or stunts, LEVEL the level's number
                        as the level screen shows it (1 to 20), e.g. --replay ramps:4;
                        MODE:LEVEL:author plays the level's author run instead
  --make-author-runs    drive every level's author run again and rewrite the runs in
                        content/author_runs/ that came out otherwise
  --check-author-runs   drive them again and fail, naming the level, unless every stored
                        run is for its level file as it is and finishes at its stored step
  --medal-survey        drive every level in its author's car and tell the medal each time
                        earns, and how many levels take each medal (--skill holds the
                        driver back, --seed picks its noise)
  --help                this text

Exit codes: 0 done as asked; 1 the game could not run as asked or changes could not be saved;
2 a bad command line.
)";
}

// Expects the arguments without the program's name, since the first entry is already read as an
// option. When an option that holds a single value is repeated, the last one wins, while presses,
// holds, mistakes, sets and screenshots pile up in the order given. After a failure the options
// read before it are still in the result, so the error has to be looked at first.
ParseResult parseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    CommandLine& o = r.options;
    // Records the complaint in r and hands back a copy of it. Calling it does not leave the parser
    // by itself; each caller has to return what it gives.
    auto fail = [&](std::string msg) {
        r.error = "hangtime: " + std::move(msg) + " (see --help)";
        return r;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as it stands, even one that begins with a dash, so "--seconds
        // -5" reaches the range check and gets its message about negative numbers. Moving i on
        // keeps the loop from reading the value again as an option.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        // Starts empty for each option. The helper below reads it by reference, so value(v) has to
        // have succeeded before that helper is called.
        std::string v;
        // The value of --press or --screenshot, "<what>@SECONDS", split at its last '@'.
        // Returns the complaint, empty when the value is good.
        auto timed = [&](std::string_view form, std::string& what, float& seconds) -> std::string {
            const auto at = v.rfind('@');
            if (at == std::string::npos || at == 0) return a + ": '" + v + "' is not " + std::string(form);
            const std::string number = v.substr(at + 1);
            if (!parseFloat(number, seconds) || seconds < 0)
                return a + ": '" + number + "' in '" + v + "' is not a non-negative number of seconds";
            // Written only once the number has passed.
            what = v.substr(0, at);
            return {};
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--log") {
            o.log = true;
        } else if (a == "--dump") {
            o.dump = true;
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--seconds") {
            float s = 0;
            if (!value(v)) return fail("--seconds needs a number of seconds");
            if (!parseFloat(v, s) || s < 0)
                return fail("--seconds: '" + v + "' is not a non-negative number");
            // The product is taken in double, so a huge value is compared without integer
            // overflow. The limit works out at 9.0e18 / 60 = 1.5e17 seconds, the figure the
            // message prints.
            if (static_cast<double>(s) * 60.0 > kMaxFrames)
                return fail("--seconds: '" + v + "' is more frames than a run can count (at most " +
                            std::to_string(static_cast<long long>(kMaxFrames / 60.0)) + " seconds)");
            o.seconds = s;
        } else if (a == "--frames") {
            long long n = 0;
            if (!value(v)) return fail("--frames needs a number of frames");
            if (!parseInt(v, n) || n < 0)
                return fail("--frames: '" + v + "' is not a non-negative whole number");
            o.frames = n;
        } else if (a == "--save") {
            if (!value(v) || v.empty()) return fail("--save needs a file path");
            o.save = v;
        } else if (a == "--seed") {
            std::uint64_t n = 0;
            if (!value(v)) return fail("--seed needs a number");
            // Parsed as an unsigned 64-bit number, so a minus sign is refused and
            // 18446744073709551615 is the largest seed.
            if (!parseInt(v, n)) return fail("--seed: '" + v + "' is not a whole number");
            o.seed = n;
        } else if (a == "--scene") {
            if (!value(v)) return fail("--scene needs a scene name");
            if (!knownScene(v)) return fail("--scene: no scene named '" + v + "'");
            o.scene = v;
        } else if (a == "--press") {
            if (!value(v)) return fail("--press needs NAME@SECONDS");
            PressAt p;
            if (std::string why = timed("NAME@SECONDS", p.button, p.seconds); !why.empty()) return fail(why);
            o.presses.push_back(std::move(p));
        } else if (a == "--hold") {
            if (!value(v)) return fail("--hold needs NAME@START-END");
            HoldAt h;
            const auto at = v.rfind('@');
            // The dash is looked for only after the '@', so a button's name may contain dashes.
            // Without an '@' the search is skipped, because npos + 1 wraps round to 0 and would
            // search the name.
            const auto dash = at == std::string::npos ? std::string::npos : v.find('-', at + 1);
            if (at == std::string::npos || at == 0 || dash == std::string::npos)
                return fail("--hold: '" + v + "' is not NAME@START-END");
            if (!parseFloat(v.substr(at + 1, dash - at - 1), h.start) ||
                !parseFloat(v.substr(dash + 1), h.end) || h.start < 0 || h.end < 0)
                return fail("--hold: '" + v.substr(at + 1) + "' in '" + v + "' is not START-END in seconds");
            // Equal times are refused as well, so a stored hold lasts longer than zero seconds.
            if (h.end <= h.start) return fail("--hold: '" + v + "' ends before it starts");
            h.button = v.substr(0, at);
            o.holds.push_back(std::move(h));
        } else if (a == "--skill") {
            float s = 0;
            if (!value(v)) return fail("--skill needs a number from 0 to 1");
            if (!parseFloat(v, s) || !(s >= 0 && s <= 1))
                return fail("--skill: '" + v + "' is not a number from 0 to 1");
            o.skill = s;
        } else if (a == "--mistake") {
            if (!value(v)) return fail("--mistake needs fall@SECONDS or brake@START-END");
            MistakeParse m = parseMistake(v);
            // The error text is read only when no mistake came back.
            if (!m.mistake) return fail("--mistake: " + m.error);
            o.mistakes.push_back(*m.mistake);
        } else if (a == "--set") {
            if (!value(v)) return fail("--set needs KEY=VALUE");
            // Splits at the first '=', so a key cannot contain one. An empty key is refused.
            auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0) return fail("--set: '" + v + "' is not KEY=VALUE");
            std::string key = v.substr(0, eq), val = v.substr(eq + 1);
            // The decimal point alone decides the stored type: "5" becomes an integer and "5.0" a
            // float. "1e3" has no point, so it is tried as an integer and refused at the e.
            if (val.find('.') != std::string::npos) {
                float f = 0;
                if (!parseFloat(val, f)) return fail("--set " + key + ": '" + val + "' is not a number");
                o.sets.push_back({key, f});
            } else {
                std::int32_t n = 0;
                if (!parseInt(val, n))
                    return fail("--set " + key + ": '" + val + "' is not a 32-bit whole number");
                o.sets.push_back({key, n});
            }
        } else if (a == "--ads") {
            if (!value(v)) return fail("--ads needs primary, backup or none");
            if (v == "primary")
                o.ads = AdsMode::Primary;
            else if (v == "backup")
                o.ads = AdsMode::Backup;
            else if (v == "none")
                o.ads = AdsMode::None;
            else
                return fail("--ads: '" + v + "' is not one of primary, backup, none");
        } else if (a == "--runs") {
            int n = 0;
            if (!value(v)) return fail("--runs needs a number");
            if (!parseInt(v, n) || n < 1)
                return fail("--runs: '" + v + "' is not a whole number of at least 1");
            o.runs = n;
        } else if (a == "--runs-per-day") {
            int n = 0;
            if (!value(v)) return fail("--runs-per-day needs a number");
            if (!parseInt(v, n) || n < 1)
                return fail("--runs-per-day: '" + v + "' is not a whole number of at least 1");
            o.runsPerDay = n;
        } else if (a == "--screenshot") {
            if (!value(v)) return fail("--screenshot needs PATH@SECONDS");
            ScreenshotAt shot;
            if (std::string why = timed("PATH@SECONDS", shot.path, shot.seconds); !why.empty())
                return fail(why);
            o.screenshots.push_back(std::move(shot));
        } else if (a == "--window") {
            if (!value(v)) return fail("--window needs WIDTHxHEIGHT");
            auto x = v.find('x');
            int w = 0, h = 0;
            // The split is at the first lower-case x: "1280x720" gives 1280 and 720. "1280x720x2"
            // fails because the second number must use up the rest of the text. Both limits are
            // themselves allowed.
            if (x == std::string::npos || !parseInt(v.substr(0, x), w) || !parseInt(v.substr(x + 1), h) ||
                w < 64 || h < 64 || w > 16384 || h > 16384)
                return fail("--window: '" + v + "' is not WIDTHxHEIGHT with each side 64 to 16384 pixels");
            o.windowSize = std::pair{w, h};
        } else if (a == "--import") {
            if (!value(v)) return fail("--import needs the path of a level file");
            o.importCourse = v;
        } else if (a == "--records") {
            // Setting headless here also makes the checks after the loop apply, so --records
            // together with --screenshot is refused.
            o.records = true;
            o.headless = true;
        } else if (a == "--replay") {
            if (!value(v)) return fail("--replay needs MODE:LEVEL");
            // Kept for the messages, since v loses its ":author" ending below.
            std::string whole = v;
            bool author = false;
            // The ending must follow at least one other character, which also keeps the
            // subtraction from wrapping below zero. "ramps:4:author" has 14 characters, so the
            // last 7 are compared and "ramps:4" is left.
            if (constexpr std::string_view kAuthor = ":author";
                v.size() > kAuthor.size() &&
                v.compare(v.size() - kAuthor.size(), kAuthor.size(), kAuthor) == 0) {
                author = true;
                v.resize(v.size() - kAuthor.size());
            }
            const auto colon = v.find(':');
            // With no colon the whole text is taken as the mode. An unknown word then gets the
            // complaint about the mode, and a good mode without a number gets the one about the
            // level.
            std::string mode = colon == std::string::npos ? v : v.substr(0, colon);
            for (char& c : mode)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            int number = 0;
            LevelRef ref;
            if (const std::optional<int> named = modeOfWord(mode))
                ref.mode = *named;
            else if (mode == "0" || mode == "1")
                ref.mode = mode == "0" ? kModeRamps : kModeStunts;
            else
                return fail("--replay: '" + whole + "' is not MODE:LEVEL with MODE ramps or stunts");
            if (colon == std::string::npos || !parseInt(v.substr(colon + 1), number) || number < 1 ||
                number > 20)
                return fail("--replay: '" + whole +
                            "' is not MODE:LEVEL with LEVEL a level number from 1 to 20");
            // Levels are counted from 1 on the command line and from 0 in LevelRef, so "ramps:4"
            // stores 3 and the stored range is 0 to 19.
            ref.level = number - 1;
            ref.author = author;
            o.replay = ref;
            o.headless = true;
        } else if (a == "--make-author-runs") {
            o.makeAuthorRuns = true;
            o.headless = true;
        } else if (a == "--check-author-runs") {
            o.checkAuthorRuns = true;
            o.headless = true;
        } else if (a == "--medal-survey") {
            o.medalSurvey = true;
            o.headless = true;
        } else {
            // A bare word that no option took as its value ends up here too.
            return fail("unknown option '" + a + "'");
        }
    }
    // The combinations are checked after the loop so that the order of the options makes no
    // difference.
    if (o.records && o.replay) return fail("--records and --replay cannot be used together");
    if (o.importCourse && (o.records || o.replay || o.autoplay))
        return fail("--import is used alone (with --save to name whose courses it joins)");
    if (o.seconds && o.frames) return fail("--seconds and --frames cannot be used together");
    if ((o.skill || !o.mistakes.empty()) && !o.holds.empty())
        return fail(
            "--skill and --mistake drive the autopilot, which --hold switches off; use one or the other");
    // Options that switch headless on count here as well, so --medal-survey with --skill 0.5
    // passes without --headless being written out.
    if ((o.skill || !o.mistakes.empty()) && !o.headless && !o.autoplay && !o.autopilot)
        return fail("--skill and --mistake drive the autopilot: add --headless, --autoplay or --autopilot");
    if (!o.screenshots.empty() && (o.headless || o.autoplay))
        return fail("--screenshot needs the window; it cannot be used with --headless or --autoplay");
    return r;
}

} // namespace ht
