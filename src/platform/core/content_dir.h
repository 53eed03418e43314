#pragma once
// Where the game's content files (levels, cars, drivers, advert settings) are read from.
#include <filesystem>

namespace ht {

// $HT_CONTENT_DIR when set, else the checkout's content/.
[[nodiscard]] std::filesystem::path contentDir();

} // namespace ht
