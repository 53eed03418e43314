#include "platform/store/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include <cmath>
#include <ctime>
#include <iostream>
#include <limits>
#include <system_error>
#include <utility>

namespace ht {

namespace detail {
void SqliteCloser::operator()(sqlite3* db) const noexcept {
    sqlite3_close_v2(db);
}
void StatementFinalizer::operator()(sqlite3_stmt* stmt) const noexcept {
    sqlite3_finalize(stmt);
}
LockFile::~LockFile() {
    if (fd_ >= 0) ::close(fd_); // closing the last descriptor releases the lock
}
} // namespace detail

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

struct Attempt {
    SqliteHandle db;    // set when the file is usable
    Statement upsert;   // prepared against db
    ValueTable table;   // the file's contents
    bool fileIsBad{};   // when db is empty: the file is at fault, not the surroundings
    std::string reason; // when db is empty: why
};

Attempt badFile(std::string reason) {
    Attempt a;
    a.fileIsBad = true;
    a.reason = oneLine(std::move(reason));
    return a;
}

Attempt cannotOpen(const fs::path& path, std::string reason) {
    Attempt a;
    fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    struct statvfs space {};
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        reason = "the folder " + dir.string() + " is not writable";
    else if (::statvfs(dir.c_str(), &space) == 0 && space.f_bavail == 0)
        reason += " (the disk holding it is full)";
    a.reason = oneLine(std::move(reason));
    return a;
}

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
    // A link to nothing yet: SQLite creates the file it points at.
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

// Everything about the surroundings that can be checked without touching anything: what lies
// at the path and beside it, and whether we may read and write there. Throws the refusal.
void checkSurroundings(const fs::path& path) {
    if (std::string kind = notARegularFile(path); !kind.empty())
        throw StoreError("the save " + path.string() + " is " + kind + ", not a save file; left it as it is");
    for (const char* c : kCompanions) {
        const fs::path companion = withSuffix(path, c);
        if (std::string kind = notARegularFile(companion); !kind.empty())
            throw StoreError("the save " + path.string() + " cannot be used: " + companion.string() + " is " +
                             kind + "; left both as they are");
    }
    std::error_code ec;
    if (fs::exists(path, ec) && ::access(path.c_str(), R_OK | W_OK) != 0) {
        const int error = errno;
        throw StoreError("cannot open the save " + path.string() + ": " +
                         (error == EROFS ? std::string("it is on a read-only file system")
                                         : "no permission to read and write it (" + errnoText(error) + ")") +
                         "; left it as it is");
    }
    const fs::path dir = folderOf(path);
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        const int error = errno;
        throw StoreError("cannot open the save " + path.string() + ": the folder " + dir.string() +
                         (error == EROFS ? " is on a read-only file system"
                                         : " is not writable (" + errnoText(error) + ")"));
    }
}

fs::path lockPathOf(const fs::path& path) {
    return withSuffix(path, ".lock");
}

// One game per save: an advisory lock on "<save>.lock", held for as long as the store is open.
// `created` tells whether the lock file was made here, so that a refused open can take it away
// again and leave the folder as it found it.
detail::LockFile takeLock(const fs::path& path, bool& created) {
    const fs::path lockPath = lockPathOf(path);
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(lockPath.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(lockPath.c_str(), kFlags);
    if (fd < 0)
        throw StoreError("cannot open the save " + path.string() + ": its lock file " + lockPath.string() +
                         " cannot be opened (" + errnoText(errno) + ")");
    detail::LockFile lock(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw StoreError("cannot open the save " + path.string() + ": its lock file " + lockPath.string() +
                         " is not a regular file");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK || error == EINTR)
            throw StoreError("the save " + path.string() + " is in use by another Hangtime");
        // A file system without advisory locks: play on unguarded rather than not at all.
    }
    return lock;
}

