// Opening the save: judging what lies at the path without writing anything, then the
// read-write or read-only connection, a damaged file moved aside, damaged best times taken out.
#include "platform/store/sqlite_store.h"

#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/core/printable.h"
#include "platform/store/save_file.h"

namespace ht {

namespace {

namespace fs = std::filesystem;
using detail::SqliteHandle;
using detail::Statement;

// Short enough not to stall a frame badly, long enough to ride out a checkpoint of a tool that
// has the file open for reading.
constexpr int kBusyTimeoutMs = 50;

constexpr const char* kCreateSchema = R"sql(
CREATE TABLE progress (
    key   TEXT PRIMARY KEY NOT NULL,
    -- An integer, a real, or NULL for a float NaN: SQLite stores a bound NaN as NULL.
    value ANY,
    CHECK (typeof(value) IN ('integer', 'real', 'null')),
    CHECK (typeof(value) <> 'integer' OR value BETWEEN -2147483648 AND 2147483647)
) STRICT, WITHOUT ROWID
)sql";

constexpr const char* kUpsert = "INSERT INTO progress (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO "
                                "UPDATE SET value = excluded.value";

// An SQLite call failed; carries the result code so the caller can tell a bad file from a bad
// environment.
struct SqlFailure {
    int code;
    std::string message;
};

[[noreturn]] void fail(sqlite3* db, int rc) {
    throw SqlFailure{rc, sqlite3_errmsg(db)};
}

Statement prepare(sqlite3* db, const char* sql, unsigned flags = 0) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v3(db, sql, -1, flags, &raw, nullptr);
    Statement stmt(raw);
    if (rc != SQLITE_OK) fail(db, rc);
    return stmt;
}

void run(sqlite3* db, const char* sql) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(db, rc);
}

// The first column of every row of `sql`, as text.
std::vector<std::string> textColumn(sqlite3* db, const char* sql) {
    Statement stmt = prepare(db, sql);
    std::vector<std::string> out;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        out.emplace_back(text ? text : "");
    }
    if (rc != SQLITE_DONE) fail(db, rc);
    return out;
}

std::int64_t intValue(sqlite3* db, const char* sql) {
    Statement stmt = prepare(db, sql);
    int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) fail(db, rc == SQLITE_DONE ? SQLITE_ERROR : rc);
    return sqlite3_column_int64(stmt.get(), 0);
}

// Faults that say the file's contents are not a sound database. Everything else (I/O errors,
// a full disk, a folder we may not write) is about the surroundings, and moving the file aside
// would not help and might hide a good save from the player.
bool isFileFault(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

bool hasExpectedColumns(sqlite3* db) {
    Statement stmt = prepare(db, "SELECT name, pk FROM pragma_table_info('progress') ORDER BY cid");
    std::vector<std::pair<std::string, int>> columns;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        columns.emplace_back(name ? name : "", sqlite3_column_int(stmt.get(), 1));
    }
    if (rc != SQLITE_DONE) fail(db, rc);
    return columns == std::vector<std::pair<std::string, int>>{{"key", 1}, {"value", 0}};
}

