#pragma once
#include <filesystem>

namespace ht {

// Where the save lives when the command line names none:
//   $XDG_DATA_HOME/hangtime/save.db   when XDG_DATA_HOME is an absolute path,
//   $HOME/.local/share/hangtime/save.db   otherwise, when HOME is an absolute path,
//   ./hangtime/save.db (under the current directory)   when neither is usable.
[[nodiscard]] std::filesystem::path defaultSavePath();

// The same rule with the environment passed in (null or empty means unset).
[[nodiscard]] std::filesystem::path savePathFor(const char* xdgDataHome, const char* home,
                                                const std::filesystem::path& currentDir);

} // namespace ht
