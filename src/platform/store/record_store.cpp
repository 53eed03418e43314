/*
 * Keeps the fastest run for each mode, level and course hash, either in memory alone or in a save
 * file's SQLite table with a map in front of it. Opening the save-backed store settles the table's
 * layout and loads the valid rows into the map, which then answers lookups; recordings stay in the
 * table and are queried one at a time. An offered run is checked, merged into the map, then handed
 * to the save as a callback that writes it with the open batch. The map and the SQL upsert apply
 * the same merge rules, so a change to one needs the same change in the other.
 */
#include "platform/store/record_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "platform/core/printable.h"
#include "platform/store/sqlite_store.h"

namespace ht {

namespace {

// The column order matters: tableLayout compares the names in this order, and ALTER TABLE appends,
// so medal and stunt_best must come last for an upgraded table to match a fresh one. The primary
// key is also the conflict target that kOffer names.
constexpr const char* kCreateTable = R"sql(
CREATE TABLE IF NOT EXISTS records (
    mode       INTEGER NOT NULL,
    level      INTEGER NOT NULL,
    level_hash TEXT NOT NULL,
    steps      INTEGER NOT NULL,
    set_at     TEXT NOT NULL,
    recording  BLOB,
    medal      INTEGER NOT NULL DEFAULT 0,
    stunt_best INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (mode, level, level_hash)
) STRICT
)sql";

// Only a faster run replaces the stored time and recording; the medal and the stunt score each
// only rise. SQLite reports no change when nothing is better.
constexpr const char* kOffer =
    "INSERT INTO records (mode, level, level_hash, steps, set_at, recording, medal, stunt_best) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
    "ON CONFLICT (mode, level, level_hash) DO UPDATE SET "
    "steps = iif(excluded.steps < records.steps, excluded.steps, records.steps), "
    "set_at = iif(excluded.steps < records.steps, excluded.set_at, records.set_at), "
    "recording = iif(excluded.steps < records.steps, excluded.recording, records.recording), "
    "medal = max(records.medal, excluded.medal), stunt_best = max(records.stunt_best, excluded.stunt_best) "
    "WHERE excluded.steps < records.steps OR excluded.medal > records.medal "
    "OR excluded.stunt_best > records.stunt_best";

// The first layout's table gets the two later columns; both steps commit together.
constexpr const char* kAddLaterColumns =
    "SAVEPOINT records_layout; "
    "ALTER TABLE records ADD COLUMN medal INTEGER NOT NULL DEFAULT 0; "
    "ALTER TABLE records ADD COLUMN stunt_best INTEGER NOT NULL DEFAULT 0; "
    "RELEASE records_layout";

// readRow fetches these columns by position, so both selects must keep the same order; the
// first-layout one puts literal zeros in places 5 and 6. The recording is left out so that opening
// a save does not load the blobs.
constexpr const char* kSelectAll =
    "SELECT mode, level, level_hash, steps, set_at, medal, stunt_best FROM records";
// A first-layout table read as it is (a save opened only to be read is not changed).
constexpr const char* kSelectAllFirst = "SELECT mode, level, level_hash, steps, set_at, 0, 0 FROM records";
constexpr const char* kSelectRecording =
    "SELECT recording FROM records WHERE mode = ?1 AND level = ?2 AND level_hash = ?3";

// Owns one prepared statement for the length of a scope. A failed prepare leaves the pointer null,
// which the bool test reports and sqlite3_finalize accepts as a no-op. Copying is deleted because
// two owners would finalize the same statement twice.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return s != nullptr; }
};

// Reads a text column by its byte length, so embedded NUL bytes survive, and turns SQL NULL into
// an empty string. The text is fetched before the length because the fetch may convert the value
// and so change its size.
std::string columnText(sqlite3_stmt* s, int i) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

