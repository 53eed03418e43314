#pragma once
#include "app/command_line.h"

namespace ht {

// The web door (the browser build): the game on the page's canvas, driven by the browser's
// animation frames. The save lives in the page's IndexedDB (the page mounts it at /save
// before the game starts) and is handed back to it after every write that reached the file.
// Returns at once; the game goes on in the browser's main loop.
int runWeb(const CommandLine& options);

} // namespace ht
