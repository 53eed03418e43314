#pragma once
#include "app/command_line.h"

namespace ht {

// The desktop door: the game in a window with sound, keyboard, mouse, touch and gamepads.
// Where no window can be opened it says so in one line and plays headless. Returns the exit code.
int runDesktop(const CommandLine& options);

} // namespace ht
