#pragma once
// Where the game's content files (levels, cars, drivers, advert settings) are read from, found
// when the game runs, so a build or an installed game can be moved:
//   1. $HT_CONTENT_DIR when set;
//   2. content/ beside the executable (a build folder links it to the source tree's);
//   3. the installed data folder, found from the executable: PREFIX/share/hangtime for
//      PREFIX/bin/hangtime.
// When none of them is there, the first one that would be looked at is named, so the message
// about the missing file says where the game looked.
#include <filesystem>
#include <optional>
#include <string_view>

namespace ht {

[[nodiscard]] std::filesystem::path contentDir();

// The same search with the environment value and the executable's path given (for tests).
[[nodiscard]] std::filesystem::path findContentDir(std::optional<std::string_view> envValue,
                                                   const std::filesystem::path& executable);

// This process's executable (empty where it cannot be told).
[[nodiscard]] std::filesystem::path executablePath();

} // namespace ht