// The table's checks keep other kinds of values out, and the integrity check enforces them, so
// a row that is neither an int32 nor a float means the file is not what it claims to be.
void load(sqlite3* db, Attempt& a) {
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
            a.table.set(key, static_cast<std::int32_t>(asInt));
        else if (type == SQLITE_FLOAT)
            a.table.set(key, static_cast<float>(sqlite3_column_double(stmt.get(), 1)));
        else if (type == SQLITE_NULL)
            a.table.set(key, std::numeric_limits<float>::quiet_NaN());
        else
            throw SqlFailure{SQLITE_CORRUPT,
                             "entry \"" + std::string(key) + "\" holds neither an integer nor a float"};
    }
    if (rc != SQLITE_DONE) fail(db, rc);
}

// Opens the file at `path` if it is (or can become) a sound save. Reads everything it needs to
// judge the file before writing anything to it, so a rejected file is left as it was.
// The caller has made sure that whatever lies at `path` is a regular file we may read and write.
Attempt tryOpen(const fs::path& path) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    SqliteHandle db(raw); // SQLite hands out a handle even when opening fails
    if (rc != SQLITE_OK) return cannotOpen(path, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(db.get(), 1);
    // Closing the last connection checkpoints the WAL into the main file; a file we turn away
    // must not be written to, not even that way.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

    try {
        if (sqlite3_db_readonly(db.get(), "main") == 1)
            return cannotOpen(path, "it can only be opened read-only");
        // The first read of the file: one that is not a database fails here.
        std::int64_t objects = intValue(db.get(), "SELECT count(*) FROM sqlite_schema");
        std::vector<std::string> check = textColumn(db.get(), "PRAGMA integrity_check(1)");
        if (check.empty() || check.front() != "ok")
            return badFile("it failed the integrity check: " +
                           (check.empty() ? std::string("no answer") : check.front()));
        std::int64_t appId = intValue(db.get(), "PRAGMA application_id");
        std::int64_t version = intValue(db.get(), "PRAGMA user_version");
        const bool blank = objects == 0 && appId == 0 && version == 0;
        if (!blank) {
            // Sound files that are not ours to read: refused and left alone, never moved.
            if (appId != SqliteStore::kApplicationId)
                return cannotOpen(path, "it is not a Hangtime save but another program's database");
            if (version != SqliteStore::kSchemaVersion)
                return cannotOpen(path, "it has save format " + std::to_string(version) +
                                            ", this build reads format " +
                                            std::to_string(SqliteStore::kSchemaVersion));
            if (!hasExpectedColumns(db.get())) return badFile("its progress table has an unknown layout");
        }

        // The file is ours (or empty): from here on it may be written.
        std::vector<std::string> mode = textColumn(db.get(), "PRAGMA journal_mode = WAL");
        if (mode.empty() || mode.front() != "wal")
            return cannotOpen(path, "the write-ahead log could not be set up");
        run(db.get(), "PRAGMA synchronous = FULL");
        if (blank) {
            run(db.get(), "BEGIN IMMEDIATE");
            run(db.get(), kCreateSchema);
            run(db.get(), ("PRAGMA application_id = " + std::to_string(SqliteStore::kApplicationId)).c_str());
            run(db.get(), ("PRAGMA user_version = " + std::to_string(SqliteStore::kSchemaVersion)).c_str());
            run(db.get(), "COMMIT");
        }

        Attempt a;
        load(db.get(), a);
        a.upsert = prepare(db.get(), kUpsert, SQLITE_PREPARE_PERSISTENT);
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        a.db = std::move(db);
        return a;
    } catch (const SqlFailure& f) {
        if (isFileFault(f.code)) return badFile(f.message);
        return cannotOpen(path, f.message);
    }
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
    return buf;
}

