#pragma once
#include <cstdint>

namespace ht {

// Which advertising network has adverts to give: the settings' normal behaviour, or forced
// for a run (headless --ads primary|backup|none).
enum class AdsMode : std::uint8_t { Default, Primary, Backup, None };

} // namespace ht