// Reasons end up in a single report line; SQLite's own texts may span several.
std::string oneLine(std::string text) {
    const std::string banner = "*** in database main ***";
    if (text.rfind(banner, 0) == 0) text.erase(0, banner.size());
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

fs::path withSuffix(const fs::path& p, const std::string& suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

// SQLite's companion files, named after the database file.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

fs::path folderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// What lies at `p` when it is neither absent nor a regular file (or a link to one), for the line
// that refuses it; empty otherwise.
std::string notARegularFile(const fs::path& p) {
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(p, ec);
    if (ec || !fs::exists(link)) return {};
    const fs::file_status target = fs::status(p, ec);
    // A link to nothing yet: the file it points at is made.
    if (ec || !fs::exists(target) || fs::is_regular_file(target)) return {};
    std::string kind;
    switch (target.type()) {
    case fs::file_type::directory:
        kind = "a directory";
        break;
    case fs::file_type::fifo:
        kind = "a named pipe";
        break;
    case fs::file_type::socket:
        kind = "a socket";
        break;
    case fs::file_type::character:
        kind = "a character device";
        break;
    case fs::file_type::block:
        kind = "a block device";
        break;
    default:
        kind = "not a regular file";
        break;
    }
    return fs::is_symlink(link) ? "a symbolic link to " + kind : kind;
}

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// What lies at the path and beside the file it names, checked without touching anything.
// `forWriting` also asks that we may read and write there. Throws the refusal.
void checkSurroundings(const fs::path& path, const fs::path& file, bool forWriting) {
    if (std::string kind = notARegularFile(path); !kind.empty())
        throw StoreError("the save " + path.string() + " is " + kind + ", not a save file; left it as it is");
    for (const char* c : kCompanions) {
        const fs::path companion = withSuffix(file, c);
        if (std::string kind = notARegularFile(companion); !kind.empty())
            throw StoreError("the save " + path.string() + " cannot be used: " + companion.string() + " is " +
                             kind + "; left both as they are");
    }
    if (!forWriting) return;
    std::error_code ec;
    if (fs::exists(file, ec) && ::access(file.c_str(), R_OK | W_OK) != 0) {
        const int error = errno;
        throw StoreError("cannot open the save " + path.string() + ": " +
                         (error == EROFS ? std::string("it is on a read-only file system")
                                         : "no permission to read and write it (" + errnoText(error) + ")") +
                         "; left it as it is");
    }
    const fs::path dir = folderOf(file);
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        const int error = errno;
        throw StoreError("cannot open the save " + path.string() + ": the folder " + dir.string() +
                         (error == EROFS ? " is on a read-only file system"
                                         : " is not writable (" + errnoText(error) + ")"));
    }
}

// The table's checks keep other kinds of values out, and the integrity check enforces them, so
// a row that is neither an int32 nor a float means the file is not what it claims to be.
void load(sqlite3* db, ValueTable& table) {
    Statement stmt = prepare(db, "SELECT key, value FROM progress");
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        std::string_view key(keyText ? keyText : "",
                             static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), 0)));
        const int type = sqlite3_column_type(stmt.get(), 1);
        const std::int64_t asInt = sqlite3_column_int64(stmt.get(), 1);
        if (type == SQLITE_INTEGER && asInt >= std::numeric_limits<std::int32_t>::min() &&
            asInt <= std::numeric_limits<std::int32_t>::max())
            table.set(key, static_cast<std::int32_t>(asInt));
        else if (type == SQLITE_FLOAT)
            table.set(key, static_cast<float>(sqlite3_column_double(stmt.get(), 1)));
        else if (type == SQLITE_NULL)
            table.set(key, std::numeric_limits<float>::quiet_NaN());
        else
            throw SqlFailure{SQLITE_CORRUPT,
                             "entry \"" + printableText(key) + "\" holds neither an integer nor a float"};
    }
    if (rc != SQLITE_DONE) fail(db, rc);
}

// What a look at the file (without writing anything, not even a log) says of it.
enum class Verdict {
    Sound,          // our save
    Blank,          // an empty database or file: a save can be made in it
    RecordsDamaged, // our save whose progress reads fine, while something else in it is damaged
    Damaged,        // not a sound database
    NotOurs,        // a sound database of another program or save format, or a stray log
    Cannot,         // the surroundings keep it from being read
    HotJournal,     // a write was cut off and its journal must be rolled back before reading
};

struct Judgement {
    Verdict verdict = Verdict::Cannot;
    std::string reason;
    SqliteHandle db;  // the read-only connection it was judged on (Sound and Blank)
    ValueTable table; // the progress it holds (Sound)
};

bool anyCompanion(const fs::path& file) {
    for (const char* c : kCompanions)
        if (savefile::present(withSuffix(file, c))) return true;
    return false;
}

