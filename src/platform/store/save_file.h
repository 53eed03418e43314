#pragma once
// The save file as a file: where it really lies, the lock that keeps a second game off it, and
// the copies of a damaged one that are kept aside. Used by the SQLite store beside it.
#include <filesystem>
#include <string>
#include <utility>

namespace ht::savefile {

// An advisory lock on the save file itself (its device and inode), so every name of one file
// (a symbolic link, a hard link, "./save.db") meets it. Released when this goes; it must go
// after every SQLite connection to the file has closed, since closing a descriptor of a file
// drops that process's POSIX locks on it, SQLite's among them.
class Lock {
public:
    Lock() = default;
    Lock(Lock&& o) noexcept : fd_(std::exchange(o.fd_, -1)), created_(o.created_) {}
    Lock& operator=(Lock&& o) noexcept {
        std::swap(fd_, o.fd_);
        std::swap(created_, o.created_);
        return *this;
    }
    ~Lock();

    [[nodiscard]] bool held() const { return fd_ >= 0; }
    // The file did not exist and was made to be locked: a refused open takes it away again.
    [[nodiscard]] bool createdFile() const { return created_; }

    // Locks the regular file at `file` (made when missing, with its folder existing). Throws
    // StoreError naming `shown` when another game holds it or it cannot be opened.
    [[nodiscard]] static Lock take(const std::filesystem::path& file, const std::string& shown);

private:
    int fd_ = -1;
    bool created_ = false;
};

// The file a save path names: links followed to the real file, so the lock, the log beside it
// and a move aside all concern that file and never the link. A missing file resolves to where
// it would be made.
[[nodiscard]] std::filesystem::path resolve(const std::filesystem::path& path);

// "<file>.corrupt-<UTC time>" (with "-2", "-3" ... when taken) for a damaged file and its log.
[[nodiscard]] std::filesystem::path asideName(const std::filesystem::path& file);

// Copies the file and its -wal (when there is one) to `target` and `target`-wal, each synced
// before this returns. False with `why` set when a copy cannot be made; nothing half-made is
// left behind.
[[nodiscard]] bool copyAside(const std::filesystem::path& file, const std::filesystem::path& target,
                             std::string& why);

// A file: URI of `file` with the given query ("mode=ro&immutable=1"), for sqlite3_open_v2.
[[nodiscard]] std::string uriOf(const std::filesystem::path& file, const std::string& query);

// Whether anything (even a broken link) lies at `p`.
[[nodiscard]] bool present(const std::filesystem::path& p);

} // namespace ht::savefile
