#pragma once
#include <iosfwd>

#include "app/command_line.h"

namespace ht {

// The headless door: the game with no window or sound, at a fixed frame time of 1/60 s, as
// fast as the CPU allows. Returns the process exit code.
int runHeadless(const CommandLine& options, std::ostream& out, std::ostream& err);

} // namespace ht