// Reads the file through a read-only connection, making nothing beside it. With no log or
// journal beside it (the usual state after a game closed), or with `mainOnly`, the file is
// opened as immutable. A log without its -shm index is read with the index in memory
// (exclusive locking mode, through the VFS without file locks, since a read-only descriptor
// cannot hold the exclusive lock), so no -shm appears; with both there (a game has the file
// open, or one was killed) the log is read as SQLite always reads it, which may update the
// -shm index (it holds no data of its own). A read-only connection never rolls a
// hot journal back: it answers SQLITE_READONLY_ROLLBACK instead (see judgeForOpen).
Judgement judge(const fs::path& file, bool mainOnly = false) {
    Judgement j;
    const bool immutable = mainOnly || !anyCompanion(file);
    // (A build of SQLite without that VFS reads the log the usual way.)
    const bool heapIndex = !immutable && sqlite3_vfs_find("unix-none") &&
                           savefile::present(withSuffix(file, "-wal")) &&
                           !savefile::present(withSuffix(file, "-shm"));
    sqlite3* raw = nullptr;
    const std::string uri = savefile::uriOf(file, immutable   ? "mode=ro&immutable=1"
                                                  : heapIndex ? "mode=ro&vfs=unix-none"
                                                              : "mode=ro");
    const int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    SqliteHandle db(raw);
    if (rc != SQLITE_OK) {
        j.reason = oneLine(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return j;
    }
    if (heapIndex) sqlite3_exec(db.get(), "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    try {
        // The first read of the file: one that is not a database fails here.
        const std::int64_t objects = intValue(db.get(), "SELECT count(*) FROM sqlite_schema");
        const std::int64_t appId = intValue(db.get(), "PRAGMA application_id");
        const std::int64_t version = intValue(db.get(), "PRAGMA user_version");
        const bool blank = objects == 0 && appId == 0 && version == 0;
        // Sound files that are not ours to read are refused before anything else is judged,
        // so another program's file is never taken for a damaged save of ours.
        if (!blank && appId != SqliteStore::kApplicationId) {
            j.verdict = Verdict::NotOurs;
            j.reason = "it is not a Hangtime save but another program's database";
            return j;
        }
        if (!blank && version != SqliteStore::kSchemaVersion) {
            j.verdict = Verdict::NotOurs;
            j.reason = "it has save format " + std::to_string(version) + ", this build reads format " +
                       std::to_string(SqliteStore::kSchemaVersion);
            return j;
        }
        std::vector<std::string> check = textColumn(db.get(), "PRAGMA integrity_check(1)");
        if (check.empty() || check.front() != "ok") {
            j.reason = oneLine("it failed the integrity check: " +
                               (check.empty() ? std::string("no answer") : check.front()));
            j.verdict = Verdict::Damaged;
            // Damage outside the progress table (the best times' pages) costs only those.
            if (!blank && hasExpectedColumns(db.get())) {
                std::vector<std::string> progress =
                    textColumn(db.get(), "PRAGMA integrity_check('progress')");
                ValueTable table;
                if (!progress.empty() && progress.front() == "ok") {
                    load(db.get(), table);
                    j.verdict = Verdict::RecordsDamaged;
                }
            }
            return j;
        }
        if (!blank && !hasExpectedColumns(db.get())) {
            j.verdict = Verdict::Damaged;
            j.reason = "its progress table has an unknown layout";
            return j;
        }
        // A read-only connection's integrity check leaves out the table's own checks: the rows
        // are checked as they are read.
        if (!blank) load(db.get(), j.table);
        j.verdict = blank ? Verdict::Blank : Verdict::Sound;
        j.db = std::move(db);
        return j;
    } catch (const SqlFailure& f) {
        j.verdict = isFileFault(f.code) ? Verdict::Damaged : Verdict::Cannot;
        if (f.code == SQLITE_READONLY_ROLLBACK) j.verdict = Verdict::HotJournal;
        j.reason = oneLine(f.message);
        return j;
    }
}

// Judges the file, telling a stray log apart: a -wal of another database beside a save of
// ours makes the pair read as another program's file while the save alone is ours.
Judgement judgeWithLog(const fs::path& file) {
    Judgement j = judge(file);
    const fs::path wal = withSuffix(file, "-wal");
    if (j.verdict == Verdict::NotOurs && savefile::present(wal)) {
        const Judgement alone = judge(file, true);
        if (alone.verdict == Verdict::Sound) {
            j.reason = "the log " + wal.string() + " beside it belongs to another database";
            j.db.reset();
        }
    }
    return j;
}

// For a game's open: a hot journal beside the file is rolled back (by a read-write connection's
// first read) only when the file without it is not another program's; then it is judged again.
Judgement judgeForOpen(const fs::path& file) {
    Judgement j = judgeWithLog(file);
    if (j.verdict != Verdict::HotJournal) return j;
    Judgement alone = judge(file, true);
    if (alone.verdict == Verdict::NotOurs) return alone;
    {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        SqliteHandle db(raw);
        sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
        sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    }
    j = judgeWithLog(file);
    if (j.verdict == Verdict::HotJournal) j.verdict = Verdict::Cannot;
    return j;
}

// The read-write connection to a file judged Sound or Blank: the log set up, a blank file
// given the progress schema, the entries read.
struct Writable {
    SqliteHandle db;
    Statement upsert;
    ValueTable table;
    bool fileIsBad = false;
    std::string reason; // when db is empty
};

Writable cannotOpen(const fs::path& file, std::string reason) {
    Writable w;
    const fs::path dir = folderOf(file);
    struct statvfs space {};
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        reason = "the folder " + dir.string() + " is not writable";
    else if (::statvfs(dir.c_str(), &space) == 0 && space.f_bavail == 0)
        reason += " (the disk holding it is full)";
    w.reason = oneLine(std::move(reason));
    return w;
}

Writable openWritable(const fs::path& file, bool blank) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    SqliteHandle db(raw);
    if (rc != SQLITE_OK) return cannotOpen(file, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    try {
        if (sqlite3_db_readonly(db.get(), "main") == 1)
            return cannotOpen(file, "it can only be opened read-only");
        std::vector<std::string> mode = textColumn(db.get(), "PRAGMA journal_mode = WAL");
        if (mode.empty() || mode.front() != "wal")
            return cannotOpen(file, "the write-ahead log could not be set up");
        run(db.get(), "PRAGMA synchronous = FULL");
        if (blank && intValue(db.get(), "SELECT count(*) FROM sqlite_schema") == 0) {
            run(db.get(), "BEGIN IMMEDIATE");
            run(db.get(), kCreateSchema);
            run(db.get(), ("PRAGMA application_id = " + std::to_string(SqliteStore::kApplicationId)).c_str());
            run(db.get(), ("PRAGMA user_version = " + std::to_string(SqliteStore::kSchemaVersion)).c_str());
            run(db.get(), "COMMIT");
        }
        Writable w;
        load(db.get(), w.table);
        w.upsert = prepare(db.get(), kUpsert, SQLITE_PREPARE_PERSISTENT);
        w.db = std::move(db);
        return w;
    } catch (const SqlFailure& f) {
        if (sqlite3_get_autocommit(db.get()) == 0)
            sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        if (!isFileFault(f.code)) return cannotOpen(file, f.message);
        Writable w;
        w.fileIsBad = true;
        w.reason = oneLine(f.message);
        return w;
    }
}

// Takes the damaged best times out of a save whose progress reads fine: their schema entries
// go (one commit), then the file is rebuilt from what is left (another); a game killed in
// between finds the same state again next time. False with `why` set when it cannot be done.
bool dropRecords(const fs::path& file, std::string& why) {
    for (const char* step : {"drop", "vacuum"}) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        SqliteHandle db(raw);
        if (rc != SQLITE_OK) {
            why = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
            return false;
        }
        sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
        const char* sql = std::string_view(step) == "drop"
                              ? "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; BEGIN IMMEDIATE; "
                                "PRAGMA writable_schema = ON; DELETE FROM sqlite_schema WHERE tbl_name <> "
                                "'progress'; PRAGMA writable_schema = OFF; COMMIT"
                              : "PRAGMA synchronous = FULL; VACUUM";
        if (sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            why = oneLine(sqlite3_errmsg(db.get()));
            return false;
        }
    }
    return true;
}