// Accepts lower-case digits only: "00ff00ff00ff00ff" passes, while the same mark in capitals does
// not. Keys are compared as plain text, so one spelling per hash keeps a course from having two
// records.
bool isHash(std::string_view h) {
    if (h.size() != 16) return false;
    for (char c : h)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The checks a record must pass to be believed; empty when it does.
std::string whatIsWrong(const BestRun& r) {
    if (r.mode != 0 && r.mode != 1)
        return "mode " + std::to_string(r.mode) + " is neither Ramps (0) nor Stunts (1)";
    if (r.level < 0 || r.level > 999) return "level " + std::to_string(r.level) + " is out of range";
    if (!isHash(r.levelHash))
        return "its course mark '" + printableText(r.levelHash) + "' is not 16 hex digits";
    // Zero is refused too, so a BestRun whose steps were left at their default cannot become an
    // unbeatable record.
    if (r.steps <= 0) return "its time of " + std::to_string(r.steps) + " steps is not a time";
    if (r.medal < 0 || r.medal > 3) return "its medal " + std::to_string(r.medal) + " is not 0 to 3";
    if (r.stuntBest < 0) return "its stunt score " + std::to_string(r.stuntBest) + " is negative";
    return {};
}

// One row of kSelectAll, read at the columns' full 64 bits so that no stored value wraps into
// another one; empty when it passes, else what is wrong, with the value as stored.
std::string readRow(sqlite3_stmt* s, BestRun& r) {
    const sqlite3_int64 mode = sqlite3_column_int64(s, 0);
    const sqlite3_int64 level = sqlite3_column_int64(s, 1);
    const sqlite3_int64 steps = sqlite3_column_int64(s, 3);
    // The range tests come before the casts to int. A stored mode of 4294967296 would otherwise
    // narrow to 0 and pass as a Ramps record.
    if (mode != 0 && mode != 1)
        return "mode " + std::to_string(mode) + " is neither Ramps (0) nor Stunts (1)";
    if (level < 0 || level > 999) return "level " + std::to_string(level) + " is out of range";
    if (steps <= 0 || steps > INT32_MAX)
        return "its time of " + std::to_string(steps) + " steps is not a time";
    r.mode = static_cast<int>(mode);
    r.level = static_cast<int>(level);
    r.steps = static_cast<std::int32_t>(steps);
    r.levelHash = columnText(s, 2);
    r.setAt = columnText(s, 4);
    const sqlite3_int64 medal = sqlite3_column_int64(s, 5);
    const sqlite3_int64 stunts = sqlite3_column_int64(s, 6);
    if (medal < 0 || medal > 3) return "its medal " + std::to_string(medal) + " is not 0 to 3";
    if (stunts < 0 || stunts > INT32_MAX)
        return "its stunt score " + std::to_string(stunts) + " is not a score";
    r.medal = static_cast<int>(medal);
    r.stuntBest = static_cast<std::int32_t>(stunts);
    // The numbers have been tested by now; this last call adds the check of the course hash, and
    // keeps a loaded row to the same rules as an offered one.
    return whatIsWrong(r);
}

// First lacks the medal and stunt columns and can be upgraded or read as it is; Unknown makes
// open() give up without touching the table.
enum class Layout { Unknown, First, Current };

// Identifies the table by its column names in order; types and constraints are not compared. An
// extra, missing or reordered column gives Unknown, and so does a query that cannot be prepared.
Layout tableLayout(sqlite3* db) {
    Stmt s(db, "SELECT name FROM pragma_table_info('records') ORDER BY cid");
    if (!s) return Layout::Unknown;
    std::vector<std::string> names;
    while (sqlite3_step(s.s) == SQLITE_ROW)
        names.push_back(columnText(s.s, 0));
    std::vector<std::string> first{"mode", "level", "level_hash", "steps", "set_at", "recording"};
    if (names == first) return Layout::First;
    first.insert(first.end(), {"medal", "stunt_best"});
    return names == first ? Layout::Current : Layout::Unknown;
}

} // namespace

// Zero padding gives fixed-width fields, so for four-digit years the strings sort in time order.
// Such a date takes 19 characters and the terminator, well within the buffer, and snprintf cuts
// off anything longer.
std::string recordDate(int year, int month, int day, int hour, int minute, int second) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return buf;
}

// ------------------------------------------------------------------ memory

std::vector<BestRun> MemoryRecordStore::all() const {
    std::vector<BestRun> out;
    // The map is sorted by its key tuple, which gives the order by mode, level and course that the
    // interface promises.
    for (const auto& [key, row] : rows_)
        out.push_back(row.run);
    return out;
}

std::optional<BestRun> MemoryRecordStore::best(int mode, int level, std::string_view levelHash) const {
    auto it = rows_.find(std::make_tuple(mode, level, std::string(levelHash)));
    if (it == rows_.end()) return std::nullopt;
    return it->second.run;
}

std::vector<std::uint8_t> MemoryRecordStore::recording(int mode, int level,
                                                       std::string_view levelHash) const {
    auto it = rows_.find(std::make_tuple(mode, level, std::string(levelHash)));
    return it == rows_.end() ? std::vector<std::uint8_t>{} : it->second.recording;
}

