#pragma once
#include <iosfwd>

#include "app/command_line.h"
#include "scenes/game_host.h"

namespace ht {

// Plays from the start-up scene as a player would and prints one line per level played.
int runAutoplay(GameHost& host, const CommandLine& options, std::ostream& out);

} // namespace ht