// Renames the bad file and its companions to `target` (and target-wal ...). The companions
// keep SQLite's naming, so the old file still opens with its log.
void moveAside(const fs::path& path, const fs::path& file, const fs::path& target,
               const std::string& reason) {
    auto cannotMove = [&](const fs::path& from, const std::error_code& ec) {
        return StoreError("save file " + path.string() + " could not be used (" + reason + ") and " +
                          from.string() + " could not be moved aside: " + ec.message());
    };
    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec) throw cannotMove(file, ec);
    // A log left behind would be replayed into the fresh save, so failing to move one is fatal.
    for (const char* c : kCompanions) {
        fs::path from = withSuffix(file, c);
        if (!savefile::present(from)) continue;
        fs::rename(from, withSuffix(target, c), ec);
        if (ec) throw cannotMove(from, ec);
    }
}

// Undoes what a refused open made: the save file it created for its lock, companions that were
// not there before, and folders it made on the way.
struct Made {
    fs::path file;
    bool companions[3] = {};
    std::vector<fs::path> folders; // innermost first

    void note(const fs::path& f) {
        file = f;
        for (int i = 0; i < 3; ++i)
            companions[i] = savefile::present(withSuffix(f, kCompanions[i]));
    }
    void undo(bool fileWasMade) const {
        std::error_code ec;
        if (!fileWasMade) return;
        if (!file.empty()) {
            for (int i = 0; i < 3; ++i)
                if (!companions[i]) fs::remove(withSuffix(file, kCompanions[i]), ec);
            fs::remove(file, ec);
        }
        for (const fs::path& f : folders)
            fs::remove(f, ec); // only while empty
    }
};

} // namespace

