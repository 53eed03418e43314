#pragma once
// Save files in the states a player's folder can hold: ours with best times, another
// program's, a newer format, damaged in the progress or only in the best times, a hot journal,
// a stray log. Built the way the game or another program would build them.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/store/record_store.h"
#include "platform/store/sqlite_store.h"

namespace ht::test {

namespace fs = std::filesystem;

inline std::string fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void putBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Every entry under `dir` (links not followed) with its kind and, for regular files, the
// contents. With `shmContents` false an -shm file counts by its presence only (it is SQLite's
// shared index, rebuilt from the log, and holds no data).
inline std::map<std::string, std::string> folderSnapshot(const fs::path& dir, bool shmContents = true) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), dir).string();
        const fs::file_status st = it->symlink_status();
        std::string what = std::to_string(static_cast<int>(st.type())) + ":";
        if (fs::is_symlink(st))
            what += fs::read_symlink(it->path()).string();
        else if (fs::is_regular_file(st) && (shmContents || !name.ends_with("-shm")))
            what += fileBytes(it->path());
        out[name] = what;
    }
    return out;
}

// The names whose entries differ between two snapshots, for a failure message that stays short.
inline std::string snapshotDiff(const std::map<std::string, std::string>& a,
                                const std::map<std::string, std::string>& b) {
    std::string out;
    for (const auto& [name, what] : a)
        if (!b.count(name))
            out += " gone: " + name;
        else if (b.at(name) != what)
            out += " changed: " + name;
    for (const auto& [name, what] : b)
        if (!a.count(name)) out += " new: " + name;
    return out;
}

inline int rawExec(const fs::path& p, const std::string& sql, bool keepLog = false) {
    sqlite3* db = nullptr;
    sqlite3_open(p.c_str(), &db);
    if (keepLog) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

constexpr const char* kSomeHash = "0123456789abcdef";

// Our save with coins, a level and `records` best times whose recordings are `recordingBytes`
// long (0xAB throughout, so their pages can be found in the file).
inline void makeSaveWithRecords(const fs::path& p, int records = 2, std::size_t recordingBytes = 300) {
    auto opened = SqliteStore::open(p);
    SqliteStore& s = *opened.store;
    s.setInt("TotalCoins", 8000);
    s.setInt("HighestLevel0", 6);
    std::string report;
    auto rs = SqliteRecordStore::open(s, report);
    ASSERT_TRUE(rs) << report;
    const std::vector<std::uint8_t> recording(recordingBytes, 0xAB);
    for (int i = 0; i < records; ++i)
        rs->offer(BestRun{0, i, kSomeHash, 600 + i, "2026-12-24 10:00:00"}, recording);
}

// A save whose best times are damaged on the disk while its progress reads fine: an overflow
// page of a long recording gets a next-page number past the end of the file.
inline void makeSaveWithDamagedRecords(const fs::path& p) {
    makeSaveWithRecords(p, 1, 40000);
    std::string bytes = fileBytes(p);
    constexpr std::size_t kPage = 4096;
    bool damaged = false;
    for (std::size_t page = kPage; page + kPage <= bytes.size() && !damaged; page += kPage) {
        bool overflow = true;
        for (std::size_t i = 4; i < 200 && overflow; ++i)
            overflow = static_cast<unsigned char>(bytes[page + i]) == 0xAB;
        if (!overflow) continue;
        bytes[page] = '\x7f';
        bytes[page + 1] = '\x00';
        bytes[page + 2] = '\x00';
        bytes[page + 3] = '\x09';
        damaged = true;
    }
    ASSERT_TRUE(damaged) << "no overflow page of the recording found";
    putBytes(p, bytes);
}

inline void makeForeignDatabase(const fs::path& p) {
    rawExec(p, "PRAGMA journal_mode=WAL; CREATE TABLE users(name TEXT); INSERT INTO users VALUES('ada')",
            true);
}

// A newer save format, its schema still in the log as a game of that build leaves it.
inline void makeNewerFormatInWalMode(const fs::path& p) {
    rawExec(p, "PRAGMA journal_mode=WAL; CREATE TABLE progress(key TEXT PRIMARY KEY, value ANY, extra ANY); "
               "PRAGMA application_id=" +
                   std::to_string(SqliteStore::kApplicationId) + "; PRAGMA user_version=7");
}

// Another program's database, killed in the middle of a transaction: the file holds part of it
// and the journal beside it what undoes it.
inline void makeForeignWithHotJournal(const fs::path& p) {
    rawExec(p, "CREATE TABLE t(x); INSERT INTO t VALUES(1)");
    const pid_t pid = ::fork();
    if (pid == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(p.c_str(), &db);
        sqlite3_exec(
            db,
            "PRAGMA cache_size=2; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < 3000) INSERT INTO t SELECT randomblob(300) FROM n",
            nullptr, nullptr, nullptr);
        ::_exit(0); // no commit, no rollback
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(fs::exists(p.string() + "-journal"));
}

// Our save with the log of some other database beside it.
inline void makeSaveWithStrayLog(const fs::path& p) {
    makeSaveWithRecords(p);
    const fs::path other = p.parent_path() / "other.sqlite";
    makeForeignDatabase(other);
    fs::copy_file(other.string() + "-wal", p.string() + "-wal");
    fs::remove(other);
    fs::remove(other.string() + "-wal");
    fs::remove(other.string() + "-shm");
}

} // namespace ht::test
