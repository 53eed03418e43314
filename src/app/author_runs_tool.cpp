/*
 * Plays the game's levels on autopilot, without drawing, to make, check and use the stored author
 * runs. Each of the three commands starts from a plan that pairs the playable levels with cars,
 * hands its jobs to worker processes and reads back a result per job, in job order. Making writes
 * the recordings first and the index that names them last; checking drives the runs again and
 * compares steps and bytes; the medal survey drives with a chosen seed and skill and grades the
 * times against the stored ones. An empty error string marks a successful drive throughout.
 */
#include "app/author_runs_tool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

#ifndef __EMSCRIPTEN__
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "gameplay/author_runs.h"
#include "gameplay/level_file.h"
#include "gameplay/medals.h"
#include "menus/garage_content.h"
#include "platform/core/file_replace.h"
#include "platform/store/memory_store.h"
#include "platform/store/record_store.h"
#include "platform/ui/widgets.h"
#include "scenes/game_host.h"
#include "state/keys.h"
#include "state/mode_names.h"
#include "state/race_runs.h"
#include "state/scene_names.h"

namespace ht {

namespace {

// The garage cars the authors drive, by the level's page of five: the starter car, then one a
// player has the coins for after each five first clears.
constexpr int kAuthorCarsByPage[4] = {0, 2, 6, 8};
// Tried after those, for a level none of them wins: Striker, Falcon, Apex.
constexpr int kQuickestCars[3] = {13, 19, 23};

// The run's file name without its last four characters, so a dot and a three-letter extension go.
// It serves as the level's label in the messages of all three commands.
std::string stem(int mode, int level) {
    std::string s = authorRunFileName(mode, level);
    return s.substr(0, s.size() - 4);
}

// One drive to make. Level counts from 0 within its mode, and car is an index into the garage's
// car list.
struct Job {
    int mode = 0;
    int level = 0;
    int car = 0;
};

// Null means the file could not be opened; an empty file gives an empty string, so callers can
// tell the two apart.
std::optional<std::string> readWhole(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

#ifndef __EMSCRIPTEN__
// A worker process's drive, handed to the parent through files (no worker processes in the
// browser build).
void writeDriven(const std::filesystem::path& base, const AuthorDrive& d) {
    // Each stream is a temporary, so its file is flushed and closed at the end of its statement.
    // The worker leaves through _Exit soon after, which would flush nothing.
    std::ofstream(base.string() + ".run", std::ios::binary)
        .write(reinterpret_cast<const char*>(d.recording.data()),
               static_cast<std::streamsize>(d.recording.size()));
    // The error goes last because it may be empty or hold spaces; the reader takes everything
    // after the first line. The seconds are written with the stream's default six significant
    // digits, enough for the totals they feed.
    std::ofstream(base.string() + ".txt") << d.steps << " " << d.simulatedSeconds << "\n" << d.error;
}

// Needs both files: a worker that died before writing its text file gives null here, which
// driveAll turns into an error for that job.
std::optional<AuthorDrive> readDriven(const std::filesystem::path& base) {
    const auto text = readWhole(base.string() + ".txt");
    const auto bytes = readWhole(base.string() + ".run");
    if (!text || !bytes) return std::nullopt;
    AuthorDrive d;
    std::istringstream in(*text);
    in >> d.steps >> d.simulatedSeconds;
    // Steps over the newline after the numbers. The read up to a null character then takes the
    // whole rest, line breaks included; with nothing left, the error stays empty, which means
    // success.
    in.get();
    std::getline(in, d.error, '\0');
    d.recording.assign(bytes->begin(), bytes->end());
    return d;
}
#endif

// Drives every job, each in a process of its own so that no level sees what the scripts'
// statics kept from another (the run is then the same whatever the number of workers), at most
// `workers` at a time. A process writes what it drove into a scratch folder, job i as i.run
// (the recording) and i.txt (steps, simulated seconds, then the error).
std::vector<AuthorDrive> driveAll(const std::filesystem::path& contentDir, const std::vector<Job>& jobs,
                                  int workers, const DriveSetup& setup = {}) {
    // Sized up front and filled by job index, so the order in which the workers finish does not
    // matter.
    std::vector<AuthorDrive> results(jobs.size());
#ifndef __EMSCRIPTEN__
    // A writable array, since mkdtemp replaces the X characters in place. If it fails, the plain
    // loop at the end drives the jobs in this process.
    char pattern[] = "/tmp/hangtime-author-XXXXXX";
    if (const char* made = mkdtemp(pattern)) {
        const std::filesystem::path scratch = made;
        std::size_t next = 0;
        int running = 0;
        while (next < jobs.size() || running > 0) {
            // Starts processes until the limit is reached or the jobs run out, then waits for one
            // to end before looking again. With 5 jobs and 2 workers, two start, and each one that
            // ends makes room for the next. Workers must be at least 1 while there are jobs, or
            // nothing would start and the loop would not end; workerCount sees to that.
            if (next < jobs.size() && running < workers) {
                const std::size_t i = next++;
                const pid_t pid = fork();
                if (pid == 0) {
                    // What goes wrong in a drive comes back in its result; the level set's own
                    // complaints were told once by the parent.
                    if (std::FILE* quiet = std::freopen("/dev/null", "w", stderr)) (void)quiet;
                    writeDriven(scratch / std::to_string(i),
                                driveAuthorRun(contentDir, jobs[i].mode, jobs[i].level, jobs[i].car, setup));
                    // Ends the child without running static destructors or flushing stream buffers
                    // copied from the parent, whose pending output would otherwise appear twice.
                    std::_Exit(0);
                }
                if (pid > 0) {
                    ++running;
                    continue;
                }
                // No process to be had: this one drives it.
                writeDriven(scratch / std::to_string(i),
                            driveAuthorRun(contentDir, jobs[i].mode, jobs[i].level, jobs[i].car, setup));
                // The result still goes through the scratch files, so the collecting loop below
                // need not know which process drove a job.
                continue;
            }
            int status = 0;
            // A positive result is one child reaped. Otherwise there is taken to be no child left
            // to wait for, and zeroing the count lets the loop go on or end instead of waiting
            // forever.
            if (wait(&status) > 0)
                --running;
            else
                running = 0;
        }
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            if (auto d = readDriven(scratch / std::to_string(i)))
                results[i] = std::move(*d);
            else
                results[i].error = "its process ended before it was driven";
        }
        // The error code overload keeps a failed clean-up from throwing away results that are
        // already read.
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
        return results;
    }
#endif
    (void)workers;
    // Reached in the browser build or when no scratch folder could be made: the jobs run one after
    // another in this process.
    for (std::size_t i = 0; i < jobs.size(); ++i)
        results[i] = driveAuthorRun(contentDir, jobs[i].mode, jobs[i].level, jobs[i].car, setup);
    return results;
}

// The least of the job count, 8 and the hardware threads, which the library may report as 0 and
// which then count as 1. On 4 threads, 40 jobs get 4 workers and 3 jobs get 3; no jobs give 0,
// which driveAll takes as nothing to do.
int workerCount(std::size_t jobs) {
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::min<std::size_t>({jobs, 8, hw}));
}

// What all three commands start from: the levels and runs as they are on disk and the drives that
// follow from them.
struct Plan {
    std::filesystem::path content;
    std::filesystem::path dir; // content/author_runs
    LevelSet levels;
    AuthorRuns stored;
    // One for each level that loaded, in mode and then level order. Results are matched to these
    // by position, so the order must not change between driving and reading the results.
    std::vector<Job> jobs;
    // Indexed by garage car number; its size is also the bound against which car numbers are
    // checked.
    std::vector<std::string> carNames;
    std::vector<std::pair<int, int>> refused; // levels whose file is there but was refused
};

// Separates a level whose file was refused from one that has no file. An error while looking
// counts as no file.
bool levelFileExists(const Plan& p, int mode, int level) {
    std::error_code ec;
    return std::filesystem::exists(p.content / "levels" / levelFileName(mode, level), ec);
}

// Sorts each level slot into one of three cases: loaded, which makes a job; a file that is there
// but did not load, which goes to refused; and no file, which is left out altogether.
Plan plan() {
    Plan p;
    p.content = contentDir();
    p.dir = p.content / kAuthorRunsFolder;
    p.levels = loadLevelSet(p.content / "levels");
    p.stored = loadAuthorRuns(p.dir);
    for (const CarEntry& c : loadGarageContent(p.content).cars)
        p.carNames.push_back(c.name);
    for (int mode : {kModeRamps, kModeStunts})
        for (int level = 0; level < kLevelsPerMode; ++level)
            if (p.levels.modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(level)]) {
                int car = authorCar(mode, level);
                // A garage shorter than the author's car number falls back to the first car, so
                // that the job's car can be looked up by name.
                if (car >= static_cast<int>(p.carNames.size())) car = 0;
                p.jobs.push_back({mode, level, car});
            } else if (levelFileExists(p, mode, level)) {
                p.refused.emplace_back(mode, level);
            }
    return p;
}