SqliteStore::OpenResult SqliteStore::open(const std::filesystem::path& path) {
    if (path.empty()) throw StoreError("no save file path given");
    Made made;
    if (path.has_parent_path()) {
        for (fs::path p = path.parent_path(); !p.empty() && !savefile::present(p); p = p.parent_path()) {
            made.folders.push_back(p);
            if (p == p.parent_path()) break;
        }
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (ec) {
            made.undo(true);
            throw StoreError("cannot create the save folder " + path.parent_path().string() + ": " +
                             ec.message());
        }
    }
    const fs::path file = savefile::resolve(path);
    try {
        checkSurroundings(path, file, true);
    } catch (...) {
        made.undo(true);
        throw;
    }
    made.note(file);
    savefile::Lock lock = savefile::Lock::take(file, path.string());
    try {
        // Another game may have changed things between the checks and the lock.
        checkSurroundings(path, file, true);
        return openLocked(path, file, std::move(lock));
    } catch (...) {
        made.undo(lock.held() && lock.createdFile());
        throw;
    }
}

SqliteStore::OpenResult SqliteStore::openLocked(const fs::path& path, const fs::path& file,
                                                savefile::Lock&& lock) {
    Judgement first = judgeForOpen(file);
    first.db.reset();
    std::string reason = first.reason;
    bool bad = first.verdict == Verdict::Damaged;
    OpenResult result;
    if (first.verdict == Verdict::RecordsDamaged) {
        const fs::path copy = savefile::asideName(file);
        std::string why;
        if (savefile::copyAside(file, copy, why) && dropRecords(file, why)) {
            Writable w = openWritable(file, false);
            if (w.db) {
                result.report = "the best times in the save " + path.string() + " were damaged (" + reason +
                                "), so they are reset; the coins, cars and levels are kept, and a copy of "
                                "the file as it was is at " +
                                copy.string();
                result.store.reset(new SqliteStore(path, std::move(lock), std::move(w.table), std::move(w.db),
                                                   std::move(w.upsert)));
                result.store->startCheckpoints();
                return result;
            }
            why = w.reason;
        }
        throw StoreError("the best times in the save " + path.string() + " are damaged (" + reason +
                         ") and could not be taken out: " + oneLine(why) + "; left it as it is");
    }
    if (first.verdict == Verdict::Sound || first.verdict == Verdict::Blank) {
        Writable w = openWritable(file, first.verdict == Verdict::Blank);
        if (w.db) {
            result.store.reset(new SqliteStore(path, std::move(lock), std::move(w.table), std::move(w.db),
                                               std::move(w.upsert)));
            result.store->startCheckpoints();
            return result;
        }
        if (!w.fileIsBad)
            throw StoreError("cannot open the save " + path.string() + ": " + w.reason +
                             "; left it as it is");
        bad = true;
        reason = w.reason;
    }
    if (!bad)
        throw StoreError("cannot open the save " + path.string() + ": " + reason + "; left it as it is");

    const fs::path aside = savefile::asideName(file);
    moveAside(path, file, aside, reason);
    // The fresh file gets a lock of its own before the old one's is let go. When no fresh save
    // can be made there (a full disk), the old file goes back to its name: nothing is changed.
    auto putBack = [&](const std::string& why) {
        std::error_code ec;
        for (const char* c : kCompanions)
            fs::remove(withSuffix(file, c), ec);
        fs::remove(file, ec);
        bool back = true;
        for (const char* c : kCompanions)
            if (savefile::present(withSuffix(aside, c))) {
                fs::rename(withSuffix(aside, c), withSuffix(file, c), ec);
                back = back && !ec;
            }
        fs::rename(aside, file, ec);
        back = back && !ec;
        return StoreError("save file " + path.string() + " could not be used (" + reason +
                          ") and no fresh save can be made there (" + oneLine(why) + "); " +
                          (back ? "left it as it is" : "it is at " + aside.string()));
    };
    savefile::Lock fresh;
    try {
        fresh = savefile::Lock::take(file, path.string());
    } catch (const StoreError& e) {
        throw putBack(e.what());
    }
    Writable w = openWritable(file, true);
    if (!w.db) {
        throw putBack(w.reason.empty() ? std::string("it cannot be written") : w.reason);
    }
    lock = std::move(fresh);
    result.report = "save file " + path.string() + " could not be used (" + reason + "); moved it to " +
                    aside.string() + " and started a fresh save";
    result.store.reset(
        new SqliteStore(path, std::move(lock), std::move(w.table), std::move(w.db), std::move(w.upsert)));
    result.store->startCheckpoints();
    return result;
}