// Merges a run in three independent parts: time with recording, medal, and stunt score. The result
// speaks for the time alone, so it is false when a slower run raised just the medal or the stunt
// score.
bool MemoryRecordStore::offer(const BestRun& run, std::span<const std::uint8_t> recording) {
    if (!whatIsWrong(run).empty()) return false;
    Key key{run.mode, run.level, run.levelHash};
    auto it = rows_.find(key);
    if (it == rows_.end()) {
        rows_[key] = Row{run, {recording.begin(), recording.end()}};
        return true;
    }
    Row& row = it->second;
    // These two are raised before the time is compared, because the slower run returns just below.
    // An equal time also returns there, so the earlier run keeps its date and recording.
    row.run.medal = std::max(row.run.medal, run.medal);
    row.run.stuntBest = std::max(row.run.stuntBest, run.stuntBest);
    if (row.run.steps <= run.steps) return false;
    // The merged medal and score are saved across the overwrite. With 600 steps, medal 2 and score
    // 500 stored, an offer of 580 steps, medal 1 and score 300 leaves 580 steps, medal 2 and score
    // 500.
    const BestRun kept = row.run;
    row.run = run;
    row.run.medal = kept.medal;
    row.run.stuntBest = kept.stuntBest;
    row.recording.assign(recording.begin(), recording.end());
    return true;
}

// ------------------------------------------------------------------ save file

SqliteRecordStore::SqliteRecordStore(SqliteStore& save) : save_(save) {}

// Ends in one of three ways: null with `report` set, an empty store that will create its table
// later, or a store filled from the table. Rows that fail their checks do not stop the opening;
// they are listed in problems_.
std::unique_ptr<SqliteRecordStore> SqliteRecordStore::open(SqliteStore& save, std::string& report) {
    sqlite3* db = save.connection();
    const std::string where = "the records table of " + save.path().string();
    if (!db) {
        report = where + " cannot be used: the save is not open";
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<SqliteRecordStore> store(new SqliteRecordStore(save));
    Layout layout = Layout::Current;
    {
        Stmt exists(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'records'");
        const bool there =
            exists && sqlite3_step(exists.s) == SQLITE_ROW && sqlite3_column_int(exists.s, 0) > 0;
        layout = there ? tableLayout(db) : Layout::Current;
        if (layout == Layout::Unknown) {
            report =
                where + " has an unknown layout; it is left as it is and best times are not kept this run";
            return nullptr;
        }
        // A read-only save skips the upgrade and keeps Layout::First, which selects the query with
        // literal zeros further down.
        if (layout == Layout::First && !save.readOnly()) {
            if (sqlite3_exec(db, kAddLaterColumns, nullptr, nullptr, nullptr) != SQLITE_OK) {
                report = where + " cannot be given its medal and stunt columns (" + sqlite3_errmsg(db) +
                         "); it is left as it is and best times are not kept this run";
                // The error text is taken before this call, which would replace it. ROLLBACK TO
                // undoes the changes but leaves the savepoint open, so RELEASE is needed to end
                // it.
                sqlite3_exec(db, "ROLLBACK TO records_layout; RELEASE records_layout", nullptr, nullptr,
                             nullptr);
                return nullptr;
            }
            layout = Layout::Current;
        }
        // No table yet: no best times yet. It is made in the commit of the first record, so a
        // file that refuses it (a full disk, a failed sync) holds that commit back and retries
        // it like the progress, and a first start costs no commit of its own for it.
        if (!there) {
            store->needsTable_ = true;
            return store;
        }
    }
    Stmt all(db, layout == Layout::First ? kSelectAllFirst : kSelectAll);
    if (!all) {
        report = where + " cannot be read (" + std::string(sqlite3_errmsg(db)) + ")";
        return nullptr;
    }
    int rc;
    while ((rc = sqlite3_step(all.s)) == SQLITE_ROW) {
        BestRun r;
        if (std::string why = readRow(all.s, r); !why.empty()) {
            store->problems_.push_back(where + ": a record is skipped: " + why);
            continue;
        }
        // std::move is just a cast here, so the key copies the hash out of r before the assignment
        // moves r into the map.
        store->rows_[Key{r.mode, r.level, r.levelHash}] = std::move(r);
    }
    // The loop also ends on an error. The rows read so far are kept and the store is still
    // returned, with the early end noted as a problem.
    if (rc != SQLITE_DONE)
        store->problems_.push_back(where + " could not be read to the end: " + sqlite3_errmsg(db));
    return store;
}

std::vector<BestRun> SqliteRecordStore::all() const {
    std::vector<BestRun> out;
    for (const auto& [key, run] : rows_)
        out.push_back(run);
    return out;
}

std::optional<BestRun> SqliteRecordStore::best(int mode, int level, std::string_view levelHash) const {
    auto it = rows_.find(std::make_tuple(mode, level, std::string(levelHash)));
    if (it == rows_.end()) return std::nullopt;
    return it->second;
}

// Asks the map first, so an unknown record costs no query. A record that is in the map but has no
// row in the table gives an empty recording.
std::vector<std::uint8_t> SqliteRecordStore::recording(int mode, int level,
                                                       std::string_view levelHash) const {
    if (rows_.find(std::make_tuple(mode, level, std::string(levelHash))) == rows_.end()) return {};
    Stmt s(save_.connection(), kSelectRecording);
    if (!s) return {};
    sqlite3_bind_int(s.s, 1, mode);
    sqlite3_bind_int(s.s, 2, level);
    // The length is passed explicitly because a string_view need not end in NUL.
    sqlite3_bind_text(s.s, 3, levelHash.data(), static_cast<int>(levelHash.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s.s) != SQLITE_ROW) return {};
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s.s, 0));
    const int n = sqlite3_column_bytes(s.s, 0);
    // The blob belongs to the statement and goes when it is finalized, so the bytes are copied
    // out. A NULL blob gives a null pointer and becomes an empty vector.
    return p && n > 0 ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>{};
}