// One decimal, for messages: 83.46 becomes "83.5".
std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", s);
    return buf;
}

} // namespace

// Five levels to a page, with the last page taking all that follow: level 7 is on page 1 and gets
// car 2, level 19 is on page 3 and gets car 8, and so does level 25.
int authorCar(int mode, int level) {
    (void)mode;
    const int page = std::clamp(level / 5, 0, 3);
    return kAuthorCarsByPage[page];
}

// Plays one level from the start of its scene to its first finished run, with stores kept in
// memory so that no player's progress or records are touched. The seed and the frame step are
// fixed, since the check expects the same drive to give the same bytes. Failure is told in the
// result's error, with steps and recording left unset.
AuthorDrive driveAuthorRun(const std::filesystem::path& contentDir, int mode, int level, int car,
                           const DriveSetup& setup) {
    AuthorDrive out;
    MemoryStore store;
    store.setInt(keys::GameMode, mode);
    store.setInt(keys::LevelSelected, level);
    store.setInt(keys::SelectedCar, car);
    // Marks the level to drive as the highest one unlocked in its mode.
    store.setInt(keys::indexed(keys::HighestLevel, mode), level);
    MemoryRecordStore records;
    HostOptions options;
    options.seed = 1;
    options.ads = AdsMode::None;
    options.autopilot = true;
    options.drawn = false;
    options.records = &records;
    options.contentDir = contentDir;
    // Called after the defaults are set and before the host is built, so a caller can override any
    // of them; the medal survey changes the seed and the skill this way.
    if (setup) setup(options, store);
    GameHost host(store, options);
    host.startAt(scenes::GamePlay);
    Engine& e = host.engine();
    const LevelData* data = gameLevels(e).playable(mode, level);
    // Without a playable level there is no countdown to read, so ten minutes stand in and the loop
    // below still has an end.
    const double countdown = data ? data->minutes * 60.0 + data->seconds : 600.0;
    // The cap in frames, 60 for each second of the countdown and of one extra minute that leaves
    // room for the intro. A countdown of 2:30 gives (150 + 60) * 60 = 12600 frames.
    const long long limit = static_cast<long long>((countdown + 60.0) * 60.0);
    bool skipped = false;
    long long f = 0;
    // Ends as soon as the host has a finished run, whatever its outcome. The skip button is looked
    // for again each frame until one click is accepted.
    for (; f < limit && !host.runs().last; ++f) {
        // The intro's shots are skipped as soon as they can be: the run starts from the countdown.
        if (!skipped)
            if (Button* b = findButton(e, "skip_button"); b && b->click()) skipped = true;
        e.frame(Engine::kFixedDeltaTime);
    }
    // Covers every frame played, the intro included, so it is longer than the run's own time,
    // which comes from the finish steps below.
    out.simulatedSeconds = static_cast<double>(f) * Engine::kFixedDeltaTime;
    const std::optional<FinishedRun>& last = host.runs().last;
    if (!last) {
        out.error = "the level did not end within " + seconds(out.simulatedSeconds) + " s";
        return out;
    }
    // A completed outcome without a finish step is refused as well, so the steps can be read below
    // without another test.
    if (last->outcome != kOutcomeComplete || !last->finishSteps) {
        out.error = std::string("the autopilot did not reach the finish (") +
                    (last->outcome == kOutcomeTimeUp ? "time up" : "failed, " + last->place) + ")";
        return out;
    }
    out.steps = *last->finishSteps;
    out.recording = last->recording;
    return out;
}

