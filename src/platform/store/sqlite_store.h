#pragma once
// The player's save: one SQLite file. Reads are answered from a copy in memory, loaded when the
// file is opened; every write goes to the file and is committed before the call returns, or,
// inside a batch, with the batch's other writes when the outermost endBatch returns.
//
// Durability: the file runs in WAL mode with synchronous=FULL, so each commit syncs the WAL to
// the disk. A write whose call (or batch) has returned survives the process being killed and
// also a power cut or an OS crash.
//
// One game owns the file: open() takes an advisory lock on the save file itself, so a second
// game on the same file, through whatever name or link, is refused until the first one has
// closed it.
//
// The log is checkpointed into the file and cut back whenever it grows past the file's size.
#include "platform/store/progress_store.h"
#include "platform/store/save_file.h"
#include "platform/store/value_table.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace ht {

// Thrown by SqliteStore::open when no usable save can be had at the path (see open()). what()
// is one line naming the path and the reason.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
struct SqliteCloser {
    void operator()(sqlite3* db) const noexcept;
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const noexcept;
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;
} // namespace detail

class SqliteStore final : public ProgressStore {
public:
    struct OpenResult {
        std::unique_ptr<SqliteStore> store; // never null
        // Set when the file at the path could not be used: one line naming the path, what was
        // wrong, and where the old file now lies. The caller shows it to the player.
        std::optional<std::string> report;
    };

    // Opens the save at `path`, creating it and its parent folders when missing. A link is
    // followed: everything below concerns the file it leads to, never the link. A regular file
    // whose contents are damaged (not a database, malformed, failed integrity check) is renamed
    // to "<name>.corrupt-<UTC time>" together with its -wal/-shm/-journal files and a fresh save
    // starts at `path`; it is never overwritten. When the damage lies outside the progress table
    // (in the best times), only the best times go: a copy of the file as it was is kept under
    // that name, the file keeps its progress, and the report says so. Nothing else is ever
    // moved: a path that is not a regular file (directory, pipe, device, socket, a link to one),
    // a file or folder we may not write, another program's database (or a save beside another
    // database's log) or a newer save format is refused with StoreError and left byte for byte
    // as it is, no log made, no journal rolled back, and so is a save another game has open.
    // StoreError is also thrown when even a fresh save cannot be created; a file or folders
    // made for a refused open are taken away again. what() is one line naming the path.
    [[nodiscard]] static OpenResult open(const std::filesystem::path& path);

    // Opens an existing save to read only (listing and replaying best times): SQLite's
    // read-only open, no lock, no schema, nothing moved. A save with no log beside it is read
    // as immutable, so no -wal or -shm appears; one with a log (a game has it open, or one was
    // killed) is read with it, which may make its -shm. Writes to it stay in memory. A missing,
    // damaged or foreign file throws StoreError (one line naming the path).
    [[nodiscard]] static std::unique_ptr<SqliteStore> openReadOnly(const std::filesystem::path& path);

    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;
    ~SqliteStore() override;

    [[nodiscard]] std::int32_t getInt(std::string_view key) const override { return table_.getInt(key); }
    void setInt(std::string_view key, std::int32_t value) override;
    [[nodiscard]] float getFloat(std::string_view key) const override { return table_.getFloat(key); }
    void setFloat(std::string_view key, float value) override;
    [[nodiscard]] std::uint64_t changeCount() const override { return table_.changeCount(); }
    [[nodiscard]] std::vector<StoredEntry> entries() const override { return table_.entries(); }

