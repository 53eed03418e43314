#include "platform/store/save_path.h"

#include <cstdlib>
#include <system_error>

namespace ht {

namespace {
// Relative values are ignored, as the XDG base directory rules ask: they would move the save
// with the current directory.
bool usable(const char* dir) {
    return dir && *dir && std::filesystem::path(dir).is_absolute();
}
} // namespace

std::filesystem::path savePathFor(const char* xdgDataHome, const char* home,
                                  const std::filesystem::path& currentDir) {
    if (usable(xdgDataHome)) return std::filesystem::path(xdgDataHome) / "hangtime" / "save.db";
    if (usable(home)) return std::filesystem::path(home) / ".local" / "share" / "hangtime" / "save.db";
    return currentDir / "hangtime" / "save.db";
}

std::filesystem::path defaultSavePath() {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) cwd = ".";
    return savePathFor(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), cwd);
}

} // namespace ht
