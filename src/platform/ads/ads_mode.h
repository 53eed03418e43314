#pragma once

namespace ht {

// Which advertising network has adverts to give: the settings' normal behaviour, or forced
// (headless --ads primary|backup|none).
enum class AdsMode { Default, Primary, Backup, None };

} // namespace ht
