#include "platform/store/save_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>
#include <vector>

#include "platform/store/sqlite_store.h"

namespace ht::savefile {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

fs::path withSuffix(const fs::path& p, const std::string& suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
    return buf;
}

// Writes all of `n` bytes; false on any failure.
bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// One file copied and synced; false with `why` set (and no target left) when it cannot be.
bool copyFile(const fs::path& from, const fs::path& to, std::string& why) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        why = from.string() + " cannot be read (" + errnoText(errno) + ")";
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        why = to.string() + " cannot be made (" + errnoText(errno) + ")";
        ::close(in);
        return false;
    }
    std::vector<char> buf(1 << 16);
    bool ok = true;
    for (;;) {
        const ssize_t r = ::read(in, buf.data(), buf.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            why = from.string() + " cannot be read (" + errnoText(errno) + ")";
            ok = false;
            break;
        }
        if (r == 0) break;
        if (!writeAll(out, buf.data(), static_cast<std::size_t>(r))) {
            why = to.string() + " cannot be written (" + errnoText(errno) + ")";
            ok = false;
            break;
        }
    }
    if (ok && ::fsync(out) != 0) {
        why = to.string() + " cannot be synced (" + errnoText(errno) + ")";
        ok = false;
    }
    if (::close(out) != 0 && ok) {
        why = to.string() + " cannot be written (" + errnoText(errno) + ")";
        ok = false;
    }
    ::close(in);
    if (!ok) ::unlink(to.c_str());
    return ok;
}

} // namespace

Lock::~Lock() {
    if (fd_ >= 0) ::close(fd_); // closing the last descriptor releases the lock
}

Lock Lock::take(const fs::path& file, const std::string& shown) {
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    // A game that held the lock may have moved a damaged file aside and made a fresh one under
    // the name meanwhile: the lock then belongs to the file now at the name.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Lock lock;
        lock.fd_ = ::open(file.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
        lock.created_ = lock.fd_ >= 0;
        if (lock.fd_ < 0 && errno == EEXIST) lock.fd_ = ::open(file.c_str(), kFlags);
        if (lock.fd_ < 0)
            throw StoreError("cannot open the save " + shown + ": " + errnoText(errno) +
                             "; left it as it is");
        struct stat held {};
        if (::fstat(lock.fd_, &held) != 0 || !S_ISREG(held.st_mode))
            throw StoreError("the save " + shown + " is not a regular file; left it as it is");
        if (::flock(lock.fd_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK || error == EINTR) {
                lock.created_ = false; // the other game's now
                throw StoreError("the save " + shown + " is in use by another Hangtime");
            }
            // A file system without advisory locks: play on unguarded rather than not at all.
        }
        struct stat now {};
        if (::stat(file.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
            // SQLite names the log after the name it opens, so a file with two names would have
            // two logs, each blind to the other's commits.
            if (now.st_nlink > 1)
                throw StoreError("the save " + shown + " has " + std::to_string(now.st_nlink) +
                                 " names (hard links), and its log would follow only one of them; left it "
                                 "as it is");
            return lock;
        }
        lock.created_ = false;
    }
    throw StoreError("the save " + shown + " keeps being replaced by another program; left it as it is");
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

fs::path resolve(const fs::path& path) {
    std::error_code ec;
    fs::path p = path;
    // Links are followed by hand, so that a link to nothing yet names the file it would make.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    fs::path out = fs::weakly_canonical(p, ec);
    return ec ? p : out;
}

fs::path asideName(const fs::path& file) {
    const std::string stamp = utcStamp();
    for (int n = 1;; ++n) {
        fs::path target = withSuffix(file, ".corrupt-" + stamp + (n > 1 ? "-" + std::to_string(n) : ""));
        bool taken = present(target);
        for (const char* c : {"-wal", "-shm", "-journal"})
            taken = taken || present(withSuffix(target, c));
        if (!taken) return target;
    }
}

bool copyAside(const fs::path& file, const fs::path& target, std::string& why) {
    if (!copyFile(file, target, why)) return false;
    const fs::path wal = withSuffix(file, "-wal");
    if (present(wal) && !copyFile(wal, withSuffix(target, "-wal"), why)) {
        ::unlink(target.c_str());
        return false;
    }
    // The new names themselves reach the disk with the folder.
    const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::string uriOf(const fs::path& file, const std::string& query) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : file.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return query.empty() ? out : out + "?" + query;
}

} // namespace ht::savefile
