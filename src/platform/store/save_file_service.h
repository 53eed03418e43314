#pragma once
// Taking the save out as a file and putting a kept file back, where the door offers it (the
// browser, whose save otherwise lives only in the browser's storage). The settings panel shows
// its SAVE FILE buttons when the engine has this service.
#include <functional>

namespace ht {

struct SaveFileService {
    std::function<void()> exportFile; // hands the player the save as a file to keep
    std::function<void()> importFile; // asks for a kept file and plays on from it
};

} // namespace ht
