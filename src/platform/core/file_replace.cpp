/*
 * Swaps a file's contents in one step by filling a temporary sibling and renaming it over the
 * target. The target's kind is checked both before any work and just before the rename. From the
 * write loop on, `error` doubles as the state: once it is set, the remaining steps are skipped and
 * the temporary is unlinked.
 */
#include "platform/core/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace ht {

std::string notReplaceable(const std::filesystem::path& file) {
    struct stat st {};
    // lstat looks at a link itself rather than what it points to, so even a dangling link is
    // refused.
    if (::lstat(file.c_str(), &st) != 0) return errno == ENOENT ? "" : std::strerror(errno);
    if (S_ISREG(st.st_mode)) return "";
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (S_ISDIR(st.st_mode)) return "it is a directory";
    if (S_ISFIFO(st.st_mode)) return "it is a named pipe";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device";
    if (S_ISSOCK(st.st_mode)) return "it is a socket";
    return "it is not a regular file";
}

bool replaceFile(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
    error.clear();
    if (file.filename().empty()) {
        error = "the path names no file";
        return false;
    }
    if (std::string kind = notReplaceable(file); !kind.empty()) {
        error = kind + "; left it as it is";
        return false;
    }
    std::error_code ec;
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create the folder " + dir.string() + ": " + ec.message();
        return false;
    }
    // Same folder, because rename cannot cross file systems; "a/b.json" gives "a/.b.json.XXXXXX",
    // whose X's mkstemp overwrites in place.
    std::string tmp = (dir / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        error = "cannot write in " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    // write may take only part of the bytes, so `done` marks where to resume; a result of 0 is
    // reported as ENOSPC.
    for (std::size_t done = 0; done < bytes.size() && error.empty();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            error = std::strerror(n < 0 ? errno : ENOSPC);
        else
            done += static_cast<std::size_t>(n);
    }
    // mkstemp creates the file readable by its owner only.
    if (error.empty() && ::fchmod(fd, 0644) != 0) error = std::strerror(errno);
    if (error.empty() && ::fsync(fd) != 0) error = std::strerror(errno);
    // Closes even after an earlier failure, whose message is kept.
    if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
    // Looked at again: something may have been put there meanwhile.
    if (error.empty()) error = notReplaceable(file);
    if (error.empty() && ::rename(tmp.c_str(), file.c_str()) != 0) error = std::strerror(errno);
    if (!error.empty()) {
        ::unlink(tmp.c_str());
        error += "; nothing was replaced";
        return false;
    }
    // Syncing the folder makes the rename itself durable; failure here is ignored since the new
    // file is already in place.
    if (const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
        (void)::fsync(d);
        ::close(d);
    }
    return true;
}

} // namespace ht