// Renames the bad file and its companions to "<name>.corrupt-<time>" (with "-2", "-3" ... when
// that name is taken). The companions keep SQLite's naming, so the old file still opens with
// its log. Returns the new name of the file.
fs::path moveAside(const fs::path& path, const std::string& reason) {
    const std::string stamp = utcStamp();
    fs::path target;
    for (int n = 1;; ++n) {
        target = withSuffix(path, ".corrupt-" + stamp + (n > 1 ? "-" + std::to_string(n) : ""));
        bool taken = fs::exists(fs::symlink_status(target));
        for (const char* c : kCompanions)
            taken = taken || fs::exists(fs::symlink_status(withSuffix(target, c)));
        if (!taken) break;
    }
    auto cannotMove = [&](const fs::path& from, const std::error_code& ec) {
        return StoreError("save file " + path.string() + " could not be used (" + reason + ") and " +
                          from.string() + " could not be moved aside: " + ec.message());
    };
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) throw cannotMove(path, ec);
    // A log left behind would be replayed into the fresh save, so failing to move one is fatal.
    for (const char* c : kCompanions) {
        fs::path from = withSuffix(path, c);
        if (!fs::exists(fs::symlink_status(from))) continue;
        fs::rename(from, withSuffix(target, c), ec);
        if (ec) throw cannotMove(from, ec);
    }
    return target;
}

} // namespace

SqliteStore::OpenResult SqliteStore::open(const std::filesystem::path& path) {
    if (path.empty()) throw StoreError("no save file path given");
    if (path.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (ec)
            throw StoreError("cannot create the save folder " + path.parent_path().string() + ": " +
                             ec.message());
    }

    checkSurroundings(path);
    bool createdLock = false;
    detail::LockFile lock = takeLock(path, createdLock);
    try {
        // Another game may have changed the file between the checks and the lock.
        checkSurroundings(path);
        return openLocked(path, lock);
    } catch (...) {
        std::error_code ec;
        if (createdLock) fs::remove(lockPathOf(path), ec); // still ours: the lock is held until here
        throw;
    }
}

SqliteStore::OpenResult SqliteStore::openLocked(const std::filesystem::path& path, detail::LockFile& lock) {
    Attempt first = tryOpen(path);
    OpenResult result;
    if (first.db) {
        result.store.reset(new SqliteStore(path, std::move(lock), std::move(first.table), std::move(first.db),
                                           std::move(first.upsert)));
        return result;
    }
    if (!first.fileIsBad)
        throw StoreError("cannot open the save " + path.string() + ": " + first.reason +
                         "; left it as it is");

    fs::path aside = moveAside(path, first.reason);
    Attempt fresh = tryOpen(path);
    if (!fresh.db)
        throw StoreError("save file " + path.string() + " could not be used (" + first.reason +
                         ") and was moved to " + aside.string() +
                         ", but a fresh save could not be created: " + fresh.reason);
    result.report = "save file " + path.string() + " could not be used (" + first.reason + "); moved it to " +
                    aside.string() + " and started a fresh save";
    result.store.reset(new SqliteStore(path, std::move(lock), std::move(fresh.table), std::move(fresh.db),
                                       std::move(fresh.upsert)));
    return result;
}

SqliteStore::SqliteStore(std::filesystem::path path, detail::LockFile lock, ValueTable table,
                         detail::SqliteHandle db, detail::Statement upsert)
    : path_(std::move(path)), lock_(std::move(lock)), table_(std::move(table)), db_(std::move(db)),
      upsert_(std::move(upsert)) {}

SqliteStore::~SqliteStore() {
    if (batchDepth_ > 0) {
        batchDepth_ = 1;
        endBatch();
    }
    if (unsavedCount() > 0 && !flushUnsaved() && !finished_)
        message("could not save " + std::to_string(unsavedCount()) + " changed entries to " + path_.string() +
                " before closing: " + lastError_);
}

std::optional<std::string> SqliteStore::finish() {
    finished_ = true;
    if (batchDepth_ > 0) {
        batchDepth_ = 1;
        endBatch();
    }
    if (unsavedCount() == 0 || flushUnsaved()) return std::nullopt;
    return "could not save " + std::to_string(unsavedCount()) + " changed entries to " + path_.string() +
           " (" + lastError_ + "); the progress they hold is lost";
}

void SqliteStore::setInt(std::string_view key, std::int32_t value) {
    table_.set(key, value);
    persist(key);
}

void SqliteStore::setFloat(std::string_view key, float value) {
    table_.set(key, value);
    persist(key);
}