// The cars tried for a level, in order: its page's car, then the later pages', then the
// garage's quickest (an author who loses the race in one car drives the next class up).
std::vector<int> carsToTry(int level, std::size_t carCount) {
    std::vector<int> cars;
    // For level 7, page 1, the list is 2, 6, 8, 13, 19, 23; for level 17, page 3, it is 8, 13, 19,
    // 23.
    for (int page = std::clamp(level / 5, 0, 3); page < 4; ++page)
        cars.push_back(kAuthorCarsByPage[page]);
    for (int quick : kQuickestCars)
        cars.push_back(quick);
    // Drops cars the garage does not have: with 19 cars, 19 and 23 go. If nothing remains, car 0
    // is tried, so the list is not empty.
    std::erase_if(cars, [carCount](int c) { return static_cast<std::size_t>(c) >= carCount; });
    if (cars.empty()) cars.push_back(0);
    return cars;
}

// Drives every playable level, stores the recordings that changed and rewrites the index. Returns
// 0 only when each level has a new or unchanged run and the index is in place; a single failed
// level gives 1, though the other levels' runs are still stored.
int makeAuthorRuns(const CommandLine& options, std::ostream& out, std::ostream& err) {
    (void)options;
    const auto t0 = std::chrono::steady_clock::now();
    Plan p = plan();
    for (const std::string& e : p.levels.errors)
        err << "hangtime: " << e << "\n";
    for (const std::string& e : p.stored.errors)
        err << "hangtime: " << e << " (it is made anew)\n";
    std::error_code ec;
    std::filesystem::create_directories(p.dir, ec);
    if (ec) {
        err << "hangtime: cannot make " << p.dir.string() << ": " << ec.message() << "\n";
        return 1;
    }
    // Round by round: each level in its first car, then the levels not finished in their next.
    std::vector<AuthorDrive> driven(p.jobs.size());
    // Positions in the plan's jobs still without a finish. At first that is all of them.
    std::vector<std::size_t> open(p.jobs.size());
    for (std::size_t i = 0; i < open.size(); ++i)
        open[i] = i;
    std::vector<std::string> tried(p.jobs.size());
    double simulated = 0;
    for (std::size_t round = 0; !open.empty(); ++round) {
        std::vector<Job> jobs;
        std::vector<std::size_t> which;
        for (std::size_t i : open) {
            const std::vector<int> cars = carsToTry(p.jobs[i].level, p.carNames.size());
            // A level that has run out of cars is not put in this round, and so drops out of the
            // open list below. Its last error stays in driven and marks it as failed later.
            if (round >= cars.size()) continue;
            // Kept in the plan's job, so after the last round it names the car that finished the
            // level, or the last one tried.
            p.jobs[i].car = cars[round];
            jobs.push_back(p.jobs[i]);
            which.push_back(i);
        }
        if (jobs.empty()) break;
        const std::vector<AuthorDrive> got = driveAll(p.content, jobs, workerCount(jobs.size()));
        open.clear();
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            // Results come back by position in this round's shorter list; which leads back to the
            // level's place in the plan.
            const std::size_t i = which[j];
            simulated += got[j].simulatedSeconds;
            driven[i] = got[j];
            if (got[j].error.empty()) continue;
            // Gathers every failed car with its reason, joined by semicolons. It is shown also
            // when a later car wins, to explain why the level is not driven in its page's car.
            tried[i] += (tried[i].empty() ? "" : "; ") + p.carNames[static_cast<std::size_t>(jobs[j].car)] +
                        ": " + got[j].error;
            open.push_back(i);
        }
    }

    // Built afresh from this make's results; entries of the stored index are copied in further
    // down only where no new run took their place.
    AuthorRuns index;
    int remade = 0, failed = 0;
    for (std::size_t i = 0; i < p.jobs.size(); ++i) {
        const Job& job = p.jobs[i];
        const AuthorDrive& d = driven[i];
        const std::string name = stem(job.mode, job.level);
        const AuthorRun* old = p.stored.find(job.mode, job.level);
        // No entry is made here, but an earlier run of this level is not lost: the loop over the
        // stored runs below carries it into the new index as long as the level file exists.
        if (!d.error.empty()) {
            err << "hangtime: " << name << ": no author run in any car tried (" << tried[i] << ")\n";
            ++failed;
            continue;
        }
        AuthorRun run;
        run.mode = job.mode;
        run.level = job.level;
        run.car = job.car;
        run.carName = p.carNames[static_cast<std::size_t>(job.car)];
        run.levelHash =
            p.levels.modes[static_cast<std::size_t>(job.mode)][static_cast<std::size_t>(job.level)]
                ->contentHash;
        run.steps = d.steps;
        run.file = authorRunFileName(job.mode, job.level);
        const std::filesystem::path file = p.dir / run.file;
        const auto before = readWhole(file);
        const std::string bytes(d.recording.begin(), d.recording.end());
        std::string why;
        const std::string says = name + ": " + formatRaceTime(run.steps) + " in " + run.carName +
                                 (tried[i].empty() ? "" : " (" + tried[i] + ")");
        // Equal bytes leave the file alone, but the index entry is still made anew, because the
        // level file's hash can change without changing the drive.
        if (before && *before == bytes) {
            out << says << ", unchanged\n";
        } else if (!replaceFile(file, bytes, why)) {
            err << "hangtime: " << name << ": " << why << "\n";
            ++failed;
            continue;
        } else {
            ++remade;
            out << says << ", "
                << (old ? "remade (was " + formatRaceTime(old->steps) + ")" : std::string("new")) << "\n";
        }
        index.modes[static_cast<std::size_t>(job.mode)][static_cast<std::size_t>(job.level)] = std::move(run);
    }
    // Runs of levels whose files are gone go with them; a level refused for a fault in its file
    // keeps its old run (no longer for the file as it is, as the check says) and fails the make.
    for (const auto& mode : p.stored.modes)
        for (const auto& slot : mode) {
            // Passes over empty slots and levels that already have their new run; what is left is
            // either kept or removed.
            if (!slot || index.find(slot->mode, slot->level)) continue;
            if (levelFileExists(p, slot->mode, slot->level)) {
                index.modes[static_cast<std::size_t>(slot->mode)][static_cast<std::size_t>(slot->level)] =
                    *slot;
                continue;
            }
            std::filesystem::remove(p.dir / slot->file, ec);
            out << stem(slot->mode, slot->level) << ": its level is gone; the run is removed\n";
        }
    for (const auto& [mode, level] : p.refused) {
        err << "hangtime: " << stem(mode, level)
            << ": its level file is refused; no author run is made for it\n";
        ++failed;
    }
    // Written after the recordings it names, and only when its text differs, so a make that
    // changes nothing leaves the index file untouched.
    const std::string text = authorRunsIndexText(index);
    const auto oldText = readWhole(p.dir / kAuthorRunsIndex);
    std::string why;
    if ((!oldText || *oldText != text) && !replaceFile(p.dir / kAuthorRunsIndex, text, why)) {
        err << "hangtime: " << why << "\n";
        return 1;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Refused levels are counted both here and in failed, so the subtraction below gives the
    // levels that succeeded. With 38 jobs, 2 refused levels and 1 failed drive it prints 37 of 40.
    const std::size_t levels = p.jobs.size() + p.refused.size();
    out << "author runs: " << levels - static_cast<std::size_t>(failed) << " of " << levels << " levels, "
        << remade << " remade, " << failed << " failed; " << seconds(simulated) << " s driven in "
        << seconds(wall) << " s\n";
    return failed ? 1 : 0;
}

