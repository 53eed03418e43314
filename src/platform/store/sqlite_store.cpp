#include "platform/store/sqlite_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "platform/store/save_file.h"

namespace ht {

namespace detail {
void SqliteCloser::operator()(sqlite3* db) const noexcept {
    sqlite3_close_v2(db);
}
void StatementFinalizer::operator()(sqlite3_stmt* stmt) const noexcept {
    sqlite3_finalize(stmt);
}
} // namespace detail

SqliteStore::SqliteStore(std::filesystem::path path, savefile::Lock lock, ValueTable table,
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
    if ((unsavedCount() == 0 || flushUnsaved()) && lost_.empty()) return std::nullopt;
    std::string line;
    if (unsavedCount() > 0)
        line = "could not save " + std::to_string(unsavedCount()) + " changed entries to " + path_.string() +
               " (" + lastError_ + "); the file may not hold them";
    if (!lost_.empty())
        line += (line.empty() ? "" : "; ") + std::to_string(lost_.size()) + " best time" +
                (lost_.size() == 1 ? " was" : "s were") + " not saved (" + lost_.front() + ")";
    return line;
}

// A value the file already holds is not written again: the memory copy mirrors the file for
// every key that is not held back, so an unchanged key costs no commit.
void SqliteStore::setInt(std::string_view key, std::int32_t value) {
    if (table_.set(key, value) || isPending(key)) persist(key);
}

void SqliteStore::setFloat(std::string_view key, float value) {
    if (table_.set(key, value) || isPending(key)) persist(key);
}

bool SqliteStore::isPending(std::string_view key) const {
    return unsaved_.find(key) != unsaved_.end() || staged_.find(key) != staged_.end();
}

void SqliteStore::noteLost(std::string what) {
    lost_.push_back(std::move(what));
}

// The log is folded into the file whenever it has grown past the file's own size (and a
// floor that keeps small saves from checkpointing on every commit), and cut back to nothing,
// so a disk with little room left is not filled by the log of a small save.
int SqliteStore::walHook(void* self, sqlite3* db, const char*, int pages) {
    auto* store = static_cast<SqliteStore*>(self);
    struct stat st {};
    const std::int64_t fileBytes = ::stat(store->file_.c_str(), &st) == 0 ? st.st_size : 0;
    const std::int64_t walBytes = static_cast<std::int64_t>(pages) * store->pageSize_;
    LogGrowth& g = store->growth_;
    if (walBytes > g.maxLogBytes) {
        g.maxLogBytes = walBytes;
        g.fileBytesThen = fileBytes;
    }
    g.maxRatio =
        std::max(g.maxRatio, static_cast<double>(walBytes) /
                                 static_cast<double>(std::max<std::int64_t>(fileBytes, kWalFloorBytes)));
    if (walBytes > std::max<std::int64_t>(fileBytes, kWalFloorBytes) &&
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK)
        ++g.checkpoints;
    return SQLITE_OK;
}

void SqliteStore::startCheckpoints() {
    file_ = savefile::resolve(path_);
    pageSize_ = 4096;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), "PRAGMA page_size", -1, &raw, nullptr) == SQLITE_OK &&
        sqlite3_step(raw) == SQLITE_ROW)
        pageSize_ = sqlite3_column_int64(raw, 0);
    sqlite3_finalize(raw);
    sqlite3_wal_hook(db_.get(), &SqliteStore::walHook, this);
}

// The memory copy already holds the new value, so the rest of the run sees it whatever the
// file says. Each statement outside BEGIN/COMMIT is its own transaction: when step() returns
// DONE the row is committed and, with synchronous=FULL, synced.
void SqliteStore::persist(std::string_view key) {
    if (readOnly_) return;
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
    if (batchDepth_++ > 0 || readOnly_) return;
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
    if (readOnly_) return;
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
