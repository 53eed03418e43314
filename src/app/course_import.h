#pragma once
// --import FILE: a level file from outside (a course someone shared) joins the player's
// courses, in the "courses" folder beside the save, once the level loader accepts all of it.
// Nothing is written for a file that is refused.
#include <iosfwd>

#include "app/command_line.h"

namespace ht {

// 0 imported (or already there), 1 refused or not written.
int importCourse(const CommandLine& options, std::ostream& out, std::ostream& err);

} // namespace ht
