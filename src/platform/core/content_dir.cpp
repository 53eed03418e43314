/*
 * Locates the content folder by trying candidates in order: the environment's value, a folder
 * beside the executable, the installed data folder, then a built-in path if one is defined. The
 * first match wins.
 */
#include "platform/core/content_dir.h"

#include <cstdlib>
#include <system_error>

#ifndef HT_DATA_FROM_BIN
#define HT_DATA_FROM_BIN "../share/hangtime"
#endif

namespace ht {

namespace {

bool isDir(const std::filesystem::path& p) {
    // With an error code, an unreadable path counts as no directory instead of throwing.
    std::error_code ec;
    return std::filesystem::is_directory(p, ec);
}

} // namespace

std::filesystem::path executablePath() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : p;
}

std::filesystem::path findContentDir(std::optional<std::string_view> envValue,
                                     const std::filesystem::path& executable) {
    // Taken as given, without checking that it exists.
    if (envValue && !envValue->empty()) return std::filesystem::path(*envValue);
    if (!executable.empty()) {
        const std::filesystem::path bin = executable.parent_path();
        const std::filesystem::path beside = bin / "content";
        if (isDir(beside)) return beside;
        // Resolves the ".." textually: /opt/bin with ../share/hangtime becomes
        // /opt/share/hangtime.
        const std::filesystem::path installed = (bin / HT_DATA_FROM_BIN).lexically_normal();
        if (isDir(installed)) return installed;
    }
#ifdef HT_CONTENT_DIR
    // A build that names its content folder outright (the browser's packaged files).
    if (isDir(HT_CONTENT_DIR)) return HT_CONTENT_DIR;
#endif
    // Nothing was found, so the returned path may not exist.
    return executable.empty() ? std::filesystem::path("content") : executable.parent_path() / "content";
}

std::filesystem::path contentDir() {
    const char* env = std::getenv("HT_CONTENT_DIR");
    return findContentDir(env ? std::optional<std::string_view>(env) : std::nullopt, executablePath());
}

} // namespace ht