std::unique_ptr<SqliteStore> SqliteStore::openReadOnly(const std::filesystem::path& path) {
    if (path.empty()) throw StoreError("no save file path given");
    if (!savefile::present(path)) throw StoreError("there is no save at " + path.string());
    const fs::path file = savefile::resolve(path);
    if (!savefile::present(file))
        throw StoreError("the save " + path.string() + " is a symbolic link to nothing; left it as it is");
    checkSurroundings(path, file, false);
    if (savefile::present(withSuffix(file, "-journal")))
        throw StoreError("cannot read the save " + path.string() + ": a write to it (" + file.string() +
                         "-journal) was cut off; starting the game once finishes it; left it as it is");
    Judgement j = judgeWithLog(file);
    if (j.verdict != Verdict::Sound && j.verdict != Verdict::Blank) {
        const char* what =
            j.verdict == Verdict::Damaged || j.verdict == Verdict::RecordsDamaged ? "it is damaged: " : "";
        throw StoreError("cannot read the save " + path.string() + ": " + what + j.reason +
                         "; left it as it is");
    }
    std::unique_ptr<SqliteStore> store(
        new SqliteStore(path, savefile::Lock(), std::move(j.table), std::move(j.db), detail::Statement()));
    store->readOnly_ = true;
    return store;
}

} // namespace ht
