#include "app/records_door.h"

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <ostream>

#include "app/open_save.h"
#include "gameplay/author_runs.h"
#include "gameplay/level_file.h"
#include "gameplay/medals.h"
#include "gameplay/replay_director.h"
#include "gameplay/run_recording.h"
#include "platform/core/printable.h"
#include "platform/store/memory_store.h"
#include "platform/store/record_store.h"
#include "platform/store/save_path.h"
#include "scenes/game_host.h"
#include "state/keys.h"
#include "state/mode_names.h"
#include "state/race_runs.h"
#include "state/scene_names.h"

namespace ht {

namespace {

// The content hash of the level as its file reads now; empty when there is no such level.
std::string currentHash(int mode, int level) {
    if (level < 0 || level >= kLevelsPerMode) return {};
    static const LevelSet levels = loadLevelSet(contentDir() / "levels");
    const auto& slot = levels.modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(level)];
    return slot ? hashText(slot->contentHash) : std::string();
}

// The save and its records table; both null after one line to `err`.
struct OpenRecords {
    std::unique_ptr<SqliteStore> save;
    std::unique_ptr<SqliteRecordStore> records;
    bool noGameYet = false; // the default save does not exist: nothing has been played here
};

// Only an existing save is read, and only read: SQLite's read-only open, no lock, no table
// made, nothing moved aside, so a path that names nothing (a typo, another folder) or a file
// that is damaged or not a save is refused in one line and left as it is. `nothing` says what
// there is then none of ("nothing to list"). The default save missing is no mistake, only a
// game never played: it is told apart so the list can say so.
OpenRecords openRecords(const CommandLine& options, std::ostream& err, const char* nothing) {
    OpenRecords o;
    const std::filesystem::path path =
        options.save ? std::filesystem::path(*options.save) : defaultSavePath();
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) ec.clear();
    if (!std::filesystem::exists(status)) {
        o.noGameYet = !options.save && !ec;
        if (o.noGameYet) return o;
        err << "hangtime: there is no save at " << path.string() << "; " << nothing << "\n";
        return o;
    }
    try {
        o.save = SqliteStore::openReadOnly(path);
    } catch (const StoreError& e) {
        err << "hangtime: " << e.what() << "\n";
        return o;
    }
    std::string report;
    o.records = SqliteRecordStore::open(*o.save, report);
    if (o.records) o.records->setLevelNames(levelName);
    if (!o.records) {
        err << "hangtime: " << report << "\n";
        o.save.reset();
        return o;
    }
    for (const std::string& p : o.records->problems())
        err << "hangtime: " << p << "\n";
    return o;
}

} // namespace

int printRecords(const CommandLine& options, std::ostream& out, std::ostream& err) {
    OpenRecords o = openRecords(options, err, "no best times to list");
    if (!o.records && !o.noGameYet) return 1;
    const std::vector<BestRun> all = o.records ? o.records->all() : std::vector<BestRun>{};
    if (all.empty()) {
        out << "no best times yet\n";
        return 0;
    }
    for (const BestRun& r : all) {
        const std::string medal = medalName(medalOfNumber(r.medal));
        out << std::left << std::setw(7) << modeName(r.mode) << "level " << std::right << std::setw(2)
            << r.level + 1 << "  " << std::setw(9) << formatRaceTime(r.steps) << "  "
            << printableText(r.setAt) << "  " << (medal.empty() ? "-" : medal);
        if (r.stuntBest > 0) out << "  stunts " << r.stuntBest;
        const std::string now = currentHash(r.mode, r.level);
        if (now.empty())
            out << "  (the level is gone)";
        else if (now != r.levelHash)
            out << "  (set on an earlier version of the level)";
        out << "\n";
    }
    return 0;
}

namespace {

// Plays `bytes` back in its level on a host of its own (the save's copy in `progress`) and
// tells where the replay reaches the finish; `stored` is the time to agree with.
int playBack(const CommandLine& options, ProgressStore& progress, RecordStore* recordStore,
             std::vector<std::uint8_t> bytes, const RunRecording& run, const std::string& what,
             std::int32_t stored, const std::string& storedSays, std::ostream& out, std::ostream& err);

} // namespace