// Drives every level again and compares it with what is stored, without changing any file in the
// author runs folder. Problems are gathered and printed together, at most one for each level
// driven, and any problem at all gives 1.
int checkAuthorRuns(const CommandLine& options, std::ostream& out, std::ostream& err) {
    (void)options;
    Plan p = plan();
    std::vector<std::string> problems;
    for (const std::string& e : p.stored.errors)
        problems.push_back(e);
    // Each run is driven again in the car it was made in.
    for (Job& job : p.jobs)
        if (const AuthorRun* run = p.stored.find(job.mode, job.level);
            run && static_cast<std::size_t>(run->car) < p.carNames.size())
            job.car = run->car;
    const std::vector<AuthorDrive> driven = driveAll(p.content, p.jobs, workerCount(p.jobs.size()));
    int good = 0;
    for (std::size_t i = 0; i < p.jobs.size(); ++i) {
        const Job& job = p.jobs[i];
        const std::string name = stem(job.mode, job.level);
        const AuthorRun* run = p.stored.find(job.mode, job.level);
        // The tests that follow go from the cause to the symptom: a changed level file or a
        // missing car is named as such, and does not show up as a puzzling difference in steps.
        const std::uint64_t hash =
            p.levels.modes[static_cast<std::size_t>(job.mode)][static_cast<std::size_t>(job.level)]
                ->contentHash;
        if (!run) {
            problems.push_back(name + ": has no author run");
            continue;
        }
        if (run->levelHash != hash) {
            problems.push_back(name + ": its author run was made for another version of the level file");
            continue;
        }
        // Differs only when the stored car number is outside the garage, since the loop above has
        // copied every valid one into the job.
        if (run->car != job.car) {
            problems.push_back(name + ": its author run names car " + std::to_string(run->car) +
                               ", which the garage does not have");
            continue;
        }
        const AuthorRecording stored = loadAuthorRecording(p.dir, *run);
        if (!stored.run) {
            problems.push_back(stored.error);
            continue;
        }
        const AuthorDrive& d = driven[i];
        if (!d.error.empty()) {
            problems.push_back(name + ": driving it again failed: " + d.error);
            continue;
        }
        if (d.steps != run->steps) {
            problems.push_back(name + ": driven again it finishes at " + std::to_string(d.steps) +
                               " steps, the stored run at " + std::to_string(run->steps));
            continue;
        }
        // Equal steps are not enough: the recording must match byte for byte, so a drive that
        // takes another line to the same finish time is reported.
        if (d.recording != stored.bytes) {
            problems.push_back(name + ": driven again it finishes at the same step but drives otherwise");
            continue;
        }
        ++good;
    }
    for (const auto& mode : p.stored.modes)
        for (const auto& slot : mode)
            if (slot && !levelFileExists(p, slot->mode, slot->level))
                problems.push_back(stem(slot->mode, slot->level) + ": has an author run but no level file");
    for (const auto& [mode, level] : p.refused)
        problems.push_back(stem(mode, level) + ": its level file is refused (" +
                           (p.levels.errors.empty() ? std::string("see above") : p.levels.errors.front()) +
                           ")");
    out << "author runs: " << good << " of " << p.jobs.size() << " replay to their stored time\n";
    if (problems.empty()) return 0;
    for (const std::string& line : problems)
        err << "hangtime: " << line << "\n";
    err << "hangtime: the author runs are out of date; remake them with: " << kMakeAuthorRunsCommand << "\n";
    return 1;
}