    // The batch holds the file's write lock (BEGIN IMMEDIATE) from beginBatch to the outermost
    // endBatch, which writes the batch's entries and commits. SQL that other code in this
    // folder runs on connection() meanwhile joins that commit. When the file refuses the batch
    // (the lock cannot be had, the disk is full), the progress entries are kept in memory and
    // retried like any refused write; rows of other tables written in the batch are rolled back.
    void beginBatch() override;
    void endBatch() override;
    [[nodiscard]] bool inBatch() const { return batchDepth_ > 0; }
    // A write of another table in this file (code beside this store) that must land with the
    // progress entries of the open batch: it runs in the batch's commit, and when the file
    // refuses that commit it is held back and run again with the held-back entries, in the
    // commit that saves them, so the two land together or not at all. Outside a batch it is a
    // batch of its own. `write` returns false when its statement failed.
    void writeWithBatch(std::function<bool(sqlite3*)> write);
    // The open save, for other tables kept in the same file by code beside this store.
    [[nodiscard]] sqlite3* connection() { return db_.get(); }

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] bool readOnly() const { return readOnly_; }

    // A write of another table that failed for good (not a refusal of the file, which is
    // held back and retried): named in finish()'s line, so the run ends as not saved.
    void noteLost(std::string what);

    // A write the file refused (disk full, I/O error, file locked by someone else) stays in
    // memory, so the run goes on consistently, and is retried with every later write and on
    // close. The handler hears one line when saving starts failing and one when it works
    // again; by default the lines go to stderr.
    using MessageHandler = std::function<void(const std::string&)>;
    void setMessageHandler(MessageHandler handler) { onMessage_ = std::move(handler); }
    // Entries whose latest value has not reached the file yet (keys, and other tables' rows
    // held back with them).
    [[nodiscard]] std::size_t unsavedCount() const { return unsaved_.size() + heldWrites_.size(); }
    // At the end of a run: tries once more to save what the file refused. Returns nothing when
    // everything is in the file, otherwise the line to show (how many entries, the file and
    // the reason, and the best times noteLost() heard of). Once called, closing the store no
    // longer complains on its own.
    [[nodiscard]] std::optional<std::string> finish();

    // Identifies our save files in the SQLite header (PRAGMA application_id): "HgTm".
    static constexpr int kApplicationId = 0x48675464;
    static constexpr int kSchemaVersion = 1;
    // How big the log grew (measured at each commit, before its checkpoint), for benchmarks.
    struct LogGrowth {
        std::int64_t maxLogBytes = 0;
        std::int64_t fileBytesThen = 0; // the save's own size at that commit
        double maxRatio = 0;            // the largest log / the save's size (or the floor) at a commit
        int checkpoints = 0;
    };
    [[nodiscard]] const LogGrowth& logGrowth() const { return growth_; }

    // The log is never checkpointed below this size.
    static constexpr std::int64_t kWalFloorBytes = 64 * 1024;

private:
    SqliteStore(std::filesystem::path path, savefile::Lock lock, ValueTable table, detail::SqliteHandle db,
                detail::Statement upsert);

    [[nodiscard]] static OpenResult openLocked(const std::filesystem::path& path,
                                               const std::filesystem::path& file, savefile::Lock&& lock);
    static int walHook(void* self, sqlite3* db, const char* name, int pages);
    void startCheckpoints();
    [[nodiscard]] bool isPending(std::string_view key) const;
    void persist(std::string_view key);
    [[nodiscard]] bool writeRow(std::string_view key);
    [[nodiscard]] bool flushUnsaved();
    [[nodiscard]] bool commitUnsaved();
    [[nodiscard]] bool exec(const char* sql);
    void message(const std::string& line) const;

    std::filesystem::path path_;
    std::filesystem::path file_; // the real file, for the log's checkpoints
    std::int64_t pageSize_ = 4096;
    savefile::Lock lock_; // released after the file is closed
    ValueTable table_;
    // Declared after the handle they belong to, so they are finalized before it closes.
    detail::SqliteHandle db_;
    detail::Statement upsert_;
    std::set<std::string, std::less<>> unsaved_;
    // Other tables' writes: those of the open batch, and those held back with unsaved_.
    std::vector<std::function<bool(sqlite3*)>> batchWrites_;
    std::vector<std::function<bool(sqlite3*)>> heldWrites_;
    // Keys written inside the open batch, written to the file by the outermost endBatch.
    std::set<std::string, std::less<>> staged_;
    int batchDepth_ = 0;
    bool finished_ = false;
    bool readOnly_ = false;
    std::vector<std::string> lost_;
    LogGrowth growth_;
    bool batchTransaction_ = false; // the batch's BEGIN IMMEDIATE succeeded
    std::string lastError_;
    MessageHandler onMessage_;
};

} // namespace ht