int replayRecord(const CommandLine& options, std::ostream& out, std::ostream& err) {
    const LevelRef want = *options.replay;
    const std::string name = levelName(want.mode, want.level);
    if (want.author) {
        // The author's run is the game's own: no save is read.
        const AuthorRuns runs = loadAuthorRuns(contentDir() / kAuthorRunsFolder);
        for (const std::string& e : runs.errors)
            err << "hangtime: " << e << "\n";
        const AuthorRun* author = runs.find(want.mode, want.level);
        const std::string hash = currentHash(want.mode, want.level);
        if (!author || hash.empty() || hashText(author->levelHash) != hash) {
            err << "hangtime: " << name
                << (author ? " has changed since its author run was made" : " has no author run")
                << "; remake the runs with: " << kMakeAuthorRunsCommand << "\n";
            return 1;
        }
        AuthorRecording loaded = loadAuthorRecording(contentDir() / kAuthorRunsFolder, *author);
        if (!loaded.run) {
            err << "hangtime: the author run of " << name << " cannot be replayed: " << loaded.error << "\n";
            return 1;
        }
        MemoryStore copy;
        MemoryRecordStore none;
        const RunRecording run = *loaded.run;
        return playBack(options, copy, &none, std::move(loaded.bytes), run, "the author run of " + name,
                        author->steps,
                        "the author's time is " + formatRaceTime(author->steps) + " (" +
                            std::to_string(author->steps) + " steps) in " + author->carName,
                        out, err);
    }
    OpenRecords o = openRecords(options, err, "no best run to replay");
    if (o.noGameYet) err << "hangtime: no best time of " << name << " to replay\n";
    if (!o.records) return 1;
    const std::string hash = currentHash(want.mode, want.level);
    const std::optional<BestRun> best =
        hash.empty() ? std::nullopt : o.records->best(want.mode, want.level, hash);
    if (!best) {
        const auto all = o.records->all();
        const bool earlier = std::any_of(all.begin(), all.end(), [&](const BestRun& r) {
            return r.mode == want.mode && r.level == want.level;
        });
        err << "hangtime: "
            << (earlier ? "the best time of " + name +
                              " was set on an earlier version of the level; it is not replayed"
                        : "no best time of " + name + " to replay")
            << "\n";
        return 1;
    }
    std::vector<std::uint8_t> bytes = o.records->recording(want.mode, want.level, hash);
    DecodedRun decoded = decodeRun(bytes);
    if (!decoded.run) {
        err << "hangtime: the best run of " << name
            << " cannot be replayed: " << (bytes.empty() ? std::string("it has no recording") : decoded.error)
            << "\n";
        return 1;
    }
    const RunRecording& run = *decoded.run;

    // The level is picked from a copy of the save, so the save itself is never written.
    MemoryStore copy;
    for (const StoredEntry& entry : o.save->entries())
        storeValue(copy, entry.key, entry.value);
    // The replay's finish offers its time like any run: to a copy, so the save stays unwritten.
    MemoryRecordStore records;
    for (const BestRun& r : o.records->all())
        records.offer(r, o.records->recording(r.mode, r.level, r.levelHash));
    return playBack(options, copy, &records, std::move(bytes), run, "the best run of " + name, best->steps,
                    "the stored best time is " + formatRaceTime(best->steps) + " (" +
                        std::to_string(best->steps) + " steps), set " + printableText(best->setAt),
                    out, err);
}

namespace {

int playBack(const CommandLine& options, ProgressStore& copy, RecordStore* recordStore,
             std::vector<std::uint8_t> bytes, const RunRecording& run, const std::string& what,
             std::int32_t stored, const std::string& storedSays, std::ostream& out, std::ostream& err) {
    const std::string name = levelName(run.mode, run.level);
    copy.setInt(keys::GameMode, run.mode);
    copy.setInt(keys::LevelSelected, run.level);
    copy.setInt(keys::SelectedCar, std::max(run.carIndex, 0));

    HostOptions hostOptions;
    hostOptions.seed = options.seed;
    hostOptions.ads = AdsMode::None;
    hostOptions.records = recordStore;
    std::unique_ptr<GameHost> host;
    try {
        host = std::make_unique<GameHost>(copy, hostOptions);
    } catch (const AdsSettingsError& e) {
        err << "hangtime: " << e.what() << "\n";
        return 1;
    }
    FinishedRun last;
    last.mode = run.mode;
    last.level = run.level;
    last.levelHash = hashText(run.levelHash);
    last.outcome = kOutcomeComplete;
    last.finishSteps = stored;
    last.recording = std::move(bytes);
    last.settled = true;
    host->runs().last = std::move(last);
    host->runs().replayNext = true;
    host->startAt(scenes::GamePlay);

    Engine& e = host->engine();
    auto directors = e.findComponents<ReplayDirector>();
    if (directors.empty()) {
        err << "hangtime: " << what << " could not be set up for its replay\n";
        return 1;
    }
    ReplayDirector& director = *directors.front();
    std::optional<int> reached;
    director.onFinishReached = [&reached](int frame) { reached = frame; };
    const long long limit = static_cast<long long>(run.frameCount()) + 600;
    for (long long f = 0; f < limit && !reached && e.sceneName() == scenes::GamePlay; ++f) {
        e.frame(Engine::kFixedDeltaTime);
        if (director.atEnd() && !reached) break;
    }
    if (!reached) {
        err << "hangtime: the replay of " << what << " ended after "
            << formatRaceTime(static_cast<std::int32_t>(director.cursor()))
            << " without reaching the finish\n";
        return 1;
    }
    out << name << ": the replay reaches the finish at " << formatRaceTime(*reached) << " (" << *reached
        << " steps); " << storedSays << "\n";
    if (director.scoreStunts) out << name << ": stunts " << director.stunts().total() << "\n";
    if (*reached != stored) {
        err << "hangtime: the replay of " << what << " does not match its stored time\n";
        return 1;
    }
    return 0;
}

} // namespace

} // namespace ht