// The memory copy already holds the new value, so the rest of the run sees it whatever the
// file says. Each statement outside BEGIN/COMMIT is its own transaction: when step() returns
// DONE the row is committed and, with synchronous=FULL, synced.
void SqliteStore::persist(std::string_view key) {
    if (batchDepth_ > 0) {
        if (staged_.find(key) == staged_.end()) staged_.emplace(key);
        return;
    }
    if (unsavedCount() == 0) {
        if (writeRow(key)) return;
        unsaved_.emplace(key);
        message("could not save \"" + std::string(key) + "\" to " + path_.string() + " (" + lastError_ +
                "); keeping it in memory and trying again with the next write");
        return;
    }
    if (unsaved_.find(key) == unsaved_.end()) unsaved_.emplace(key);
    const std::size_t pending = unsavedCount();
    if (flushUnsaved())
        message("saving to " + path_.string() + " works again; " + std::to_string(pending) +
                " held-back entries are saved");
}

bool SqliteStore::writeRow(std::string_view key) {
    const StoredValue* value = table_.find(key);
    if (!value) return true;
    sqlite3_stmt* stmt = upsert_.get();
    sqlite3_bind_text(stmt, 1, key.data() ? key.data() : "", static_cast<int>(key.size()), SQLITE_STATIC);
    if (const auto* i = std::get_if<std::int32_t>(value))
        sqlite3_bind_int(stmt, 2, *i);
    else if (float f = std::get<float>(*value); std::isnan(f))
        sqlite3_bind_null(stmt, 2);
    else
        sqlite3_bind_double(stmt, 2, static_cast<double>(f));
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) lastError_ = sqlite3_errmsg(db_.get());
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
}

void SqliteStore::beginBatch() {
    if (batchDepth_++ > 0) return;
    batchTransaction_ = exec("BEGIN IMMEDIATE");
}

void SqliteStore::endBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    const bool wasFailing = unsavedCount() > 0;
    const bool hadTransaction = std::exchange(batchTransaction_, false);
    unsaved_.insert(staged_.begin(), staged_.end());
    staged_.clear();
    for (auto& w : batchWrites_)
        heldWrites_.push_back(std::move(w));
    batchWrites_.clear();
    const std::size_t pending = unsavedCount();
    if (!hadTransaction && pending == 0) return;
    const bool ok = hadTransaction ? commitUnsaved() : flushUnsaved();
    if (ok && wasFailing)
        message("saving to " + path_.string() + " works again; " + std::to_string(pending) +
                " held-back entries are saved");
    else if (!ok && !wasFailing)
        message("could not save " + std::to_string(pending) + " changed entries to " + path_.string() + " (" +
                lastError_ + "); keeping them in memory and trying again with the next write");
}

// Writes every held-back entry in one transaction.
bool SqliteStore::flushUnsaved() {
    return exec("BEGIN IMMEDIATE") && commitUnsaved();
}

// Inside an open transaction: writes every held-back entry and commits. On failure the
// transaction is rolled back and the entries stay held back.
void SqliteStore::writeWithBatch(std::function<bool(sqlite3*)> write) {
    beginBatch();
    batchWrites_.push_back(std::move(write));
    endBatch();
}

bool SqliteStore::commitUnsaved() {
    bool ok = true;
    for (auto it = unsaved_.begin(); ok && it != unsaved_.end(); ++it)
        ok = writeRow(*it);
    for (auto it = heldWrites_.begin(); ok && it != heldWrites_.end(); ++it)
        if (!(ok = (*it)(db_.get()))) lastError_ = sqlite3_errmsg(db_.get());
    ok = ok && exec("COMMIT");
    if (!ok) {
        // Some errors end the transaction on their own; only roll back one that is still open.
        if (!sqlite3_get_autocommit(db_.get())) {
            const std::string error = lastError_;
            (void)exec("ROLLBACK");
            lastError_ = error;
        }
        return false;
    }
    unsaved_.clear();
    heldWrites_.clear();
    return true;
}

bool SqliteStore::exec(const char* sql) {
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    lastError_ = sqlite3_errmsg(db_.get());
    return false;
}

void SqliteStore::message(const std::string& line) const {
    if (onMessage_)
        onMessage_(line);
    else
        std::cerr << line << '\n';
}

} // namespace ht