// Updates the map at once and leaves the table to the save's batch, so best() shows the new record
// before it is committed.
bool SqliteRecordStore::offer(const BestRun& run, std::span<const std::uint8_t> recording) {
    if (!whatIsWrong(run).empty()) return false;
    Key key{run.mode, run.level, run.levelHash};
    // Stays true when the key is new, so a first record counts as kept.
    bool faster = true;
    if (auto it = rows_.find(key); it != rows_.end()) {
        BestRun& row = it->second;
        faster = run.steps < row.steps;
        // The same condition as the WHERE clause of kOffer; a run that improves nothing returns
        // without queuing a write.
        const bool better = faster || run.medal > row.medal || run.stuntBest > row.stuntBest;
        if (!better) return false;
        if (faster) {
            row.steps = run.steps;
            row.setAt = run.setAt;
        }
        row.medal = std::max(row.medal, run.medal);
        row.stuntBest = std::max(row.stuntBest, run.stuntBest);
    } else {
        rows_[key] = run;
    }

    // Written with the save's open batch (the results payment), and held back with it when the
    // file refuses the commit. Only a refusal that may pass (a lock, a full disk, an I/O fault)
    // holds the batch back; any other failure of this row is reported and lets the rest land.
    std::vector<std::uint8_t> blob(recording.begin(), recording.end());
    // The write may run after this store has gone (the save retries it on closing): it carries
    // what it needs.
    std::string name = levelNames_
                           ? levelNames_(run.mode, run.level)
                           : "mode " + std::to_string(run.mode) + " level " + std::to_string(run.level + 1);
    if (save_.readOnly()) return faster; // kept for this run only, as asked of a read-only save
    // A local pointer lets the callback capture the save itself rather than `this`, which may be
    // gone when it runs.
    SqliteStore* save = &save_;
    // The callback's result steers the batch: false holds it back for a retry, true lets it
    // commit. A retry runs the callback again, so it leaves its captures unchanged.
    save_.writeWithBatch([run, blob = std::move(blob), where = save_.path().string(), name = std::move(name),
                          tell = onMessage_, create = needsTable_, save](sqlite3* db) {
        // The table the file refused at start is made in the commit of the first record.
        if (create) {
            const int made = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
            if (made != SQLITE_OK) return false;
        }
        Stmt s(db, kOffer);
        // A failed prepare takes its code from the connection, so it is sorted into passing or
        // lasting by the same test as a failed step.
        int rc = s ? SQLITE_OK : sqlite3_errcode(db);
        if (s) {
            sqlite3_bind_int(s.s, 1, run.mode);
            sqlite3_bind_int(s.s, 2, run.level);
            sqlite3_bind_text(s.s, 3, run.levelHash.data(), static_cast<int>(run.levelHash.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_int(s.s, 4, run.steps);
            sqlite3_bind_text(s.s, 5, run.setAt.data(), static_cast<int>(run.setAt.size()), SQLITE_TRANSIENT);
            // An empty recording is stored as NULL, which recording() reads back as empty.
            if (blob.empty())
                sqlite3_bind_null(s.s, 6);
            else
                sqlite3_bind_blob(s.s, 6, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(s.s, 7, run.medal);
            sqlite3_bind_int(s.s, 8, run.stuntBest);
            rc = sqlite3_step(s.s);
        }
        // An upsert whose WHERE clause rejects the update also ends in SQLITE_DONE, so it counts
        // as success.
        if (rc == SQLITE_DONE) return true;
        // Extended result codes carry the primary code in their low byte: SQLITE_IOERR_FSYNC is
        // 1034, or 4 * 256 + 10, and the mask leaves 10, which is SQLITE_IOERR.
        const int primary = rc & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_FULL ||
            primary == SQLITE_IOERR || primary == SQLITE_NOMEM)
            return false;
        const std::string line = "could not save the best time of " + name + " to " + where + " (" +
                                 sqlite3_errmsg(db) + "); it is kept for this run only";
        save->noteLost("the best time of " + name);
        if (tell)
            tell(line);
        else
            std::cerr << "hangtime: " << line << "\n";
        return true;
    });
    // Tells whether the time was accepted into the map; the write may still be waiting for its
    // batch.
    return faster;
}

} // namespace ht