// Shows how the medal times work out for a driver of the given seed and skill. Only levels whose
// author run was made for the level file as it is take part, each in the author's car. A drive
// without a finish counts as no medal and does not make the survey fail.
int surveyMedals(const CommandLine& options, std::ostream& out, std::ostream& err, const DriveSetup& setup) {
    Plan p = plan();
    for (const std::string& e : p.stored.errors)
        err << "hangtime: " << e << "\n";
    std::vector<Job> jobs;
    for (const Job& job : p.jobs)
        if (const AuthorRun* run = p.stored.find(job.mode, job.level);
            run &&
            run->levelHash ==
                p.levels.modes[static_cast<std::size_t>(job.mode)][static_cast<std::size_t>(job.level)]
                    ->contentHash &&
            static_cast<std::size_t>(run->car) < p.carNames.size())
            jobs.push_back({job.mode, job.level, run->car});
    if (jobs.empty()) {
        err << "hangtime: no level has an author run for its file as it is; make them with: "
            << kMakeAuthorRunsCommand << "\n";
        return 1;
    }
    const std::uint64_t seed = options.seed;
    // Full skill, 1.0, when the command line gives none.
    const float skill = options.skill.value_or(1.0f);
    // Seed and skill are copied, while the caller's setup is held by reference, which is enough
    // because the drives end before this function returns. The caller's setup comes last and so
    // has the final word.
    const DriveSetup drive = [seed, skill, &setup](HostOptions& host, ProgressStore& store) {
        host.seed = seed;
        host.autopilotSkill = skill;
        if (setup) setup(host, store);
    };
    const std::vector<AuthorDrive> driven = driveAll(p.content, jobs, workerCount(jobs.size()), drive);
    int atLeast[4] = {0, 0, 0, 0}; // levels with at least none, bronze, silver, gold
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // Always found, because the jobs were made only from levels with a stored run.
        const AuthorRun& author = *p.stored.find(jobs[i].mode, jobs[i].level);
        const AuthorDrive& d = driven[i];
        const Medal medal = d.error.empty() ? medalFor(d.steps, medalTimes(author.steps)) : Medal::None;
        // Counts a medal for its own level and all below it: a silver adds to none, bronze and
        // silver. This relies on the medals being numbered from none at 0 up to gold at 3.
        for (int m = 0; m <= static_cast<int>(medal); ++m)
            ++atLeast[m];
        out << stem(jobs[i].mode, jobs[i].level) << ": "
            << (d.error.empty() ? formatRaceTime(d.steps) : "no finish (" + d.error + ")") << "  "
            << (medal == Medal::None ? "-" : medalName(medal)) << "  (author " << formatRaceTime(author.steps)
            << " in " << author.carName << ")\n";
    }
    // Whole percent, rounded down: 2 of 3 levels gives 66 %. The job count is not 0 here, as an
    // empty list has already returned.
    auto share = [&](int m) {
        return std::to_string(atLeast[m]) + "/" + std::to_string(jobs.size()) + " (" +
               std::to_string(atLeast[m] * 100 / static_cast<int>(jobs.size())) + " %)";
    };
    out << "medals: bronze or better " << share(1) << ", silver or better " << share(2) << ", gold "
        << share(3) << "\n";
    return 0;
}

} // namespace ht
